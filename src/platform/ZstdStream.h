#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Undoes Zstandard data (zip method 93, which libzip before 1.8 cannot inflate) from its raw
// compressed bytes, pulled as they are needed. Keeps the CRC-32 of what it gave.
class CZstdStream {
public:
    // Fills up to nCount bytes of the compressed data; 0 at its end.
    using RawPull = std::function<std::size_t(std::uint8_t* pBuffer, std::size_t nCount)>;

    explicit CZstdStream(RawPull pull);
    ~CZstdStream();
    CZstdStream(const CZstdStream&) = delete;
    CZstdStream& operator=(const CZstdStream&) = delete;

    // Up to nCount bytes of the content; 0 once it ended. False with GetFault() set when the
    // data cannot be undone or ends inside a frame.
    bool Read(std::uint8_t* pBuffer, std::size_t nCount, std::size_t& nGot);
    const std::string& GetFault() const { return m_strFault; }
    std::uint32_t GetCrc() const { return m_nCrc; }

private:
    struct CContext;

    RawPull m_pull;
    std::unique_ptr<CContext> m_pContext;
    std::vector<std::uint8_t> m_input;
    std::size_t m_nInputPos = 0;
    std::size_t m_nInputEnd = 0;
    bool m_bInputEnded = false;
    bool m_bFrameDone = true;  // no frame begun yet, or the last one ended
    bool m_bAnyFrame = false;
    std::uint32_t m_nCrc = 0;
    std::string m_strFault;
};
