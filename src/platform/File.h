#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/FileStamp.h"

// A ROM file opened read-only. Opening or reading raises CFileError, and so does anything but
// a regular file (a folder, a pipe, a device), refused before it is opened, and a read that
// would have to wait; the handle is released by the destructor, also when an error leaves
// the caller.
class CFile {
public:
    explicit CFile(const std::string& strPath);
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Reads up to nCount bytes; fewer only at the end of the file. Returns the number read.
    std::size_t Read(void* pBuffer, std::size_t nCount);
    // Reads nCount bytes and sets those the file does not hold to 0x00.
    void ReadZeroFilled(void* pBuffer, std::size_t nCount);
    void SeekToBegin();
    // Reads up to nCount bytes from nOffset; fewer only at the end of the file. For readers
    // that jump about, such as an archive's.
    std::size_t ReadAt(std::uint64_t nOffset, void* pBuffer, std::size_t nCount);
    // The length in bytes, as the file was when it was opened.
    std::uint64_t GetLength() const;
    // The file's stamp as it was when it was opened (of what was opened, whatever the name
    // leads to by now).
    const FileStamp& GetStamp() const { return m_stamp; }
    const std::string& GetPath() const { return m_strPath; }

private:
    [[noreturn]] void Fail() const;
    void RefuseNonRegular();

    std::string m_strPath;
    int m_nHandle = -1;
    std::uint64_t m_nLength = 0;
    FileStamp m_stamp;
};
