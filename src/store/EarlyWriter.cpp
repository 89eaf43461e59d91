#include "store/EarlyWriter.h"

#include "store/CatalogStore.h"
#include "store/RecordHistory.h"

CEarlyWriter::CEarlyWriter(CCatalogStore& store, std::int64_t nSearchStartNs)
    : m_store(store), m_nSearchStartNs(nSearchStartNs), m_thread([this] { Run(); }) {}

CEarlyWriter::~CEarlyWriter() {
    {
        const std::lock_guard lock(m_mutex);
        m_bEnd = true;
        m_queue.clear();  // what is not written yet is not wanted any more
    }
    m_cvWork.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

void CEarlyWriter::Push(Observation seen, const CatalogRecord* pPrevious) {
    {
        const std::lock_guard lock(m_mutex);
        m_queue.emplace_back(std::move(seen), pPrevious);
    }
    m_cvWork.notify_one();
}

void CEarlyWriter::Finish() {
    {
        const std::lock_guard lock(m_mutex);
        m_bEnd = true;
    }
    m_cvWork.notify_one();
    if (m_thread.joinable()) m_thread.join();
    if (m_error) std::rethrow_exception(m_error);
}

void CEarlyWriter::Run() {
    for (;;) {
        std::pair<Observation, const CatalogRecord*> item;
        {
            std::unique_lock lock(m_mutex);
            m_cvWork.wait(lock, [this] { return m_bEnd || !m_queue.empty(); });
            if (m_queue.empty()) return;
            item = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // After a failed write the rest is only taken off the queue: Finish tells the error.
        if (m_error) continue;
        try {
            m_store.PutEarly(CRecordHistory::Next(item.first, item.second, m_nSearchStartNs));
        } catch (...) {
            m_error = std::current_exception();
        }
    }
}
