/*
 * Builds the message of an archive error, then keeps its parts for the getters.
 */
#include "platform/ArchiveError.h"

#include <utility>

namespace {

std::string Describe(const std::string& strArchive, const std::string& strMember,
                     const std::string& strReason) {
    // Member "a.gb" in "x.zip" reads "x.zip#a.gb: reason".
    return (strMember.empty() ? strArchive : strArchive + '#' + strMember) + ": " + strReason;
}

}  // namespace

// The base is initialised first, so Describe reads the strings before the members move them away.
CArchiveError::CArchiveError(ArchiveFault fault, std::string strArchive, std::string strMember,
                             std::string strReason)
    : std::runtime_error(Describe(strArchive, strMember, strReason)),
      m_fault(fault),
      m_strArchive(std::move(strArchive)),
      m_strMember(std::move(strMember)),
      m_strReason(std::move(strReason)) {}
