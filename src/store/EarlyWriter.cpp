#include "store/EarlyWriter.h"

#include "store/CatalogStore.h"
#include "store/RecordHistory.h"

CEarlyWriter::CEarlyWriter(CCatalogStore& store, std::int64_t nSearchStartNs)
    : m_store(store),
      m_nSearchStartNs(nSearchStartNs),
      m_thread(CSearchThreads::Process().Start([this] { Run(); })) {}

CEarlyWriter::~CEarlyWriter() {
    {
        const std::lock_guard lock(m_mutex);
        m_bEnd = true;
        m_queue.clear();  // what is not written yet is not wanted any more
    }
    m_cvWork.notify_one();
    m_thread.Join();
}

void CEarlyWriter::Push(const Observation& seen, const CatalogRecord* pPrevious) {
    bool bWake = false;
    {
        const std::lock_guard lock(m_mutex);
        m_queue.emplace_back(&seen, pPrevious);
        // Woken for a batch, not for every file: a wake-up costs the scan's thread a system
        // call, about what writing the record costs the writer.
        bWake = m_bWaiting && m_queue.size() >= kWakeBatch;
    }
    if (bWake) m_cvWork.notify_one();
}

void CEarlyWriter::Finish() {
    {
        const std::lock_guard lock(m_mutex);
        m_bEnd = true;
    }
    m_cvWork.notify_one();
    m_thread.Join();
    if (m_error) std::rethrow_exception(m_error);
}

void CEarlyWriter::Run() {
    std::vector<std::pair<const Observation*, const CatalogRecord*>> batch;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_bWaiting = true;
            m_cvWork.wait(lock, [this] { return m_bEnd || m_queue.size() >= kWakeBatch; });
            m_bWaiting = false;
            if (m_queue.empty()) return;
            batch.swap(m_queue);
        }
        for (const auto& [seen, pPrevious] : batch) {
            // After a failed write the rest is only taken: Finish tells the error.
            if (m_error) break;
            try {
                m_store.PutEarly(CRecordHistory::Next(*seen, pPrevious, m_nSearchStartNs));
            } catch (...) {
                m_error = std::current_exception();
            }
        }
        batch.clear();
    }
}
