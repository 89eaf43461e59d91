/*
 * Works on paths as text: only WorkingFolder asks the system, and AbsolutePath calls it just for a
 * path that does not start at the root. Links and ".." are not resolved, so two spellings of one
 * place stay different. BaseName returns a view into its argument's characters, which must outlive
 * it; the others return strings of their own.
 */
#include "platform/OutputPaths.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/DirectoryListing.h"
#include "platform/FileError.h"

namespace {

std::string WorkingFolder() {
    std::vector<char> buffer(4096);
    // A folder path too long for 4096 bytes gives ERANGE and is asked for again with 8192, then
    // 16384.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) throw CFileError(".", CFileError::ReasonFromErrno(errno));
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

std::string AbsolutePath(std::string_view strPath) {
    std::string strFull =
        !strPath.empty() && strPath.front() == kPathSeparator ? std::string() : WorkingFolder();
    std::size_t nAt = 0;
    while (nAt <= strPath.size()) {
        std::size_t nEnd = strPath.find(kPathSeparator, nAt);
        if (nEnd == std::string_view::npos) nEnd = strPath.size();
        const std::string_view strPart = strPath.substr(nAt, nEnd - nAt);
        // From "/home", "a//./b" loses its empty and "." parts here and becomes "/home/a/b".
        if (!strPart.empty() && strPart != ".") {
            if (strFull.empty() || strFull.back() != kPathSeparator) strFull += kPathSeparator;
            strFull += strPart;
        }
        nAt = nEnd + 1;
    }
    return strFull.empty() ? std::string(1, kPathSeparator) : strFull;
}

std::string ParentFolder(std::string_view strPath) {
    const std::size_t nSlash = strPath.rfind(kPathSeparator);
    if (nSlash == std::string_view::npos) return ".";
    if (nSlash == 0) return std::string(1, kPathSeparator);
    return std::string(strPath.substr(0, nSlash));
}

std::string_view BaseName(std::string_view strPath) {
    const std::size_t nSlash = strPath.rfind(kPathSeparator);
    return nSlash == std::string_view::npos ? strPath : strPath.substr(nSlash + 1);
}

std::string PathBelow(std::string_view strPath, std::string_view strFolder) {
    std::string strPrefix(strFolder);
    // The closing separator keeps "/roms2/x" from passing as below "/roms".
    if (strPrefix.empty() || strPrefix.back() != kPathSeparator) strPrefix += kPathSeparator;
    if (strPath.size() <= strPrefix.size() || strPath.substr(0, strPrefix.size()) != strPrefix) {
        return {};
    }
    return std::string(".") + kPathSeparator + std::string(strPath.substr(strPrefix.size()));
}
