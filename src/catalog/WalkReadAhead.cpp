#include "catalog/WalkReadAhead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iterator>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "catalog/ReadLease.h"
#include "catalog/ReadWait.h"
#include "catalog/WorkerPolicy.h"
#include "platform/DirectoryListing.h"
#include "platform/FileError.h"
#include "platform/FileHandles.h"
#include "platform/FolderPrefetch.h"

namespace {

constexpr int kMaxDepth = 256;
// Files whose every byte is read are listed this far ahead: further, and the disk is busy
// with files the scan needs later while the next one waits behind them; nearer, and on a tree
// of one ROM per folder the workers wait for the lister, which lists a folder per file (a DAT
// search of such a tree took 1.28x the hashing floor with 64, 1.01x with 256).
constexpr std::size_t kWholeFileLead = 256;
// That many files of a middling ROM's size are the bytes kept in flight: smaller files are
// listed further ahead, up to the ring, as each is one short read (with 256 ahead, the workers
// waited for the lister over 512-byte files while the scan read its next file itself).
constexpr std::uint64_t kWholeLeadBytes = kWholeFileLead * 0x40000;
// What an archive read whole counts as beside the files of their own lengths.
constexpr std::uint64_t kArchiveLeadBytes = kWholeLeadBytes / kWholeFileLead;
constexpr std::size_t kRing = 1024;
// The folders whose first file is looked at for coldness: each of the first, then one in so
// many.
constexpr std::size_t kColdWatchFirst = 8;
constexpr std::size_t kColdWatchEvery = 16;
// Listings kept for the scan at most (a tree of empty folders lists far ahead of it), and how
// many of them the scan looks through for its folder.
constexpr std::size_t kMaxListings = 4096;
constexpr std::size_t kListingSearch = 64;
// Entries dropped or looked through for a file before the scan reads it itself.
constexpr std::size_t kSearch = kRing;

}  // namespace

struct CWalkReadAhead::CShared : std::enable_shared_from_this<CShared> {
    struct Entry {
        RomLocator locator;
        bool bArchive = false;
        ReadSlot slot;
    };

    CShared(std::string strRoot, CRomReader reader, bool bArchives, CSearchThreads& threads)
        : m_threads(threads),
          m_strRoot(std::move(strRoot)),
          m_reader(std::move(reader)),
          m_bArchives(bArchives),
          m_bWholeFiles(m_reader.ReadsWholeFiles()) {}

    void StartWorkers();
    // Up to nWanted workers in all.
    void AddWorkers(unsigned nWanted);
    // A folder of whole files found cold gets the workers a deep queue needs.
    void WatchForCold(const std::vector<DirectoryMatch>& matches);
    // Entries listed ahead of the scan, at most the ring.
    std::size_t Lead() const;
    void List();
    void ListFolder(const std::string& strFolder, int nDepth);
    void Publish(std::vector<DirectoryMatch> matches, bool bArchives);
    void Work();
    bool Claim(std::size_t& k);
    void ReadEntry(std::size_t k);
    void Wake(std::condition_variable& cv, const std::atomic<unsigned>& nSleepers);
    // Sleeps until the predicate holds; the waker stores first, then looks at nSleepers.
    template <class Predicate>
    void Sleep(std::condition_variable& cv, std::atomic<unsigned>& nSleepers, Predicate ready);
    void Quit();
    // The last thing each of the walk's threads does.
    void EndThread();

