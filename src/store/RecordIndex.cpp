/*
 * Keeps loaded records in batches and finds them through a set of numeric keys, each hashed and
 * compared by reading its record out of the batches. A load calls Start first, since Add steps the
 * progress that Start makes, and End last. Those three take the lock alone, while lookups share
 * it.
 */
#include "store/RecordIndex.h"

#include <mutex>
#include <utility>

void CRecordIndex::Start(std::size_t nRecords) {
    const std::unique_lock lock(m_mutex);
    m_places.clear();
    m_batches.clear();
    m_places.reserve(nRecords);
    m_bEnded.store(false);
    m_pProgress = std::make_shared<CLoadProgress>();
}

void CRecordIndex::Add(std::vector<CatalogRecord> batch) {
    if (batch.empty() || batch.size() > (std::size_t{1} << kPosBits)) return;
    {
        const std::unique_lock lock(m_mutex);
        const std::uint64_t nBatch = m_batches.size();
        // The batch goes in before its keys, because hashing a key reads the record it points to.
        // Position 5 of batch 2 gets the key 2 * 2^20 + 5 = 2097157.
        m_batches.push_back(std::move(batch));
        for (std::uint64_t i = 0; i < m_batches.back().size(); ++i) {
            m_places.insert(nBatch << kPosBits | i);
        }
    }
    // Stepped once the lock is released, so a reader woken by it can look up its place at once.
    m_pProgress->Step();
}

void CRecordIndex::End() {
    {
        const std::unique_lock lock(m_mutex);
        m_bEnded.store(true);
    }
    if (m_pProgress) m_pProgress->End();
}

const CatalogRecord* CRecordIndex::FindPlace(const LocatorPlace& place, bool& bKnown) const {
    const std::shared_lock lock(m_mutex);
    const auto it = m_places.find(place);
    // Ended is read under the lock: a batch added before the end is in the set.
    bKnown = it != m_places.end() || m_bEnded.load();
    return it != m_places.end() ? &RecordOf(*it) : nullptr;
}

const CatalogRecord* CRecordIndex::FindPlace(const LocatorPlace& place) const {
    bool bKnown = false;
    return FindPlace(place, bKnown);
}

std::shared_ptr<CLoadProgress> CRecordIndex::GetProgress() const {
    const std::shared_lock lock(m_mutex);
    return m_pProgress;
}

std::vector<const CatalogRecord*> CRecordIndex::GetAll() const {
    const std::shared_lock lock(m_mutex);
    std::vector<const CatalogRecord*> records;
    records.reserve(m_places.size());
    for (const std::vector<CatalogRecord>& batch : m_batches) {
        for (const CatalogRecord& record : batch) records.push_back(&record);
    }
    return records;
}
