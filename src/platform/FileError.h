#pragma once

#include <stdexcept>
#include <string>

// The one error the platform file layer raises: the file that failed and the operating
// system's reason. Nothing in the core catches it; the programs do at their command boundary.
class CFileError : public std::runtime_error {
public:
    CFileError(std::string strPath, std::string strReason);

    const std::string& GetPath() const { return m_strPath; }
    const std::string& GetReason() const { return m_strReason; }

    // The reason the operating system gives for an errno value.
    static std::string ReasonFromErrno(int nErrno);

private:
    std::string m_strPath;
    std::string m_strReason;
};
