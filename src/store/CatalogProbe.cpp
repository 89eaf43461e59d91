/*
 * Decides whether a path can serve as the catalogue, from file metadata, header bytes and, failing
 * those, the schema. CheckPlace looks at the path and its three side files and returns a Place,
 * which the caller carries on to Probe and CheckOpened, since nothing is kept between calls. Probe
 * goes from the cheapest test to the dearest: size, header, mark, then the schema through
 * IsEarlierSchema. A wrong place is thrown as CStoreError, while a file that can't be read as a
 * catalogue is only reported as foreign.
 */
#include "store/CatalogProbe.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "store/RecordCodec.h"
#include "store/StoreError.h"

namespace {

struct FileType {
    mode_t nType;
    const char* szName;
};

constexpr FileType kFileTypes[] = {
    {S_IFBLK, "a block device"}, {S_IFCHR, "a character device"}, {S_IFIFO, "a fifo"},
    {S_IFSOCK, "a socket"},      {S_IFDIR, "a folder"},
};

std::string TypeName(mode_t nMode) {
    for (const FileType& type : kFileTypes) {
        // The type bits form one number rather than separate flags: a block device (0060000) and a
        // folder (0040000) share a bit, so the masked value is compared whole.
        if ((nMode & S_IFMT) == type.nType) return type.szName;
    }
    return "not a regular file";
}

[[noreturn]] void Refuse(const std::string& strPath, const std::string& strWhat) {
    throw CStoreError(StoreProblem::kNotAFile, strPath, strWhat);
}

// The place's own file: a regular one, or nothing at all.
CCatalogProbe::Place CheckOne(const std::string& strCatalogue, const std::string& strPath,
                              const char* szRole) {
    CCatalogProbe::Place place;
    struct stat st {};
    if (::stat(strPath.c_str(), &st) == 0) {
        // stat follows links, so a link to a regular file passes, and the device and inode kept
        // below are its target's.
        if (!S_ISREG(st.st_mode)) Refuse(strCatalogue, szRole + TypeName(st.st_mode));
        place.bExists = true;
        place.nDevice = st.st_dev;
        place.nInode = st.st_ino;
        place.nSize = st.st_size;
        return place;
    }
    const int nErrno = errno;
    if (nErrno != ENOENT) {
        throw CStoreError(StoreProblem::kCannotOpen, strCatalogue, std::strerror(nErrno));
    }
    // A link to nothing would have the database library make a file wherever it points.
    if (::lstat(strPath.c_str(), &st) == 0)
        Refuse(strCatalogue, szRole + std::string("a link to nothing"));
    return place;
}

struct CloseDb {
    void operator()(sqlite3* pDb) const { sqlite3_close_v2(pDb); }
};

// A file name as a URI's path: everything but the unreserved characters and '/' escaped.
std::string UriOf(const std::string& strPath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string strUri = "file:";
    // Unsigned, because a byte above 0x7F taken as a negative char would be invalid for isalnum
    // and index outside kHex.
    for (const unsigned char c : strPath) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            strUri += static_cast<char>(c);
        } else {
            // A space (0x20) becomes %20 and '?' (0x3F) becomes %3F; left bare, a '?' would end
            // the path and start the query.
            strUri += '%';
            strUri += kHex[c >> 4];
            strUri += kHex[c & 0x0F];
        }
    }
    // Immutable: no lock, no journal, nothing rolled back or made beside the file.
    return strUri + "?immutable=1";
}

std::uint32_t BigEndian32(const unsigned char* pBytes) {
    return std::uint32_t{pBytes[0]} << 24 | std::uint32_t{pBytes[1]} << 16 |
           std::uint32_t{pBytes[2]} << 8 | std::uint32_t{pBytes[3]};
}

// The defaulted comparisons go by type, then name, then SQL, so two lists sorted this way match
// whatever order their rows came in.
struct SchemaObject {
    std::string strType;
    std::string strName;
    std::string strSql;  // empty for an index the table's UNIQUE made
    bool operator==(const SchemaObject&) const = default;
    auto operator<=>(const SchemaObject&) const = default;
};

std::vector<SchemaObject> EarlierObjects(std::int64_t nUserVersion) {
    std::vector<SchemaObject> objects = {
        {"table", "rom", CCatalogProbe::TableSql(kSchema2ColumnCount)},
        {"index", "sqlite_autoindex_rom_1", ""},
    };
    // The first version also kept two indexes for the move search.
    if (nUserVersion == 1) {
        objects.push_back(
            {"index", "rom_content", "CREATE INDEX rom_content ON rom (length, sha1)"});
        objects.push_back(
            {"index", "rom_identity", "CREATE INDEX rom_identity ON rom (device, inode)"});
    }
    std::sort(objects.begin(), objects.end());
    return objects;
}

