#include "platform/DirectoryListing.h"

#include <algorithm>

#ifdef _WIN32
#include <filesystem>
#include <system_error>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

bool HasExtension(const std::string& strName, const std::string& strExtension) {
    const auto nDot = strName.rfind('.');
    if (nDot == std::string::npos || strName.size() - nDot - 1 != strExtension.size()) {
        return false;
    }
    for (std::size_t i = 0; i < strExtension.size(); ++i) {
        auto c = static_cast<unsigned char>(strName[nDot + 1 + i]);
        auto e = static_cast<unsigned char>(strExtension[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        if (e >= 'A' && e <= 'Z') e = static_cast<unsigned char>(e + 32);
        if (c != e) return false;
    }
    return true;
}

std::string Join(const std::string& strDirectory, const std::string& strName) {
    std::string strPath;
    strPath.reserve(strDirectory.size() + 1 + strName.size());
    strPath += strDirectory;
    strPath += kPathSeparator;
    strPath += strName;
    return strPath;
}

enum class Kind { kDirectory, kOther, kAsk };

// Names of the directory's entries with a cheap guess at their kind; empty when the
// directory cannot be listed.
template <typename Visit>
void ForEachEntry(const std::string& strDirectory, Visit visit) {
#ifdef _WIN32
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(strDirectory, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        visit(it->path().filename().string(), Kind::kAsk);
    }
#else
    DIR* pDir = ::opendir(strDirectory.c_str());
    if (pDir == nullptr) return;
    while (const dirent* pEntry = ::readdir(pDir)) {
        Kind kind = Kind::kAsk;
        if (pEntry->d_type == DT_DIR)
            kind = Kind::kDirectory;
        else if (pEntry->d_type != DT_LNK && pEntry->d_type != DT_UNKNOWN)
            kind = Kind::kOther;
        visit(std::string(pEntry->d_name), kind);
    }
    ::closedir(pDir);
#endif
}

bool IsDirectory(const std::string& strPath) {
#ifdef _WIN32
    std::error_code ec;
    return std::filesystem::is_directory(strPath, ec);
#else
    struct stat st {};
    return ::stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

void SortByName(std::vector<DirectoryMatch>& matches) {
    std::sort(matches.begin(), matches.end(), [](const DirectoryMatch& a, const DirectoryMatch& b) {
        return a.strName < b.strName;
    });
}

}  // namespace

std::vector<DirectoryMatch> ListMatches(const std::string& strDirectory,
                                        const std::string& strExtension) {
    std::vector<DirectoryMatch> matches;
    ForEachEntry(strDirectory, [&](std::string strName, Kind) {
        if (!HasExtension(strName, strExtension)) return;
        std::string strFullPath = Join(strDirectory, strName);
        matches.push_back({std::move(strName), std::move(strFullPath)});
    });
    SortByName(matches);
    return matches;
}

std::vector<DirectoryMatch> ListSubdirectories(const std::string& strDirectory) {
    std::vector<DirectoryMatch> matches;
    ForEachEntry(strDirectory, [&](std::string strName, Kind kind) {
        if (strName == "." || strName == ".." || kind == Kind::kOther) return;
        std::string strFullPath = Join(strDirectory, strName);
        if (kind == Kind::kAsk && !IsDirectory(strFullPath)) return;
        matches.push_back({std::move(strName), std::move(strFullPath)});
    });
    SortByName(matches);
    return matches;
}

bool GetDirectoryId(const std::string& strDirectory, DirectoryId& id) {
#ifdef _WIN32
    (void)strDirectory;
    (void)id;
    return false;
#else
    struct stat st {};
    if (::stat(strDirectory.c_str(), &st) != 0) return false;
    id = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    return true;
#endif
}
