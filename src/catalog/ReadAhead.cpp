#include "catalog/ReadAhead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "catalog/ReadLease.h"
#include "catalog/ReadWait.h"
#include "catalog/WorkerPolicy.h"
#include "platform/FileError.h"
#include "platform/FileHandles.h"

namespace {

constexpr std::size_t kRing = 128;

}  // namespace

struct CReadAhead::CShared {
    bool HasWork() const;
    // Takes the next ROM of the window for this thread; false when there is none.
    bool Claim(std::size_t& k);
    void Work();
    void WakeWorkers();
    void NotifyConsumer();
    void ReadInto(const RomLocator& locator, std::size_t k);
    // Claims and reads ROM k on the consumer's thread when no worker has claimed it.
    bool ReadHereIfUnclaimed(std::size_t k);

    std::mutex m_mutex;
    std::condition_variable m_cvWork;   // workers: a match to read, or the end
    std::condition_variable m_cvReady;  // the consumer: a slot read, or no read in flight
    // Set by the consumer while no worker is busy; read by workers once they claimed a ROM.
    std::optional<CRomReader> m_reader;
    bool m_bArchives = false;
    std::size_t m_nPartSize = 0;  // archives: zero for whole ones
    LocatorAt m_locatorAt;
    // The consumer's locators, work and kept catalogue, lent to the workers.
    CReadLease m_lease;
    // Neither side takes the lock on the common path: under load a lock taken per file, by
    // five threads, cost more in sleeps and wake-ups than the reads themselves.
    std::atomic<bool> m_bActive{false};
    std::atomic<std::size_t> m_nCount{0};
    std::atomic<std::size_t> m_nNextClaim{0};
    // Matches before this one are the consumer's or done.
    std::atomic<std::size_t> m_nReleased{0};
    std::atomic<unsigned> m_nBusy{0};
    std::atomic<unsigned> m_nIdle{0};
    std::atomic<bool> m_bConsumerWaiting{false};
    std::atomic<bool> m_bQuit{false};
    // A read found no file handle left: the workers stay idle until the object ends.
    std::atomic<bool> m_bGaveWay{false};
    std::vector<ReadSlot> m_slots{kRing};
    std::vector<std::atomic<std::uint8_t>> m_ready = std::vector<std::atomic<std::uint8_t>>(kRing);
};

void ReadSlot::Clear() {
    reading.Clear();
    archive.Clear();
    error = nullptr;
}

unsigned CReadAhead::DefaultThreads() {
    return CWorkerPolicy::Workers(ReadWork::kHeaders, std::thread::hardware_concurrency());
}

unsigned CReadAhead::ThreadsWithinHandles(unsigned nThreads, std::size_t nSpareHandles) {
    // Each reader holds a file, an archive's perhaps two; the consumer's own reads, the
    // folders of the walk and the rest of the program keep a reserve.
    constexpr std::size_t kReserve = 8;
    constexpr std::size_t kPerReader = 2;
    const std::size_t nBudget =
        nSpareHandles > kReserve ? (nSpareHandles - kReserve) / kPerReader : 0;
    return static_cast<unsigned>(std::min<std::size_t>(nThreads, nBudget));
}

CReadAhead::CReadAhead(unsigned nThreads, CSearchThreads& threads)
    : m_pShared(std::make_shared<CShared>()) {
    nThreads = ThreadsWithinHandles(nThreads, GetSpareFileHandles());
    try {
        for (unsigned i = 0; i < nThreads; ++i) {
            m_threads.push_back(threads.Start([pShared = m_pShared] { pShared->Work(); }));
        }
    } catch (...) {
        // Fewer threads than asked for still read ahead; none leaves the scan to read itself.
    }
}

CReadAhead::~CReadAhead() {
    Stop();
    if (m_bAbandoned) return;
    {
        const std::lock_guard lock(m_pShared->m_mutex);
        m_pShared->m_bQuit.store(true);
    }
    m_pShared->m_cvWork.notify_all();
    for (CSearchThreads::CThread& thread : m_threads) thread.Join();
}

bool CReadAhead::CShared::HasWork() const {
    const std::size_t k = m_nNextClaim.load();
    return m_bActive.load() && !m_bGaveWay.load() && k < m_nCount && k < m_nReleased.load() + kRing;
}

