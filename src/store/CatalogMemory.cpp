#include "store/CatalogMemory.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "catalog/RomEntry.h"
#include "catalog/RomReader.h"
#include "header/GameboyHeader.h"
#include "store/DigestSink.h"
#include "store/EarlyWriter.h"
#include "store/RecordHistory.h"
#include "store/TrustRule.h"

CCatalogMemory::CCatalogMemory(CCatalogStore& store, bool bReverify)
    : m_store(store), m_bReverify(bReverify) {}

CCatalogMemory::~CCatalogMemory() {
    // What was written early is kept only by Keep; a load still running stops at its next
    // batch.
    DropWritten();
    m_loader = {};
}

void CCatalogMemory::DropWritten() {
    if (!m_pWriter) return;
    m_pWriter.reset();
    if (!m_bKept) m_store.DropEarly();
}

void CCatalogMemory::Begin(std::vector<SearchedFolder> folders, std::int64_t nStartNs) {
    m_loader = {};
    m_folders = std::move(folders);
    m_nStartNs = nStartNs;
    DropWritten();
    m_bNoWriter = false;
    m_bKept = false;
    m_observations.clear();
    m_written.clear();
    m_sources.clear();
    m_loadError = nullptr;
    const std::int64_t nLastId = m_store.GetLastId();
    m_nLastId = nLastId;
    m_records.Start(static_cast<std::size_t>(nLastId));
    // A search of the same files sees about as many files as there are records; growing the
    // list instead would copy every observation twice over. Only room is taken, not memory.
    constexpr std::int64_t kMaxReserved = 1 << 18;
    m_observations.reserve(static_cast<std::size_t>(std::min(nLastId, kMaxReserved)));
    const auto load = [this, nLastId](const std::stop_token& stop) {
        try {
            m_store.LoadUnder(m_folders, nLastId, [&](std::vector<CatalogRecord> batch) {
                m_records.Add(std::move(batch));
                return !stop.stop_requested();
            });
        } catch (...) {
            m_loadError = std::current_exception();
        }
        m_records.End();
    };
    try {
        m_loader = std::jthread(load);
    } catch (const std::system_error&) {
        load(std::stop_token());  // no thread to spare: loaded before the search
    }
}

void CCatalogMemory::EndLoad() {
    if (m_loader.joinable()) m_loader.join();
    if (m_loadError) std::rethrow_exception(m_loadError);
}

bool CCatalogMemory::Recall(const RomLocator& locator, bool bChecks, unsigned nDigests,
                            RomReading& reading) const {
    if (!reading.stamp) return false;  // the read that follows raises the error
    if (m_bReverify) return false;
    const CatalogRecord* pKept = m_records.Find(locator);
    if (pKept == nullptr) return false;
    const CatalogRecord& kept = *pKept;
    // The checks compare the checksum only for a file of the right size.
    const bool bChecksum = bChecks && CGameboyHeader::IsSizeValid(kept.header.data(), kept.nLength);
    const unsigned nNeeds = nDigests | (bChecksum ? unsigned{kNeedChecksum} : 0u);
    if (!CTrustRule::IsTrusted(kept, *reading.stamp, nNeeds)) return false;
    reading.block = kept.header;
    reading.nLength = kept.nLength;
    reading.digest = kept.digest;
    if (bChecksum) reading.nChecksum = kept.digest.nChecksum;
    reading.bRecalled = true;
    return true;
}

std::unique_ptr<IContentSink> CCatalogMemory::MakeSink(const IRomSource&, bool bContentRead,
                                                       unsigned nTaken) const {
    // Hashing rides on a read that happens anyway; only re-verification reads for it alone.
    if (!m_bReverify && !bContentRead) return nullptr;
    // Each value is taken once per byte: what the read takes for the checks or the DATs comes
    // from there.
    const unsigned nWanted = (kNeedChecksum | kNeedCrc32 | kNeedSha1) & ~nTaken;
    if (nWanted == 0) return nullptr;
    return std::make_unique<CDigestSink>(nWanted);
}

unsigned CCatalogMemory::GetWantedThreads() const {
    // Re-verification hashes every byte, which scales with the cores as DAT hashing does.
    if (!m_bReverify) return 0;
    const unsigned nCores = std::thread::hardware_concurrency();
    return nCores > 1 ? nCores - 1 : 0;
}

