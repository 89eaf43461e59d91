#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/RomSource.h"

// The global checksum of a ROM's content, taken as the content passes: the sum of its first
// GetRomBanks / 2 chunks of 32 KiB, less the two stored checksum bytes, in 16 bits. The size
// code and the stored bytes are those of the content itself, not of a copy of its header;
// bytes the content lacks count as 0x00. It wants no more once the last chunk is summed.
class CChecksumSink final : public IContentSink {
public:
    bool Consume(const std::uint8_t* pBytes, std::size_t nCount) override;
    // The checksum of the content consumed so far, the rest of it counted as 0x00.
    std::uint16_t GetChecksum() const;

private:
    static constexpr std::size_t kChunkSize = 0x8000;
    static constexpr unsigned kUnknown = ~0u;

    void SumWholeChunk(const std::uint8_t* pChunk);
    void TakeHeader(const std::uint8_t* pHeader);

    unsigned m_nChunks = kUnknown;  // to sum, once the first chunk has shown the size code
    unsigned m_nSummed = 0;
    std::uint16_t m_nSum = 0;
    std::uint8_t m_nStoredHigh = 0;
    std::uint8_t m_nStoredLow = 0;
    // A chunk that came in pieces; whole chunks are summed where they lie.
    std::size_t m_nStaged = 0;
    std::array<std::uint8_t, kChunkSize> m_staged;
};
