#include "store/CatalogMemory.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <thread>
#include <utility>

#include "catalog/RomEntry.h"
#include "catalog/RomReader.h"
#include "header/GameboyHeader.h"
#include "store/DigestSink.h"
#include "store/RecordHistory.h"
#include "store/TrustRule.h"

CCatalogMemory::CCatalogMemory(CCatalogStore& store, bool bReverify)
    : m_store(store), m_bReverify(bReverify) {}

std::string CCatalogMemory::KeyOf(const RomLocator& locator) {
    // No path on Linux holds a NUL byte.
    return locator.strPath + '\0' + locator.strMember;
}

void CCatalogMemory::Begin(std::vector<SearchedFolder> folders, std::int64_t nStartNs) {
    m_folders = std::move(folders);
    m_nStartNs = nStartNs;
    m_records.clear();
    m_observations.clear();
    for (const SearchedFolder& folder : m_folders) {
        for (CatalogRecord& record : m_store.LoadUnder(folder)) {
            const std::string strKey = KeyOf(record.locator);
            m_records.emplace(strKey, std::move(record));
        }
    }
}

bool CCatalogMemory::Recall(const RomLocator& locator, bool bChecks, unsigned nDigests,
                            RomReading& reading) const {
    if (!reading.stamp) return false;  // the read that follows raises the error
    if (m_bReverify) return false;
    const auto it = m_records.find(KeyOf(locator));
    if (it == m_records.end()) return false;
    const CatalogRecord& kept = it->second;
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
    seen.header = reading.block;
    if (pEntry != nullptr) seen.nStatus = pEntry->m_status;
    if (seen.bRead) {
        seen.digest = reading.digest;
        if (reading.pRecallSink) {
            seen.digest.FillFrom(static_cast<CDigestSink&>(*reading.pRecallSink).Finish());
        }
    }
    if (reading.bRecalled) ++m_nRecalled;
    m_observations.push_back(std::move(seen));
}

std::vector<CatalogRecord> CCatalogMemory::MoveSources() const {
    // A ROM with no record at its place may have come from a folder this search did not
    // cover; the file is asked for records of the same file or the same content.
    std::vector<CatalogRecord> sources;
    // Asking per ROM costs two queries each; with no record outside the folders there is
    // nothing to find.
    if (m_store.GetRecordCount() <= static_cast<std::int64_t>(m_records.size())) return sources;
    std::set<std::int64_t> ids;
    for (const auto& [strKey, record] : m_records) ids.insert(record.nId);
    const auto take = [&](std::vector<CatalogRecord> found) {
        for (CatalogRecord& record : found) {
            if (ids.insert(record.nId).second) sources.push_back(std::move(record));
        }
    };
    for (const Observation& seen : m_observations) {
        if (m_records.count(KeyOf(seen.locator))) continue;
        take(m_store.FindByIdentity(seen.stamp.nDevice, seen.stamp.nInode));
        if (seen.digest.sha1) take(m_store.FindByContent(seen.nLength, *seen.digest.sha1));
    }
    return sources;
}

std::vector<CatalogChange> CCatalogMemory::Classify() {
    std::vector<CatalogRecord> records;
    records.reserve(m_records.size());
    for (const auto& [strKey, record] : m_records) records.push_back(record);
    // Catalogue order, so the first of several candidates is the oldest record.
    std::sort(records.begin(), records.end(),
              [](const CatalogRecord& a, const CatalogRecord& b) { return a.nId < b.nId; });
    for (CatalogRecord& source : MoveSources()) records.push_back(std::move(source));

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
        if (!seen.bRead) continue;
        const CatalogChange* pChange = byObservation[i];
        const CatalogRecord* pPrevious = nullptr;
        if (pChange != nullptr && pChange->nRecord) {
            pPrevious = &records[*pChange->nRecord];
        } else if (const auto it = m_records.find(KeyOf(seen.locator)); it != m_records.end()) {
            pPrevious = &it->second;
        }
        m_put.push_back(CRecordHistory::Next(seen, pPrevious, m_nStartNs));
    }
    return changes;
}

void CCatalogMemory::Keep() {
    m_store.Write(m_put, m_remove);
}
