#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "header/HeaderBlock.h"
#include "platform/DirectoryListing.h"

class CFile;

// What reading one match gave: its header block and length, or the error of the attempt.
struct ReadSlot {
    ReadSlot();
    ~ReadSlot();
    ReadSlot(const ReadSlot&) = delete;
    ReadSlot& operator=(const ReadSlot&) = delete;
    void Clear();

    HeaderBlock block{};
    std::uint64_t nLength = 0;
    std::unique_ptr<CFile> file;  // still open when the batch keeps files for the checks
    std::exception_ptr error;
};

// A few worker threads that open, read and close the files of one folder's matches ahead of
// the thread that catalogues them, so that thread does not wait on the system calls of each
// file. The matches are read in order within a bounded window; the consumer takes them in
// order. The threads end and are joined when the object is destroyed.
class CReadAhead {
public:
    // The worker count for this machine: none on one core.
    static unsigned DefaultThreads();

    explicit CReadAhead(unsigned nThreads);
    ~CReadAhead();
    CReadAhead(const CReadAhead&) = delete;
    CReadAhead& operator=(const CReadAhead&) = delete;

    // Zero when no thread could be started.
    unsigned GetThreadCount() const { return static_cast<unsigned>(m_threads.size()); }

    // Begins reading matches[nFirst...]; the vector must outlive the batch and its names
    // must not change until their slots were taken. With bKeepOpen each slot keeps its file
    // open, so a checksum reads the file that was opened (fewer ahead then: each is a handle).
    void Start(const std::vector<DirectoryMatch>& matches, std::size_t nFirst, bool bKeepOpen);
    // Waits for match k, the next one not yet released. The slot is the caller's until
    // Release(k).
    ReadSlot& Take(std::size_t k);
    void Release(std::size_t k);
    // Ends the batch: waits for reads in flight and discards every result not released.
    void Stop();
    bool IsStarted() const { return m_pMatches != nullptr; }
    bool KeepsFilesOpen() const { return m_bKeepOpen; }

private:
    void Work();
    bool HasWork() const;

    static constexpr std::size_t kRing = 128;
    static constexpr std::size_t kOpenFilesAhead = 16;

    std::mutex m_mutex;
    std::condition_variable m_cvWork;   // workers: a match to read, or the end
    std::condition_variable m_cvReady;  // the consumer: a slot read, or no read in flight
    const std::vector<DirectoryMatch>* m_pMatches = nullptr;
    bool m_bKeepOpen = false;
    std::size_t m_nLimit = kRing;
    std::size_t m_nNextClaim = 0;
    // Matches before this one are the consumer's or done. The consumer's side runs without
    // the lock on the common path: a handoff per file through it cost more than the reads.
    std::atomic<std::size_t> m_nReleased{0};
    std::atomic<unsigned> m_nBusy{0};
    std::atomic<unsigned> m_nIdle{0};
    std::atomic<bool> m_bConsumerWaiting{false};
    bool m_bQuit = false;
    std::vector<ReadSlot> m_slots{kRing};
    std::vector<std::atomic<std::uint8_t>> m_ready = std::vector<std::atomic<std::uint8_t>>(kRing);
    std::vector<std::thread> m_threads;
};
