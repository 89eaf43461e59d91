/*
 * Picks a few fixed ranges out of content that arrives in order, and sums it if asked. The
 * constructor works out the ranges from the length, Consume cuts each piece against them by the
 * running offset, and Take turns the result into evidence once the content has passed.
 */
#include "header/DiagnosisSink.h"

#include <algorithm>
#include <cstring>

#include "header/GameboyHeader.h"

namespace {

constexpr std::uint64_t kBankPairSize = 0x8000;
constexpr std::uint64_t kMbc1mLength = 0x100000;
constexpr std::uint64_t kSecondLogo = 0x40104;

// Needs at least 0x8000 bytes, or the unsigned subtraction wraps; m_bLastBank sees to that.
std::uint64_t LastBankHeaderStart(std::uint64_t nLength) {
    return nLength - kBankPairSize + DiagnosisEvidence::kHeaderStart;
}

}  // namespace

CDiagnosisSink::CDiagnosisSink(std::uint64_t nLength, bool bSum)
    : m_nLength(nLength),
      m_bSum(bSum),
      m_bLastBank(nLength >= 2 * kBankPairSize && nLength % kBankPairSize == 0),
      m_bSecondLogoRange(nLength == kMbc1mLength) {
    if (m_bLastBank) {
        m_nWanted = LastBankHeaderStart(nLength) + DiagnosisEvidence::kHeaderSize;
    }
    if (m_bSecondLogoRange) {
        // The further end counts: at 0x100000 bytes the last header lies beyond 0xF8000, the
        // second logo ends at 0x40134.
        m_nWanted = std::max<std::uint64_t>(m_nWanted, kSecondLogo + m_secondLogo.size());
    }
}

void CDiagnosisSink::Keep(const std::uint8_t* pBytes, std::size_t nCount, std::uint64_t nStart,
                          std::uint8_t* pTarget, std::size_t nSize) const {
    // A piece of 0x110 bytes at 0x40000 overlaps the logo range from 0x40104 to 0x40110: 12 bytes
    // go to the target's start, and later pieces bring the other 36.
    const std::uint64_t nBegin = std::max(nStart, m_nOffset);
    const std::uint64_t nEnd = std::min(nStart + nSize, m_nOffset + nCount);
    if (nBegin >= nEnd) return;
    std::memcpy(pTarget + (nBegin - nStart), pBytes + (nBegin - m_nOffset), nEnd - nBegin);
}

void CDiagnosisSink::Sum(const std::uint8_t* pBytes, std::size_t nCount) {
    // A loop adding into the member could not be vectorised: the bytes might alias it.
    m_nSum += CGameboyHeader::SumBytes(pBytes, nCount);
}

bool CDiagnosisSink::Consume(const std::uint8_t* pBytes, std::size_t nCount) {
    if (m_bLastBank) {
        Keep(pBytes, nCount, LastBankHeaderStart(m_nLength), m_lastBankHeader.data(),
             m_lastBankHeader.size());
    }
    if (m_bSecondLogoRange) {
        Keep(pBytes, nCount, kSecondLogo, m_secondLogo.data(), m_secondLogo.size());
    }
    if (m_bSum) Sum(pBytes, nCount);
    m_nOffset += nCount;
    // A sum needs the content to its end. Without one, and with no range to keep, m_nWanted is 0
    // and the first piece ends it.
    return m_bSum || m_nOffset < m_nWanted;
}

DiagnosisEvidence CDiagnosisSink::Read(IRomSource& source) {
    CDiagnosisSink sink(source.GetLength(), true);
    source.ReadContent(sink);
    return sink.Take(source.GetHeader());
}

DiagnosisEvidence CDiagnosisSink::Take(const HeaderBlock& block) const {
    DiagnosisEvidence evidence;
    evidence.nLength = m_nLength;
    if (m_bSum) evidence.nSum = static_cast<std::uint16_t>(m_nSum - block[0x014E] - block[0x014F]);
    if (m_bLastBank) evidence.lastBankHeader = m_lastBankHeader;
    const auto& logo = CGameboyHeader::GetNintendoLogo();
    evidence.bSecondLogo = m_bSecondLogoRange && m_secondLogo == logo;
    return evidence;
}
