/*
 * Subtracts the handles open now from the soft limit, never going below 0: a limit of 1024 with 20
 * open leaves 1004.
 */
#include "platform/FileHandles.h"

#include <limits>

#ifndef _WIN32
#include <dirent.h>
#include <sys/resource.h>
#endif

namespace {

// Half the range, so a caller adding a modest count to it does not wrap round.
constexpr std::size_t kPlenty = std::numeric_limits<std::size_t>::max() / 2;

#ifndef _WIN32
// The entries of /proc/self/fd, less the one its own listing holds; 0 when it cannot be read.
std::size_t CountOpenHandles() {
    DIR* pDir = ::opendir("/proc/self/fd");
    if (pDir == nullptr) return 0;
    std::size_t nCount = 0;
    while (const dirent* pEntry = ::readdir(pDir)) {
        // Skips "." and "..", which are not handles; the others are named by number.
        if (pEntry->d_name[0] != '.') ++nCount;
    }
    ::closedir(pDir);
    return nCount > 0 ? nCount - 1 : 0;
}
#endif

}  // namespace

std::size_t GetSpareFileHandles() {
#ifdef _WIN32
    return kPlenty;
#else
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= kPlenty) {
        return kPlenty;
    }
    const std::size_t nOpen = CountOpenHandles();
    const auto nLimit = static_cast<std::size_t>(limit.rlim_cur);
    return nOpen < nLimit ? nLimit - nOpen : 0;
#endif
}
