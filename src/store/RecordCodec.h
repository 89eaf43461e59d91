#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/CatalogRecord.h"

// One value of a stored row, in the five kinds a database column can hold. A text or blob is
// a view of bytes held elsewhere (the record a row encodes, or the row a statement stands
// on), so a row of 100,000 loaded or written costs no copies of its paths and header blocks.
struct ColumnValue {
    enum class Kind : std::uint8_t { kNull, kInteger, kReal, kText, kBlob };
    Kind kind = Kind::kNull;
    std::int64_t nInteger = 0;
    double dReal = 0;
    std::string_view bytes;  // text or blob

    bool operator==(const ColumnValue&) const = default;
    static ColumnValue Integer(std::int64_t n) { return {Kind::kInteger, n, 0, {}}; }
    static ColumnValue Blob(std::string_view bytes) { return {Kind::kBlob, 0, 0, bytes}; }
};

// The columns of a record's row, in their stored order.
struct RecordColumn {
    std::string_view szName;
    std::string_view szDeclaration;
};

inline constexpr RecordColumn kRecordColumns[] = {
    {"id", "INTEGER PRIMARY KEY"},
    {"path", "BLOB NOT NULL"},
    {"member", "BLOB NOT NULL"},
    {"device", "INTEGER NOT NULL"},
    {"inode", "INTEGER NOT NULL"},
    {"file_size", "INTEGER NOT NULL"},
    {"mtime_ns", "INTEGER NOT NULL"},
    {"ctime_ns", "INTEGER NOT NULL"},
    {"length", "INTEGER NOT NULL"},
    {"header", "BLOB NOT NULL"},
    {"status", "INTEGER NOT NULL"},
    {"checksum", "INTEGER"},
    {"crc32", "INTEGER"},
    {"sha1", "BLOB"},
    {"md5", "BLOB"},
    {"first_seen_ns", "INTEGER NOT NULL"},
    {"last_read_ns", "INTEGER NOT NULL"},
    {"last_verified_ns", "INTEGER"},
    {"search_start_ns", "INTEGER NOT NULL"},
    {"diagnosis", "BLOB"},
    {"sound_checksum", "INTEGER"},
    {"sound_crc32", "INTEGER"},
    {"sound_sha1", "BLOB"},
    {"sound_md5", "BLOB"},
    {"sound_ns", "INTEGER"},
    {"silent_since_ns", "INTEGER"},
};
// The columns a file of schema 3 lacks, which the move to 4 adds: the first of them.
inline constexpr std::size_t kFirstSoundColumn = 20;
inline constexpr std::size_t kRecordColumnCount = std::size(kRecordColumns);
// The columns schemas 1 and 2 made: all but the diagnosis.
inline constexpr std::size_t kSchema2ColumnCount = 19;
using RecordRow = std::array<ColumnValue, kRecordColumnCount>;

// Turns records into rows and back. Decoding takes nothing on trust: a row from a damaged or
// edited file that does not describe a record gives none.
class CRecordCodec {
public:
    // The row views the record's bytes: it is used while the record lives.
    static RecordRow Encode(const CatalogRecord& record);
    static std::optional<CatalogRecord> Decode(const RecordRow& row);
};
