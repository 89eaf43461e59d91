/*
 * Builds the exception for an unusable DAT, with its message composed once at construction.
 */
#include "dat/DatError.h"

#include <utility>

namespace {

std::string Describe(const std::string& strPath, int nLine, const std::string& strReason) {
    if (nLine <= 0) return strPath + ": " + strReason;
    return strPath + ":" + std::to_string(nLine) + ": " + strReason;
}

}  // namespace

CDatError::CDatError(std::string strPath, int nLine, std::string strReason)
    : std::runtime_error(Describe(strPath, nLine, strReason)),
      m_strPath(std::move(strPath)),
      m_nLine(nLine),
      m_strReason(std::move(strReason)) {}
