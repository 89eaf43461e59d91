#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/SearchThreads.h"

// Brings a folder's files into the page cache ahead of the threads that read them, when they
// are not there yet: many threads each open a file (the inode read is what waits) and ask for
// its content without waiting for it, so the device sees a deep queue however few threads
// read. It only reads: what the readers find is the same with it or without it. A folder
// whose first file is cached already costs one open.
class CFolderPrefetch {
public:
    // bWholeFiles: the readers read every byte, not only the header.
    CFolderPrefetch(bool bWholeFiles, unsigned nThreads,
                    CSearchThreads& threads = CSearchThreads::Process());
    // Joins the threads without a file in hand, which only have to wake to end; one opening a
    // file may be stuck on a server that stopped answering, so it is let go: the threads share
    // only the queue, end once their file is open, and are joined by the owner of the
    // search's threads.
    ~CFolderPrefetch();
    CFolderPrefetch(const CFolderPrefetch&) = delete;
    CFolderPrefetch& operator=(const CFolderPrefetch&) = delete;

    // One folder's files, in the order they will be read; those from nFirstArchive on are
    // zip archives, whose directory lies at their end.
    void Offer(const std::vector<std::string>& paths, std::size_t nFirstArchive);
    // Files asked of the disk so far.
    long long GetFilesFetched() const;
    // A regular file whose first byte is not in the page cache: its folder is being read cold.
    static bool IsCold(const std::string& strPath);

private:
    // What the threads share with the object, and keep when it is gone.
    struct CQueue {
        // nThread: the thread's place in m_busy.
        void Fetch(std::size_t nThread);
        void FetchFile(const std::string& strPath, bool bArchive);

        bool m_bWholeFiles = false;
        std::mutex m_mutex;
        std::vector<bool> m_busy;          // per thread, under the lock: a file of its own in hand
        std::condition_variable m_cvWork;  // a file to fetch, or the end
        std::deque<std::pair<std::string, bool>> m_queue;  // a path, and whether an archive
        bool m_bQuit = false;
        std::atomic<long long> m_nFetched{0};
    };

    std::shared_ptr<CQueue> m_pQueue;
    std::vector<CSearchThreads::CThread> m_threads;
};
