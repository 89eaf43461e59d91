/*
 * Keeps texts as length-prefixed records in a buffer, which Append fills and Spill empties into a
 * temporary file once it reaches the budget. Only whole records move, so none is split between the
 * two, and the file's records are older than the buffer's, which is why a cursor reads the file
 * first.
 */
#include "report/MessageSpool.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

// Uses the machine's own byte order, as the same process reads it back. The text "abc" makes a
// record of 8 + 3 = 11 bytes.
void AppendLength(std::string& buffer, std::uint64_t nLength) {
    char bytes[sizeof nLength];
    std::memcpy(bytes, &nLength, sizeof nLength);
    buffer.append(bytes, sizeof bytes);
}

}  // namespace

CMessageSpool::CMessageSpool(std::size_t nMemoryBudget) : m_nBudget(nMemoryBudget) {}

CMessageSpool::~CMessageSpool() = default;

void CMessageSpool::Append(std::string_view strText) {
    AppendLength(m_buffer, strText.size());
    m_buffer.append(strText);
    ++m_nCount;
    if (m_buffer.size() >= m_nBudget) Spill();
}

void CMessageSpool::Spill() {
    // tmpfile's file has no name: nothing is left behind, however the run ends.
    if (!m_pFile) m_pFile.reset(std::tmpfile());
    // A cursor may have moved the file position, so each write first goes to the end.
    if (!m_pFile || std::fseek(m_pFile.get(), 0, SEEK_END) != 0 ||
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_pFile.get()) != m_buffer.size()) {
        throw std::runtime_error("the messages cannot be kept in a temporary file");
    }
    m_nFileSize += static_cast<long>(m_buffer.size());
    m_buffer.clear();
    // clear() alone may keep the capacity, so the memory is asked back here.
    m_buffer.shrink_to_fit();
}

// Cursors share the file's one position, so two must not read from it in turns.
CMessageSpool::CCursor::CCursor(const CMessageSpool& spool) : m_spool(spool) {
    // Read in order from the start, through the file's own buffer.
    if (m_spool.m_pFile && std::fseek(m_spool.m_pFile.get(), 0, SEEK_SET) != 0) {
        throw std::runtime_error("the messages cannot be read back from their temporary file");
    }
}

void CMessageSpool::CCursor::ReadFromFile(void* pBytes, std::size_t nCount) {
    if (std::fread(pBytes, 1, nCount, m_spool.m_pFile.get()) != nCount) {
        throw std::runtime_error("the messages cannot be read back from their temporary file");
    }
    m_nFileOffset += static_cast<long>(nCount);
}

bool CMessageSpool::CCursor::Next(std::string& strText) {
    std::uint64_t nLength = 0;
    if (m_nFileOffset < m_spool.m_nFileSize) {
        ReadFromFile(&nLength, sizeof nLength);
        strText.resize(static_cast<std::size_t>(nLength));
        // An empty text is a record of length 0 and still returns true.
        if (nLength > 0) ReadFromFile(strText.data(), strText.size());
        return true;
    }
    const std::string& buffer = m_spool.m_buffer;
    if (m_nBufferOffset >= buffer.size()) return false;
    std::memcpy(&nLength, buffer.data() + m_nBufferOffset, sizeof nLength);
    m_nBufferOffset += sizeof nLength;
    strText.assign(buffer, m_nBufferOffset, static_cast<std::size_t>(nLength));
    m_nBufferOffset += static_cast<std::size_t>(nLength);
    return true;
}