bool CReadAhead::CShared::Claim(std::size_t& k) {
    return readwait::Claim(m_nNextClaim, k, [this](std::size_t n) {
        return m_bActive.load() && !m_bGaveWay.load() && n < m_nCount &&
               n < m_nReleased.load() + kRing;
    });
}

void CReadAhead::CShared::Work() {
    for (;;) {
        // Busy before the look at the batch: Stop clears the batch, then waits until no
        // thread is busy, so a thread that saw the batch keeps it until it is done.
        ++m_nBusy;
        std::size_t k = 0;
        std::optional<RomLocator> locator;
        {
            // A copy: the consumer may walk away from this read while it waits on the system.
            const CReadLease::CHold hold(&m_lease);
            if (hold && Claim(k)) locator = m_locatorAt(k);
        }
        if (locator) {
            ReadInto(*locator, k);
            --m_nBusy;
            NotifyConsumer();
            continue;
        }
        --m_nBusy;
        NotifyConsumer();
        std::unique_lock lock(m_mutex);
        ++m_nIdle;
        m_cvWork.wait(lock, [this] { return m_bQuit.load() || HasWork(); });
        --m_nIdle;
        if (m_bQuit.load()) return;
    }
}

void CReadAhead::CShared::NotifyConsumer() {
    // Both sides store, then look at the other's flag: one of them sees the other's.
    if (!m_bConsumerWaiting.load()) return;
    const std::lock_guard lock(m_mutex);
    m_cvReady.notify_all();
}

void CReadAhead::CShared::ReadInto(const RomLocator& locator, std::size_t k) {
    ReadSlot& slot = m_slots[k % kRing];
    try {
        if (m_bArchives && m_nPartSize != 0) {
            m_reader->ReadArchivePart(locator.strPath, k * m_nPartSize, m_nPartSize, slot.archive,
                                      &m_lease);
        } else if (m_bArchives) {
            m_reader->ReadArchive(locator.strPath, slot.archive, &m_lease);
        } else {
            m_reader->Read(locator, slot.reading, &m_lease);
        }
    } catch (const CFileError& error) {
        // Out of file handles: the workers give way, so the files they hold do not keep the
        // consumer from reading what they could not.
        if (error.IsOutOfHandles()) m_bGaveWay.store(true);
        slot.error = std::current_exception();
    } catch (...) {
        slot.error = std::current_exception();
    }
    m_ready[k % kRing].store(1);
}

bool CReadAhead::CShared::ReadHereIfUnclaimed(std::size_t k) {
    std::size_t nExpected = k;
    if (!m_nNextClaim.compare_exchange_strong(nExpected, k + 1)) return false;
    ReadInto(m_locatorAt(k), k);
    return true;
}

void CReadAhead::CShared::WakeWorkers() {
    if (m_nIdle.load() == 0) return;
    const std::lock_guard lock(m_mutex);
    m_cvWork.notify_all();
}

void CReadAhead::Start(std::size_t nCount, LocatorAt locatorAt, std::size_t nFirst,
                       CRomReader reader, KeepWaiting keepWaiting) {
    Begin(nCount, std::move(locatorAt), nFirst, std::move(reader), std::move(keepWaiting), false,
          0);
}

void CReadAhead::StartArchives(std::size_t nCount, LocatorAt locatorAt, std::size_t nFirst,
                               CRomReader reader, KeepWaiting keepWaiting) {
    Begin(nCount, std::move(locatorAt), nFirst, std::move(reader), std::move(keepWaiting), true, 0);
}

void CReadAhead::StartArchiveParts(std::size_t nCount, LocatorAt locatorAt, std::size_t nFirst,
                                   CRomReader reader, KeepWaiting keepWaiting,
                                   std::size_t nPartSize) {
    Begin(nCount, std::move(locatorAt), nFirst, std::move(reader), std::move(keepWaiting), true,
          nPartSize);
}

void CReadAhead::Begin(std::size_t nCount, LocatorAt locatorAt, std::size_t nFirst,
                       CRomReader reader, KeepWaiting keepWaiting, bool bArchives,
                       std::size_t nPartSize) {
    Stop();
    if (m_bAbandoned) return;
    CShared& shared = *m_pShared;
    // No worker is busy and none sees the batch until it is marked active.
    shared.m_reader = std::move(reader);
    shared.m_bArchives = bArchives;
    shared.m_nPartSize = nPartSize;
    shared.m_locatorAt = std::move(locatorAt);
    m_keepWaiting = std::move(keepWaiting);
    shared.m_lease.SetLender(&m_keepWaiting);
    shared.m_nCount = nCount;
    shared.m_nReleased.store(nFirst);
    shared.m_nNextClaim.store(nFirst);
    shared.m_bActive.store(true);
    shared.WakeWorkers();
}

