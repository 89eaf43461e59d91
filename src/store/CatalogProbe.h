#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "store/RecordCodec.h"

struct sqlite3;

// What a catalogue path holds, found before the store opens it for writing and without
// writing anything there: a device, another program's database or a ROM given in the wrong
// place is never touched.
class CCatalogProbe {
public:
    // The mark Orbisco sets in every catalogue it makes ("ORBI"), in the file's header.
    static constexpr std::int32_t kApplicationId = 0x4F524249;

    enum class Kind : std::uint8_t {
        kEmpty,    // nothing there, or a file of no bytes: a catalogue may be made
        kOurs,     // the mark is there
        kEarlier,  // no mark, but exactly the schema an earlier Orbisco made
        kForeign,  // anything else
    };

    struct Place {
        bool bExists = false;
        dev_t nDevice = 0;
        ino_t nInode = 0;
        off_t nSize = 0;
    };

    // The file must be a regular one or not be there (nor a link to nothing), and so must
    // its journals; raises CStoreError (kNotAFile) naming what it is otherwise.
    static Place CheckPlace(const std::string& strPath);
    // After the database library opened the path: it must still be the file checked.
    static void CheckOpened(const std::string& strPath, const Place& checked);
    // What the checked file is, read through a connection that cannot write.
    static Kind Probe(const std::string& strPath, const Place& place);
    // Whether the connection's schema is, object for object, the one an earlier version made.
    static bool IsEarlierSchema(sqlite3* pDb, std::int64_t nUserVersion);
    // The record table with its first nColumns columns: schema 3 added the diagnosis, 4 the
    // sound content.
    static std::string TableSql(std::size_t nColumns = kRecordColumnCount);
};
