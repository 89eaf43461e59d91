// What is no ROM file is refused without being opened, and a file whose read would wait is
// refused instead of waited for: a search never acts on a device and never hangs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "catalog/CatalogSearch.h"
#include "catalog/GbDirs.h"
#include "catalog/OrbiscoDoc.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "support/ChildProcess.h"
#include "support/RecordingHost.h"
#include "support/RomFixture.h"

namespace {

namespace fs = std::filesystem;
using fixture::CTempDir;

// Watches one file for being opened.
class COpenWatch {
public:
    explicit COpenWatch(const std::string& strPath)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0) m_nWatch = ::inotify_add_watch(m_fd, strPath.c_str(), IN_OPEN);
    }
    ~COpenWatch() {
        if (m_fd >= 0) ::close(m_fd);
    }
    COpenWatch(const COpenWatch&) = delete;
    COpenWatch& operator=(const COpenWatch&) = delete;

    bool IsWatching() const { return m_nWatch >= 0; }
    bool WasOpened() const {
        alignas(inotify_event) char buffer[4096];
        return ::read(m_fd, buffer, sizeof buffer) > 0;
    }

private:
    int m_fd;
    int m_nWatch = -1;
};

struct NodeCase {
    const char* szName;
    // Makes the node at the path; false when this machine cannot.
    std::function<bool(const std::string&)> make;
};

const NodeCase kNodeCases[] = {
    {"a named pipe",
     [](const std::string& strPath) { return ::mkfifo(strPath.c_str(), 0644) == 0; }},
    // The device of /dev/null: harmless should it be opened, and visible when it is.
    {"a character device",
     [](const std::string& strPath) {
         return ::mknod(strPath.c_str(), S_IFCHR | 0644, ::makedev(1, 3)) == 0;
     }},
    {"a socket",
     [](const std::string& strPath) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, strPath.c_str(), sizeof address.sun_path - 1);
         const bool bMade =
             ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
         ::close(fd);
         return bMade;
     }},
};

}  // namespace

TEST(FileRefusal, WhatIsNoRegularFileIsRefusedWithoutBeingOpened) {
    for (const NodeCase& c : kNodeCases) {
        SCOPED_TRACE(c.szName);
        const CTempDir dir;
        const std::string strNode = dir.Str() + "/node";
        if (!c.make(strNode)) {
            std::printf("skipped %s: this machine cannot make one\n", c.szName);
            continue;
        }
        // Reached the way a search meets it: a link named like a ROM.
        const std::string strLink = dir.Str() + "/x.gb";
        fs::create_symlink(strNode, strLink);
        const COpenWatch watch(strNode);
        ASSERT_TRUE(watch.IsWatching());
        std::optional<std::string> strReason;
        try {
            CFile file(strLink);
        } catch (const CFileError& e) {
            EXPECT_EQ(e.GetPath(), strLink);
            strReason = e.GetReason();
        }
        EXPECT_EQ(strReason.value_or("opened"), "Not a regular file");
        EXPECT_FALSE(watch.WasOpened());
    }
}

TEST(FileRefusal, TheKernelLogIsRefusedUnreadAndTheSearchEndsThere) {
    // The kernel log is a regular file whose reads take each line from every other reader;
    // root only.
    constexpr const char* szKernelLog = "/proc/kmsg";
    if (::geteuid() != 0 || ::access(szKernelLog, R_OK) != 0) {
        GTEST_SKIP() << "needs root to read " << szKernelLog;
    }
    const CTempDir dir;
    dir.WriteRom("a.gb");
    fs::create_symlink(szKernelLog, dir.Path() / "x.gb");
    const std::string strResult = fixture::RunInChild(
        [&]() -> std::string {
            fixture::CRecordingHost host;
            host.selected = MakeComboItem({dir.Str(), false});
            COrbiscoDoc doc;
            CCatalogSearch search(doc, host);
            try {
                search.OnSearch();
            } catch (const CFileError& e) {
                if (doc.GetEntryCount() != 1) return "the entry before it was not kept";
                return e.what();
            }
            return "no file error";
        },
        30);
    if (fixture::IsSkip(strResult)) GTEST_SKIP() << strResult;
    EXPECT_EQ(strResult, dir.Str() + "/x.gb: On a pseudo file system (proc)");
}

TEST(FileRefusal, AFileOfTheKernelsPseudoFileSystemsIsRefusedUnread) {
    const struct {
        const char* szTarget;
        const char* szReason;
    } cases[] = {
        {"/proc/self/status", "On a pseudo file system (proc)"},
        {"/proc/kmsg", "On a pseudo file system (proc)"},
        {"/sys/kernel/uevent_seqnum", "On a pseudo file system (sysfs)"},
        {"/sys/fs/cgroup/cgroup.controllers", "On a pseudo file system (cgroup2)"},
        {"/sys/kernel/debug/sleep_time", "On a pseudo file system (debugfs)"},
        {"/sys/kernel/security/lsm", "On a pseudo file system (securityfs)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szTarget);
        struct stat st {};
        if (::stat(c.szTarget, &st) != 0 || !S_ISREG(st.st_mode)) {
            std::printf("skipped %s: not on this machine\n", c.szTarget);
            continue;
        }
        const CTempDir dir;
        const std::string strLink = dir.Str() + "/x.gb";
        fs::create_symlink(c.szTarget, strLink);
        std::optional<std::string> strReason;
        try {
            CFile file(strLink);
        } catch (const CFileError& e) {
            EXPECT_EQ(e.GetPath(), strLink);
            strReason = e.GetReason();
        }
        EXPECT_EQ(strReason.value_or("opened"), c.szReason);
    }
    // A file beside them on an ordinary file system still opens.
    const CTempDir dir;
    EXPECT_NO_THROW(CFile(dir.WriteRom("a.gb")));
}
