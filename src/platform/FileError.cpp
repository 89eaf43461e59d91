#include "platform/FileError.h"

#include <cstring>

CFileError::CFileError(std::string strPath, std::string strReason)
    : std::runtime_error(strPath + ": " + strReason),
      m_strPath(std::move(strPath)),
      m_strReason(std::move(strReason)) {}

std::string CFileError::ReasonFromErrno(int nErrno) {
    return std::strerror(nErrno);
}
