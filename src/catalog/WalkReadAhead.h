#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "catalog/ReadAhead.h"
#include "catalog/RomReader.h"
#include "platform/DirectoryListing.h"
#include "platform/FolderPrefetch.h"

// Reads the files of a tree walk ahead of the scan across its folders. One thread lists the
// tree in the walk's order (depth first, names in byte order, a folder's "gb" then its "gbc"
// matches, then its subfolders, each folder once) and workers read the listed files in that
// order, so they never wait for the scan to list the next folder. With archives, a folder's zip
// files follow its "gbc" matches, each read as one archive (CRomReader::ReadArchive). The scan asks
// for its files by path; a file the listing has not reached, or does not hold (a folder the walk
// reaches another way), is the scan's to read, and listed files it passes by are dropped.
class CWalkReadAhead {
public:
    CWalkReadAhead(std::string strRoot, CRomReader reader, unsigned nThreads,
                   bool bArchives = false);
    // With nSpareHandles file handles to spare: the threads are as many as they allow.
    CWalkReadAhead(std::string strRoot, CRomReader reader, unsigned nThreads,
                   std::size_t nSpareHandles, bool bArchives = false);
    ~CWalkReadAhead();
    CWalkReadAhead(const CWalkReadAhead&) = delete;
    CWalkReadAhead& operator=(const CWalkReadAhead&) = delete;

    const CRomReader& GetReader() const { return m_reader; }
    // A read found no file handle left: the walk's threads should end before the scan reads
    // the file again.
    bool HasGivenWay() const { return m_bGaveWay.load(); }

    // What was read of the file at strPath, the next the scan takes; null when the scan must
    // read it itself. The slot is the caller's until Release.
    ReadSlot* Take(const std::string& strPath);
    void Release();

private:
    struct Entry {
        RomLocator locator;
        bool bArchive = false;
        ReadSlot slot;
    };
    static constexpr std::size_t kRing = 1024;
    // Entries dropped or looked through for a file before the scan reads it itself.
    static constexpr std::size_t kSearch = kRing;

    void StartWorkers();
    void List();
    void ListFolder(const std::string& strFolder, int nDepth);
    void Publish(std::vector<DirectoryMatch> matches, bool bArchives);
    void Work();
    bool Claim(std::size_t& k);
    void ReadEntry(std::size_t k);
    void WaitReady(std::size_t k);
    void Drop(std::size_t nUpTo);
    void Wake(std::condition_variable& cv, const std::atomic<unsigned>& nSleepers);
    // Sleeps until the predicate holds; the waker stores first, then looks at nSleepers.
    template <class Predicate>
    void Sleep(std::condition_variable& cv, std::atomic<unsigned>& nSleepers, Predicate ready);

    std::string m_strRoot;
    CRomReader m_reader;
    bool m_bArchives;
    std::size_t m_nLead;  // entries listed ahead of the scan, at most the ring
    unsigned m_nWorkers = 0;
    unsigned m_nFetchers = 0;
    std::mutex m_mutex;
    std::condition_variable m_cvWork;   // workers: a listed file, or the end
    std::condition_variable m_cvRoom;   // the lister: room in the ring, or the end
    std::condition_variable m_cvReady;  // the scan: an entry read, or more listed
    std::atomic<unsigned> m_nIdleWorkers{0};
    std::atomic<unsigned> m_nListerWaiting{0};
    std::atomic<unsigned> m_nScanWaiting{0};
    std::atomic<bool> m_bQuit{false};
    std::atomic<bool> m_bListed{false};
    std::atomic<bool> m_bGaveWay{false};
    std::atomic<std::size_t> m_nListed{0};     // entries written by the lister
    std::atomic<std::size_t> m_nNextClaim{0};  // the next entry a worker reads
    std::atomic<std::size_t> m_nHead{0};       // the next entry the scan looks at
    std::vector<Entry> m_ring{kRing};
    std::vector<std::atomic<std::uint8_t>> m_ready = std::vector<std::atomic<std::uint8_t>>(kRing);
    std::set<std::pair<unsigned long long, unsigned long long>> m_visited;  // the lister's
    std::vector<std::thread> m_threads;                                     // the lister
    std::vector<std::thread> m_workers;                                     // started by the lister
    // Made by the lister, which offers it every folder it lists.
    std::unique_ptr<CFolderPrefetch> m_pFetch;
};
