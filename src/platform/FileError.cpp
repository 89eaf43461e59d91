/*
 * Joins path and reason into the message, "path: reason", and keeps the parts for callers.
 */
#include "platform/FileError.h"

#include <cerrno>
#include <cstring>

// The base is initialised first, so the message is built before the strings are moved away.
CFileError::CFileError(std::string strPath, std::string strReason, int nErrno)
    : std::runtime_error(strPath + ": " + strReason),
      m_strPath(std::move(strPath)),
      m_strReason(std::move(strReason)),
      m_nErrno(nErrno) {}

bool CFileError::IsOutOfHandles() const {
    return m_nErrno == EMFILE || m_nErrno == ENFILE;
}

std::string CFileError::ReasonFromErrno(int nErrno) {
    return std::strerror(nErrno);
}
