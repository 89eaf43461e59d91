#include "store/CatalogMemory.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "catalog/RomEntry.h"
#include "catalog/RomReader.h"
#include "catalog/WorkerPolicy.h"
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
    m_bStopLoad.store(true);
    m_loader.Join();
}

void CCatalogMemory::DropWritten() {
    if (!m_pWriter) return;
    m_pWriter.reset();
    if (!m_bKept) m_store.DropEarly();
}

void CCatalogMemory::Begin(std::vector<SearchedFolder> folders, std::int64_t nStartNs) {
    m_bStopLoad.store(true);
    m_loader.Join();
    m_bStopLoad.store(false);
    m_keys = CFolderKeys(folders);
    m_folders = m_keys.GetKeyFolders();
    m_nStartNs = nStartNs;
    DropWritten();
    m_bNoWriter = false;
    m_bKept = false;
    m_observations.clear();
    m_written.clear();
    m_recalledIds.clear();
    m_sources.clear();
    m_loadError = nullptr;
    m_store.CarryOverRelative(
        [this](std::string_view path) { return m_keys.ResolveRelative(path); });
    const std::int64_t nLastId = m_store.GetLastId();
    m_nLastId = nLastId;
    m_records.Start(static_cast<std::size_t>(nLastId));
    const auto load = [this, nLastId] {
        try {
            m_store.LoadUnder(m_folders, nLastId, [&](std::vector<CatalogRecord> batch) {
                if (m_beforeBatch) m_beforeBatch();
                m_records.Add(std::move(batch));
                return !m_bStopLoad.load();
            });
        } catch (...) {
            m_loadError = std::current_exception();
        }
        m_records.End();
    };
    try {
        m_loader = CSearchThreads::Process().Start(load);
    } catch (const std::system_error&) {
        load();  // no thread to spare: loaded before the search
    }
}

void CCatalogMemory::EndLoad(bool bStop) {
    if (bStop) m_bStopLoad.store(true);
    m_loader.Join();
    if (m_loadError) std::rethrow_exception(m_loadError);
}

std::shared_ptr<CLoadProgress> CCatalogMemory::GetLoadProgress() const {
    return m_records.GetProgress();
}

RecallAnswer CCatalogMemory::Recall(const RomLocator& locator, bool bChecks, unsigned nDigests,
                                    RomReading& reading) const {
    if (!reading.stamp) return RecallAnswer::kRead;  // the read that follows raises the error
    if (m_bReverify) return RecallAnswer::kRead;
    // Each reading thread keeps the buffer its keys are made in.
    thread_local std::string tKey;
    bool bKnown = false;
    const CatalogRecord* pKept = m_records.FindPlace(
        LocatorPlace(m_keys.KeyOf(locator.strPath, tKey), locator.strMember), bKnown);
    if (!bKnown) return RecallAnswer::kNotYetKnown;
    if (pKept == nullptr) return RecallAnswer::kRead;
    const CatalogRecord& kept = *pKept;
    // The checks compare the checksum only for a file of the right size.
    const HeaderBlock block = kept.header.Widen();
    const bool bChecksum = bChecks && CGameboyHeader::IsSizeValid(block.data(), kept.nLength);
    const unsigned nNeeds = nDigests | (bChecksum ? unsigned{kNeedChecksum} : 0u);
    if (!CTrustRule::IsTrusted(kept, *reading.stamp, nNeeds)) return RecallAnswer::kRead;
    reading.block = block;
    reading.nLength = kept.nLength;
    reading.digest = kept.digest;
    if (bChecksum) reading.nChecksum = kept.digest.nChecksum;
    if ((nDigests & kNeedDiagnosis) != 0) reading.evidence = kept.diagnosis->Widen(kept.nLength);
    reading.bRecalled = true;
    reading.nRecallTag = kept.nId;
    return RecallAnswer::kStandsIn;
}

std::unique_ptr<IContentSink> CCatalogMemory::MakeSink(const IRomSource& source, bool bContentRead,
                                                       unsigned nTaken) const {
    // Hashing rides on a read that happens anyway; only re-verification reads for it alone,
    // a silently changed file, which every search tells until it is sound again, and a record
    // whose hashes a header read would drop unconfirmed.
    if (!m_bReverify && !bContentRead && !IsReadWhole(source.GetLocator())) return nullptr;
    // Each value is taken once per byte: what the read takes for the checks or the DATs comes
    // from there.
    const unsigned nWanted = (kNeedChecksum | kNeedCrc32 | kNeedSha1) & ~nTaken;
    if (nWanted == 0) return nullptr;
    return std::make_unique<CDigestSink>(nWanted);
}

