/*
 * Turns a store problem, a path and a detail into the one text an exception carries, and keeps the
 * three apart for callers that need them singly.
 */
#include "store/StoreError.h"

#include <utility>

namespace {

// Indexed by the value of StoreProblem, so the order must follow the enum: kFull is 4 and gives
// "the disk is full".
constexpr std::string_view kDescriptions[] = {
    "it is damaged",
    "it was written by a newer version of Orbisco",
    "it is not an Orbisco catalogue",
    "it cannot be written",
    "the disk is full",
    "another Orbisco is using it",
    "it cannot be opened",
    "it failed",
    "it is not a regular file",
};

std::string MakeMessage(StoreProblem problem, const std::string& strPath,
                        const std::string& strDetail) {
    // Said of the file itself: it may be anything (a ROM given in the wrong place, say).
    if (problem == StoreProblem::kForeign) return strPath + " is not an Orbisco catalogue";
    std::string strMessage =
        "Catalogue " + strPath + ": " + std::string(CStoreError::Describe(problem));
    if (!strDetail.empty()) strMessage += " (" + strDetail + ")";
    return strMessage;
}

}  // namespace

// The base class is initialised first, so the message is made before the strings are moved into
// the members.
CStoreError::CStoreError(StoreProblem problem, std::string strPath, std::string strDetail)
    : std::runtime_error(MakeMessage(problem, strPath, strDetail)),
      m_problem(problem),
      m_strPath(std::move(strPath)),
      m_strDetail(std::move(strDetail)) {}

std::string_view CStoreError::Describe(StoreProblem problem) {
    return kDescriptions[static_cast<std::size_t>(problem)];
}