bool CReadAhead::IsStarted() const {
    return !m_bAbandoned && m_pShared->m_reader.has_value();
}

const CRomReader* CReadAhead::GetReader() const {
    return IsStarted() ? &*m_pShared->m_reader : nullptr;
}

ReadSlot* CReadAhead::Take(std::size_t k) {
    if (m_bAbandoned) return nullptr;
    ReadSlot& slot = m_pShared->m_slots[k % kRing];
    // A consumer reads a failed ROM again itself; once the workers gave way it does so when
    // none of them holds a file any more.
    if (!WaitFor(k) || (slot.error && m_pShared->m_bGaveWay.load() && !WaitForReadsInFlight())) {
        Abandon();
        return nullptr;
    }
    return &slot;
}

template <class Predicate>
bool CReadAhead::SleepUntil(Predicate ready) {
    CShared& shared = *m_pShared;
    return readwait::SleepInSlices(
        shared.m_mutex, shared.m_cvReady, ready,
        [&shared](bool bWaiting) { shared.m_bConsumerWaiting.store(bWaiting); }, m_keepWaiting);
}

bool CReadAhead::WaitForReadsInFlight() {
    if (m_pShared->m_nBusy.load() == 0) return true;
    return SleepUntil([this] { return m_pShared->m_nBusy.load() == 0; });
}

bool CReadAhead::WaitFor(std::size_t k) {
    CShared& shared = *m_pShared;
    std::atomic<std::uint8_t>& ready = shared.m_ready[k % kRing];
    if (ready.load(std::memory_order_acquire) != 0) return true;
    // No worker has claimed it yet (they are waking, or busy with nothing): reading it here
    // beats waiting for one, and adds this thread to the readers when it has nothing else.
    if (shared.ReadHereIfUnclaimed(k)) return true;
    return readwait::SpinThenSleep(
        [&ready] { return ready.load(std::memory_order_acquire) != 0; },
        [&shared] {
            std::size_t j = 0;
            if (!shared.Claim(j)) return false;
            shared.ReadInto(shared.m_locatorAt(j), j);
            return true;
        },
        [&] { return SleepUntil([&ready] { return ready.load() != 0; }); });
}

void CReadAhead::Release(std::size_t k) {
    if (m_bAbandoned) return;
    CShared& shared = *m_pShared;
    // No worker touches slot k again before the window moves past it.
    shared.m_slots[k % kRing].Clear();
    shared.m_ready[k % kRing].store(0);
    shared.m_nReleased.store(k + 1);
    // Sleeping workers are woken once a quarter of the window is free, not per file, and only
    // when ROMs are left to claim: at a batch's end a wake-up per file woke every worker for
    // nothing.
    if (shared.m_nIdle.load() == 0) return;
    const std::size_t nNext = shared.m_nNextClaim.load();
    if (nNext < shared.m_nCount.load() && k + 1 + kRing - nNext >= kRing / 4) {
        shared.WakeWorkers();
    }
}

void CReadAhead::Stop() {
    if (m_bAbandoned) return;
    CShared& shared = *m_pShared;
    if (!shared.m_bActive.load()) return;
    shared.m_bActive.store(false);
    bool bEnded = false;
    try {
        bEnded = WaitForReadsInFlight();
    } catch (...) {
        // Stop runs as a scan unwinds: a host that fails to answer ends the wait.
    }
    if (!bEnded) {
        Abandon();
        return;
    }
    shared.m_reader.reset();
    m_keepWaiting = nullptr;
    for (std::size_t i = 0; i < kRing; ++i) {
        shared.m_slots[i].Clear();
        shared.m_ready[i].store(0);
    }
}

void CReadAhead::Abandon() {
    CShared& shared = *m_pShared;
    shared.m_bActive.store(false);
    // Waits only for workers between system calls, copying a locator or feeding a sink.
    shared.m_lease.Revoke();
    {
        const std::lock_guard lock(shared.m_mutex);
        shared.m_bQuit.store(true);
    }
    shared.m_cvWork.notify_all();
    for (CSearchThreads::CThread& thread : m_threads) thread.LetGo();
    m_threads.clear();
    m_keepWaiting = nullptr;
    m_bAbandoned = true;
}
