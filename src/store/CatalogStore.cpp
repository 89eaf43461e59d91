#include "store/CatalogStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iterator>
#include <system_error>
#include <utility>

#include "store/CatalogProbe.h"
#include "store/RecordCodec.h"
#include "store/SqlStatement.h"
#include "store/StoreError.h"

namespace {

constexpr int ColumnNumber(std::string_view name) {
    for (std::size_t i = 0; i < kRecordColumnCount; ++i) {
        if (kRecordColumns[i].szName == name) return static_cast<int>(i);
    }
    throw "no such column";  // a compile-time error: only constants are asked for
}

constexpr int kPathColumn = ColumnNumber("path");
constexpr int kDeviceColumn = ColumnNumber("device");
constexpr int kInodeColumn = ColumnNumber("inode");
constexpr int kLengthColumn = ColumnNumber("length");
constexpr int kSha1Column = ColumnNumber("sha1");

bool IsUnderAny(const std::vector<SearchedFolder>& folders, std::string_view path) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const SearchedFolder& folder) { return folder.Covers(path); });
}

std::string ColumnList(const char* szPrefix = "") {
    std::string strList;
    for (const RecordColumn& column : kRecordColumns) {
        if (!strList.empty()) strList += ", ";
        strList += szPrefix;
        strList += column.szName;
    }
    return strList;
}

// Every column but the id, which stays with the row a place already has.
std::string UpsertSql() {
    std::string strNames;
    std::string strValues;
    std::string strUpdates;
    for (std::size_t i = 1; i < kRecordColumnCount; ++i) {
        const std::string strName(kRecordColumns[i].szName);
        const char* szComma = i > 1 ? ", " : "";
        strNames += szComma + strName;
        strValues += szComma + std::string("?") + std::to_string(i + 1);
        strUpdates += szComma + strName + " = excluded." + strName;
    }
    return "INSERT INTO rom (" + strNames + ") VALUES (" + strValues +
           ") ON CONFLICT (path, member) DO UPDATE SET " + strUpdates;
}

std::string SelectSql(const char* szWhere) {
    return "SELECT " + ColumnList() + " FROM rom " + szWhere + " ORDER BY id";
}

std::string AsideName(const std::string& strPath, std::int64_t nUnixSeconds, int nAttempt) {
    const std::time_t when = static_cast<std::time_t>(nUnixSeconds);
    std::tm utc{};
    gmtime_r(&when, &utc);
    char szDate[32];
    std::strftime(szDate, sizeof szDate, "%Y%m%d-%H%M%S", &utc);
    std::string strName = strPath + ".damaged-" + szDate;
    if (nAttempt > 0) strName += "-" + std::to_string(nAttempt + 1);
    return strName;
}

bool RenameNoReplace(const std::string& strFrom, const std::string& strTo) {
    return ::renameat2(AT_FDCWD, strFrom.c_str(), AT_FDCWD, strTo.c_str(), RENAME_NOREPLACE) == 0;
}

// Before the library's first use in the process.
void ConfigureLibrary() {
    // The library's count of the memory it holds takes a lock for the whole process at every
    // allocation, a cost each of 100,000 decoded rows pays for a count nothing reads.
    static const bool bUncounted = (sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0), true);
    (void)bUncounted;
}

// The staging table of a search's early records: the record columns but the id.
std::string StagingColumns() {
    std::string strColumns;
    for (std::size_t i = 1; i < kRecordColumnCount; ++i) {
        if (i > 1) strColumns += ", ";
        strColumns += kRecordColumns[i].szName;
    }
    return strColumns;
}

}  // namespace

void CCatalogStore::CloseDb::operator()(sqlite3* pDb) const {
    sqlite3_close_v2(pDb);
}

CCatalogStore::CCatalogStore(const std::string& strPath) : CCatalogStore(strPath, Options{}) {}

CCatalogStore::CCatalogStore(const std::string& strPath, const Options& options)
    : m_strPath(strPath) {
    Open(options);
}

