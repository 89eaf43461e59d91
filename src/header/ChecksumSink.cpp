/*
 * Sums content in whole chunks, whatever the size of the pieces it comes in. Consume sums a chunk
 * in place or gathers it in m_staged first, and the first chunk tells how many are wanted.
 * GetChecksum works on copies, so it changes no state.
 */
#include "header/ChecksumSink.h"

#include <algorithm>
#include <cstring>

#include "header/GameboyHeader.h"

namespace {

using H = CGameboyHeader;

}  // namespace

void CChecksumSink::TakeHeader(const std::uint8_t* pHeader) {
    m_nStoredHigh = pHeader[0x014E];
    m_nStoredLow = pHeader[0x014F];
    // A chunk is two banks: size code 0x01 means 4 banks, so 2 chunks. An unlisted code gives 0.
    m_nChunks = H::GetRomBanks(pHeader) / 2;
}

void CChecksumSink::SumWholeChunk(const std::uint8_t* pChunk) {
    // The header comes before the test below: with a count of 0 even this chunk must not be added.
    if (m_nChunks == kUnknown) TakeHeader(pChunk);
    if (m_nSummed == m_nChunks) return;
    m_nSum = static_cast<std::uint16_t>(m_nSum + (H::SumChunk(pChunk) & 0xFFFF));
    ++m_nSummed;
}

bool CChecksumSink::Consume(const std::uint8_t* pBytes, std::size_t nCount) {
    while (nCount > 0 && m_nSummed != m_nChunks) {
        // Only at a chunk boundary; staged bytes must be completed to a chunk first.
        if (m_nStaged == 0 && nCount >= kChunkSize) {
            SumWholeChunk(pBytes);
            pBytes += kChunkSize;
            nCount -= kChunkSize;
            continue;
        }
        const std::size_t nTake = std::min(nCount, kChunkSize - m_nStaged);
        std::memcpy(m_staged.data() + m_nStaged, pBytes, nTake);
        m_nStaged += nTake;
        pBytes += nTake;
        nCount -= nTake;
        if (m_nStaged == kChunkSize) {
            SumWholeChunk(m_staged.data());
            m_nStaged = 0;
        }
    }
    return m_nSummed != m_nChunks;
}

std::uint16_t CChecksumSink::GetChecksum() const {
    std::uint16_t nSum = m_nSum;
    std::uint8_t nHigh = m_nStoredHigh;
    std::uint8_t nLow = m_nStoredLow;
    unsigned nChunks = m_nChunks;
    if (nChunks == kUnknown) {
        // The content ended inside its first chunk: its header is what came, then zeros.
        HeaderBlock header{};
        std::memcpy(header.data(), m_staged.data(), std::min(m_nStaged, header.size()));
        nHigh = header[0x014E];
        nLow = header[0x014F];
        nChunks = H::GetRomBanks(header.data()) / 2;
    }
    // A chunk cut short adds its bytes; the zeros after it and the chunks missing add nothing.
    if (m_nSummed < nChunks) {
        nSum =
            static_cast<std::uint16_t>(nSum + (H::SumBytes(m_staged.data(), m_nStaged) & 0xFFFF));
    }
    // Wraps modulo 65536: 0x0010 less 0x20 is 0xFFF0.
    nSum = static_cast<std::uint16_t>(nSum - nLow);
    return static_cast<std::uint16_t>(nSum - nHigh);
}
