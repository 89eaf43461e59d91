#include "platform/FileRomSource.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// Four 32 KiB chunks per read: the checksum sums whole chunks straight from the buffer, and
// four of them take a quarter of the system calls of one.
constexpr std::size_t kReadSize = 4 * 0x8000;

}  // namespace

CFileRomSource::CFileRomSource(RomLocator locator)
    : m_locator(std::move(locator)), m_file(m_locator.strPath) {
    m_nHeaderBytes = m_file.Read(m_header.data(), m_header.size());
    m_nLength = m_file.GetLength();
}

void CFileRomSource::ReadContent(IContentSink& sink) {
    std::array<std::uint8_t, kReadSize> buffer;
    std::size_t nHave = 0;
    bool bEnded = false;
    if (m_bAfterHeader) {
        // The header block is the content's start: it is passed on, not read again.
        std::memcpy(buffer.data(), m_header.data(), m_nHeaderBytes);
        nHave = m_nHeaderBytes;
        bEnded = m_nHeaderBytes < m_header.size();
        m_bAfterHeader = false;
    } else {
        m_file.SeekToBegin();
    }
    // The content is the file as long as it was when it was opened.
    std::uint64_t nOffset = nHave;
    for (;;) {
        const std::uint64_t nLeft = bEnded || nOffset >= m_nLength ? 0 : m_nLength - nOffset;
        const auto nWant =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size() - nHave, nLeft));
        const std::size_t nGot = nWant == 0 ? 0 : m_file.Read(buffer.data() + nHave, nWant);
        nHave += nGot;
        nOffset += nGot;
        const bool bLast = nGot < nWant || nOffset >= m_nLength || bEnded;
        if (nHave > 0 && !sink.Consume(buffer.data(), nHave)) return;
        if (bLast) return;
        nHave = 0;
    }
}