struct CCatalogStore::Early {
    std::unique_ptr<sqlite3, CloseDb> pDb;
    std::unique_ptr<CSqlStatement> pInsert;  // finalized before the connection closes
    bool bStaged = false;                    // rows wait in the staging table
};

CCatalogStore::~CCatalogStore() = default;

void CCatalogStore::Fail(int nResult) const {
    CSqlStatement::Fail(Db(), m_strPath, nResult);
}

void CCatalogStore::Execute(const char* szSql) {
    CSqlStatement statement(Db(), m_strPath, szSql);
    while (statement.Step()) {
    }
}

std::unique_ptr<sqlite3, CCatalogStore::CloseDb> CCatalogStore::Connect(bool bCreate) const {
    ConfigureLibrary();
    sqlite3* pDb = nullptr;
    // Each connection is used by one thread at a time (the store's by the loading thread,
    // then the search's), so it needs no lock of its own.
    const int nResult = sqlite3_open_v2(
        m_strPath.c_str(), &pDb,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (bCreate ? SQLITE_OPEN_CREATE : 0), nullptr);
    std::unique_ptr<sqlite3, CloseDb> pConnection(pDb);
    if (nResult != SQLITE_OK) CSqlStatement::Fail(pDb, m_strPath, nResult);
    sqlite3_extended_result_codes(pDb, 1);
    sqlite3_busy_handler(pDb, &CCatalogStore::OnBusy, const_cast<CCatalogStore*>(this));
    return pConnection;
}

