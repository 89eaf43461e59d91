#pragma once

#include <stdexcept>
#include <string>

// The one error the platform file layer raises: the file that failed and the operating
// system's reason. Nothing in the core catches it; the programs do at their command boundary.
class CFileError : public std::runtime_error {
public:
    CFileError(std::string strPath, std::string strReason, int nErrno = 0);

    const std::string& GetPath() const { return m_strPath; }
    const std::string& GetReason() const { return m_strReason; }
    // The errno value behind the reason; 0 when the reason is the program's own.
    int GetErrno() const { return m_nErrno; }
    // Whether the process (or the system) had no file handle left to open the file with.
    bool IsOutOfHandles() const;

    // The reason the operating system gives for an errno value.
    static std::string ReasonFromErrno(int nErrno);

private:
    std::string m_strPath;
    std::string m_strReason;
    int m_nErrno;
};