    CSearchThreads& m_threads;
    std::string m_strRoot;
    CRomReader m_reader;
    bool m_bArchives;
    bool m_bWholeFiles;
    // What the entries read so far held, for the lead of whole files.
    std::atomic<std::uint64_t> m_nBytesRead{0};
    std::atomic<std::uint64_t> m_nEntriesRead{0};
    unsigned m_nWorkers = 0;
    unsigned m_nColdWorkers = 0;  // the workers once a folder is found cold
    unsigned m_nStarted = 0;      // the lister's
    bool m_bFoundCold = false;    // the lister's
    std::size_t m_nWatched = 0;   // folders of files the lister looked at for coldness
    unsigned m_nFetchers = 0;
    // The scan's work and kept catalogue, lent to the workers.
    CReadLease m_lease;
    std::mutex m_mutex;
    std::condition_variable m_cvWork;   // workers: a listed file, or the end
    std::condition_variable m_cvRoom;   // the lister: room in the ring, or the end
    std::condition_variable m_cvReady;  // the scan: an entry read, more listed, a thread ended
    std::atomic<unsigned> m_nIdleWorkers{0};
    std::atomic<unsigned> m_nListerWaiting{0};
    std::atomic<unsigned> m_nScanWaiting{0};
    std::atomic<unsigned> m_nLive{0};  // the lister and the workers not yet ended
    std::atomic<bool> m_bQuit{false};
    std::atomic<bool> m_bListed{false};
    std::atomic<bool> m_bGaveWay{false};
    std::atomic<std::size_t> m_nListed{0};     // entries written by the lister
    std::atomic<std::size_t> m_nNextClaim{0};  // the next entry a worker reads
    std::atomic<std::size_t> m_nHead{0};       // the next entry the scan looks at
    std::vector<Entry> m_ring{kRing};
    std::vector<std::atomic<std::uint8_t>> m_ready = std::vector<std::atomic<std::uint8_t>>(kRing);
    std::set<std::pair<unsigned long long, unsigned long long>> m_visited;  // the lister's
    // The folders as the lister read them, in its order, for the scan to take instead of
    // reading each a second time.
    std::mutex m_listingMutex;
    std::deque<DirectoryEntries> m_listings;
    std::vector<CSearchThreads::CThread> m_workers;  // started by the lister, under the lock
    // Made by the lister, which offers it every folder it lists.
    std::unique_ptr<CFolderPrefetch> m_pFetch;
};

CWalkReadAhead::CWalkReadAhead(std::string strRoot, CRomReader reader, unsigned nThreads,
                               bool bArchives, KeepWaiting keepWaiting)
    : CWalkReadAhead(std::move(strRoot), std::move(reader), nThreads, GetSpareFileHandles(),
                     bArchives, std::move(keepWaiting)) {}

CWalkReadAhead::CWalkReadAhead(std::string strRoot, CRomReader reader, unsigned nThreads,
                               std::size_t nSpareHandles, bool bArchives, KeepWaiting keepWaiting,
                               CSearchThreads& threads)
    : m_pShared(
          std::make_shared<CShared>(std::move(strRoot), std::move(reader), bArchives, threads)),
      m_keepWaiting(std::move(keepWaiting)) {
    CShared& shared = *m_pShared;
    shared.m_lease.SetLender(&m_keepWaiting);
    // The workers' handles first, then the fetchers' from what is left; the lister holds a
    // folder's, within the reserve.
    shared.m_nWorkers = CReadAhead::ThreadsWithinHandles(nThreads, nSpareHandles);
    if (shared.m_nWorkers == 0) return;  // too few handles to spare: the scan reads for itself
    if (shared.m_reader.ReadsWholeFiles()) {
        shared.m_nColdWorkers = CReadAhead::ThreadsWithinHandles(
            std::max(nThreads, CWorkerPolicy::Workers(ReadWork::kColdFiles)), nSpareHandles);
    }
    // Where kept records stand in, a file costs a status call, which fetching its head would
    // only add to.
    if (!shared.m_reader.ReadsWholeFiles() && !shared.m_reader.MayRecall()) {
        shared.m_nFetchers = CReadAhead::ThreadsWithinHandles(
            CWorkerPolicy::kColdFetchThreads,
            nSpareHandles - std::min<std::size_t>(nSpareHandles, 2 * shared.m_nWorkers));
    }
    ++shared.m_nLive;
    try {
        m_lister = threads.Start([pShared = m_pShared] {
            pShared->List();
            pShared->EndThread();
        });
    } catch (...) {
        --shared.m_nLive;  // without a lister the scan reads everything itself
    }
}

CWalkReadAhead::~CWalkReadAhead() {
    CShared& shared = *m_pShared;
    shared.Quit();
    bool bEnded = shared.m_nLive.load() == 0;
    if (!bEnded && !m_bGaveUp) {
        try {
            bEnded = SleepUntil([&shared] { return shared.m_nLive.load() == 0; });
        } catch (...) {
            // The walk ends as a scan unwinds: a host that fails to answer ends the wait.
        }
    }
    if (bEnded) {
        // Once the lister has ended no worker is started any more.
        m_lister.Join();
        for (CSearchThreads::CThread& thread : shared.m_workers) thread.Join();
        return;
    }
    // Left to the calls they wait in: waits only for threads between two of them.
    shared.m_lease.Revoke();
    m_lister.LetGo();
    const std::lock_guard lock(shared.m_mutex);
    for (CSearchThreads::CThread& thread : shared.m_workers) thread.LetGo();
}

