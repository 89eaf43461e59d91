// A folder is taken to be read cold when its first file's head is not in the page cache: what
// the walk grows its workers by, and what the prefetch fetches for.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "support/RomFixture.h"
#include "platform/FolderPrefetch.h"

namespace {

// Whether the first page of the file is resident, told by mincore rather than by a read.
bool IsFirstPageResident(const std::string& strPath) {
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    void* pMap = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (pMap == MAP_FAILED) return false;
    unsigned char vec = 0;
    const bool bResident = ::mincore(pMap, 4096, &vec) == 0 && (vec & 1) != 0;
    ::munmap(pMap, 4096);
    return bResident;
}

void Evict(const std::string& strPath) {
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

TEST(FolderPrefetch, AFileIsColdOnlyWhenItsHeadIsNotCached) {
    const fixture::CTempDir dir;
    const std::string strRom = dir.WriteRom("a.gb");
    // What cannot be opened as a regular file is not read cold: nothing would be fetched.
    EXPECT_FALSE(CFolderPrefetch::IsCold(dir.Str() + "/missing.gb"));
    EXPECT_FALSE(CFolderPrefetch::IsCold(dir.MakeDir("folder.gb")));
    // Just written, the file is in the page cache.
    ASSERT_TRUE(IsFirstPageResident(strRom));
    EXPECT_FALSE(CFolderPrefetch::IsCold(strRom));

    Evict(strRom);
    // A file system that keeps every page in memory has no cold files to tell.
    if (IsFirstPageResident(strRom)) GTEST_SKIP() << "the file system keeps the file cached";
    EXPECT_TRUE(CFolderPrefetch::IsCold(strRom));
}

}  // namespace
