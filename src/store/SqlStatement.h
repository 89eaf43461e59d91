#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/RecordCodec.h"

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement of a catalogue connection. Every failure raises CStoreError naming
// the file, with the database library's message.
class CSqlStatement {
public:
    CSqlStatement(sqlite3* pDb, const std::string& strPath, std::string_view sql);
    ~CSqlStatement();
    CSqlStatement(const CSqlStatement&) = delete;
    CSqlStatement& operator=(const CSqlStatement&) = delete;

    // The bytes are copied: the value may go before the statement runs.
    void Bind(int nIndex, const ColumnValue& value);
    // The bytes are only pointed at: they must last until the next Reset.
    void BindLasting(int nIndex, const ColumnValue& value);
    // True while there is a row to read.
    bool Step();
    void Reset();
    // The current row's bytes stay valid until the next Step or Reset.
    RecordRow Row() const;
    ColumnValue Column(int nColumn) const;
    std::int64_t Integer(int nColumn) const;

    // Raises the error of nResult on the connection: a broken schema counts as damage.
    [[noreturn]] static void Fail(sqlite3* pDb, const std::string& strPath, int nResult);

private:
    int BindValue(int nIndex, const ColumnValue& value, bool bCopy);
    void Check(int nResult) const;

    sqlite3* m_pDb;
    const std::string& m_strPath;
    sqlite3_stmt* m_pStmt = nullptr;
};
