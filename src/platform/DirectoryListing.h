#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

struct DirectoryMatch {
    std::string strName;      // as the file system spells it
    std::string strFullPath;  // the directory text, the separator, the name
};

// One reading of a directory: its entries' names in ascending byte order, each with a cheap
// guess at its kind. The tree walk takes both extensions' matches and the subdirectories
// from one reading instead of reading the directory three times.
struct DirectoryEntries {
    enum class Kind : std::uint8_t { kDirectory, kOther, kAsk };
    std::string strDirectory;
    std::vector<std::string> names;
    std::vector<Kind> kinds;
    int nOpenErrno = 0;  // why the directory could not be opened; 0 when it was
};
// Empty when the directory cannot be opened. A reading that fails once the directory is open
// (a failing disk) raises CFileError naming the directory: a partial listing must not pass
// for the whole. So does a path too long to open, since skipping it would lose its files
// unseen, and a lack of file handles.
DirectoryEntries ReadDirectoryEntries(const std::string& strDirectory);
// Opens and reads strDirectory to its end, keeping nothing: 0 when that works, otherwise
// the errno value of the failure.
int GetListingError(const std::string& strDirectory);
std::vector<DirectoryMatch> ListMatches(const DirectoryEntries& entries,
                                        const std::string& strExtension);
std::vector<DirectoryMatch> ListSubdirectories(const DirectoryEntries& entries);
// The archives Look in Archives searches: the zips, then the 7z and RAR archives together,
// each in ascending byte order of their names.
std::vector<DirectoryMatch> ListArchives(const DirectoryEntries& entries);

// Entries of strDirectory whose extension is strExtension without regard to case ("x.GB" is
// a gb file; "x.gb.bak" is not), in ascending byte order of their names. Directories whose
// names match are listed too, as a file search would. A directory that cannot be listed
// yields nothing; one whose reading fails raises CFileError. The directory text is used
// unchanged.
std::vector<DirectoryMatch> ListMatches(const std::string& strDirectory,
                                        const std::string& strExtension);

// The subdirectories of strDirectory (links to directories included, "." and ".." not), in
// ascending byte order. A directory that cannot be opened yields nothing.
std::vector<DirectoryMatch> ListSubdirectories(const std::string& strDirectory);

// Identifies a directory (device and inode), so a walk can tell when a link leads into a
// directory it has walked. Empty when the directory cannot be examined.
struct DirectoryId {
    unsigned long long nDevice = 0;
    unsigned long long nInode = 0;
    bool operator==(const DirectoryId&) const = default;
};
struct DirectoryIdHash {
    std::size_t operator()(const DirectoryId& id) const {
        return std::hash<unsigned long long>()(id.nInode * 0x9E3779B97F4A7C15ull ^ id.nDevice);
    }
};
bool GetDirectoryId(const std::string& strDirectory, DirectoryId& id);