bool CCatalogMemory::IsReadWhole(const RomLocator& locator) const {
    if (m_nLastId == 0) return false;  // a first fill: no record to look for
    // Records are kept by the folder's real path, whatever path the search was given; asked
    // on the reading threads while the load may still run.
    thread_local std::string tKey;
    bool bKnown = false;
    const CatalogRecord* pKept = m_records.FindPlace(
        LocatorPlace(m_keys.KeyOf(locator.strPath, tKey), locator.strMember), bKnown);
    if (pKept == nullptr) return false;
    // A record taken before its file had settled may not describe the bytes now there: its
    // hashes are confirmed or replaced, or rot past the header would never be told.
    const bool bHashed = pKept->digest.nCrc32 || pKept->digest.sha1;
    return pKept->sound.has_value() || (bHashed && !CTrustRule::IsSettled(*pKept));
}

bool CCatalogMemory::StandInDamaged(const RomLocator& locator, RomReading& reading) const {
    if (!reading.stamp) return false;
    std::string strKey;
    const LocatorPlace place(m_keys.KeyOf(locator.strPath, strKey), locator.strMember);
    // The scan's own thread may wait: the load is well ahead of it, or soon done.
    constexpr std::chrono::milliseconds kLoadSlice{25};
    const std::shared_ptr<CLoadProgress> pLoad = m_records.GetProgress();
    bool bKnown = false;
    const CatalogRecord* pKept = nullptr;
    for (;;) {
        const std::uint64_t nSteps = pLoad ? pLoad->GetSteps() : 0;
        pKept = m_records.FindPlace(place, bKnown);
        if (bKnown || !pLoad || pLoad->HasEnded()) break;
        pLoad->WaitPast(nSteps, kLoadSlice);
    }
    // Only a member told silent is listed: one never known sound, or accepted damaged, is an
    // archive error as it is without the catalogue.
    if (pKept == nullptr || pKept->stamp.nSize != reading.stamp->nSize ||
        pKept->stamp.nMtimeNs != reading.stamp->nMtimeNs ||
        !CChangeClassifier::WasKnownSound(*pKept)) {
        return false;
    }
    reading.block = pKept->header.Widen();
    reading.nLength = pKept->nLength;
    // Listed as it was known: a silent record keeps its sound checksum apart.
    reading.nChecksum = pKept->sound ? pKept->sound->digest.nChecksum : pKept->digest.nChecksum;
    return true;
}

unsigned CCatalogMemory::GetWantedThreads() const {
    // Re-verification hashes every byte, which scales with the cores as DAT hashing does; a
    // record that stands in costs a status call, a lookup and a hash.
    return CWorkerPolicy::Workers(m_bReverify ? ReadWork::kWholeFiles : ReadWork::kRecords);
}

void CCatalogMemory::OnScanned(const RomLocator& locator, RomReading& reading,
                               const CRomEntry* pEntry) {
    if (!reading.stamp) return;
    if (reading.bRecalled) {
        // A record stood in, so its file is unchanged since: noting which record is all the
        // classification needs, where a whole observation of each of 100,000 files was most
        // of what a repeat wrote into new memory.
        ++m_nRecalled;
        m_recalledIds.push_back(reading.nRecallTag);
        return;
    }
    Observation seen;
    seen.locator = {m_keys.KeyOf(locator.strPath), locator.strMember};
    seen.stamp = *reading.stamp;
    seen.nLength = reading.nLength;
    seen.bRead = true;
    seen.header = reading.block;
    if (pEntry != nullptr) seen.nStatus = pEntry->m_status;
    seen.digest = reading.digest;
    if (reading.evidence) seen.diagnosis = CKeptDiagnosis(*reading.evidence);
    if (reading.pRecallSink) {
        seen.digest.FillFrom(static_cast<CDigestSink&>(*reading.pRecallSink).Finish());
    }
    seen.pDamage = reading.pDamage;
    m_observations.push_back(std::move(seen));
    // A damaged member's record is decided by the classification alone.
    m_written.push_back(!m_observations.back().pDamage && WriteEarly(m_observations.back()));
}

