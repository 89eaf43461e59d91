/*
 * Reads a directory once into names and kinds held at matching indexes, then filters that reading
 * by extension, archive type or subdirectory without opening the directory again.
 * ReadDirectoryEntries sorts the entries, and the List functions keep that order, so their results
 * don't depend on the order the file system returns. The overloads taking a path make a fresh
 * reading and pass it to the overload that filters. GetListingError and GetDirectoryId work apart
 * from this and ask the file system directly.
 */
#include "platform/DirectoryListing.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "platform/FileError.h"

#ifdef _WIN32
#include <filesystem>
#include <system_error>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

// Only the text after the last dot counts, and its length is compared first: in "GAME.GB" the dot
// is at 4, so 7 - 4 - 1 = 2 characters remain, matching "gb". A name without a dot never matches.
bool HasExtension(const std::string& strName, const std::string& strExtension) {
    const auto nDot = strName.rfind('.');
    if (nDot == std::string::npos || strName.size() - nDot - 1 != strExtension.size()) {
        return false;
    }
    for (std::size_t i = 0; i < strExtension.size(); ++i) {
        auto c = static_cast<unsigned char>(strName[nDot + 1 + i]);
        auto e = static_cast<unsigned char>(strExtension[i]);
        // Folds ASCII letters only, so the result doesn't depend on the locale and bytes of 80h
        // and above must match exactly.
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

using Kind = DirectoryEntries::Kind;

bool IsDirectory(const std::string& strPath) {
#ifdef _WIN32
    std::error_code ec;
    return std::filesystem::is_directory(strPath, ec);
#else
    struct stat st {};
    // stat follows links, so a link to a directory counts as one.
    if (::stat(strPath.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // Too long a path to look at is walked into, so the walk reports it instead of losing
    // what lies below.
    return errno == ENAMETOOLONG;
#endif
}

#ifndef _WIN32
// Closes the directory on every way out, exceptions included. Copying is disabled because two
// owners would close the same DIR twice.
class CDirHandle {
public:
    explicit CDirHandle(const std::string& strDirectory)
        : m_pDir(::opendir(strDirectory.c_str())) {}
    ~CDirHandle() {
        if (m_pDir != nullptr) ::closedir(m_pDir);
    }
    CDirHandle(const CDirHandle&) = delete;
    CDirHandle& operator=(const CDirHandle&) = delete;
    DIR* Get() const { return m_pDir; }

private:
    DIR* m_pDir;
};

// Sets pEntry to the next entry, or to null at the end; returns the errno value of a failure.
// readdir answers null for an error too, and only errno tells the two apart.
int ReadNextEntry(const CDirHandle& dir, const dirent*& pEntry) {
    // readdir leaves errno alone at the end of a directory, so a value left over from an earlier
    // call would pass for a failure if it weren't cleared here.
    errno = 0;
    pEntry = ::readdir(dir.Get());
    return pEntry == nullptr ? errno : 0;
}
#endif

}  // namespace

DirectoryEntries ReadDirectoryEntries(const std::string& strDirectory) {
    DirectoryEntries entries;
    entries.strDirectory = strDirectory;
    std::vector<std::pair<std::string, Kind>> read;
#ifdef _WIN32
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(strDirectory, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        read.emplace_back(it->path().filename().string(), Kind::kAsk);
    }
#else
    const CDirHandle dir(strDirectory);
    if (dir.Get() == nullptr) {
        // A path too long to open would lose what lies below it unseen, and a lack of file
        // handles is the moment's, not the folder's: neither is passed over.
        const int nErrno = errno;
        if (nErrno == ENAMETOOLONG || nErrno == EMFILE || nErrno == ENFILE) {
            throw CFileError(strDirectory, CFileError::ReasonFromErrno(nErrno), nErrno);
        }
        // Other failures, such as a denied permission, give an empty listing with the reason kept
        // for the caller.
        entries.nOpenErrno = nErrno;
        return entries;
    }
    for (;;) {
        const dirent* pEntry = nullptr;
        if (const int nErrno = ReadNextEntry(dir, pEntry); nErrno != 0) {
            throw CFileError(strDirectory, CFileError::ReasonFromErrno(nErrno), nErrno);
        }
        if (pEntry == nullptr) break;
        // A link may lead to a directory and some file systems don't report a type, so both stay
        // kAsk and cost a stat only if subdirectories are wanted.
        Kind kind = Kind::kAsk;
        if (pEntry->d_type == DT_DIR)
            kind = Kind::kDirectory;
        else if (pEntry->d_type != DT_LNK && pEntry->d_type != DT_UNKNOWN)
            kind = Kind::kOther;
        // The name is copied now, since the next readdir may overwrite the entry.
        read.emplace_back(pEntry->d_name, kind);
    }
#endif
    // Names and kinds are sorted as pairs so each kind stays with its name; they are split only
    // afterwards. The order is by byte, so "B.gb" comes before "a.gb".
    std::sort(read.begin(), read.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    entries.names.reserve(read.size());
    entries.kinds.reserve(read.size());
    for (auto& [strName, kind] : read) {
        entries.names.push_back(std::move(strName));
        entries.kinds.push_back(kind);
    }
    return entries;
}

std::vector<DirectoryMatch> ListMatches(const DirectoryEntries& entries,
                                        const std::string& strExtension) {
    std::vector<DirectoryMatch> matches;
    for (const std::string& strName : entries.names) {
        if (!HasExtension(strName, strExtension)) continue;
        matches.push_back({strName, Join(entries.strDirectory, strName)});
    }
    return matches;
}

// Two lists filled in one pass keep each group sorted: a.7z, b.zip, c.rar, d.zip becomes b.zip,
// d.zip, a.7z, c.rar.
std::vector<DirectoryMatch> ListArchives(const DirectoryEntries& entries) {
    std::vector<DirectoryMatch> zips;
    std::vector<DirectoryMatch> others;
    for (const std::string& strName : entries.names) {
        if (HasExtension(strName, "zip")) {
            zips.push_back({strName, Join(entries.strDirectory, strName)});
        } else if (HasExtension(strName, "7z") || HasExtension(strName, "rar")) {
            others.push_back({strName, Join(entries.strDirectory, strName)});
        }
    }
    zips.insert(zips.end(), std::make_move_iterator(others.begin()),
                std::make_move_iterator(others.end()));
    return zips;
}

std::vector<DirectoryMatch> ListSubdirectories(const DirectoryEntries& entries) {
    std::vector<DirectoryMatch> matches;
    for (std::size_t i = 0; i < entries.names.size(); ++i) {
        const std::string& strName = entries.names[i];
        const Kind kind = entries.kinds[i];
        // Following "." or ".." would lead a walk back into the same directory or its parent.
        if (strName == "." || strName == ".." || kind == Kind::kOther) continue;
        std::string strFullPath = Join(entries.strDirectory, strName);
        if (kind == Kind::kAsk && !IsDirectory(strFullPath)) continue;
        matches.push_back({strName, std::move(strFullPath)});
    }
    return matches;
}

std::vector<DirectoryMatch> ListMatches(const std::string& strDirectory,
                                        const std::string& strExtension) {
    return ListMatches(ReadDirectoryEntries(strDirectory), strExtension);
}

std::vector<DirectoryMatch> ListSubdirectories(const std::string& strDirectory) {
    return ListSubdirectories(ReadDirectoryEntries(strDirectory));
}

int GetListingError(const std::string& strDirectory) {
#ifdef _WIN32
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(strDirectory, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    }
    return ec.value();
#else
    const CDirHandle dir(strDirectory);
    if (dir.Get() == nullptr) return errno;
    for (;;) {
        const dirent* pEntry = nullptr;
        // The end of the directory returns 0 here, because ReadNextEntry reports no error with a
        // null entry.
        if (const int nErrno = ReadNextEntry(dir, pEntry); nErrno != 0 || pEntry == nullptr) {
            return nErrno;
        }
    }
#endif
}

bool GetDirectoryId(const std::string& strDirectory, DirectoryId& id) {
#ifdef _WIN32
    (void)strDirectory;
    (void)id;
    return false;
#else
    struct stat st {};
    // Because stat follows links, a link gets the identity of the directory it leads to. On
    // failure id is left unchanged, so it may be used only after true.
    if (::stat(strDirectory.c_str(), &st) != 0) return false;
    id = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    return true;
#endif
}
