/*
 * Decompresses Zstandard data on demand. Read feeds raw bytes from the pull callback to the
 * decoder until it yields output, the data ends or a fault occurs. Input not yet used stays
 * buffered for the next call, the CRC-32 runs on across calls, and a fault is kept so that later
 * reads fail as well.
 */
#include "platform/ZstdStream.h"

#include <zlib.h>
#include <zstd.h>

#include <new>
#include <utility>

struct CZstdStream::CContext {
    CContext() : pStream(ZSTD_createDStream()) {
        if (pStream == nullptr) throw std::bad_alloc();
        ZSTD_initDStream(pStream);
    }
    ~CContext() { ZSTD_freeDStream(pStream); }
    CContext(const CContext&) = delete;
    CContext& operator=(const CContext&) = delete;

    ZSTD_DStream* pStream;
};

CZstdStream::CZstdStream(RawPull pull)
    : m_pull(std::move(pull)),
      m_pContext(std::make_unique<CContext>()),
      m_input(ZSTD_DStreamInSize()) {}

CZstdStream::~CZstdStream() = default;

bool CZstdStream::Read(std::uint8_t* pBuffer, std::size_t nCount, std::size_t& nGot) {
    nGot = 0;
    if (!m_strFault.empty()) return false;
    ZSTD_outBuffer out{pBuffer, nCount, 0};
    // A decoding step can take input and yield nothing, as with a frame header. Returning then
    // would look like the end of the content, so the loop goes on.
    while (out.pos == 0 && nCount > 0) {
        if (m_nInputPos == m_nInputEnd && !m_bInputEnded) {
            m_nInputEnd = m_pull(m_input.data(), m_input.size());
            m_nInputPos = 0;
            m_bInputEnded = m_nInputEnd == 0;
        }
        if (m_nInputPos == m_nInputEnd) {
            // The flush of a frame's last block may still be pending with no input left.
            ZSTD_inBuffer none{nullptr, 0, 0};
            if (!m_bFrameDone) {
                const std::size_t nHint = ZSTD_decompressStream(m_pContext->pStream, &out, &none);
                if (!ZSTD_isError(nHint) && nHint == 0) m_bFrameDone = true;
                if (out.pos > 0) break;
            }
            // Input may end only between frames and after at least one of them; an empty stream is
            // a fault too.
            if (!m_bFrameDone || !m_bAnyFrame) {
                m_strFault = m_bAnyFrame ? "ends inside a Zstandard frame" : "no Zstandard data";
                return false;
            }
            return true;
        }
        ZSTD_inBuffer in{m_input.data(), m_nInputEnd, m_nInputPos};
        const std::size_t nHint = ZSTD_decompressStream(m_pContext->pStream, &out, &in);
        m_nInputPos = in.pos;
        if (ZSTD_isError(nHint)) {
            m_strFault = ZSTD_getErrorName(nHint);
            return false;
        }
        m_bAnyFrame = true;
        // A hint of 0 means the frame is fully decoded and flushed. Input that follows starts
        // another frame, whose content continues the output.
        m_bFrameDone = nHint == 0;
    }
    nGot = out.pos;
    m_nCrc = static_cast<std::uint32_t>(crc32(m_nCrc, pBuffer, static_cast<uInt>(nGot)));
    return true;
}
