#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// The message texts of a run, in order, for a report written at its end: held in memory up
// to a budget and beyond it in an unnamed temporary file, so a folder of many copies (n(n-1)/2
// reports) needs no more memory than the budget, however many messages there are.
class CMessageSpool {
public:
    explicit CMessageSpool(std::size_t nMemoryBudget = kDefaultBudget);
    ~CMessageSpool();
    CMessageSpool(const CMessageSpool&) = delete;
    CMessageSpool& operator=(const CMessageSpool&) = delete;

    // Raises std::runtime_error when the temporary file cannot be made or written.
    void Append(std::string_view strText);
    std::size_t GetCount() const { return m_nCount; }
    // The bytes held in memory now; never much more than the budget.
    std::size_t GetBufferedBytes() const { return m_buffer.size(); }

    // Reads the messages back in order, the file's first; nothing may be appended meanwhile.
    class CCursor {
    public:
        explicit CCursor(const CMessageSpool& spool);
        // False after the last message.
        bool Next(std::string& strText);

    private:
        void ReadFromFile(void* pBytes, std::size_t nCount);

        const CMessageSpool& m_spool;
        long m_nFileOffset = 0;
        std::size_t m_nBufferOffset = 0;
    };

private:
    static constexpr std::size_t kDefaultBudget = 16 * 1024 * 1024;

    void Spill();

    struct CFileClose {
        void operator()(std::FILE* pFile) const { std::fclose(pFile); }
    };

    std::size_t m_nBudget;
    std::size_t m_nCount = 0;
    std::string m_buffer;  // records: an 8-byte length, then the text
    std::unique_ptr<std::FILE, CFileClose> m_pFile;
    long m_nFileSize = 0;
};
