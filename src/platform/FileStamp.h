#pragma once

#include <cstdint>
#include <string>

struct stat;

// What the file system says about a file without reading it: which file it is (device and
// inode) and the size and times that change when it is written.
struct FileStamp {
    std::uint64_t nDevice = 0;
    std::uint64_t nInode = 0;
    std::uint64_t nSize = 0;
    std::int64_t nMtimeNs = 0;  // last modification, nanoseconds since the epoch
    std::int64_t nCtimeNs = 0;  // last status change, nanoseconds since the epoch

    bool operator==(const FileStamp&) const = default;

    // The stamp of the file at the path, following links; raises CFileError when there is none.
    static FileStamp Of(const std::string& strPath);
    // The stamp a status call gave.
    static FileStamp FromStatus(const struct stat& st);
};