const CRomReader& CWalkReadAhead::GetReader() const {
    return m_pShared->m_reader;
}

bool CWalkReadAhead::HasGivenWay() const {
    return m_pShared->m_bGaveWay.load();
}

void CWalkReadAhead::CShared::Quit() {
    {
        const std::lock_guard lock(m_mutex);
        m_bQuit.store(true);
    }
    m_cvWork.notify_all();
    m_cvRoom.notify_all();
    m_cvReady.notify_all();
}

void CWalkReadAhead::CShared::EndThread() {
    {
        const std::lock_guard lock(m_mutex);
        --m_nLive;
    }
    m_cvReady.notify_all();
}

void CWalkReadAhead::CShared::StartWorkers() {
    // Started here, not by the scan: making a score of threads took longer on a busy machine
    // than the scan's first progress report may wait.
    try {
        m_pFetch =
            std::make_unique<CFolderPrefetch>(m_reader.ReadsWholeFiles(), m_nFetchers, m_threads);
    } catch (...) {
        // Without fetchers the workers read cold folders by themselves.
    }
    AddWorkers(m_nWorkers);
}

void CWalkReadAhead::CShared::AddWorkers(unsigned nWanted) {
    try {
        for (; m_nStarted < nWanted; ++m_nStarted) {
            // Under the lock, so the scan's end sees every worker there is.
            const std::lock_guard lock(m_mutex);
            if (m_bQuit.load()) return;
            ++m_nLive;
            try {
                m_workers.push_back(m_threads.Start([pShared = shared_from_this()] {
                    pShared->Work();
                    pShared->EndThread();
                }));
            } catch (...) {
                --m_nLive;
                throw;
            }
        }
    } catch (...) {
        // Fewer threads read less ahead; the scan reads the rest itself.
        m_nColdWorkers = 0;
    }
}

void CWalkReadAhead::CShared::WatchForCold(const std::vector<DirectoryMatch>& matches) {
    // Warm, whole files are read fastest by few workers; cold, the device wants many requests
    // in flight. The first file of a folder tells: of the first folders, then of every
    // kColdWatchEvery-th, as looking at each cost a tree of one ROM per folder 15%.
    if (m_bFoundCold || m_nColdWorkers <= m_nStarted || matches.empty()) return;
    const std::size_t nWatched = m_nWatched++;
    if (nWatched >= kColdWatchFirst && nWatched % kColdWatchEvery != 0) return;
    if (!CFolderPrefetch::IsCold(matches.front().strFullPath)) return;
    m_bFoundCold = true;
    AddWorkers(m_nColdWorkers);
}

template <class Predicate>
void CWalkReadAhead::CShared::Sleep(std::condition_variable& cv, std::atomic<unsigned>& nSleepers,
                                    Predicate ready) {
    std::unique_lock lock(m_mutex);
    ++nSleepers;
    cv.wait(lock, [&] { return m_bQuit.load() || ready(); });
    --nSleepers;
}

void CWalkReadAhead::CShared::Wake(std::condition_variable& cv,
                                   const std::atomic<unsigned>& nSleepers) {
    if (nSleepers.load() == 0) return;
    const std::lock_guard lock(m_mutex);
    cv.notify_all();
}

template <class Predicate>
bool CWalkReadAhead::SleepUntil(Predicate ready) {
    CShared& shared = *m_pShared;
    return readwait::SleepInSlices(
        shared.m_mutex, shared.m_cvReady, ready,
        [&shared](bool bWaiting) {
            if (bWaiting) {
                ++shared.m_nScanWaiting;
            } else {
                --shared.m_nScanWaiting;
            }
        },
        m_keepWaiting);
}

void CWalkReadAhead::CShared::List() {
    StartWorkers();
    ListFolder(m_strRoot, 0);
    m_bListed.store(true);
    Wake(m_cvReady, m_nScanWaiting);
}

