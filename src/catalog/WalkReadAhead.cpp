#include "catalog/WalkReadAhead.h"

#include <algorithm>
#include <iterator>

#include "platform/DirectoryListing.h"
#include "platform/FileError.h"
#include "platform/FileHandles.h"

namespace {

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

constexpr int kSpins = 2000;
constexpr int kMaxDepth = 256;
// Threads that wait on the disk for a cold folder's small files: the device answered best
// with 16 to 32 requests in flight. Whole files are left to the workers and the kernel's own
// read-ahead within each file, which measured no slower than fetching them too.
constexpr unsigned kFetchThreads = 16;
// Files whose every byte is read are listed this far ahead: further, and the disk is busy
// with files the scan needs later while the next one waits behind them.
constexpr std::size_t kWholeFileLead = 64;

bool ReadsWholeFiles(const CRomReader& reader) {
    return reader.ChecksContent() || reader.GetWork() != nullptr;
}

}  // namespace

CWalkReadAhead::CWalkReadAhead(std::string strRoot, CRomReader reader, unsigned nThreads,
                               bool bArchives)
    : CWalkReadAhead(std::move(strRoot), std::move(reader), nThreads, GetSpareFileHandles(),
                     bArchives) {}

CWalkReadAhead::CWalkReadAhead(std::string strRoot, CRomReader reader, unsigned nThreads,
                               std::size_t nSpareHandles, bool bArchives)
    : m_strRoot(std::move(strRoot)),
      m_reader(std::move(reader)),
      m_bArchives(bArchives),
      m_nLead(ReadsWholeFiles(m_reader) ? kWholeFileLead : kRing) {
    // The workers' handles first, then the fetchers' from what is left; the lister holds a
    // folder's, within the reserve.
    m_nWorkers = CReadAhead::ThreadsWithinHandles(nThreads, nSpareHandles);
    if (m_nWorkers == 0) return;  // too few handles to spare: the scan reads for itself
    if (!ReadsWholeFiles(m_reader)) {
        m_nFetchers = CReadAhead::ThreadsWithinHandles(
            kFetchThreads, nSpareHandles - std::min<std::size_t>(nSpareHandles, 2 * m_nWorkers));
    }
    try {
        m_threads.emplace_back([this] { List(); });
    } catch (...) {
        // Without a lister the scan reads everything itself.
    }
}

CWalkReadAhead::~CWalkReadAhead() {
    const auto quit = [this] {
        {
            const std::lock_guard lock(m_mutex);
            m_bQuit.store(true);
        }
        m_cvWork.notify_all();
        m_cvRoom.notify_all();
        m_cvReady.notify_all();
    };
    quit();
    for (std::thread& thread : m_threads) thread.join();
    // The lister started the workers; once it has ended none is started any more.
    quit();
    for (std::thread& thread : m_workers) thread.join();
}

void CWalkReadAhead::StartWorkers() {
    // Started here, not by the scan: making a score of threads took longer on a busy machine
    // than the scan's first progress report may wait.
    try {
        m_pFetch = std::make_unique<CFolderPrefetch>(ReadsWholeFiles(m_reader), m_nFetchers);
        for (unsigned i = 0; i < m_nWorkers && !m_bQuit.load(); ++i) {
            m_workers.emplace_back([this] { Work(); });
        }
    } catch (...) {
        // Fewer threads read less ahead; the scan reads the rest itself.
    }
}

template <class Predicate>
void CWalkReadAhead::Sleep(std::condition_variable& cv, std::atomic<unsigned>& nSleepers,
                           Predicate ready) {
    std::unique_lock lock(m_mutex);
    ++nSleepers;
    cv.wait(lock, [&] { return m_bQuit.load() || ready(); });
    --nSleepers;
}

void CWalkReadAhead::Wake(std::condition_variable& cv, const std::atomic<unsigned>& nSleepers) {
    if (nSleepers.load() == 0) return;
    const std::lock_guard lock(m_mutex);
    cv.notify_all();
}

void CWalkReadAhead::List() {
    StartWorkers();
    ListFolder(m_strRoot, 0);
    m_bListed.store(true);
    Wake(m_cvReady, m_nScanWaiting);
}

