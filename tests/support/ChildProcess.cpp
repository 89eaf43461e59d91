/*
 * Runs checks in a forked child, so that a changed user or mount ends with that process.
 * RunInChild carries the check's text back through a pipe and turns an abnormal end into a text of
 * its own. RunUnprivileged and RunOnFailingDisk build on it: one gives up root before the check,
 * the other first makes an ext4 image, damages one folder block and mounts it. The small helpers
 * above them run the shell commands this needs.
 */
#include "support/ChildProcess.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace fixture {

namespace {

std::string Skip(const std::string& strWhy) {
    return kSkipPrefix + strWhy;
}

// The first line a command writes, or empty.
std::string FirstLine(const std::string& strCommand) {
    std::FILE* pPipe = ::popen(strCommand.c_str(), "r");
    if (pPipe == nullptr) return {};
    // Holds at most 255 characters of the line; a longer one is cut.
    char szLine[256] = {};
    const bool bGot = std::fgets(szLine, sizeof szLine, pPipe) != nullptr;
    ::pclose(pPipe);
    std::string strLine = bGot ? szLine : "";
    while (!strLine.empty() && (strLine.back() == '\n' || strLine.back() == '\r')) {
        strLine.pop_back();
    }
    return strLine;
}

bool Run(const std::string& strCommand) {
    return std::system((strCommand + " >/dev/null 2>&1").c_str()) == 0;
}

// Inside single quotes the shell treats only the closing quote specially. Each quote in the path
// therefore closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string Quoted(const std::string& strPath) {
    std::string strQuoted = "'";
    for (const char c : strPath) {
        if (c == '\'') {
            strQuoted += "'\\''";
        } else {
            strQuoted += c;
        }
    }
    return strQuoted + "'";
}

// Breaks the checksum in the tail of the folder's first block, leaving its entries intact.
bool CorruptFirstBlock(const std::string& strImage, const std::string& strFolder,
                       std::size_t nBlockSize) {
    // Asks debugfs which block of the image holds block 0 of the folder.
    const std::string strBlock = FirstLine("debugfs -R " + Quoted("bmap /" + strFolder + " 0") +
                                           " " + Quoted(strImage) + " 2>/dev/null");
    // Anything but digits is a message, not a block number, and std::stoull below must not be
    // given it.
    if (strBlock.empty() || strBlock.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    std::fstream image(strImage, std::ios::in | std::ios::out | std::ios::binary);
    // The last byte of the block belongs to the checksum. Block 100 with 1024 bytes gives 100 *
    // 1024 + 1023 = 103423.
    const auto nLast =
        static_cast<std::streamoff>(std::stoull(strBlock) * nBlockSize + nBlockSize - 1);
    char c = 0;
    image.seekg(nLast);
    image.get(c);
    // Reading moved the position on by one, so it has to be set back to overwrite the same byte.
    image.seekp(nLast);
    // XOR with a value other than zero changes any byte, so the stored checksum is sure to differ.
    image.put(static_cast<char>(c ^ 0x5A));
    return static_cast<bool>(image);
}

std::string MountFailingDisk(const CTempDir& tree, const CTempDir& work,
                             const std::string& strBadFolder) {
    // This changes the calling process itself, so it belongs in the child, and it must precede
    // every mount.
    if (::unshare(CLONE_NEWNS) != 0) return Skip("no private mount namespace");
    // Mounts made here must not reach the rest of the machine.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return Skip("mounts cannot be made private");
    }
    const std::string strImage = work.Str() + "/disk.img";
    const std::string strMount = work.MakeDir("mnt");
    constexpr std::size_t kBlockSize = 1024;
    // The block size must equal kBlockSize, from which the damaged offset is computed.
    // metadata_csum makes the kernel check folder blocks, and 8192 blocks of 1024 bytes give an
    // image of 8 MiB.
    if (!Run("mkfs.ext4 -q -F -b 1024 -O ^has_journal,metadata_csum -d " + Quoted(tree.Str()) +
             " " + Quoted(strImage) + " 8192")) {
        return Skip("mkfs.ext4 cannot make the image");
    }
    // The damage is done before mounting, so the kernel cannot already hold the intact block.
    if (!CorruptFirstBlock(strImage, strBadFolder, kBlockSize)) {
        return Skip("debugfs cannot find the folder's block");
    }
    if (!Run("mount -t ext4 -o loop,ro " + Quoted(strImage) + " " + Quoted(strMount))) {
        return Skip("the image cannot be mounted on a loop device");
    }
    return {};
}

}  // namespace

bool IsSkip(const std::string& strResult) {
    return strResult.rfind(kSkipPrefix, 0) == 0;
}

std::string RunInChild(const std::function<std::string()>& check, unsigned nWatchdogSeconds) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    // Output still buffered at the fork would exist in both processes and could appear twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return "no child process";
    if (pid == 0) {
        ::close(fds[0]);
        // SIGALRM ends the child by default, even while it is stuck in a check; the parent
        // recognises that signal below.
        if (nWatchdogSeconds > 0) ::alarm(nWatchdogSeconds);
        std::string strResult;
        try {
            strResult = check();
        } catch (const std::exception& e) {
            strResult = std::string("the check threw: ") + e.what();
        }
        // _exit runs no destructors or exit handlers, so the child does not clean up objects that
        // belong to the parent.
        if (::write(fds[1], strResult.data(), strResult.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string strResult;
    char buffer[256];
    // The read gives 0 only when no write end is open, which is why the parent closed its own
    // first. Reading before waitpid also keeps a child with a long result from blocking on a full
    // pipe.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        strResult.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int nStatus = 0;
    ::waitpid(pid, &nStatus, 0);
    // Tested before the general failure below, which would otherwise swallow the timeout.
    if (WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGALRM) {
        return "the check did not finish within " + std::to_string(nWatchdogSeconds) + " s";
    }
    if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0) return "the check's process failed";
    return strResult;
}

std::string RunUnprivileged(const std::function<std::string()>& check) {
    if (::geteuid() != 0) return check();
    return RunInChild([&]() -> std::string {
        // The order matters: groups and group ids can be changed only while the process is still
        // root, so the user id goes last. Setting the real, effective and saved ids leaves no way
        // back.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0) {
            return "cannot become nobody";
        }
        return check();
    });
}

std::string RunOnFailingDisk(const std::function<void(const CTempDir&)>& fill,
                             const std::string& strBadFolder,
                             const std::function<std::string(const std::string&)>& check) {
    if (::geteuid() != 0) return Skip("only root can mount a file system image");
    // Both folders are made in the parent and outlive the child, so they are still there for the
    // whole check and are destroyed after the mount has gone.
    const CTempDir tree;
    fill(tree);
    const CTempDir work;
    return RunInChild([&]() -> std::string {
        if (std::string strProblem = MountFailingDisk(tree, work, strBadFolder);
            !strProblem.empty()) {
            return strProblem;
        }
        // The result is held until after the unmount, which detaches the mount even if something
        // in it is still open.
        const std::string strResult = check(work.Str() + "/mnt");
        ::umount2((work.Str() + "/mnt").c_str(), MNT_DETACH);
        return strResult;
    });
}

}  // namespace fixture
