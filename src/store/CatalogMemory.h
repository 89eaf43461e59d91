#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/RomRecall.h"
#include "platform/SearchThreads.h"
#include "store/CatalogRecord.h"
#include "store/CatalogStore.h"
#include "store/ChangeClassifier.h"
#include "store/FolderKeys.h"
#include "store/Observation.h"
#include "store/RecordIndex.h"
#include "store/SearchedFolder.h"

// One session of searches over a catalogue file: trusted records stand in for reading their
// files, everything read is noted, and at the end the changes are told and the records kept.
class CEarlyWriter;

class CCatalogMemory final : public IRomRecall {
public:
    // With bReverify every ROM is read and hashed again, whatever its record says.
    CCatalogMemory(CCatalogStore& store, bool bReverify);
    ~CCatalogMemory() override;
    CCatalogMemory(const CCatalogMemory&) = delete;
    CCatalogMemory& operator=(const CCatalogMemory&) = delete;

    // Before the searches: the folders they cover, as the user gave them, and when they
    // began. Records kept under relative paths that lead into the folders are carried over
    // first; the records under the folders are then loaded on a thread of its own while the
    // searches run; the store is that thread's until Classify. Raises CStoreError.
    void Begin(std::vector<SearchedFolder> folders, std::int64_t nStartNs);

    RecallAnswer Recall(const RomLocator& locator, bool bChecks, unsigned nDigests,
                        RomReading& reading) const override;
    std::shared_ptr<CLoadProgress> GetLoadProgress() const override;
    bool MayStandIn() const override { return !m_bReverify; }
    bool HoldsRecords() const override { return m_nLastId != 0; }
    std::unique_ptr<IContentSink> MakeSink(const IRomSource& source, bool bContentRead,
                                           unsigned nTaken) const override;
    void OnScanned(const RomLocator& locator, RomReading& reading,
                   const CRomEntry* pEntry) override;
    bool StandInDamaged(const RomLocator& locator, RomReading& reading) const override;
    unsigned GetWantedThreads() const override;

    // After searches that ran to their end: what changed since the records were kept (with
    // the paths as the searches made them), and the records the file is to keep now. Raises
    // CStoreError, also for a load that failed (the records it loaded until then stood in for reads
    // as usual).
    std::vector<CatalogChange> Classify();
    // Writes what Classify found, in one transaction with what was written early. Raises
    // CStoreError.
    void Keep();

    // ROMs whose record stood in for reading them in this session.
    long long GetRecalledCount() const { return m_nRecalled; }

    // Waits for the records to be loaded (with bStop, only for the batch at hand: the rest is
    // not wanted); raises the CStoreError of a load that failed.
    void EndLoad(bool bStop = false);
    // Tests hold the load here: called on the loading thread before each batch is added.
    void SetBeforeBatch(std::function<void()> beforeBatch) {
        m_beforeBatch = std::move(beforeBatch);
    }

private:
    // Whether a file whose content is not read anyway is hashed whole all the same.
    bool IsReadWhole(const RomLocator& locator) const;
    // Hands the record of a file just read to the early writer when nothing that comes later
    // can change it; false when it is left for Keep.
    bool WriteEarly(const Observation& seen);
    // Ends the early writer; what it wrote goes unless Keep kept it.
    void DropWritten();
    std::vector<CatalogRecord> MoveSources(const std::vector<const CatalogRecord*>& loaded) const;
    // Where the records that stood in lie among the loaded ones.
    std::vector<std::size_t> RecalledIndices(const std::vector<const CatalogRecord*>& loaded);

    CCatalogStore& m_store;
    bool m_bReverify;
    CFolderKeys m_keys;
    std::vector<SearchedFolder> m_folders;  // by their keys
    std::int64_t m_nStartNs = 0;
    // Filled by the loading thread while the read-ahead workers read it; the move sources
    // join them for the classification.
    CRecordIndex m_records;
    std::vector<CatalogRecord> m_sources;
    CSearchThreads::CThread m_loader;
    std::atomic<bool> m_bStopLoad{false};
    std::function<void()> m_beforeBatch;
    std::exception_ptr m_loadError;
    std::int64_t m_nLastId = 0;
    // A deque: the early writer reads observations in place while more are added.
    std::deque<Observation> m_observations;
    std::vector<bool> m_written;  // per observation: its record went to the early writer
    // The ids of the records that stood in for reading their files: those files are
    // unchanged, and are noted by this alone.
    std::vector<std::int64_t> m_recalledIds;
    std::unique_ptr<CEarlyWriter> m_pWriter;
    bool m_bNoWriter = false;
    bool m_bKept = false;
    long long m_nRecalled = 0;
    std::vector<CatalogRecord> m_put;
    std::vector<RomLocator> m_remove;
};
