#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RomSource.h"
#include "platform/SearchThreads.h"
#include "store/CatalogRecord.h"
#include "store/SearchedFolder.h"

class CSqlStatement;
struct sqlite3;

// The catalogue file: one SQLite database that outlives the searches. Every failure raises
// CStoreError and leaves the file as it was; a search's writes go in one transaction, so a
// crash or a full disk loses at most that search. Paths only ever reach SQL as bound values.
class CCatalogStore {
public:
    // 2: the header column keeps the cartridge header alone, and no index serves the move
    // search (it reads the table once instead).
    static constexpr int kSchemaVersion = 4;

    struct Options {
        // How long to wait for another Orbisco writing the same file before giving up, or
        // before asking onWait.
        int nBusyTimeoutMs = 5000;
        // Asked again and again while another program still holds the file past the wait:
        // true to wait on. Called on the thread that writes.
        std::function<bool()> onWait;
        // A limit on the file's pages (0: none); a file that reaches it is full.
        int nMaxPageCount = 0;
    };

    // Opens the file, or starts an empty catalogue where there is none.
    explicit CCatalogStore(const std::string& strPath);
    CCatalogStore(const std::string& strPath, const Options& options);
    ~CCatalogStore();
    CCatalogStore(const CCatalogStore&) = delete;
    CCatalogStore& operator=(const CCatalogStore&) = delete;

    const std::string& GetPath() const { return m_strPath; }

    // Records in catalogue order: the order their ROMs were first recorded.
    std::vector<CatalogRecord> LoadAll() const;
    std::int64_t GetRecordCount() const;
    std::vector<CatalogRecord> LoadUnder(const SearchedFolder& folder) const;
    // The records under any of the folders, each once, in catalogue order.
    std::vector<CatalogRecord> LoadUnder(const std::vector<SearchedFolder>& folders) const;
    // The highest id a record has (0 for none): no load up to it gives more records.
    std::int64_t GetLastId() const;
    // Takes a batch of loaded records; false to stop loading.
    using OnBatch = std::function<bool(std::vector<CatalogRecord> batch)>;
    static constexpr std::size_t kLoadBatch = 256;
    // The same records with ids up to nLastId, handed on in batches as they are read, so a
    // search can use the first while the rest are still read.
    void LoadUnder(const std::vector<SearchedFolder>& folders, std::int64_t nLastId,
                   const OnBatch& onBatch) const;
    std::optional<CatalogRecord> Find(const RomLocator& locator) const;
    // What a record is matched by when a file is searched for where it came from.
    struct RecordKeys {
        std::uint64_t nDevice = 0;
        std::uint64_t nInode = 0;
        std::uint64_t nLength = 0;
        std::string_view sha1;  // empty for none
    };
    // The records the test answers yes for, in catalogue order, in one pass over the file
    // that decodes only those.
    std::vector<CatalogRecord> LoadMatching(
        const std::function<bool(const RecordKeys&)>& isWanted) const;

    // Stores the records (replacing those at the same place, which keep their place in
    // catalogue order) and removes the others, all or nothing, with what PutEarly wrote.
    void Write(const std::vector<CatalogRecord>& put, const std::vector<RomLocator>& remove);
    // Stores a record while a search still runs, on a connection of its own, in a staging
    // table that the next Write copies in with its own writes and that is dropped with the
    // store otherwise; the file is not locked meanwhile. The other calls may go on beside it
    // on another thread.
    void PutEarly(const CatalogRecord& record);
    // Moves the records kept under relative paths (as earlier versions kept them) to the path
    // resolve gives, in one short write; one that resolves to nothing, or to the place of a
    // record already there, is left as it is. Returns how many moved.
    std::size_t CarryOverRelative(const std::function<std::string(std::string_view)>& resolve);
    // Undoes what PutEarly wrote since the last Write.
    void DropEarly();

    // Renames a catalogue file that cannot be used, with its journal, to the same name with
    // ".damaged-" and the UTC date and time added, never over an existing file; returns the
    // new name. The caller has told the user and closed the file first.
    static std::string SetAside(const std::string& strPath, std::int64_t nUnixSeconds);

private:
    struct CloseDb {
        void operator()(sqlite3* pDb) const;
    };

    // The connection of PutEarly, with its write begun.
    struct Early;

    void Open(const Options& options);
    // The library's busy handler: waits in slices while another connection writes.
    static int OnBusy(void* pStore, int nCount);
    // Opens a connection to the file as this store's own is set up.
    std::unique_ptr<sqlite3, CloseDb> Connect(bool bCreate) const;
    void Upsert(CSqlStatement& upsert, const CatalogRecord& record);
    void StartCheckpoint(sqlite3* pDb);
    void Checkpoint(sqlite3* pDb) const;
    // bEmpty: nothing was there, so the schema may be made.
    void CheckSchema(bool bEmpty);
    void CreateSchema();
    void Migrate();
    std::int64_t ReadInteger(const char* szSql) const;
    void Execute(const char* szSql);
    [[noreturn]] void Fail(int nResult) const;
    std::vector<CatalogRecord> Load(CSqlStatement& statement) const;

    // The connection, once the copying of the last write into the file has ended.
    sqlite3* Db() const;

    std::string m_strPath;
    Options m_options;
    std::unique_ptr<sqlite3, CloseDb> m_pDb;
    std::unique_ptr<Early> m_pEarly;
    // Copies the last write into the file; ended before the connection is used or closed.
    mutable CSearchThreads::CThread m_checkpoint;
};
