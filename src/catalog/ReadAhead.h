#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "catalog/RomReader.h"

// What reading one ROM gave: what its reader learns, or the error of the attempt.
struct ReadSlot {
    void Clear();

    RomReading reading;
    ArchiveReading archive;  // in a batch of archives, in place of the reading
    std::exception_ptr error;
};

// A few worker threads that read a list of ROMs (one folder's matches, the files the dupe
// pass sums) or of archives (a folder's zips) ahead of the thread that uses them, so that thread
// does not wait on the system calls of each. The ROMs are read in order within a bounded window;
// the consumer takes them in order. The threads end and are joined when the object is destroyed.
class CReadAhead {
public:
    // The worker count for this machine: none on one core.
    static unsigned DefaultThreads();
    // As many of nThreads as the spare file handles allow, so the workers never take the
    // handles the rest of the search needs; none when they are scarce.
    static unsigned ThreadsWithinHandles(unsigned nThreads, std::size_t nSpareHandles);

    explicit CReadAhead(unsigned nThreads);
    ~CReadAhead();
    CReadAhead(const CReadAhead&) = delete;
    CReadAhead& operator=(const CReadAhead&) = delete;

    // Zero when no thread could be started.
    unsigned GetThreadCount() const { return static_cast<unsigned>(m_threads.size()); }

    // The k-th ROM of a batch; it must not change until its slot was taken.
    using LocatorAt = std::function<const RomLocator&(std::size_t)>;

    // Begins reading ROMs nFirst to nCount - 1 with the reader, which must outlive the batch.
    void Start(std::size_t nCount, LocatorAt locatorAt, std::size_t nFirst,
               const CRomReader& reader);
    // The same for archives: each slot's archive is what one opening of the k-th locator's
    // file gave (CRomReader::ReadArchive).
    void StartArchives(std::size_t nCount, LocatorAt locatorAt, std::size_t nFirst,
                       const CRomReader& reader);
    // Waits for ROM k, the next one not yet released. The slot is the caller's until
    // Release(k). Once a read found no file handle left, the workers read no further and
    // a failed slot comes back when no read is in flight, so the caller's own read again
    // has the handles the workers held.
    ReadSlot& Take(std::size_t k);
    void Release(std::size_t k);
    // Ends the batch: waits for reads in flight and discards every result not released.
    void Stop();
    bool IsStarted() const { return m_pReader != nullptr; }
    // The reader of the batch, or null.
    const CRomReader* GetReader() const { return m_pReader; }

private:
    void Begin(std::size_t nCount, LocatorAt locatorAt, std::size_t nFirst,
               const CRomReader& reader, bool bArchives);
    void Work();
    bool HasWork() const;
    // Takes the next ROM of the window for this thread; false when there is none.
    bool Claim(std::size_t& k);
    void WakeWorkers();
    void NotifyConsumer();
    void ReadInto(const CRomReader& reader, const RomLocator& locator, ReadSlot& slot);
    ReadSlot& WaitFor(std::size_t k);
    void WaitForReadsInFlight();
    // Claims and reads ROM k on the consumer's thread when no worker has claimed it.
    bool ReadHereIfUnclaimed(std::size_t k);

    static constexpr std::size_t kRing = 128;

    std::mutex m_mutex;
    std::condition_variable m_cvWork;   // workers: a match to read, or the end
    std::condition_variable m_cvReady;  // the consumer: a slot read, or no read in flight
    // Set by the consumer while no worker is busy; read by workers once they claimed a ROM.
    const CRomReader* m_pReader = nullptr;
    bool m_bArchives = false;
    LocatorAt m_locatorAt;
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
    std::vector<std::thread> m_threads;
};