void CWalkReadAhead::ListFolder(const std::string& strFolder, int nDepth) {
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
    if (m_bArchives) archives = ListMatches(entries, "zip");
    // A small archive is one page like a ROM's header, so a cold folder's archives are
    // fetched like its files.
    std::vector<std::string> paths;
    paths.reserve(matches.size() + archives.size());
    for (const DirectoryMatch& match : matches) paths.push_back(match.strFullPath);
    for (const DirectoryMatch& archive : archives) paths.push_back(archive.strFullPath);
    Publish(std::move(matches), false);
    Publish(std::move(archives), true);
    if (m_pFetch) m_pFetch->Offer(paths);
    for (const DirectoryMatch& sub : ListSubdirectories(entries)) {
        if (m_bQuit.load()) return;
        ListFolder(sub.strFullPath, nDepth + 1);
    }
}

void CWalkReadAhead::Publish(std::vector<DirectoryMatch> matches, bool bArchives) {
    for (DirectoryMatch& match : matches) {
        const std::size_t n = m_nListed.load();
        if (n >= m_nHead.load() + m_nLead) {
            Wake(m_cvWork, m_nIdleWorkers);
            // Woken once a quarter of the ring is free, not for every file the scan takes.
            Sleep(m_cvRoom, m_nListerWaiting,
                  [&] { return n + m_nLead / 4 <= m_nHead.load() + m_nLead; });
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

bool CWalkReadAhead::Claim(std::size_t& k) {
    k = m_nNextClaim.load();
    for (;;) {
        if (m_bGaveWay.load() || k >= m_nListed.load()) return false;
        if (m_nNextClaim.compare_exchange_weak(k, k + 1)) return true;
    }
}

void CWalkReadAhead::Work() {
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

void CWalkReadAhead::ReadEntry(std::size_t k) {
    Entry& entry = m_ring[k % kRing];
    try {
        if (entry.bArchive) {
            m_reader.ReadArchive(entry.locator.strPath, entry.slot.archive);
        } else {
            m_reader.Read(entry.locator, entry.slot.reading);
        }
    } catch (const CFileError& error) {
        // Out of file handles: no thread claims more, and the scan ends the walk's threads
        // before it reads the file again itself.
        if (error.IsOutOfHandles()) m_bGaveWay.store(true);
        entry.slot.error = std::current_exception();
    } catch (...) {
        entry.slot.error = std::current_exception();
    }
    m_ready[k % kRing].store(1);
}

void CWalkReadAhead::WaitReady(std::size_t k) {
    std::atomic<std::uint8_t>& ready = m_ready[k % kRing];
    for (int i = 0; i < kSpins; ++i) {
        if (ready.load(std::memory_order_acquire) != 0) return;
        // While entry k is in flight this thread reads a later one instead of spinning: on a
        // busy machine the processor time spent waiting is taken from the workers.
        if (std::size_t j = 0; Claim(j)) {
            ReadEntry(j);
            continue;
        }
        Pause();
    }
    Sleep(m_cvReady, m_nScanWaiting, [&] { return ready.load() != 0; });
}

void CWalkReadAhead::Drop(std::size_t nUpTo) {
    for (std::size_t k = m_nHead.load(); k < nUpTo; ++k) {
        WaitReady(k);
        Release();
    }
}

ReadSlot* CWalkReadAhead::Take(const std::string& strPath) {
    for (;;) {
        const std::size_t nHead = m_nHead.load();
        const std::size_t nListed = m_nListed.load();
        for (std::size_t k = nHead; k < nListed && k < nHead + kSearch; ++k) {
            if (m_ring[k % kRing].locator.strPath != strPath) continue;
            Drop(k);
            WaitReady(k);
            if (m_bQuit.load()) return nullptr;
            return &m_ring[k % kRing].slot;
        }
        // Listed files the scan does not ask for are of folders it reaches another way: the
        // file it asks for is not where the listing is.
        if (nListed > nHead || m_bListed.load() || m_threads.empty()) return nullptr;
        Sleep(m_cvReady, m_nScanWaiting,
              [&] { return m_nListed.load() > nHead || m_bListed.load(); });
        if (m_bQuit.load()) return nullptr;
    }
}

void CWalkReadAhead::Release() {
    const std::size_t k = m_nHead.load();
    m_ring[k % kRing].slot.Clear();
    m_ready[k % kRing].store(0);
    m_nHead.store(k + 1);
    if (m_nListerWaiting.load() != 0 && m_nListed.load() + m_nLead / 4 <= k + 1 + m_nLead) {
        Wake(m_cvRoom, m_nListerWaiting);
    }
}
