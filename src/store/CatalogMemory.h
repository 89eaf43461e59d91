#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/RomRecall.h"
#include "store/CatalogRecord.h"
#include "store/CatalogStore.h"
#include "store/ChangeClassifier.h"
#include "store/Observation.h"
#include "store/SearchedFolder.h"

// One session of searches over a catalogue file: trusted records stand in for reading their
// files, everything read is noted, and at the end the changes are told and the records kept.
class CCatalogMemory final : public IRomRecall {
public:
    // With bReverify every ROM is read and hashed again, whatever its record says.
    CCatalogMemory(CCatalogStore& store, bool bReverify);

    // Before the searches: the folders they cover, and when they began. Raises CStoreError.
    void Begin(std::vector<SearchedFolder> folders, std::int64_t nStartNs);

    bool Recall(const RomLocator& locator, bool bChecks, unsigned nDigests,
                RomReading& reading) const override;
    std::unique_ptr<IContentSink> MakeSink(const IRomSource& source, bool bContentRead,
                                           unsigned nTaken) const override;
    void OnScanned(const RomLocator& locator, RomReading& reading,
                   const CRomEntry* pEntry) override;
    unsigned GetWantedThreads() const override;

    // After searches that ran to their end: what changed since the records were kept, and
    // the records the file is to keep now. Raises CStoreError.
    std::vector<CatalogChange> Classify();
    // Writes what Classify found, in one transaction. Raises CStoreError.
    void Keep();

    // ROMs whose record stood in for reading them in this session.
    long long GetRecalledCount() const { return m_nRecalled; }

private:
    static std::string KeyOf(const RomLocator& locator);
    std::vector<CatalogRecord> MoveSources() const;

    CCatalogStore& m_store;
    bool m_bReverify;
    std::vector<SearchedFolder> m_folders;
    std::int64_t m_nStartNs = 0;
    // Read by the read-ahead workers while the scan runs, so never changed during it.
    std::unordered_map<std::string, CatalogRecord> m_records;
    std::vector<Observation> m_observations;
    long long m_nRecalled = 0;
    std::vector<CatalogRecord> m_put;
    std::vector<RomLocator> m_remove;
};
