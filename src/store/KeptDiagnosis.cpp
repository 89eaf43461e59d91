/*
 * Packs the evidence for a header diagnosis into a short byte string and unpacks it again. The
 * first byte tells which parts follow, so the length follows from it alone. Assign admits bytes
 * from outside only when flags and length agree, and the constructor writes the same layout, which
 * is why Widen indexes without checks of its own.
 */
#include "store/KeptDiagnosis.h"

#include <algorithm>

namespace {

// A flags byte, then the sum (two bytes, big-endian) when its flag is set, then the boot
// header when its flag is set.
enum KeptFlag : std::uint8_t {
    kHasSum = 1 << 0,
    kSecondLogo = 1 << 1,
    kHasBootHeader = 1 << 2,
};
constexpr std::uint8_t kKnownFlags = kHasSum | kSecondLogo | kHasBootHeader;

// The flags byte alone needs 1 byte and a sum makes it 3; a second logo is only a flag and adds
// nothing.
std::size_t SizeFor(std::uint8_t nFlags) {
    return 1 + ((nFlags & kHasSum) != 0 ? 2 : 0) +
           ((nFlags & kHasBootHeader) != 0 ? DiagnosisEvidence::kHeaderSize : 0);
}

}  // namespace

CKeptDiagnosis::CKeptDiagnosis(const DiagnosisEvidence& evidence) {
    // Must be true only when lastBankHeader is set, as it is dereferenced below on the strength of
    // this answer.
    const bool bBootHeader = CHeaderDiagnosis::HoldsMmm01BootHeader(evidence);
    std::uint8_t nFlags = 0;
    if (evidence.nSum) nFlags |= kHasSum;
    if (evidence.bSecondLogo) nFlags |= kSecondLogo;
    if (bBootHeader) nFlags |= kHasBootHeader;
    m_bytes.push_back(static_cast<char>(nFlags));
    // High byte first, as Widen reads it: a sum of 0x1234 is kept as 0x12, 0x34.
    if (evidence.nSum) {
        m_bytes.push_back(static_cast<char>(*evidence.nSum >> 8));
        m_bytes.push_back(static_cast<char>(*evidence.nSum & 0xFF));
    }
    if (bBootHeader) {
        const auto& header = *evidence.lastBankHeader;
        m_bytes.append(reinterpret_cast<const char*>(header.data()), header.size());
    }
}

DiagnosisEvidence CKeptDiagnosis::Widen(std::uint64_t nLength) const {
    DiagnosisEvidence evidence;
    evidence.nLength = nLength;
    // A default-made object holds no bytes, not even flags, and yields the length alone.
    if (m_bytes.empty()) return evidence;
    const auto nFlags = static_cast<std::uint8_t>(m_bytes[0]);
    std::size_t nAt = 1;
    if ((nFlags & kHasSum) != 0) {
        // Each char becomes unsigned before the shift and the OR; where char is signed, a low byte
        // such as 0xFF would otherwise turn into -1 and overwrite the high byte.
        evidence.nSum = static_cast<std::uint16_t>(static_cast<std::uint8_t>(m_bytes[1]) << 8 |
                                                   static_cast<std::uint8_t>(m_bytes[2]));
        nAt += 2;
    }
    evidence.bSecondLogo = (nFlags & kSecondLogo) != 0;
    if ((nFlags & kHasBootHeader) != 0) {
        DiagnosisEvidence::HeaderBytes header{};
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(nAt), header.size(),
                    reinterpret_cast<char*>(header.data()));
        evidence.lastBankHeader = header;
    }
    return evidence;
}

bool CKeptDiagnosis::Assign(std::string_view bytes) {
    if (bytes.empty()) return false;
    const auto nFlags = static_cast<std::uint8_t>(bytes[0]);
    // An unknown flag is refused as well as a wrong length, since SizeFor could not count what
    // such a flag adds. m_bytes is replaced only after both checks.
    if ((nFlags & ~kKnownFlags) != 0 || bytes.size() != SizeFor(nFlags)) return false;
    m_bytes.assign(bytes);
    return true;
}
