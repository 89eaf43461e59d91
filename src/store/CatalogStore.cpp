#include "store/CatalogStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "store/RecordCodec.h"
#include "store/StoreError.h"

namespace {

struct ResultProblem {
    int nResult;
    StoreProblem problem;
};

constexpr ResultProblem kResultProblems[] = {
    {SQLITE_CORRUPT, StoreProblem::kDamaged}, {SQLITE_NOTADB, StoreProblem::kDamaged},
    {SQLITE_FULL, StoreProblem::kFull},       {SQLITE_READONLY, StoreProblem::kReadOnly},
    {SQLITE_PERM, StoreProblem::kReadOnly},   {SQLITE_BUSY, StoreProblem::kBusy},
    {SQLITE_LOCKED, StoreProblem::kBusy},     {SQLITE_CANTOPEN, StoreProblem::kCannotOpen},
};

StoreProblem ProblemOf(int nResult) {
    for (const auto& row : kResultProblems) {
        if ((nResult & 0xFF) == row.nResult) return row.problem;
    }
    return StoreProblem::kFailed;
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

std::string CreateTableSql() {
    std::string strSql = "CREATE TABLE rom (";
    for (const RecordColumn& column : kRecordColumns) {
        strSql += std::string(column.szName) + " " + std::string(column.szDeclaration) + ", ";
    }
    return strSql + "UNIQUE (path, member))";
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

}  // namespace

class CCatalogStore::CStatement {
public:
    CStatement(const CCatalogStore& store, const std::string& strSql) : m_store(store) {
        const int nResult = sqlite3_prepare_v2(store.m_pDb.get(), strSql.c_str(),
                                               static_cast<int>(strSql.size()), &m_pStmt, nullptr);
        if (nResult != SQLITE_OK) store.Fail(nResult);
    }
    ~CStatement() { sqlite3_finalize(m_pStmt); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    void Bind(int nIndex, const ColumnValue& value) { Check(BindValue(nIndex, value)); }
    // True while there is a row to read.
    bool Step() {
        const int nResult = sqlite3_step(m_pStmt);
        if (nResult == SQLITE_ROW) return true;
        if (nResult != SQLITE_DONE) m_store.Fail(nResult);
        return false;
    }
    void Reset() {
        sqlite3_reset(m_pStmt);
        sqlite3_clear_bindings(m_pStmt);
    }
    RecordRow Row() const {
        RecordRow row;
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = Column(static_cast<int>(i));
        return row;
    }
    std::int64_t Integer(int nColumn) const { return sqlite3_column_int64(m_pStmt, nColumn); }
    std::string Text(int nColumn) const {
        const auto* pText = sqlite3_column_text(m_pStmt, nColumn);
        return pText ? reinterpret_cast<const char*>(pText) : "";
    }

private:
    int BindValue(int nIndex, const ColumnValue& value) {
        using Kind = ColumnValue::Kind;
        switch (value.kind) {
            case Kind::kInteger:
                return sqlite3_bind_int64(m_pStmt, nIndex, value.nInteger);
            case Kind::kReal:
                return sqlite3_bind_double(m_pStmt, nIndex, value.dReal);
            case Kind::kText:
                return sqlite3_bind_text64(m_pStmt, nIndex, value.bytes.data(), value.bytes.size(),
                                           SQLITE_TRANSIENT, SQLITE_UTF8);
            case Kind::kBlob:
                return sqlite3_bind_blob64(m_pStmt, nIndex, value.bytes.data(), value.bytes.size(),
                                           SQLITE_TRANSIENT);
            case Kind::kNull:
                break;
        }
        return sqlite3_bind_null(m_pStmt, nIndex);
    }

    ColumnValue Column(int nColumn) const {
        using Kind = ColumnValue::Kind;
        ColumnValue value;
        switch (sqlite3_column_type(m_pStmt, nColumn)) {
            case SQLITE_INTEGER:
                return ColumnValue::Integer(sqlite3_column_int64(m_pStmt, nColumn));
            case SQLITE_FLOAT:
                value.kind = Kind::kReal;
                value.dReal = sqlite3_column_double(m_pStmt, nColumn);
                return value;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                value.kind = sqlite3_column_type(m_pStmt, nColumn) == SQLITE_TEXT ? Kind::kText
                                                                                  : Kind::kBlob;
                const auto* pBytes =
                    static_cast<const char*>(sqlite3_column_blob(m_pStmt, nColumn));
                const int nBytes = sqlite3_column_bytes(m_pStmt, nColumn);
                if (pBytes) value.bytes.assign(pBytes, static_cast<std::size_t>(nBytes));
                return value;
            }
            default:
                return value;
        }
    }

    void Check(int nResult) const {
        if (nResult != SQLITE_OK) m_store.Fail(nResult);
    }

    const CCatalogStore& m_store;
    sqlite3_stmt* m_pStmt = nullptr;
};

void CCatalogStore::CloseDb::operator()(sqlite3* pDb) const {
    sqlite3_close_v2(pDb);
}

CCatalogStore::CCatalogStore(const std::string& strPath) : CCatalogStore(strPath, Options{}) {}

CCatalogStore::CCatalogStore(const std::string& strPath, const Options& options)
    : m_strPath(strPath) {
    Open(options);
}

CCatalogStore::~CCatalogStore() = default;

void CCatalogStore::Fail(int nResult) const {
    std::string strDetail = sqlite3_errstr(nResult);
    if (m_pDb && sqlite3_errcode(m_pDb.get()) == nResult) strDetail = sqlite3_errmsg(m_pDb.get());
    // A statement that names a missing table or column means a damaged schema.
    const StoreProblem problem =
        nResult == SQLITE_ERROR ? StoreProblem::kDamaged : ProblemOf(nResult);
    throw CStoreError(problem, m_strPath, strDetail);
}

void CCatalogStore::Execute(const char* szSql) {
    CStatement statement(*this, szSql);
    while (statement.Step()) {
    }
}

void CCatalogStore::Open(const Options& options) {
    sqlite3* pDb = nullptr;
    const int nResult = sqlite3_open_v2(m_strPath.c_str(), &pDb,
                                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    m_pDb.reset(pDb);
    if (nResult != SQLITE_OK) Fail(nResult);
    sqlite3_extended_result_codes(pDb, 1);
    sqlite3_busy_timeout(pDb, options.nBusyTimeoutMs);
    if (sqlite3_db_readonly(pDb, "main") == 1) {
        throw CStoreError(StoreProblem::kReadOnly, m_strPath, "");
    }
    CheckSchema();
    // Only once the file is known to be ours: switching the journal writes its header.
    Execute("PRAGMA journal_mode = WAL");
    Execute("PRAGMA synchronous = NORMAL");
    if (options.nMaxPageCount > 0) {
        Execute(("PRAGMA max_page_count = " + std::to_string(options.nMaxPageCount)).c_str());
    }
}

std::int64_t CCatalogStore::ReadInteger(const char* szSql) const {
    CStatement statement(*this, szSql);
    statement.Step();
    return statement.Integer(0);
}

void CCatalogStore::CheckSchema() {
    if (ReadInteger("PRAGMA user_version") == 0) {
        // Made inside one write transaction, after looking again, so two programs starting
        // on a new file cannot both make the table.
        Execute("BEGIN IMMEDIATE");
        try {
            CreateSchema();
            Execute("COMMIT");
        } catch (...) {
            sqlite3_exec(m_pDb.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    const std::int64_t nVersion = ReadInteger("PRAGMA user_version");
    if (nVersion > kSchemaVersion) {
        throw CStoreError(StoreProblem::kNewerSchema, m_strPath,
                          "schema " + std::to_string(nVersion));
    }
    // Every statement the store uses, so a damaged schema shows now rather than mid-search.
    CStatement probe(*this, SelectSql("WHERE id = 0"));
    CStatement upsert(*this, UpsertSql());
}

void CCatalogStore::CreateSchema() {
    if (ReadInteger("PRAGMA user_version") != 0) return;
    if (ReadInteger("SELECT count(*) FROM sqlite_schema") > 0) {
        throw CStoreError(StoreProblem::kForeign, m_strPath, "");
    }
    Execute(CreateTableSql().c_str());
    Execute("CREATE INDEX rom_identity ON rom (device, inode)");
    Execute("CREATE INDEX rom_content ON rom (length, sha1)");
    Execute(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
}

std::vector<CatalogRecord> CCatalogStore::Load(CStatement& statement) const {
    std::vector<CatalogRecord> records;
    while (statement.Step()) {
        auto record = CRecordCodec::Decode(statement.Row());
        if (!record) throw CStoreError(StoreProblem::kDamaged, m_strPath, "a malformed record");
        records.push_back(std::move(*record));
    }
    return records;
}

std::vector<CatalogRecord> CCatalogStore::LoadAll() const {
    CStatement statement(*this, SelectSql(""));
    return Load(statement);
}

std::int64_t CCatalogStore::GetRecordCount() const {
    return ReadInteger("SELECT count(*) FROM rom");
}

std::vector<CatalogRecord> CCatalogStore::LoadUnder(const SearchedFolder& folder) const {
    // Paths are compared as bytes, so "dir/" up to "dir0" ('/' + 1) is every path below.
    CStatement statement(*this, SelectSql("WHERE path >= ?1 AND path < ?2"));
    statement.Bind(1, ColumnValue::Blob(folder.strDirectory + '/'));
    statement.Bind(2, ColumnValue::Blob(folder.strDirectory + '0'));
    std::vector<CatalogRecord> records = Load(statement);
    std::erase_if(records, [&](const CatalogRecord& record) {
        return !folder.Covers(record.locator.strPath);
    });
    return records;
}

std::optional<CatalogRecord> CCatalogStore::Find(const RomLocator& locator) const {
    CStatement statement(*this, SelectSql("WHERE path = ?1 AND member = ?2"));
    statement.Bind(1, ColumnValue::Blob(locator.strPath));
    statement.Bind(2, ColumnValue::Blob(locator.strMember));
    std::vector<CatalogRecord> records = Load(statement);
    if (records.empty()) return std::nullopt;
    return std::move(records.front());
}

std::vector<CatalogRecord> CCatalogStore::FindByIdentity(std::uint64_t nDevice,
                                                         std::uint64_t nInode) const {
    CStatement statement(*this, SelectSql("WHERE device = ?1 AND inode = ?2"));
    statement.Bind(1, ColumnValue::Integer(static_cast<std::int64_t>(nDevice)));
    statement.Bind(2, ColumnValue::Integer(static_cast<std::int64_t>(nInode)));
    return Load(statement);
}

std::vector<CatalogRecord> CCatalogStore::FindByContent(std::uint64_t nLength,
                                                        const Sha1Digest& sha1) const {
    CStatement statement(*this, SelectSql("WHERE length = ?1 AND sha1 = ?2"));
    statement.Bind(1, ColumnValue::Integer(static_cast<std::int64_t>(nLength)));
    statement.Bind(2, ColumnValue::Blob(std::string(sha1.begin(), sha1.end())));
    return Load(statement);
}

void CCatalogStore::Write(const std::vector<CatalogRecord>& put,
                          const std::vector<RomLocator>& remove) {
    Execute("BEGIN IMMEDIATE");
    try {
        CStatement erase(*this, "DELETE FROM rom WHERE path = ?1 AND member = ?2");
        for (const RomLocator& locator : remove) {
            erase.Bind(1, ColumnValue::Blob(locator.strPath));
            erase.Bind(2, ColumnValue::Blob(locator.strMember));
            erase.Step();
            erase.Reset();
        }
        CStatement upsert(*this, UpsertSql());
        for (const CatalogRecord& record : put) {
            const RecordRow row = CRecordCodec::Encode(record);
            for (std::size_t i = 1; i < row.size(); ++i) {
                upsert.Bind(static_cast<int>(i + 1), row[i]);
            }
            upsert.Step();
            upsert.Reset();
        }
        Execute("COMMIT");
    } catch (...) {
        sqlite3_exec(m_pDb.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::string CCatalogStore::SetAside(const std::string& strPath, std::int64_t nUnixSeconds) {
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
