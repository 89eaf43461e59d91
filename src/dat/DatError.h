#pragma once

#include <stdexcept>
#include <string>

// A DAT file that cannot be used: the file, the line where that applies (0 when it does
// not), and why. what() is "FILE:LINE: reason" or "FILE: reason".
class CDatError : public std::runtime_error {
public:
    CDatError(std::string strPath, int nLine, std::string strReason);

    const std::string& GetPath() const { return m_strPath; }
    int GetLine() const { return m_nLine; }
    const std::string& GetReason() const { return m_strReason; }

private:
    std::string m_strPath;
    int m_nLine;
    std::string m_strReason;
};
