/*
 * Wraps one SQLite statement from preparation to finalisation and turns result codes into
 * CStoreError. A caller binds values, steps through the rows, reads columns while Step returns
 * true, and calls Reset before binding for another run. Parameters count from 1 and columns from
 * 0, as in SQLite. Failures of preparing, binding and stepping all go through Fail, which picks
 * the StoreProblem and the message.
 */
#include "store/SqlStatement.h"

#include <sqlite3.h>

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
        // The low byte of an extended result code is its primary code: SQLITE_BUSY_SNAPSHOT is
        // 517, and 517 & 0xFF = 5, which is SQLITE_BUSY, so it counts as kBusy.
        if ((nResult & 0xFF) == row.nResult) return row.problem;
    }
    return StoreProblem::kFailed;
}

}  // namespace

// The path is held by reference, so the caller's string must outlive the statement.
CSqlStatement::CSqlStatement(sqlite3* pDb, const std::string& strPath, std::string_view sql)
    : m_pDb(pDb), m_strPath(strPath) {
    const int nResult =
        sqlite3_prepare_v2(pDb, sql.data(), static_cast<int>(sql.size()), &m_pStmt, nullptr);
    // A throw here skips the destructor, but a failed prepare leaves m_pStmt null, so nothing is
    // left to finalise.
    if (nResult != SQLITE_OK) Fail(m_pDb, m_strPath, nResult);
}

CSqlStatement::~CSqlStatement() {
    sqlite3_finalize(m_pStmt);
}

void CSqlStatement::Fail(sqlite3* pDb, const std::string& strPath, int nResult) {
    std::string strDetail = sqlite3_errstr(nResult);
    // The connection's message is more exact than the general text, but it tells of the latest
    // call, so it is taken only when its code is the one being reported.
    if (pDb != nullptr && sqlite3_errcode(pDb) == nResult) strDetail = sqlite3_errmsg(pDb);
    // A statement that names a missing table or column means a damaged schema.
    const StoreProblem problem =
        nResult == SQLITE_ERROR ? StoreProblem::kDamaged : ProblemOf(nResult);
    throw CStoreError(problem, strPath, strDetail);
}

void CSqlStatement::Check(int nResult) const {
    if (nResult != SQLITE_OK) Fail(m_pDb, m_strPath, nResult);
}

void CSqlStatement::Bind(int nIndex, const ColumnValue& value) {
    Check(BindValue(nIndex, value, true));
}

void CSqlStatement::BindLasting(int nIndex, const ColumnValue& value) {
    Check(BindValue(nIndex, value, false));
}

int CSqlStatement::BindValue(int nIndex, const ColumnValue& value, bool bCopy) {
    using Kind = ColumnValue::Kind;
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the bind call; SQLITE_STATIC makes it
    // keep the pointer. Numbers and null need neither.
    const auto destructor = bCopy ? SQLITE_TRANSIENT : SQLITE_STATIC;
    switch (value.kind) {
        case Kind::kInteger:
            return sqlite3_bind_int64(m_pStmt, nIndex, value.nInteger);
        case Kind::kReal:
            return sqlite3_bind_double(m_pStmt, nIndex, value.dReal);
        case Kind::kText:
            return sqlite3_bind_text64(m_pStmt, nIndex, value.bytes.data(), value.bytes.size(),
                                       destructor, SQLITE_UTF8);
        case Kind::kBlob:
            return sqlite3_bind_blob64(m_pStmt, nIndex, value.bytes.data(), value.bytes.size(),
                                       destructor);
        case Kind::kNull:
            break;
    }
    return sqlite3_bind_null(m_pStmt, nIndex);
}

bool CSqlStatement::Step() {
    const int nResult = sqlite3_step(m_pStmt);
    if (nResult == SQLITE_ROW) return true;
    if (nResult != SQLITE_DONE) Fail(m_pDb, m_strPath, nResult);
    return false;
}

void CSqlStatement::Reset() {
    // The result repeats the error of the last step, which Step has already raised. Resetting
    // keeps the bindings, so they are cleared separately, which also lets go of the bytes given to
    // BindLasting.
    sqlite3_reset(m_pStmt);
    sqlite3_clear_bindings(m_pStmt);
}

RecordRow CSqlStatement::Row() const {
    RecordRow row;
    // Columns are read by position, so the query must select them in the order of RecordRow.
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = Column(static_cast<int>(i));
    return row;
}

std::int64_t CSqlStatement::Integer(int nColumn) const {
    return sqlite3_column_int64(m_pStmt, nColumn);
}

ColumnValue CSqlStatement::Column(int nColumn) const {
    using Kind = ColumnValue::Kind;
    ColumnValue value;
    // The type is asked for first, because it is undefined once a read has converted the value.
    const int nType = sqlite3_column_type(m_pStmt, nColumn);
    switch (nType) {
        case SQLITE_INTEGER:
            return ColumnValue::Integer(sqlite3_column_int64(m_pStmt, nColumn));
        case SQLITE_FLOAT:
            value.kind = Kind::kReal;
            value.dReal = sqlite3_column_double(m_pStmt, nColumn);
            return value;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            value.kind = nType == SQLITE_TEXT ? Kind::kText : Kind::kBlob;
            const auto* pBytes = static_cast<const char*>(sqlite3_column_blob(m_pStmt, nColumn));
            const int nBytes = sqlite3_column_bytes(m_pStmt, nColumn);
            // SQLite returns a null pointer for a zero-length blob; bytes then stays empty and the
            // kind still says blob.
            if (pBytes) value.bytes = {pBytes, static_cast<std::size_t>(nBytes)};
            return value;
        }
        default:
            return value;
    }
}