bool CCatalogMemory::WriteEarly(const Observation& seen) {
    // A file read where a record is kept replaces that record whatever else changed; one with
    // none may be a move from a record elsewhere, told only once the searches have ended,
    // unless the file holds no records at all.
    // A place whose records are not loaded yet is left for Keep, which the load has reached:
    // the scan's thread never waits for it.
    bool bKnown = false;
    const CatalogRecord* pPrevious = m_records.Find(seen.locator, bKnown);
    if (!bKnown || (pPrevious == nullptr && m_nLastId != 0)) return false;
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
    // cover; the file is searched for records of the same file or the same content.
    std::vector<CatalogRecord> sources;
    // With no record outside the folders there is nothing to find.
    if (m_store.GetRecordCount() <= static_cast<std::int64_t>(loaded.size())) return sources;
    const auto identityKey = [](std::uint64_t nDevice, std::uint64_t nInode) {
        std::string strKey(sizeof nDevice + sizeof nInode, '\0');
        std::memcpy(strKey.data(), &nDevice, sizeof nDevice);
        std::memcpy(strKey.data() + sizeof nDevice, &nInode, sizeof nInode);
        return strKey;
    };
    const auto contentKey = [](std::uint64_t nLength, std::string_view sha1) {
        std::string strKey(sizeof nLength, '\0');
        std::memcpy(strKey.data(), &nLength, sizeof nLength);
        return strKey.append(sha1);
    };
    std::unordered_set<std::string> identities;
    std::unordered_set<std::string> contents;
    for (const Observation& seen : m_observations) {
        if (seen.pDamage || m_records.Find(seen.locator) != nullptr) continue;
        identities.insert(identityKey(seen.stamp.nDevice, seen.stamp.nInode));
        if (seen.digest.sha1) {
            const Sha1Digest& sha1 = *seen.digest.sha1;
            contents.insert(contentKey(seen.nLength,
                                       {reinterpret_cast<const char*>(sha1.data()), sha1.size()}));
        }
    }
    if (identities.empty()) return sources;
    std::vector<CatalogRecord> found =
        m_store.LoadMatching([&](const CCatalogStore::RecordKeys& keys) {
            return identities.contains(identityKey(keys.nDevice, keys.nInode)) ||
                   (!keys.sha1.empty() && contents.contains(contentKey(keys.nLength, keys.sha1)));
        });
    // The loaded records are in catalogue order, as the found ones are.
    auto itLoaded = loaded.begin();
    for (CatalogRecord& record : found) {
        while (itLoaded != loaded.end() && (*itLoaded)->nId < record.nId) ++itLoaded;
        if (itLoaded == loaded.end() || (*itLoaded)->nId != record.nId) {
            sources.push_back(std::move(record));
        }
    }
    return sources;
}

std::vector<std::size_t> CCatalogMemory::RecalledIndices(
    const std::vector<const CatalogRecord*>& loaded) {
    // Files are mostly recalled in catalogue order, so the sort has little to do, and one
    // pass beside the loaded records (in catalogue order too) finds each.
    if (!std::is_sorted(m_recalledIds.begin(), m_recalledIds.end())) {
        std::sort(m_recalledIds.begin(), m_recalledIds.end());
    }
    std::vector<std::size_t> indices;
    indices.reserve(m_recalledIds.size());
    std::size_t nAt = 0;
    for (const std::int64_t nId : m_recalledIds) {
        while (nAt < loaded.size() && loaded[nAt]->nId < nId) ++nAt;
        if (nAt < loaded.size() && loaded[nAt]->nId == nId) indices.push_back(nAt);
    }
    return indices;
}

std::vector<CatalogChange> CCatalogMemory::Classify() {
    EndLoad();
    // The loaded records are in catalogue order, so the first of several candidates is the
    // oldest record; the move sources follow them.
    std::vector<const CatalogRecord*> records = m_records.GetAll();
    m_sources = MoveSources(records);
    const std::vector<std::size_t> recalled = RecalledIndices(records);
    for (const CatalogRecord& source : m_sources) records.push_back(&source);

    const CChangeClassifier::Input input{m_observations,
                                         records,
                                         m_folders,
                                         [](const RomLocator& locator) {
                                             struct stat st {};
                                             return ::stat(locator.strPath.c_str(), &st) != 0;
                                         },
                                         m_nStartNs,
                                         recalled};
    std::vector<CatalogChange> changes = CChangeClassifier::Classify(input);

    std::vector<const CatalogChange*> byObservation(m_observations.size(), nullptr);
    m_put.clear();
    m_remove.clear();
    for (const CatalogChange& change : changes) {
        if (change.nObservation) byObservation[*change.nObservation] = &change;
        if (change.kind == ChangeKind::kMissing) m_remove.push_back(change.locator);
        // A damaged member in a changed archive is an archive error from now on, as one never
        // kept sound.
        if (change.kind == ChangeKind::kModified && change.nObservation &&
            m_observations[*change.nObservation].pDamage) {
            m_remove.push_back(change.locator);
        }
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
        // Of a damaged member found no change, the record stays as it was: what broken data
        // showed of its header would stand in for reading it.
        if (seen.pDamage && (pPrevious == nullptr || pChange == nullptr ||
                             pChange->kind == ChangeKind::kModified)) {
            continue;
        }
        m_put.push_back(CRecordHistory::Next(seen, pPrevious, m_nStartNs));
    }
    for (CatalogChange& change : changes) {
        change.locator.strPath = m_keys.ShownOf(change.locator.strPath);
        if (!change.from.strPath.empty()) change.from.strPath = m_keys.ShownOf(change.from.strPath);
    }
    return changes;
}

void CCatalogMemory::Keep() {
    EndLoad();
    if (m_pWriter) m_pWriter->Finish();
    // A repeat of an unchanged collection has nothing to write.
    if (m_pWriter || !m_put.empty() || !m_remove.empty()) m_store.Write(m_put, m_remove);
    m_bKept = true;
}