int CCatalogStore::OnBusy(void* pStore, int nCount) {
    const Options& options = static_cast<const CCatalogStore*>(pStore)->m_options;
    constexpr int kSliceMs = 10;
    if (static_cast<long long>(nCount) * kSliceMs >= options.nBusyTimeoutMs) {
        if (!options.onWait || !options.onWait()) return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
    return 1;
}

void CCatalogStore::Open(const Options& options) {
    m_options = options;
    ConfigureLibrary();
    // Nothing but a regular file is opened, and nothing not known as a catalogue written.
    const CCatalogProbe::Place place = CCatalogProbe::CheckPlace(m_strPath);
    const CCatalogProbe::Kind kind = CCatalogProbe::Probe(m_strPath, place);
    if (kind == CCatalogProbe::Kind::kForeign) {
        throw CStoreError(StoreProblem::kForeign, m_strPath, "");
    }
    m_pDb = Connect(!place.bExists);
    CCatalogProbe::CheckOpened(m_strPath, place);
    sqlite3* pDb = m_pDb.get();
    if (sqlite3_db_readonly(pDb, "main") == 1) {
        throw CStoreError(StoreProblem::kReadOnly, m_strPath, "");
    }
    // Taken only by a file still empty. A search writes whole runs of rows: large pages
    // halve what the journal and its copying into the file cost, in fewer writes.
    Execute("PRAGMA page_size = 65536");
    CheckSchema(kind == CCatalogProbe::Kind::kEmpty);
    // Only once the file is known to be ours: switching the journal writes its header.
    Execute("PRAGMA journal_mode = WAL");
    Execute("PRAGMA synchronous = NORMAL");
    // A search's records are copied into the file after its transaction, on a thread of
    // their own (see Write), not inside the commit.
    Execute("PRAGMA wal_autocheckpoint = 0");
    if (options.nMaxPageCount > 0) {
        Execute(("PRAGMA max_page_count = " + std::to_string(options.nMaxPageCount)).c_str());
    }
}

std::int64_t CCatalogStore::ReadInteger(const char* szSql) const {
    CSqlStatement statement(Db(), m_strPath, szSql);
    statement.Step();
    return statement.Integer(0);
}

void CCatalogStore::CheckSchema(bool bEmpty) {
    if (bEmpty) {
        // Made inside one write transaction, after looking again, so two programs starting
        // on a new file cannot both make the table.
        Execute("BEGIN IMMEDIATE");
        try {
            // Another program may have made its own (or ours) since the file was found empty.
            if (ReadInteger("SELECT count(*) FROM sqlite_schema") == 0 &&
                ReadInteger("PRAGMA user_version") == 0 &&
                ReadInteger("PRAGMA application_id") == 0) {
                CreateSchema();
            }
            Execute("COMMIT");
        } catch (...) {
            sqlite3_exec(Db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    const std::int64_t nVersion = ReadInteger("PRAGMA user_version");
    const bool bMarked = ReadInteger("PRAGMA application_id") == CCatalogProbe::kApplicationId;
    if (!bMarked && !CCatalogProbe::IsEarlierSchema(Db(), nVersion)) {
        throw CStoreError(StoreProblem::kForeign, m_strPath, "");
    }
    if (nVersion > kSchemaVersion) {
        throw CStoreError(StoreProblem::kNewerSchema, m_strPath,
                          "schema " + std::to_string(nVersion));
    }
    if (!bMarked || nVersion < kSchemaVersion) Migrate();
    // Every statement the store uses, so a damaged schema shows now rather than mid-search.
    CSqlStatement probe(Db(), m_strPath, SelectSql("WHERE id = 0"));
    CSqlStatement upsert(Db(), m_strPath, UpsertSql());
}

void CCatalogStore::CreateSchema() {
    Execute(CCatalogProbe::TableSql().c_str());
    Execute(("PRAGMA application_id = " + std::to_string(CCatalogProbe::kApplicationId)).c_str());
    Execute(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
}

void CCatalogStore::Migrate() {
    // In one write transaction, after looking again: another program may have done it.
    bool bShrunk = false;
    Execute("BEGIN IMMEDIATE");
    try {
        if (ReadInteger("PRAGMA user_version") == 1) {
            // Two indexes made every record's write a third dearer for a search that is
            // rare and now reads the table once; the header keeps 0x0100-0x014F.
            Execute("DROP INDEX IF EXISTS rom_identity");
            Execute("DROP INDEX IF EXISTS rom_content");
            Execute(
                "UPDATE rom SET header = substr(header, 257, 80) "
                "WHERE typeof(header) = 'blob' AND length(header) = 512");
            Execute("PRAGMA user_version = 2");
            bShrunk = true;
        }
        if (ReadInteger("PRAGMA user_version") == 2) {
            // A record of an earlier search holds no diagnosis: the next diagnosing search
            // reads its file once.
            Execute("ALTER TABLE rom ADD COLUMN diagnosis BLOB");
            Execute("PRAGMA user_version = 3");
        }
        if (ReadInteger("PRAGMA user_version") == 3) {
            // The content last known sound of a silently changed file; none in an older file.
            for (std::size_t i = kFirstSoundColumn; i < kRecordColumnCount; ++i) {
                Execute(("ALTER TABLE rom ADD COLUMN " + std::string(kRecordColumns[i].szName) +
                         " " + std::string(kRecordColumns[i].szDeclaration))
                            .c_str());
            }
            Execute("PRAGMA user_version = 4");
        }
        // Earlier versions made their files without the mark.
        Execute(
            ("PRAGMA application_id = " + std::to_string(CCatalogProbe::kApplicationId)).c_str());
        // A file whose table is not what its version says is left as it was.
        CSqlStatement probe(Db(), m_strPath, SelectSql("WHERE id = 0"));
        CSqlStatement upsert(Db(), m_strPath, UpsertSql());
        Execute("COMMIT");
    } catch (...) {
        sqlite3_exec(Db(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // The file would keep the freed two thirds for records to come; giving them back is
    // worth a one-off copy, and is left for later when another program is using the file.
    if (bShrunk) sqlite3_exec(Db(), "VACUUM", nullptr, nullptr, nullptr);
}

std::vector<CatalogRecord> CCatalogStore::Load(CSqlStatement& statement) const {
    std::vector<CatalogRecord> records;
    while (statement.Step()) {
        auto record = CRecordCodec::Decode(statement.Row());
        if (!record) throw CStoreError(StoreProblem::kDamaged, m_strPath, "a malformed record");
        records.push_back(std::move(*record));
    }
    return records;
}

std::vector<CatalogRecord> CCatalogStore::LoadAll() const {
    CSqlStatement statement(Db(), m_strPath, SelectSql(""));
    return Load(statement);
}

std::int64_t CCatalogStore::GetRecordCount() const {
    return ReadInteger("SELECT count(*) FROM rom");
}

std::vector<CatalogRecord> CCatalogStore::LoadUnder(const SearchedFolder& folder) const {
    return LoadUnder(std::vector<SearchedFolder>{folder});
}

std::vector<CatalogRecord> CCatalogStore::LoadUnder(
    const std::vector<SearchedFolder>& folders) const {
    std::vector<CatalogRecord> records;
    LoadUnder(folders, GetLastId(), [&](std::vector<CatalogRecord> batch) {
        std::move(batch.begin(), batch.end(), std::back_inserter(records));
        return true;
    });
    return records;
}

std::int64_t CCatalogStore::GetLastId() const {
    return ReadInteger("SELECT max(id) FROM rom");
}

void CCatalogStore::LoadUnder(const std::vector<SearchedFolder>& folders, std::int64_t nLastId,
                              const OnBatch& onBatch) const {
    // The table in the order of its ids, which is read fastest: a search's folders mostly
    // hold most of the catalogue.
    CSqlStatement statement(Db(), m_strPath, SelectSql("WHERE id <= ?1"));
    statement.Bind(1, ColumnValue::Integer(nLastId));
    std::vector<CatalogRecord> batch;
    batch.reserve(kLoadBatch);
    while (statement.Step()) {
        // Only the rows under the folders are decoded (a path that is no blob is under none).
        const ColumnValue path = statement.Column(kPathColumn);
        if (path.kind != ColumnValue::Kind::kBlob || !IsUnderAny(folders, path.bytes)) continue;
        auto record = CRecordCodec::Decode(statement.Row());
        if (!record) throw CStoreError(StoreProblem::kDamaged, m_strPath, "a malformed record");
        batch.push_back(std::move(*record));
        if (batch.size() == kLoadBatch) {
            if (!onBatch(std::exchange(batch, {}))) return;
            batch.reserve(kLoadBatch);
        }
    }
    if (!batch.empty()) onBatch(std::move(batch));
}

std::optional<CatalogRecord> CCatalogStore::Find(const RomLocator& locator) const {
    CSqlStatement statement(Db(), m_strPath, SelectSql("WHERE path = ?1 AND member = ?2"));
    statement.Bind(1, ColumnValue::Blob(locator.strPath));
    statement.Bind(2, ColumnValue::Blob(locator.strMember));
    std::vector<CatalogRecord> records = Load(statement);
    if (records.empty()) return std::nullopt;
    return std::move(records.front());
}

std::vector<CatalogRecord> CCatalogStore::LoadMatching(
    const std::function<bool(const RecordKeys&)>& isWanted) const {
    CSqlStatement statement(Db(), m_strPath, SelectSql(""));
    std::vector<CatalogRecord> records;
    const auto unsignedOf = [&](int nColumn) {
        return static_cast<std::uint64_t>(statement.Column(nColumn).nInteger);
    };
    while (statement.Step()) {
        const ColumnValue sha1 = statement.Column(kSha1Column);
        const RecordKeys keys{unsignedOf(kDeviceColumn), unsignedOf(kInodeColumn),
                              unsignedOf(kLengthColumn),
                              sha1.kind == ColumnValue::Kind::kBlob ? sha1.bytes : ""};
        if (!isWanted(keys)) continue;
        auto record = CRecordCodec::Decode(statement.Row());
        if (!record) throw CStoreError(StoreProblem::kDamaged, m_strPath, "a malformed record");
        records.push_back(std::move(*record));
    }
    return records;
}

std::size_t CCatalogStore::CarryOverRelative(
    const std::function<std::string(std::string_view)>& resolve) {
    // Every absolute path begins with '/', so the rest lie outside [x'2F', x'30'): two ranges
    // of the place index, empty in a catalogue that has no such records.
    std::vector<std::pair<std::int64_t, std::string>> moves;
    {
        CSqlStatement relative(Db(), m_strPath,
                               "SELECT id, path FROM rom WHERE path < x'2F' OR path >= x'30'");
        while (relative.Step()) {
            const ColumnValue path = relative.Column(1);
            if (path.kind != ColumnValue::Kind::kBlob) continue;
            std::string strKey = resolve(path.bytes);
            if (!strKey.empty()) moves.emplace_back(relative.Integer(0), std::move(strKey));
        }
    }
    if (moves.empty()) return 0;
    sqlite3* pDb = Db();
    CSqlStatement(pDb, m_strPath, "BEGIN IMMEDIATE").Step();
    std::size_t nMoved = 0;
    try {
        CSqlStatement move(pDb, m_strPath, "UPDATE OR IGNORE rom SET path = ?1 WHERE id = ?2");
        for (const auto& [nId, strKey] : moves) {
            move.BindLasting(1, ColumnValue::Blob(strKey));
            move.BindLasting(2, ColumnValue::Integer(nId));
            move.Step();
            nMoved += static_cast<std::size_t>(sqlite3_changes(pDb));
            move.Reset();
        }
        CSqlStatement(pDb, m_strPath, "COMMIT").Step();
    } catch (...) {
        sqlite3_exec(pDb, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return nMoved;
}

void CCatalogStore::Upsert(CSqlStatement& upsert, const CatalogRecord& record) {
    // The row views the record, which outlives the step.
    const RecordRow row = CRecordCodec::Encode(record);
    for (std::size_t i = 1; i < row.size(); ++i) {
        upsert.BindLasting(static_cast<int>(i + 1), row[i]);
    }
    upsert.Step();
    upsert.Reset();
}

void CCatalogStore::PutEarly(const CatalogRecord& record) {
    m_checkpoint.Join();
    if (!m_pEarly) {
        auto pEarly = std::make_unique<Early>();
        pEarly->pDb = Connect(false);
        sqlite3* pDb = pEarly->pDb.get();
        // The rows wait in memory, in a table of this connection's own, so the file stays
        // free for other programs' writes until Write copies them in with its own.
        for (const char* szSql : {"PRAGMA synchronous = NORMAL", "PRAGMA wal_autocheckpoint = 0",
                                  "PRAGMA cache_size = -16384", "PRAGMA temp_store = MEMORY"}) {
            CSqlStatement(pDb, m_strPath, szSql).Step();
        }
        if (m_options.nMaxPageCount > 0) {
            const std::string strSql =
                "PRAGMA max_page_count = " + std::to_string(m_options.nMaxPageCount);
            CSqlStatement(pDb, m_strPath, strSql).Step();
        }
        const std::string strColumns = StagingColumns();
        CSqlStatement(pDb, m_strPath, "CREATE TEMP TABLE early (" + strColumns + ")").Step();
        std::string strValues;
        for (std::size_t i = 1; i < kRecordColumnCount; ++i) {
            strValues += (i > 1 ? ", ?" : "?") + std::to_string(i + 1);
        }
        pEarly->pInsert = std::make_unique<CSqlStatement>(
            pDb, m_strPath,
            "INSERT INTO temp.early (" + strColumns + ") VALUES (" + strValues + ")");
        m_pEarly = std::move(pEarly);
    }
    Upsert(*m_pEarly->pInsert, record);
    m_pEarly->bStaged = true;
}

void CCatalogStore::DropEarly() {
    if (!m_pEarly || !m_pEarly->bStaged) return;
    sqlite3_exec(m_pEarly->pDb.get(), "DELETE FROM temp.early", nullptr, nullptr, nullptr);
    m_pEarly->bStaged = false;
}

void CCatalogStore::Write(const std::vector<CatalogRecord>& put,
                          const std::vector<RomLocator>& remove) {
    m_checkpoint.Join();
    const bool bEarly = m_pEarly && m_pEarly->bStaged;
    sqlite3* pDb = bEarly ? m_pEarly->pDb.get() : Db();
    // The one time a search holds the file's write lock, as briefly as the copy takes.
    CSqlStatement(pDb, m_strPath, "BEGIN IMMEDIATE").Step();
    try {
        if (bEarly) {
            const std::string strColumns = StagingColumns();
            // "WHERE true" parts the select from the upsert clause that follows it.
            const std::string strUpsert = UpsertSql();
            const std::string strCopy = "INSERT INTO main.rom (" + strColumns + ") SELECT " +
                                        strColumns + " FROM temp.early WHERE true ORDER BY rowid" +
                                        strUpsert.substr(strUpsert.find(" ON CONFLICT"));
            CSqlStatement(pDb, m_strPath, strCopy).Step();
        }
        CSqlStatement erase(pDb, m_strPath, "DELETE FROM rom WHERE path = ?1 AND member = ?2");
        for (const RomLocator& locator : remove) {
            erase.BindLasting(1, ColumnValue::Blob(locator.strPath));
            erase.BindLasting(2, ColumnValue::Blob(locator.strMember));
            erase.Step();
            erase.Reset();
        }
        CSqlStatement upsert(pDb, m_strPath, UpsertSql());
        for (const CatalogRecord& record : put) Upsert(upsert, record);
        CSqlStatement(pDb, m_strPath, "COMMIT").Step();
    } catch (...) {
        sqlite3_exec(pDb, "ROLLBACK", nullptr, nullptr, nullptr);
        DropEarly();
        throw;
    }
    DropEarly();
    StartCheckpoint(pDb);
}

void CCatalogStore::StartCheckpoint(sqlite3* pDb) {
    // What was committed is safe in the journal; copying it into the file (and waiting for
    // the disk twice) goes on while the program reports what the search found, and the next
    // use of the file, or closing it, waits for it.
    try {
        m_checkpoint = CSearchThreads::Process().Start([this, pDb] { Checkpoint(pDb); });
    } catch (const std::system_error&) {
        Checkpoint(pDb);
    }
}

void CCatalogStore::Checkpoint(sqlite3* pDb) const {
    // The journal is emptied too where no other program reads it, so closing the file has
    // nothing left to free; a reader is not waited for, which leaves a copy without it.
    sqlite3_busy_timeout(pDb, 0);
    sqlite3_wal_checkpoint_v2(pDb, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_handler(pDb, &CCatalogStore::OnBusy, const_cast<CCatalogStore*>(this));
}

sqlite3* CCatalogStore::Db() const {
    m_checkpoint.Join();
    return m_pDb.get();
}

std::string CCatalogStore::SetAside(const std::string& strPath, std::int64_t nUnixSeconds) {
    // Only a catalogue is ever renamed: a link or anything else put there since stays.
    struct stat st {};
    if (::lstat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw CStoreError(StoreProblem::kNotAFile, strPath, "");
    }
    for (int nAttempt = 0; nAttempt < 100; ++nAttempt) {
        const std::string strAside = AsideName(strPath, nUnixSeconds, nAttempt);
        if (RenameNoReplace(strPath, strAside)) {
            // The journal belongs to the damaged file; left behind, a new file would take it up.
            for (const char* szSuffix : {"-wal", "-shm"}) {
                RenameNoReplace(strPath + szSuffix, strAside + szSuffix);
            }
            return strAside;
        }
        if (errno != EEXIST) break;
    }
    throw CStoreError(StoreProblem::kCannotOpen, strPath, std::strerror(errno));
}