void CWalkReadAhead::CShared::ListFolder(const std::string& strFolder, int nDepth) {
    if (m_bQuit.load() || nDepth > kMaxDepth) return;
    DirectoryId id;
    // Each folder once, as the walk reads it, so links that lead in a circle end.
    if (GetDirectoryId(strFolder, id) && !m_visited.emplace(id.nDevice, id.nInode).second) return;
    DirectoryEntries entries;
    try {
        entries = ReadDirectoryEntries(strFolder);
    } catch (...) {
        return;  // the scan lists the folder itself and raises what that raises
    }
    std::vector<DirectoryMatch> matches = ListMatches(entries, "gb");
    std::vector<DirectoryMatch> gbc = ListMatches(entries, "gbc");
    matches.insert(matches.end(), std::make_move_iterator(gbc.begin()),
                   std::make_move_iterator(gbc.end()));
    std::vector<DirectoryMatch> archives;
    if (m_bArchives) archives = ListArchives(entries);
    const std::vector<DirectoryMatch> subfolders = ListSubdirectories(entries);
    {
        // Before its files, so the scan finds it when it reaches the folder.
        const std::lock_guard lock(m_listingMutex);
        if (m_listings.size() < kMaxListings) m_listings.push_back(std::move(entries));
    }
    // A cold folder's archives are fetched with its files.
    std::vector<std::string> paths;
    paths.reserve(matches.size() + archives.size());
    for (const DirectoryMatch& match : matches) paths.push_back(match.strFullPath);
    const std::size_t nFirstArchive = paths.size();
    for (const DirectoryMatch& archive : archives) paths.push_back(archive.strFullPath);
    WatchForCold(matches.empty() ? archives : matches);
    Publish(std::move(matches), false);
    Publish(std::move(archives), true);
    if (m_pFetch) m_pFetch->Offer(paths, nFirstArchive);
    for (const DirectoryMatch& sub : subfolders) {
        if (m_bQuit.load()) return;
        ListFolder(sub.strFullPath, nDepth + 1);
    }
}

void CWalkReadAhead::CShared::Publish(std::vector<DirectoryMatch> matches, bool bArchives) {
    for (DirectoryMatch& match : matches) {
        const std::size_t n = m_nListed.load();
        if (n >= m_nHead.load() + Lead()) {
            Wake(m_cvWork, m_nIdleWorkers);
            // Woken once a quarter of the ring is free, not for every file the scan takes.
            Sleep(m_cvRoom, m_nListerWaiting,
                  [&] { return n + Lead() / 4 <= m_nHead.load() + Lead(); });
            if (m_bQuit.load()) return;
        }
        // Entry n - kRing was taken or dropped by the scan (the lead is at most the ring): the
        // slot is free.
        m_ring[n % kRing].locator.strPath = std::move(match.strFullPath);
        m_ring[n % kRing].bArchive = bArchives;
        m_nListed.store(n + 1);
    }
    // Once per folder: a wake-up per file would wake every idle worker for one file.
    Wake(m_cvWork, m_nIdleWorkers);
    Wake(m_cvReady, m_nScanWaiting);
}

bool CWalkReadAhead::CShared::Claim(std::size_t& k) {
    return readwait::Claim(m_nNextClaim, k, [this](std::size_t n) {
        return !m_bGaveWay.load() && n < m_nListed.load();
    });
}

void CWalkReadAhead::CShared::Work() {
    while (!m_bQuit.load()) {
        std::size_t k = 0;
        if (!Claim(k)) {
            Sleep(m_cvWork, m_nIdleWorkers,
                  [this] { return m_nNextClaim.load() < m_nListed.load(); });
            continue;
        }
        ReadEntry(k);
        Wake(m_cvReady, m_nScanWaiting);
    }
}

void CWalkReadAhead::CShared::ReadEntry(std::size_t k) {
    Entry& entry = m_ring[k % kRing];
    try {
        if (entry.bArchive) {
            m_reader.ReadArchive(entry.locator.strPath, entry.slot.archive, &m_lease);
        } else {
            m_reader.Read(entry.locator, entry.slot.reading, &m_lease);
        }
    } catch (const CFileError& error) {
        // Out of file handles: no thread claims more, and the scan ends the walk's threads
        // before it reads the file again itself.
        if (error.IsOutOfHandles()) m_bGaveWay.store(true);
        entry.slot.error = std::current_exception();
    } catch (...) {
        entry.slot.error = std::current_exception();
    }
    if (m_bWholeFiles) {
        m_nBytesRead.fetch_add(entry.bArchive ? kArchiveLeadBytes : entry.slot.reading.nLength,
                               std::memory_order_relaxed);
        m_nEntriesRead.fetch_add(1, std::memory_order_relaxed);
    }
    m_ready[k % kRing].store(1);
}

