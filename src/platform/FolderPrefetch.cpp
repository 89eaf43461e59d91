#include "platform/FolderPrefetch.h"

#include "platform/PseudoFileSystem.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
constexpr off_t kHeaderBytes = 4096;
// The end of an archive, where its central directory is, which an opening reads first; an
// archive no larger is read whole in one read, and fetched so.
constexpr off_t kArchiveTailBytes = 64 * 1024;

// Opens only what is a regular file now, without waiting and without a controlling terminal,
// as the readers' own opening does.
int OpenRegular(const std::string& strPath) {
    struct stat st {};
    if (::stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // Even a one-byte read of a kernel file may take what its reader was owed.
    if (fd >= 0 && !PseudoFileSystemOf(fd, st.st_dev).empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the file's first byte is in the page cache: a read that would have to go to the
// disk says so instead of waiting.
bool IsCached(int fd) {
    char c = 0;
    iovec vec{&c, 1};
    return ::preadv2(fd, &vec, 1, 0, RWF_NOWAIT) >= 0;
}
#endif

}  // namespace

CFolderPrefetch::CFolderPrefetch(bool bWholeFiles, unsigned nThreads, CSearchThreads& threads)
    : m_pQueue(std::make_shared<CQueue>()) {
    m_pQueue->m_bWholeFiles = bWholeFiles;
#ifndef _WIN32
    m_pQueue->m_busy.assign(nThreads, false);
    try {
        for (unsigned i = 0; i < nThreads; ++i) {
            m_threads.push_back(threads.Start([pQueue = m_pQueue, i] { pQueue->Fetch(i); }));
        }
    } catch (...) {
        // Fewer threads fetch less ahead; the readers read everything themselves anyway.
    }
#else
    (void)nThreads;
    (void)threads;
#endif
}

CFolderPrefetch::~CFolderPrefetch() {
    std::vector<bool> busy;
    {
        const std::lock_guard lock(m_pQueue->m_mutex);
        m_pQueue->m_bQuit = true;
        busy = m_pQueue->m_busy;
    }
    m_pQueue->m_cvWork.notify_all();
    // One without a file in hand only has to wake to end, and is joined; one opening a file
    // may wait on the kernel, and is let go.
    for (std::size_t i = 0; i < m_threads.size(); ++i) {
        if (busy[i]) {
            m_threads[i].LetGo();
        } else {
            m_threads[i].Join();
        }
    }
}

long long CFolderPrefetch::GetFilesFetched() const {
    return m_pQueue->m_nFetched.load();
}

bool CFolderPrefetch::IsCold(const std::string& strPath) {
#ifndef _WIN32
    const int fd = OpenRegular(strPath);
    if (fd < 0) return false;
    const bool bCached = IsCached(fd);
    ::close(fd);
    return !bCached;
#else
    (void)strPath;
    return false;
#endif
}

void CFolderPrefetch::Offer(const std::vector<std::string>& paths, std::size_t nFirstArchive) {
#ifndef _WIN32
    if (paths.empty() || m_threads.empty()) return;
    // A folder whose first file is cached is taken to be cached whole (a search of the same
    // tree a second time): asking again for each of its files would double the readers' work.
    if (!IsCold(paths.front())) return;
    {
        const std::lock_guard lock(m_pQueue->m_mutex);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            m_pQueue->m_queue.emplace_back(paths[i], i >= nFirstArchive);
        }
    }
    m_pQueue->m_cvWork.notify_all();
#else
    (void)paths;
#endif
}

void CFolderPrefetch::CQueue::Fetch(std::size_t nThread) {
    for (;;) {
        std::pair<std::string, bool> file;
        {
            std::unique_lock lock(m_mutex);
            m_busy[nThread] = false;
            m_cvWork.wait(lock, [this] { return m_bQuit || !m_queue.empty(); });
            if (m_bQuit) return;
            file = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy[nThread] = true;
        }
        FetchFile(file.first, file.second);
    }
}

void CFolderPrefetch::CQueue::FetchFile(const std::string& strPath, bool bArchive) {
#ifndef _WIN32
    // Opening reads the inode, the part that waits; the content is asked for and arrives
    // while this thread opens the next file.
    const int fd = OpenRegular(strPath);
    if (fd < 0) return;
    struct stat st {};
    if (bArchive && !m_bWholeFiles && ::fstat(fd, &st) == 0 && st.st_size > kArchiveTailBytes) {
        ::posix_fadvise(fd, 0, kHeaderBytes, POSIX_FADV_WILLNEED);
        ::posix_fadvise(fd, st.st_size - kArchiveTailBytes, kArchiveTailBytes, POSIX_FADV_WILLNEED);
    } else {
        ::posix_fadvise(fd, 0, m_bWholeFiles || bArchive ? 0 : kHeaderBytes, POSIX_FADV_WILLNEED);
    }
    ::close(fd);
    m_nFetched.fetch_add(1, std::memory_order_relaxed);
#else
    (void)strPath;
#endif
}
