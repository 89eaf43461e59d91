#include "catalog/ReadAhead.h"

#include <algorithm>
#include <utility>

#include "platform/FileError.h"
#include "platform/FileHandles.h"

namespace {

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A read takes a few microseconds: the consumer spins about as long before it sleeps, since a
// sleep and a wake-up per file would cost more than the read.
constexpr int kSpins = 2000;

}  // namespace

void ReadSlot::Clear() {
    reading.Clear();
    archive.Clear();
    error = nullptr;
}

unsigned CReadAhead::DefaultThreads() {
    const unsigned nCores = std::thread::hardware_concurrency();
    if (nCores <= 1) return 0;
    return std::min(4u, nCores - 1);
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

CReadAhead::CReadAhead(unsigned nThreads) {
    nThreads = ThreadsWithinHandles(nThreads, GetSpareFileHandles());
    try {
        for (unsigned i = 0; i < nThreads; ++i) m_threads.emplace_back([this] { Work(); });
    } catch (...) {
        // Fewer threads than asked for still read ahead; none leaves the scan to read itself.
    }
}

CReadAhead::~CReadAhead() {
    Stop();
    {
        const std::lock_guard lock(m_mutex);
        m_bQuit.store(true);
    }
    m_cvWork.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

bool CReadAhead::HasWork() const {
    const std::size_t k = m_nNextClaim.load();
    return m_bActive.load() && !m_bGaveWay.load() && k < m_nCount && k < m_nReleased.load() + kRing;
}

bool CReadAhead::Claim(std::size_t& k) {
    k = m_nNextClaim.load();
    for (;;) {
        if (!m_bActive.load() || m_bGaveWay.load() || k >= m_nCount ||
            k >= m_nReleased.load() + kRing) {
            return false;
        }
        if (m_nNextClaim.compare_exchange_weak(k, k + 1)) return true;
    }
}

void CReadAhead::Work() {
    for (;;) {
        // Busy before the look at the batch: Stop clears the batch, then waits until no
        // thread is busy, so a thread that saw the batch keeps it until it is done.
        ++m_nBusy;
        std::size_t k = 0;
        if (Claim(k)) {
            ReadInto(*m_pReader, m_locatorAt(k), m_slots[k % kRing]);
            m_ready[k % kRing].store(1);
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

void CReadAhead::NotifyConsumer() {
    // Both sides store, then look at the other's flag: one of them sees the other's.
    if (!m_bConsumerWaiting.load()) return;
    const std::lock_guard lock(m_mutex);
    m_cvReady.notify_all();
}

void CReadAhead::ReadInto(const CRomReader& reader, const RomLocator& locator, ReadSlot& slot) {
    try {
        if (m_bArchives) {
            reader.ReadArchive(locator.strPath, slot.archive);
        } else {
            reader.Read(locator, slot.reading);
        }
    } catch (const CFileError& error) {
        // Out of file handles: the workers give way, so the files they hold do not keep the
        // consumer from reading what they could not.
        if (error.IsOutOfHandles()) m_bGaveWay.store(true);
        slot.error = std::current_exception();
    } catch (...) {
        slot.error = std::current_exception();
    }
}

bool CReadAhead::ReadHereIfUnclaimed(std::size_t k) {
    std::size_t nExpected = k;
    if (!m_nNextClaim.compare_exchange_strong(nExpected, k + 1)) return false;
    ReadInto(*m_pReader, m_locatorAt(k), m_slots[k % kRing]);
    m_ready[k % kRing].store(1);
    return true;
}

void CReadAhead::WakeWorkers() {
    if (m_nIdle.load() == 0) return;
    const std::lock_guard lock(m_mutex);
    m_cvWork.notify_all();
}

void CReadAhead::Start(std::size_t nCount, LocatorAt locatorAt, std::size_t nFirst,
                       const CRomReader& reader) {
    Begin(nCount, std::move(locatorAt), nFirst, reader, false);
}

void CReadAhead::StartArchives(std::size_t nCount, LocatorAt locatorAt, std::size_t nFirst,
                               const CRomReader& reader) {
    Begin(nCount, std::move(locatorAt), nFirst, reader, true);
}

void CReadAhead::Begin(std::size_t nCount, LocatorAt locatorAt, std::size_t nFirst,
                       const CRomReader& reader, bool bArchives) {
    Stop();
    // No worker is busy and none sees the batch until it is marked active.
    m_pReader = &reader;
    m_bArchives = bArchives;
    m_locatorAt = std::move(locatorAt);
    m_nCount = nCount;
    m_nReleased.store(nFirst);
    m_nNextClaim.store(nFirst);
    m_bActive.store(true);
    WakeWorkers();
}

ReadSlot& CReadAhead::Take(std::size_t k) {
    ReadSlot& slot = WaitFor(k);
    // A consumer reads a failed ROM again itself; once the workers gave way it does so when
    // none of them holds a file any more.
    if (slot.error && m_bGaveWay.load()) WaitForReadsInFlight();
    return slot;
}

void CReadAhead::WaitForReadsInFlight() {
    if (m_nBusy.load() == 0) return;
    std::unique_lock lock(m_mutex);
    m_bConsumerWaiting.store(true);
    m_cvReady.wait(lock, [this] { return m_nBusy.load() == 0; });
    m_bConsumerWaiting.store(false);
}

ReadSlot& CReadAhead::WaitFor(std::size_t k) {
    std::atomic<std::uint8_t>& ready = m_ready[k % kRing];
    if (ready.load(std::memory_order_acquire) != 0) return m_slots[k % kRing];
    // No worker has claimed it yet (they are waking, or busy with nothing): reading it here
    // beats waiting for one, and adds this thread to the readers when it has nothing else.
    if (ReadHereIfUnclaimed(k)) return m_slots[k % kRing];
    for (int i = 0; i < kSpins; ++i) {
        if (ready.load(std::memory_order_acquire) != 0) return m_slots[k % kRing];
        // While ROM k is in flight this thread reads a later one instead of spinning: on a
        // busy machine the processor time spent waiting is taken from the workers.
        if (std::size_t j = 0; Claim(j)) {
            ReadInto(*m_pReader, m_locatorAt(j), m_slots[j % kRing]);
            m_ready[j % kRing].store(1);
            continue;
        }
        Pause();
    }
    std::unique_lock lock(m_mutex);
    m_bConsumerWaiting.store(true);
    m_cvReady.wait(lock, [&] { return ready.load() != 0; });
    m_bConsumerWaiting.store(false);
    return m_slots[k % kRing];
}

void CReadAhead::Release(std::size_t k) {
    // No worker touches slot k again before the window moves past it.
    m_slots[k % kRing].Clear();
    m_ready[k % kRing].store(0);
    m_nReleased.store(k + 1);
    // Sleeping workers are woken once a quarter of the window is free, not per file, and only
    // when ROMs are left to claim: at a batch's end a wake-up per file woke every worker for
    // nothing.
    if (m_nIdle.load() == 0) return;
    const std::size_t nNext = m_nNextClaim.load();
    if (nNext < m_nCount.load() && k + 1 + kRing - nNext >= kRing / 4) WakeWorkers();
}

void CReadAhead::Stop() {
    if (!m_bActive.load()) return;
    m_bActive.store(false);
    WaitForReadsInFlight();
    m_pReader = nullptr;
    for (std::size_t i = 0; i < kRing; ++i) {
        m_slots[i].Clear();
        m_ready[i].store(0);
    }
}
