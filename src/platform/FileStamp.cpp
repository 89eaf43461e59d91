/*
 * Turns a stat result into a stamp, each time joined into one nanosecond count, so stamps can be
 * compared field by field.
 */
#include "platform/FileStamp.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/FileError.h"

namespace {

// 2 s and 5 ns give 2,000,000,005. Widening before the multiplication keeps the product in 64
// bits.
std::int64_t ToNs(const struct timespec& ts) {
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

FileStamp FileStamp::Of(const std::string& strPath) {
    struct stat st {};
    if (::stat(strPath.c_str(), &st) != 0) {
        throw CFileError(strPath, CFileError::ReasonFromErrno(errno));
    }
    return FromStatus(st);
}

FileStamp FileStamp::FromStatus(const struct stat& st) {
    FileStamp stamp;
    stamp.nDevice = static_cast<std::uint64_t>(st.st_dev);
    stamp.nInode = static_cast<std::uint64_t>(st.st_ino);
    stamp.nSize = static_cast<std::uint64_t>(st.st_size);
    stamp.nMtimeNs = ToNs(st.st_mtim);
    stamp.nCtimeNs = ToNs(st.st_ctim);
    return stamp;
}