void CCatalogMemory::OnScanned(const RomLocator& locator, RomReading& reading,
                               const CRomEntry* pEntry) {
    if (!reading.stamp) return;
    Observation seen;
    seen.locator = locator;
    seen.stamp = *reading.stamp;
    seen.nLength = reading.nLength;
    seen.bRead = !reading.bRecalled;
    // A recalled file's header block is its record's.
    if (seen.bRead) seen.header = reading.block;
    if (pEntry != nullptr) seen.nStatus = pEntry->m_status;
    if (seen.bRead) {
        seen.digest = reading.digest;
        if (reading.pRecallSink) {
            seen.digest.FillFrom(static_cast<CDigestSink&>(*reading.pRecallSink).Finish());
        }
    }
    if (reading.bRecalled) ++m_nRecalled;
    m_written.push_back(seen.bRead && WriteEarly(seen));
    m_observations.push_back(std::move(seen));
}

bool CCatalogMemory::WriteEarly(const Observation& seen) {
    // A file read where a record is kept replaces that record whatever else changed; one with
    // none may be a move from a record elsewhere, told only once the searches have ended,
    // unless the file holds no records at all.
    const CatalogRecord* pPrevious = m_records.Find(seen.locator);
    if (pPrevious == nullptr && m_nLastId != 0) return false;
    if (!m_pWriter) {
        if (m_bNoWriter) return false;
        try {
            m_pWriter = std::make_unique<CEarlyWriter>(m_store, m_nStartNs);
        } catch (const std::system_error&) {
            m_bNoWriter = true;  // no thread to spare: everything is written at the end
            return false;
        }
    }
    m_pWriter->Push(seen, pPrevious);
    return true;
}

std::vector<CatalogRecord> CCatalogMemory::MoveSources(
    const std::vector<const CatalogRecord*>& loaded) const {
    // A ROM with no record at its place may have come from a folder this search did not
    // cover; the file is asked for records of the same file or the same content.
    std::vector<CatalogRecord> sources;
    // Asking per ROM costs two queries each; with no record outside the folders there is
    // nothing to find.
    if (m_store.GetRecordCount() <= static_cast<std::int64_t>(loaded.size())) return sources;
    const auto isLoaded = [&](std::int64_t nId) {
        // The loaded records are in catalogue order.
        const auto it = std::lower_bound(
            loaded.begin(), loaded.end(), nId,
            [](const CatalogRecord* pRecord, std::int64_t n) { return pRecord->nId < n; });
        return it != loaded.end() && (*it)->nId == nId;
    };
    std::set<std::int64_t> ids;
    const auto take = [&](std::vector<CatalogRecord> found) {
        for (CatalogRecord& record : found) {
            if (!isLoaded(record.nId) && ids.insert(record.nId).second) {
                sources.push_back(std::move(record));
            }
        }
    };
    for (const Observation& seen : m_observations) {
        if (m_records.Find(seen.locator) != nullptr) continue;
        take(m_store.FindByIdentity(seen.stamp.nDevice, seen.stamp.nInode));
        if (seen.digest.sha1) take(m_store.FindByContent(seen.nLength, *seen.digest.sha1));
    }
    return sources;
}

std::vector<CatalogChange> CCatalogMemory::Classify() {
    EndLoad();
    // The loaded records are in catalogue order, so the first of several candidates is the
    // oldest record; the move sources follow them.
    std::vector<const CatalogRecord*> records = m_records.GetAll();
    m_sources = MoveSources(records);
    for (const CatalogRecord& source : m_sources) records.push_back(&source);

    const CChangeClassifier::Input input{m_observations, records, m_folders,
                                         [](const RomLocator& locator) {
                                             struct stat st {};
                                             return ::stat(locator.strPath.c_str(), &st) != 0;
                                         },
                                         m_nStartNs};
    std::vector<CatalogChange> changes = CChangeClassifier::Classify(input);

    std::vector<const CatalogChange*> byObservation(m_observations.size(), nullptr);
    m_put.clear();
    m_remove.clear();
    for (const CatalogChange& change : changes) {
        if (change.nObservation) byObservation[*change.nObservation] = &change;
        if (change.kind == ChangeKind::kMissing) m_remove.push_back(change.locator);
        if (change.kind == ChangeKind::kMoved) m_remove.push_back(change.from);
    }
    for (std::size_t i = 0; i < m_observations.size(); ++i) {
        const Observation& seen = m_observations[i];
        if (!seen.bRead || m_written[i]) continue;
        const CatalogChange* pChange = byObservation[i];
        const CatalogRecord* pPrevious = nullptr;
        if (pChange != nullptr && pChange->nRecord) {
            pPrevious = records[*pChange->nRecord];
        } else {
            pPrevious = m_records.Find(seen.locator);
        }
        m_put.push_back(CRecordHistory::Next(seen, pPrevious, m_nStartNs));
    }
    return changes;
}

void CCatalogMemory::Keep() {
    EndLoad();
    if (m_pWriter) m_pWriter->Finish();
    m_store.Write(m_put, m_remove);
    m_bKept = true;
}