std::size_t CWalkReadAhead::CShared::Lead() const {
    if (!m_bWholeFiles) return kRing;
    return WholeFileLead(m_nBytesRead.load(std::memory_order_relaxed),
                         m_nEntriesRead.load(std::memory_order_relaxed));
}

std::size_t CWalkReadAhead::WholeFileLead(std::uint64_t nBytesRead, std::uint64_t nEntriesRead) {
    if (nEntriesRead == 0) return kWholeFileLead;
    const std::uint64_t nMean = std::max<std::uint64_t>(1, nBytesRead / nEntriesRead);
    return static_cast<std::size_t>(
        std::clamp<std::uint64_t>(kWholeLeadBytes / nMean, kWholeFileLead, kRing));
}

bool CWalkReadAhead::WaitReady(std::size_t k) {
    CShared& shared = *m_pShared;
    std::atomic<std::uint8_t>& ready = shared.m_ready[k % kRing];
    return readwait::SpinThenSleep(
        [&ready] { return ready.load(std::memory_order_acquire) != 0; },
        [&shared] {
            std::size_t j = 0;
            if (!shared.Claim(j)) return false;
            shared.ReadEntry(j);
            return true;
        },
        [&] { return SleepUntil([&ready] { return ready.load() != 0; }); });
}

bool CWalkReadAhead::Drop(std::size_t nUpTo) {
    for (std::size_t k = m_pShared->m_nHead.load(); k < nUpTo; ++k) {
        if (!WaitReady(k)) return false;
        Release();
    }
    return true;
}

ReadSlot* CWalkReadAhead::Take(const std::string& strPath) {
    if (m_bGaveUp) return nullptr;
    CShared& shared = *m_pShared;
    for (;;) {
        const std::size_t nHead = shared.m_nHead.load();
        const std::size_t nListed = shared.m_nListed.load();
        for (std::size_t k = nHead; k < nListed && k < nHead + kSearch; ++k) {
            if (shared.m_ring[k % kRing].locator.strPath != strPath) continue;
            m_bGaveUp = !Drop(k) || !WaitReady(k);
            if (m_bGaveUp) return nullptr;
            return &shared.m_ring[k % kRing].slot;
        }
        // Listed files the scan does not ask for are of folders it reaches another way: the
        // file it asks for is not where the listing is.
        if (nListed > nHead || shared.m_bListed.load() || !m_lister.IsStarted()) return nullptr;
        m_bGaveUp =
            !SleepUntil([&] { return shared.m_nListed.load() > nHead || shared.m_bListed.load(); });
        if (m_bGaveUp) return nullptr;
    }
}

bool CWalkReadAhead::TakeListing(const std::string& strFolder, DirectoryEntries& entries) {
    CShared& shared = *m_pShared;
    const std::lock_guard lock(shared.m_listingMutex);
    std::deque<DirectoryEntries>& listings = shared.m_listings;
    const std::size_t nLook = std::min(listings.size(), kListingSearch);
    for (std::size_t i = 0; i < nLook; ++i) {
        if (listings[i].strDirectory != strFolder) continue;
        entries = std::move(listings[i]);
        // Those before it are of folders the scan read itself, or reaches no more.
        listings.erase(listings.begin(), listings.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return true;
    }
    return false;
}

void CWalkReadAhead::Release() {
    CShared& shared = *m_pShared;
    const std::size_t k = shared.m_nHead.load();
    shared.m_ring[k % kRing].slot.Clear();
    shared.m_ready[k % kRing].store(0);
    shared.m_nHead.store(k + 1);
    if (shared.m_nListerWaiting.load() != 0 &&
        shared.m_nListed.load() + shared.Lead() / 4 <= k + 1 + shared.Lead()) {
        shared.Wake(shared.m_cvRoom, shared.m_nListerWaiting);
    }
}