std::string TextOf(sqlite3_stmt* pStmt, int nColumn) {
    const auto* pText = sqlite3_column_text(pStmt, nColumn);
    // An automatic index has a null SQL in the schema, which becomes the empty text that
    // EarlierObjects lists for it.
    return pText ? reinterpret_cast<const char*>(pText) : "";
}

}  // namespace

std::string CCatalogProbe::TableSql(std::size_t nColumns) {
    std::string strSql = "CREATE TABLE rom (";
    for (std::size_t i = 0; i < nColumns && i < kRecordColumnCount; ++i) {
        const RecordColumn& column = kRecordColumns[i];
        // Each column brings its own trailing comma, so the UNIQUE clause can follow directly.
        // IsEarlierSchema compares this text exactly, so even a change of spacing would stop older
        // files from being recognised.
        strSql += std::string(column.szName) + " " + std::string(column.szDeclaration) + ", ";
    }
    return strSql + "UNIQUE (path, member))";
}

CCatalogProbe::Place CCatalogProbe::CheckPlace(const std::string& strPath) {
    const Place place = CheckOne(strPath, strPath, "");
    for (const char* szSuffix : {"-wal", "-shm", "-journal"}) {
        // Skipping the suffix's dash gives "its wal is ", which CheckOne completes with, say, "a
        // folder".
        const std::string strRole = std::string("its ") + (szSuffix + 1) + " is ";
        CheckOne(strPath, strPath + szSuffix, strRole.c_str());
    }
    return place;
}

void CCatalogProbe::CheckOpened(const std::string& strPath, const Place& checked) {
    const Place opened = CheckOne(strPath, strPath, "");
    // A file that was absent when checked has no identity to compare, since opening may have just
    // created it; otherwise both device and inode must match.
    const bool bSame = opened.bExists && (!checked.bExists || (opened.nDevice == checked.nDevice &&
                                                               opened.nInode == checked.nInode));
    if (!bSame) Refuse(strPath, "it changed while it was opened");
}

CCatalogProbe::Kind CCatalogProbe::Probe(const std::string& strPath, const Place& place) {
    // A missing file has to be settled here: the read-only open below would fail and make it
    // foreign.
    if (!place.bExists || place.nSize == 0) return Kind::kEmpty;
    sqlite3* pRaw = nullptr;
    const int nOpen = sqlite3_open_v2(UriOf(strPath).c_str(), &pRaw,
                                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // Takes ownership before the result is looked at, because a failed open usually still hands
    // back a handle that must be closed.
    const std::unique_ptr<sqlite3, CloseDb> pDb(pRaw);
    if (nOpen != SQLITE_OK) return Kind::kForeign;
    // The header is read as bytes, so a catalogue whose pages are broken is still known by it.
    sqlite3_file* pFile = nullptr;
    if (sqlite3_file_control(pRaw, "main", SQLITE_FCNTL_FILE_POINTER, &pFile) != SQLITE_OK ||
        pFile == nullptr || pFile->pMethods == nullptr) {
        return Kind::kForeign;
    }
    unsigned char header[100] = {};
    const int nRead = pFile->pMethods->xRead(pFile, header, sizeof header, 0);
    // A short read fills the rest of the buffer with zeros, so a file under 100 bytes goes on to
    // the magic test.
    if (nRead != SQLITE_OK && nRead != SQLITE_IOERR_SHORT_READ) return Kind::kForeign;
    static constexpr char kMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return Kind::kForeign;
    if (static_cast<std::int32_t>(BigEndian32(header + 68)) == kApplicationId) return Kind::kOurs;
    // Widened from unsigned, so a version with its top bit set stays a large positive number and
    // matches no earlier schema.
    const std::int64_t nUserVersion = BigEndian32(header + 60);
    return IsEarlierSchema(pRaw, nUserVersion) ? Kind::kEarlier : Kind::kForeign;
}

bool CCatalogProbe::IsEarlierSchema(sqlite3* pDb, std::int64_t nUserVersion) {
    if (nUserVersion != 1 && nUserVersion != 2) return false;
    sqlite3_stmt* pStmt = nullptr;
    if (sqlite3_prepare_v2(pDb, "SELECT type, name, sql FROM sqlite_schema", -1, &pStmt, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(pStmt);
        return false;
    }
    std::vector<SchemaObject> objects;
    int nResult = SQLITE_ROW;
    while ((nResult = sqlite3_step(pStmt)) == SQLITE_ROW) {
        objects.push_back({TextOf(pStmt, 0), TextOf(pStmt, 1), TextOf(pStmt, 2)});
    }
    sqlite3_finalize(pStmt);
    // Stepping can also end in an error, and a list cut short by one must not be compared.
    if (nResult != SQLITE_DONE) return false;
    std::sort(objects.begin(), objects.end());
    return objects == EarlierObjects(nUserVersion);
}
