#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "catalog/RomReader.h"
#include "platform/SearchThreads.h"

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
//
// A read stuck in the kernel (a server that stopped answering) cannot be interrupted, so the
// consumer's waits ask the batch's KeepWaiting between slices of a few tens of milliseconds;
// when it says no, the workers are left to their reads: they own what they read into and the
// reader, use nothing of the consumer's once its call returns, and end on their own, to be
// joined by the owner of the search's threads.
class CReadAhead {
public:
    // The worker count for header reads on this machine: none on one core.
    static unsigned DefaultThreads();
    // As many of nThreads as the spare file handles allow, so the workers never take the
    // handles the rest of the search needs; none when they are scarce.
    static unsigned ThreadsWithinHandles(unsigned nThreads, std::size_t nSpareHandles);

    explicit CReadAhead(unsigned nThreads, CSearchThreads& threads = CSearchThreads::Process());
    ~CReadAhead();
    CReadAhead(const CReadAhead&) = delete;
    CReadAhead& operator=(const CReadAhead&) = delete;

    // Zero when no thread could be started, or once they were left to their reads.
    unsigned GetThreadCount() const { return static_cast<unsigned>(m_threads.size()); }

    // The k-th ROM of a batch; it must not change until its slot was taken.
    using LocatorAt = std::function<const RomLocator&(std::size_t)>;
    // Asked on the consumer's thread while a wait for the workers lasts; false gives it up.
    using KeepWaiting = std::function<bool()>;

    // Begins reading ROMs nFirst to nCount - 1 with a copy of the reader.
    void Start(std::size_t nCount, LocatorAt locatorAt, std::size_t nFirst, CRomReader reader,
               KeepWaiting keepWaiting);
    // The same for archives: each slot's archive is what one opening of the k-th locator's
    // file gave (CRomReader::ReadArchive).
    void StartArchives(std::size_t nCount, LocatorAt locatorAt, std::size_t nFirst,
                       CRomReader reader, KeepWaiting keepWaiting);
    // The same for the parts of one archive: slot k holds ROM members k * nPartSize to
    // (k + 1) * nPartSize - 1 of the archive the locators name (CRomReader::ReadArchivePart).
    void StartArchiveParts(std::size_t nCount, LocatorAt locatorAt, std::size_t nFirst,
                           CRomReader reader, KeepWaiting keepWaiting, std::size_t nPartSize);
    // Waits for ROM k, the next one not yet released. The slot is the caller's until
    // Release(k). Once a read found no file handle left, the workers read no further and
    // a failed slot comes back when no read is in flight, so the caller's own read again
    // has the handles the workers held. Null once KeepWaiting gave up a wait: the object
    // then reads nothing more.
    ReadSlot* Take(std::size_t k);
    void Release(std::size_t k);
    // Ends the batch: waits for reads in flight (until KeepWaiting gives up) and discards
    // every result not released.
    void Stop();
    bool IsStarted() const;
    // The reader of the batch, or null.
    const CRomReader* GetReader() const;

private:
    // What the workers share with the object; a worker left to its read keeps it alive.
    struct CShared;

    void Begin(std::size_t nCount, LocatorAt locatorAt, std::size_t nFirst, CRomReader reader,
               KeepWaiting keepWaiting, bool bArchives, std::size_t nPartSize);
    bool WaitFor(std::size_t k);
    bool WaitForReadsInFlight();
    // Sleeps in slices until the predicate holds; false once KeepWaiting said no.
    template <class Predicate>
    bool SleepUntil(Predicate ready);
    // Leaves the workers to their reads and ends the object's part in them.
    void Abandon();

    std::shared_ptr<CShared> m_pShared;
    std::vector<CSearchThreads::CThread> m_threads;
    KeepWaiting m_keepWaiting;  // the batch's
    bool m_bAbandoned = false;
};
