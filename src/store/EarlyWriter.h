#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/SearchThreads.h"
#include "store/CatalogRecord.h"
#include "store/Observation.h"

class CCatalogStore;

// Writes, on a thread of its own while the searches still run, the records whose final form
// is known as soon as their file is read: they go into the transaction the store keeps open
// for them, which the search's Keep commits with the rest, and which is dropped should the
// searches not finish. The first fill of a catalogue writes nearly everything this way.
class CEarlyWriter {
public:
    CEarlyWriter(CCatalogStore& store, std::int64_t nSearchStartNs);
    ~CEarlyWriter();
    CEarlyWriter(const CEarlyWriter&) = delete;
    CEarlyWriter& operator=(const CEarlyWriter&) = delete;

    // The file read, and the record kept at its place before (null for none). Both must
    // outlive the writer and stay unchanged: the writer reads them in place, so nothing the
    // scan's thread allocated is freed on the writer's (a free across threads waits for the
    // lock of the scan's memory arena, which the scan takes for every file).
    void Push(const Observation& seen, const CatalogRecord* pPrevious);
    // Waits until all that was pushed is written; raises the CStoreError a write raised.
    void Finish();

private:
    static constexpr std::size_t kWakeBatch = 256;

    void Run();

    CCatalogStore& m_store;
    std::int64_t m_nSearchStartNs;
    std::mutex m_mutex;
    std::condition_variable m_cvWork;  // something pushed, or the end
    std::vector<std::pair<const Observation*, const CatalogRecord*>> m_queue;
    bool m_bEnd = false;
    bool m_bWaiting = false;  // the writer sleeps until a batch is queued
    std::exception_ptr m_error;
    CSearchThreads::CThread m_thread;
};
