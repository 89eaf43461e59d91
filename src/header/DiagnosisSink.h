#pragma once

#include <cstddef>
#include <cstdint>

#include "header/HeaderDiagnosis.h"
#include "platform/RomSource.h"

// Takes what the header diagnosis needs beyond the header block as the content passes: the
// sum of every byte, the header of the last 32 KiB and the logo of bank 10h. The sum may be
// left to another sink (the global checksum's, when the file is of its declared size); then
// the sink wants no more once it has passed the bytes it keeps.
class CDiagnosisSink final : public IContentSink {
public:
    CDiagnosisSink(std::uint64_t nLength, bool bSum);
    bool Consume(const std::uint8_t* pBytes, std::size_t nCount) override;
    // The evidence of the content consumed; the sum leaves out the bytes at 014Eh-014Fh of
    // the block, which are the file's own.
    DiagnosisEvidence Take(const HeaderBlock& block) const;
    // The evidence of a whole ROM, read through its source; raises as its read does.
    static DiagnosisEvidence Read(IRomSource& source);

private:
    // Copies what lies of [nStart, nStart + nSize) in the piece at m_nOffset.
    void Keep(const std::uint8_t* pBytes, std::size_t nCount, std::uint64_t nStart,
              std::uint8_t* pTarget, std::size_t nSize) const;
    void Sum(const std::uint8_t* pBytes, std::size_t nCount);

    std::uint64_t m_nLength;
    bool m_bSum;
    std::uint64_t m_nOffset = 0;
    std::uint64_t m_nWanted = 0;  // the offset past the last byte kept, when not summing
    std::uint32_t m_nSum = 0;     // modulo 2^32: only its low 16 bits count
    bool m_bLastBank = false;
    bool m_bSecondLogoRange = false;
    DiagnosisEvidence::HeaderBytes m_lastBankHeader{};
    std::array<std::uint8_t, 48> m_secondLogo{};
};
