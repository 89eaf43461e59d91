/*
 * Checks the catalogue store against real SQLite files in temporary folders: records go in through
 * Write or PutEarly, come back through the loading calls and are compared with what was built. The
 * builders pick values that a wrong integer width, sign or text conversion would change. Helpers
 * that use the SQLite API directly play another program, prepare old or broken files, and look at
 * what the store left on disk. Blocks around a store matter: its destructor has to run before the
 * same file is edited, read as bytes or opened afresh.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "StoreFixture.h"
#include "store/CatalogProbe.h"
#include "store/CatalogStore.h"
#include "store/StoreError.h"
#include "support/RomFixture.h"

using fixture::CTempDir;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

// Builds a record without digests, diagnosis or sound content. The inode also seeds the header, so
// records made with different small inodes differ in more than their path.
CatalogRecord MakeRecord(const std::string& strPath, std::uint64_t nInode,
                         const std::string& strMember = "") {
    CatalogRecord record;
    record.locator = {strPath, strMember};
    // The device number has all 64 bits set, while an SQLite INTEGER is signed. The store has to
    // bring it back unchanged and not clamp it or refuse it. The odd 5 and 7 nanoseconds would be
    // lost if times were rounded to seconds.
    record.stamp = {0xFFFFFFFFFFFFFFFFull, nInode, 32768, 1000 * kSecond + 5, 1001 * kSecond + 7};
    record.nLength = 32768;
    // Fills the addresses 0x0100 to 0x014F, the 80 bytes the store keeps. The cast keeps the low
    // byte: at 0x0100 with inode 1 the sum is 1793, or 0x701, so the byte is 0x01.
    for (std::size_t n = 0x0100; n < 0x0150; ++n) {
        record.header[n] = static_cast<std::uint8_t>(n * 7 + nInode);
    }
    record.nStatus = kRomBadChecksum;
    record.nFirstSeenNs = 2000 * kSecond;
    record.nLastReadNs = 2001 * kSecond;
    record.nSearchStartNs = 2001 * kSecond;
    return record;
}

// Takes the record by value and returns the changed copy, so calls can be nested around MakeRecord
// and the same base can be hashed with different seeds.
CatalogRecord Hashed(CatalogRecord record, std::uint8_t nSeed) {
    record.digest.nChecksum = static_cast<std::uint16_t>(0xFF00 + nSeed);
    // Sets the top bit for small seeds, which a signed 32-bit read would turn negative. Large
    // seeds wrap in unsigned arithmetic: 0xFE gives 0x000000EE.
    record.digest.nCrc32 = 0xFFFFFFF0u + nSeed;
    // Both digests hold zero bytes, one in the middle and one at the front, and the bytes not
    // listed are zero too. Code that treated a digest as a C string would cut it short.
    record.digest.sha1 = Sha1Digest{nSeed, 0xFF, 0x00};
    record.digest.md5 = Md5Digest{0x00, nSeed};
    // A negative time is a value like another and must not be taken for a record that was not
    // verified.
    record.nLastVerifiedNs = -5;
    return record;
}

// A record of a diagnosing search: the sum of its bytes and a second logo.
CatalogRecord Diagnosed(CatalogRecord record) {
    // One piece of evidence is left empty on purpose, so an absent value has to survive the round
    // trip beside those that are set.
    record.diagnosis =
        CKeptDiagnosis(DiagnosisEvidence{record.nLength, 0xCAFE, std::nullopt, true});
    return record;
}

// Records as they come back, with the ids the store gave them cleared.
std::vector<CatalogRecord> WithoutIds(std::vector<CatalogRecord> records) {
    // Ids are given out by the store, so a record built here can equal a loaded one only once the
    // id is back to 0.
    for (CatalogRecord& record : records) record.nId = 0;
    return records;
}

std::vector<std::string> PathsOf(const std::vector<CatalogRecord>& records) {
    std::vector<std::string> paths;
    for (const CatalogRecord& record : records) paths.push_back(record.locator.GetDisplayPath());
    return paths;
}

// Returns the problem that opening or loading reports. Both steps are needed, because a bad row
// may show only when it is read. If neither throws, the test is marked failed and kFailed is
// returned just to give the caller a value; other exception types pass through.
StoreProblem ProblemOpening(const std::string& strPath) {
    try {
        CCatalogStore store(strPath);
        store.LoadAll();
    } catch (const CStoreError& error) {
        return error.GetProblem();
    }
    ADD_FAILURE() << "opened " << strPath;
    return StoreProblem::kFailed;
}

// Runs SQL past the store, creating the file if there is none. The fatal assertion leaves only
// this helper, not the calling test. The connection is closed before returning, so callers can
// read the file's bytes straight afterwards.
void RawSql(const std::string& strPath, const char* szSql) {
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(strPath.c_str(), &pDb), SQLITE_OK);
    char* szError = nullptr;
    const int nResult = sqlite3_exec(pDb, szSql, nullptr, nullptr, &szError);
    EXPECT_EQ(nResult, SQLITE_OK) << (szError ? szError : "");
    sqlite3_free(szError);
    sqlite3_close(pDb);
}

// One connection of another program, kept open by the test.
class CRawConnection {
public:
    explicit CRawConnection(const std::string& strPath) { sqlite3_open(strPath.c_str(), &m_pDb); }
    ~CRawConnection() { sqlite3_close(m_pDb); }
    int Exec(const char* szSql) { return sqlite3_exec(m_pDb, szSql, nullptr, nullptr, nullptr); }

private:
    sqlite3* m_pDb = nullptr;
};

}  // namespace

TEST(CatalogStore, KeepsEveryValueOfARecordExactlyWithPathsAsBytes) {
    CTempDir dir;
    const std::string strFile = dir.Str() + "/catalogue.sqlite3";
    const std::vector<CatalogRecord> records = {
        MakeRecord("/roms/plain.gb", 1),
        Hashed(MakeRecord("/roms/it's'; DROP TABLE rom; --.gb", 2), 3),
        MakeRecord("/roms/\xFF\xFE latin1 \xE9\n.gbc", 3),
        Hashed(MakeRecord("/roms/set.zip", 0xFFFFFFFFFFFFFFFEull, "dir/inner.gb"), 0xFE),
        MakeRecord("/roms/set.zip", 0xFFFFFFFFFFFFFFFEull, "other.gb"),
        Diagnosed(MakeRecord("/roms/diagnosed.gb", 4)),
    };
    {
        // This store is gone before the next one opens, so the comparison below reads what reached
        // the file.
        CCatalogStore store(strFile);
        store.Write(records, {});
    }
    CCatalogStore store(strFile);
    EXPECT_EQ(WithoutIds(store.LoadAll()), records);
    const auto found = store.Find(records[1].locator);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->locator, records[1].locator);
    // The archive has records for two members but none for itself, and a member must not answer
    // for the whole file.
    EXPECT_FALSE(store.Find({"/roms/set.zip", ""}));
    // The keys a move is searched by come from the row as kept.
    const std::string strSha1(reinterpret_cast<const char*>(records[3].digest.sha1->data()), 20);
    // Both members carry the inode of their archive, so a search by device and inode finds the two
    // of them. It also shows that keys with the top bit set reach the predicate as unsigned
    // values.
    EXPECT_EQ(PathsOf(store.LoadMatching([](const CCatalogStore::RecordKeys& keys) {
                  return keys.nDevice == 0xFFFFFFFFFFFFFFFFull &&
                         keys.nInode == 0xFFFFFFFFFFFFFFFEull;
              })),
              (std::vector<std::string>{"/roms/set.zip#dir/inner.gb", "/roms/set.zip#other.gb"}));
    // The length is the same in every record, so the hash alone decides here. The key is built
    // with an explicit length of 20 because the digest has zero bytes in it. The other member
    // shares the archive but has no hash, and so stays out.
    EXPECT_EQ(PathsOf(store.LoadMatching([&](const CCatalogStore::RecordKeys& keys) {
                  return keys.nLength == 32768 && keys.sha1 == strSha1;
              })),
              std::vector<std::string>{"/roms/set.zip#dir/inner.gb"});
}

TEST(CatalogStore, LoadsTheRecordsAFolderSearchAnswersFor) {
    CTempDir dir;
    CCatalogStore store(dir.Str() + "/c.sqlite3");
    // The neighbours of /r are chosen for byte order: '-' and '.' sort before '/', and '0' sorts
    // after it. A search by bare prefix, or by a range with a wrong bound, would let one of them
    // in.
    std::vector<CatalogRecord> records;
    for (const char* szPath : {"/r/a.gb", "/r/sub/b.gb", "/r/sub/deep/c.gb", "/r0/d.gb",
                               "/r-x/e.gb", "/r.gb", "/s/f.gb", "/r/z.zip"}) {
        records.push_back(MakeRecord(szPath, records.size() + 1));
    }
    records.push_back(MakeRecord("/r/z.zip", 99, "in/side.gb"));
    store.Write(records, {});
    // A folder that is not searched deeply still answers for archives directly in it and for their
    // members. /r/su is only the beginning of a folder's name and must match nothing.
    const struct {
        SearchedFolder folder;
        std::vector<std::string> expected;
    } cases[] = {
        {{"/r", false}, {"/r/a.gb", "/r/z.zip", "/r/z.zip#in/side.gb"}},
        {{"/r", true},
         {"/r/a.gb", "/r/sub/b.gb", "/r/sub/deep/c.gb", "/r/z.zip", "/r/z.zip#in/side.gb"}},
        {{"/r/sub", true}, {"/r/sub/b.gb", "/r/sub/deep/c.gb"}},
        {{"/r/su", true}, {}},
        {{"/nowhere", true}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathsOf(store.LoadUnder(c.folder)), c.expected) << c.folder.strDirectory;
    }
    // Several folders, one inside another: each record once, in catalogue order.
    EXPECT_EQ(PathsOf(store.LoadUnder(std::vector<SearchedFolder>{
                  {"/r/sub", true}, {"/r", false}, {"/r/sub/deep", true}})),
              (std::vector<std::string>{"/r/a.gb", "/r/sub/b.gb", "/r/sub/deep/c.gb", "/r/z.zip",
                                        "/r/z.zip#in/side.gb"}));
}

TEST(CatalogStore, LoadsInBatchesOnlyTheRecordsThereWereWhenItCounted) {
    CTempDir dir;
    CCatalogStore store(dir.Str() + "/c.sqlite3");
    std::vector<CatalogRecord> records;
    // Two full batches and a rest of three: the second full one shows that loading resumes after
    // the last record delivered, and the rest shows that a part-filled batch is handed over too.
    for (std::uint64_t i = 0; i < 2 * CCatalogStore::kLoadBatch + 3; ++i) {
        records.push_back(MakeRecord("/r/" + std::to_string(i), i));
    }
    store.Write(records, {});
    // The id is taken before the later write. That record is also under /r, so only this upper
    // bound keeps it out of the load.
    const std::int64_t nLastId = store.GetLastId();
    // Written after the count, as another program might while a search loads.
    store.Write({MakeRecord("/r/later", 1000)}, {});

    std::vector<std::size_t> sizes;
    std::vector<CatalogRecord> loaded;
    // The callback gets each batch in turn, and returning true asks for the next one.
    store.LoadUnder({{"/r", true}}, nLastId, [&](std::vector<CatalogRecord> batch) {
        sizes.push_back(batch.size());
        loaded.insert(loaded.end(), batch.begin(), batch.end());
        return true;
    });
    // The exact list also rules out an empty batch at the end.
    EXPECT_EQ(sizes,
              (std::vector<std::size_t>{CCatalogStore::kLoadBatch, CCatalogStore::kLoadBatch, 3}));
    EXPECT_EQ(WithoutIds(loaded), records);

    std::size_t nBatches = 0;
    store.LoadUnder({{"/r", true}}, nLastId, [&](std::vector<CatalogRecord>) {
        ++nBatches;
        return false;  // enough
    });
    // Returning false after the first batch has to stop the load, though more records are waiting.
    EXPECT_EQ(nBatches, 1u);
}

TEST(CatalogStore, AReplacedRecordKeepsItsPlaceAndARemovedOneIsGone) {
    CTempDir dir;
    CCatalogStore store(dir.Str() + "/c.sqlite3");
    store.Write({MakeRecord("/r/a.gb", 1), MakeRecord("/r/b.gb", 2), MakeRecord("/r/c.gb", 3)}, {});
    // Same path as the first record but a new inode and digests, so the write has to replace the
    // row rather than add one.
    CatalogRecord changed = Hashed(MakeRecord("/r/a.gb", 7), 1);
    // The new record comes before the changed one in the list, yet must load after it, because
    // order follows the ids. Removing a path that was not kept is no error.
    store.Write({MakeRecord("/r/d.gb", 4), changed}, {{"/r/b.gb", ""}, {"/r/nothing.gb", ""}});
    const auto loaded = store.LoadAll();
    EXPECT_EQ(PathsOf(loaded), (std::vector<std::string>{"/r/a.gb", "/r/c.gb", "/r/d.gb"}));
    EXPECT_EQ(WithoutIds({loaded[0]})[0], changed);
    // Deleting and inserting again would give the changed record a new, higher id and move it to
    // the end.
    EXPECT_LT(loaded[0].nId, loaded[1].nId);
}

TEST(CatalogStore, MarksItsSchemaVersionAndLeavesANewerOrForeignFileUntouched) {
    CTempDir dir;
    const std::string strOurs = dir.Str() + "/ours.sqlite3";
    { CCatalogStore store(strOurs); }
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(strOurs.c_str(), &pDb), SQLITE_OK);
    sqlite3_stmt* pStmt = nullptr;
    sqlite3_prepare_v2(pDb, "PRAGMA user_version", -1, &pStmt, nullptr);
    ASSERT_EQ(sqlite3_step(pStmt), SQLITE_ROW);
    // Opening alone has to create and mark the file; nothing was written to this one.
    EXPECT_EQ(sqlite3_column_int(pStmt, 0), CCatalogStore::kSchemaVersion);
    sqlite3_finalize(pStmt);
    sqlite3_close(pDb);

    // Begins with a semicolon because it is appended to another statement. The application id goes
    // into the database header, where the store looks to tell its own files from those of others.
    const std::string strMark =
        "; PRAGMA application_id = " + std::to_string(CCatalogProbe::kApplicationId);
    const std::string strNewer =
        "PRAGMA user_version = " + std::to_string(CCatalogStore::kSchemaVersion + 1);
    const std::string strCurrent =
        "PRAGMA user_version = " + std::to_string(CCatalogStore::kSchemaVersion);
    // The files vary in table, version and mark. The same newer file is kNewerSchema with the mark
    // and kForeign without it, so a version number counts only once the mark says whose it is.
    const struct {
        const char* szName;
        std::string strSql;
        StoreProblem problem;
    } cases[] = {
        {"newer.sqlite3", "CREATE TABLE rom (x); " + strNewer + strMark,
         StoreProblem::kNewerSchema},
        {"foreign.sqlite3", "CREATE TABLE photos (x)", StoreProblem::kForeign},
        {"unmarked-newer.sqlite3", "CREATE TABLE rom (x); " + strNewer, StoreProblem::kForeign},
        // Only a file with the mark is damaged: without it, it is another program's.
        {"broken-schema.sqlite3",
         "CREATE TABLE rom (id INTEGER PRIMARY KEY, path BLOB); " + strCurrent + strMark,
         StoreProblem::kDamaged},
        {"unmarked-broken-schema.sqlite3",
         "CREATE TABLE rom (id INTEGER PRIMARY KEY, path BLOB); "
         "PRAGMA user_version = 2",
         StoreProblem::kForeign},
    };
    for (const auto& c : cases) {
        const std::string strPath = dir.Str() + "/" + c.szName;
        RawSql(strPath, c.strSql.c_str());
        const auto before = storefix::ReadAll(strPath);
        EXPECT_EQ(ProblemOpening(strPath), c.problem) << c.szName;
        // Refusing a file must come before anything that writes to it. Even a switch to
        // write-ahead logging would change header bytes and fail this comparison.
        EXPECT_EQ(storefix::ReadAll(strPath), before) << c.szName;
        EXPECT_FALSE(fs::exists(strPath + "-wal")) << c.szName;
    }
}

// The first schema carried no application id, so this file is accepted without the mark that later
// versions need. Opening it converts it in place, which the raw query at the end confirms.
TEST(CatalogStore, AFileOfTheFirstSchemaIsCarriedOverWithItsRecords) {
    CTempDir dir;
    const std::string strFile = dir.Str() + "/v1.sqlite3";
    // The first schema as it was kept: a whole 512-byte block and two more indexes.
    std::string strBlock;
    // The pattern repeats after 251 bytes, not 256, so a header cut from the wrong place is
    // noticed: byte 0x0100 is 256 % 251 = 5, while byte 0 is 0.
    for (int i = 0; i < 512; ++i) {
        // Two hex digits and the terminating zero.
        char szByte[3];
        std::snprintf(szByte, sizeof szByte, "%02X", i % 251);
        strBlock += szByte;
    }
    RawSql(strFile,
           ("CREATE TABLE rom (id INTEGER PRIMARY KEY, path BLOB NOT NULL, member BLOB NOT NULL, "
            "device INTEGER NOT NULL, inode INTEGER NOT NULL, file_size INTEGER NOT NULL, "
            "mtime_ns INTEGER NOT NULL, ctime_ns INTEGER NOT NULL, length INTEGER NOT NULL, "
            "header BLOB NOT NULL, status INTEGER NOT NULL, checksum INTEGER, crc32 INTEGER, "
            "sha1 BLOB, md5 BLOB, first_seen_ns INTEGER NOT NULL, last_read_ns INTEGER NOT NULL, "
            "last_verified_ns INTEGER, search_start_ns INTEGER NOT NULL, UNIQUE (path, member));"
            "CREATE INDEX rom_identity ON rom (device, inode);"
            "CREATE INDEX rom_content ON rom (length, sha1);"
            "INSERT INTO rom VALUES (7, x'2F722F612E6762', x'', 1, 2, 32768, 3, 4, 32768, x'" +
            strBlock +
            "', 2, 4660, 305419896, zeroblob(20), NULL, 5, 6, 7, 8);"
            "PRAGMA user_version = 1")
               .c_str());
    std::vector<CatalogRecord> loaded;
    {
        // Loads in a block of its own, so the converted file is closed before it is inspected
        // below.
        CCatalogStore store(strFile);
        loaded = store.LoadAll();
    }
    ASSERT_EQ(loaded.size(), 1u);
    const CatalogRecord& record = loaded[0];
    // The id is carried over and not given out anew, which keeps the record's place in the
    // catalogue.
    EXPECT_EQ(record.nId, 7);
    EXPECT_EQ(record.locator.strPath, "/r/a.gb");
    EXPECT_EQ(record.nStatus, 2);
    EXPECT_EQ(record.digest.nCrc32, 305419896u);
    EXPECT_EQ(record.nSearchStartNs, 8);
    // The cartridge header is the block's, at its addresses.
    for (std::size_t n : {0x0100u, 0x0134u, 0x014Fu}) {
        EXPECT_EQ(record.header[n], n % 251) << n;
    }
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(strFile.c_str(), &pDb), SQLITE_OK);
    sqlite3_stmt* pStmt = nullptr;
    sqlite3_prepare_v2(pDb,
                       "SELECT (SELECT user_version FROM pragma_user_version), "
                       "(SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND "
                       "name LIKE 'rom_%'), (SELECT length(header) FROM rom)",
                       -1, &pStmt, nullptr);
    ASSERT_EQ(sqlite3_step(pStmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(pStmt, 0), CCatalogStore::kSchemaVersion);
    // Both indexes made above must be gone. The one SQLite makes for the UNIQUE constraint has a
    // name starting with sqlite_, so the pattern does not count it.
    EXPECT_EQ(sqlite3_column_int(pStmt, 1), 0);
    // From 0x0100 up to but not including 0x0150 is 80 bytes; the rest of the 512-byte block is
    // dropped.
    EXPECT_EQ(sqlite3_column_int(pStmt, 2), 80);
    sqlite3_finalize(pStmt);
    sqlite3_close(pDb);
}

// The old table is made from the first columns of the present definition. The INSERT names no
// columns, so its 19 values must match kSchema2ColumnCount, or RawSql reports an error.
TEST(CatalogStore, AFileOfTheSecondSchemaGainsTheDiagnosisAndKeepsItsRecords) {
    CTempDir dir;
    const std::string strFile = dir.Str() + "/v2.sqlite3";
    // The second schema as it was kept: the table without the diagnosis, and the mark.
    RawSql(strFile,
           (CCatalogProbe::TableSql(kSchema2ColumnCount) +
            "; INSERT INTO rom VALUES (7, x'2F722F612E6762', x'', 1, 2, 32768, 3, 4, 32768, "
            "zeroblob(80), 2, 4660, 305419896, zeroblob(20), NULL, 5, 6, 7, 8); "
            "PRAGMA user_version = 2; PRAGMA application_id = " +
            std::to_string(CCatalogProbe::kApplicationId))
               .c_str());
    {
        CCatalogStore store(strFile);
        const std::vector<CatalogRecord> loaded = store.LoadAll();
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].nId, 7);
        EXPECT_EQ(loaded[0].digest.nCrc32, 305419896u);
        // An earlier search took no diagnosis: a diagnosing one reads the file once.
        EXPECT_FALSE(loaded[0].diagnosis.has_value());
        EXPECT_FALSE(loaded[0].Holds(kNeedDiagnosis));
        // The digests kept by the old schema still count, so only the diagnosis is missing from
        // this record.
        EXPECT_TRUE(loaded[0].Holds(kNeedChecksum | kNeedCrc32));
        // Writes the loaded record back under its own path, so the converted row is updated and
        // the count below stays at one.
        store.Write({Diagnosed(loaded[0])}, {});
    }
    CCatalogStore store(strFile);
    const std::vector<CatalogRecord> loaded = store.LoadAll();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_TRUE(loaded[0].Holds(kNeedDiagnosis));
    // The expected diagnosis is worked out again from the loaded record. It depends on the length,
    // which must therefore have come through unchanged.
    EXPECT_EQ(loaded[0].diagnosis, Diagnosed(loaded[0]).diagnosis);
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(strFile.c_str(), &pDb), SQLITE_OK);
    sqlite3_stmt* pStmt = nullptr;
    sqlite3_prepare_v2(pDb, "SELECT user_version FROM pragma_user_version", -1, &pStmt, nullptr);
    ASSERT_EQ(sqlite3_step(pStmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(pStmt, 0), CCatalogStore::kSchemaVersion);
    sqlite3_finalize(pStmt);
    sqlite3_close(pDb);
}

// One column more than the second schema, so the INSERT ends with a NULL for the diagnosis, giving
// 20 values.
TEST(CatalogStore, AFileOfTheThirdSchemaGainsTheSoundContentOfItsRecords) {
    CTempDir dir;
    const std::string strFile = dir.Str() + "/v3.sqlite3";
    // The third schema as it was kept: the table without the sound content, and the mark.
    RawSql(strFile,
           (CCatalogProbe::TableSql(kFirstSoundColumn) +
            "; INSERT INTO rom VALUES (7, x'2F722F612E6762', x'', 1, 2, 32768, 3, 4, 32768, "
            "zeroblob(80), 2, 4660, 305419896, zeroblob(20), NULL, 5, 6, 7, 8, NULL); "
            "PRAGMA user_version = 3; PRAGMA application_id = " +
            std::to_string(CCatalogProbe::kApplicationId))
               .c_str());
    CatalogRecord silent = Hashed(MakeRecord("/r/b.gb", 9), 2);
    // The digest inside the sound content uses seed 1 and the record's own uses seed 2, so mixing
    // up the two groups of columns would show.
    silent.sound = SoundContent{Hashed(MakeRecord("/r/b.gb", 9), 1).digest, 11, 12};
    {
        CCatalogStore store(strFile);
        const std::vector<CatalogRecord> loaded = store.LoadAll();
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].nId, 7);
        EXPECT_EQ(loaded[0].digest.nCrc32, 305419896u);
        EXPECT_FALSE(loaded[0].sound.has_value());
        store.Write({silent}, {});
    }
    CCatalogStore store(strFile);
    const std::vector<CatalogRecord> loaded = store.LoadAll();
    ASSERT_EQ(loaded.size(), 2u);
    // The converted record keeps id 7, and the new one gets a higher id and loads second.
    EXPECT_EQ(WithoutIds({loaded[1]})[0], silent);
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(strFile.c_str(), &pDb), SQLITE_OK);
    sqlite3_stmt* pStmt = nullptr;
    sqlite3_prepare_v2(pDb, "PRAGMA user_version", -1, &pStmt, nullptr);
    ASSERT_EQ(sqlite3_step(pStmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(pStmt, 0), CCatalogStore::kSchemaVersion);
    sqlite3_finalize(pStmt);
    sqlite3_close(pDb);
}

// Each case makes a file that carries the store's mark but cannot be loaded. Loading has to report
// the damage and leave the bytes alone; only the explicit SetAside moves the file out of the way.
TEST(CatalogStore, ADamagedFileIsReportedAndOnlySetAsideWhenAskedTo) {
    CTempDir dir;
    // Bytes of no database are not known as a catalogue at all: see CataloguePlaceTest.
    const struct {
        const char* szName;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"a malformed record",
         [&](const std::string& p) {
             {
                 CCatalogStore store(p);
                 store.Write({MakeRecord("/r/a.gb", 1)}, {});
             }
             // Two bytes where 80 belong. SQLite accepts any length, so the store has to check it
             // when reading.
             RawSql(p, "UPDATE rom SET header = x'0102'");
         }},
        {"a status no check gives",
         [&](const std::string& p) {
             {
                 CCatalogStore store(p);
                 store.Write({MakeRecord("/r/a.gb", 1)}, {});
             }
             RawSql(p, "UPDATE rom SET status = 9");
         }},
        {"a text where a hash belongs",
         [&](const std::string& p) {
             {
                 CCatalogStore store(p);
                 store.Write({MakeRecord("/r/a.gb", 1)}, {});
             }
             // A BLOB column keeps a text as text without converting it, so the type of the value
             // needs checking as well as its length.
             RawSql(p, "UPDATE rom SET sha1 = 'abc'");
         }},
        {"broken pages",
         [&](const std::string& p) {
             {
                 CCatalogStore store(p);
                 std::vector<CatalogRecord> many;
                 // Enough records to fill pages beyond the first, as only those are overwritten
                 // below.
                 for (int i = 0; i < 200; ++i)
                     many.push_back(MakeRecord("/r/" + std::to_string(i), i));
                 store.Write(many, {});
             }
             // The page size is stored big-endian at bytes 16 and 17: 0x10 0x00 means 4096.
             auto bytes = storefix::ReadAll(p);
             // Every page after the first, whatever their size (1 stands for 65536).
             const std::size_t nPageSize = (bytes.at(16) << 8 | bytes.at(17)) == 1
                                               ? 65536
                                               : (bytes.at(16) << 8 | bytes.at(17));
             // The first page stays whole because it holds the database header with the mark and
             // the version. Without them the file would not be recognised as a catalogue, and the
             // result would not be kDamaged.
             for (std::size_t i = nPageSize; i < bytes.size(); ++i) bytes[i] = 0xA5;
             storefix::WriteAll(p, bytes);
         }},
    };
    for (const auto& c : cases) {
        const std::string strPath = dir.Str() + "/damaged.sqlite3";
        c.make(strPath);
        const auto before = storefix::ReadAll(strPath);
        EXPECT_EQ(ProblemOpening(strPath), StoreProblem::kDamaged) << c.szName;
        EXPECT_EQ(storefix::ReadAll(strPath), before) << c.szName;

        // 2026-12-22 08:30:05 UTC
        const std::string strAside = CCatalogStore::SetAside(strPath, 1797928205);
        EXPECT_EQ(strAside, strPath + ".damaged-20261222-083005") << c.szName;
        EXPECT_EQ(storefix::ReadAll(strAside), before) << c.szName;
        EXPECT_FALSE(fs::exists(strPath)) << c.szName;
        // With the damaged file moved away, opening the same path starts an empty catalogue.
        CCatalogStore fresh(strPath);
        EXPECT_TRUE(fresh.LoadAll().empty()) << c.szName;
        // The cases share one path and one time, so a file left here would give the next case a
        // numbered name instead of the expected one.
        fs::remove(strAside);
        fs::remove(strPath);
    }
}

TEST(CatalogStore, SettingAsideTwiceInOneSecondKeepsBothFiles) {
    CTempDir dir;
    const std::string strPath = dir.Str() + "/c.sqlite3";
    // One byte is no database, which does not matter here: setting aside moves the file without
    // needing to read it. The differing bytes show which file ended up under which name.
    storefix::WriteAll(strPath, {1});
    const std::string strFirst = CCatalogStore::SetAside(strPath, 0);
    storefix::WriteAll(strPath, {2});
    const std::string strSecond = CCatalogStore::SetAside(strPath, 0);
    EXPECT_EQ(strFirst, strPath + ".damaged-19700101-000000");
    // The name for this second is taken, so the next free one gets a number, starting at 2, and
    // the first file is not overwritten.
    EXPECT_EQ(strSecond, strPath + ".damaged-19700101-000000-2");
    EXPECT_EQ(storefix::ReadAll(strFirst), std::vector<std::uint8_t>{1});
    EXPECT_EQ(storefix::ReadAll(strSecond), std::vector<std::uint8_t>{2});
}

TEST(CatalogStore, AFullFileUndoesTheWholeSearchAndKeepsWhatWasThere) {
    CTempDir dir;
    const std::string strPath = dir.Str() + "/c.sqlite3";
    CCatalogStore::Options options;
    // A cap of four pages stands for a full disk: one record fits, 2000 do not.
    options.nMaxPageCount = 4;
    CCatalogStore store(strPath, options);
    store.Write({MakeRecord("/r/kept.gb", 1)}, {});
    std::vector<CatalogRecord> many;
    for (int i = 0; i < 2000; ++i) many.push_back(MakeRecord("/r/new" + std::to_string(i), i));
    try {
        // The removal is part of the same write. If only the insertions were undone, the kept
        // record would be lost.
        store.Write(many, {{"/r/kept.gb", ""}});
        ADD_FAILURE() << "the write fit";
    } catch (const CStoreError& error) {
        EXPECT_EQ(error.GetProblem(), StoreProblem::kFull);
        EXPECT_NE(std::string(error.what()).find("the disk is full"), std::string::npos);
    }
    EXPECT_EQ(PathsOf(store.LoadAll()), std::vector<std::string>{"/r/kept.gb"});
    // The failed write must leave no transaction open, so the same store can go on and write
    // something that fits.
    store.Write({MakeRecord("/r/small.gb", 2)}, {});
    EXPECT_EQ(PathsOf(CCatalogStore(strPath).LoadAll()),
              (std::vector<std::string>{"/r/kept.gb", "/r/small.gb"}));
}

TEST(CatalogStore, WhatIsWrittenEarlyIsKeptOnlyWithTheWriteThatFollows) {
    CTempDir dir;
    const std::string strPath = dir.Str() + "/c.sqlite3";
    { CCatalogStore(strPath).Write({MakeRecord("/r/kept.gb", 1)}, {}); }
    {
        // A search that did not finish: its early records go with the store.
        CCatalogStore store(strPath);
        // Goes into a write that stays open. Only a following Write commits it; destroying the
        // store without one rolls it back.
        store.PutEarly(MakeRecord("/r/early.gb", 2));
        // Reading goes on beside the open write and does not see it.
        EXPECT_EQ(PathsOf(store.LoadAll()), std::vector<std::string>{"/r/kept.gb"});
    }
    EXPECT_EQ(PathsOf(CCatalogStore(strPath).LoadAll()), std::vector<std::string>{"/r/kept.gb"});
    {
        CCatalogStore store(strPath);
        store.PutEarly(MakeRecord("/r/early.gb", 2));
        // An early record can also replace one already kept, which then holds its place at the
        // front of the list below.
        store.PutEarly(Hashed(MakeRecord("/r/kept.gb", 3), 4));
        // Commits the two early records, its own record and its removals in one transaction.
        store.Write({MakeRecord("/r/late.gb", 5)}, {{"/r/gone.gb", ""}});
        const auto loaded = store.LoadAll();
        EXPECT_EQ(PathsOf(loaded),
                  (std::vector<std::string>{"/r/kept.gb", "/r/early.gb", "/r/late.gb"}));
        EXPECT_EQ(WithoutIds({loaded[0]})[0], Hashed(MakeRecord("/r/kept.gb", 3), 4));
    }
    // With the disk full the early records and the write's own are undone together.
    CCatalogStore::Options options;
    options.nMaxPageCount = 4;
    CCatalogStore store(strPath, options);
    const auto before = store.LoadAll();
    try {
        // The cap may be hit in one of these calls or in the Write after them, so both are inside
        // the try block.
        for (int i = 0; i < 2000; ++i) store.PutEarly(MakeRecord("/r/new" + std::to_string(i), i));
        store.Write({}, {{"/r/kept.gb", ""}});
        ADD_FAILURE() << "the write fit";
    } catch (const CStoreError& error) {
        EXPECT_EQ(error.GetProblem(), StoreProblem::kFull);
    }
    // Ids are compared too, so the undone write may not have renumbered anything. The next check
    // does the same through a new store, which sees only what is in the file.
    EXPECT_EQ(store.LoadAll(), before);
    EXPECT_EQ(CCatalogStore(strPath).LoadAll(), before);
}

TEST(CatalogStore, AReadOnlyFileIsReportedAndNotChanged) {
    CTempDir dir;
    const std::string strFolder = dir.MakeDir("ro");
    const std::string strPath = strFolder + "/c.sqlite3";
    { CCatalogStore(strPath).Write({MakeRecord("/r/a.gb", 1)}, {}); }
    // SQLite removes the -wal file when the last connection closes cleanly. Were one left, the
    // bytes read next would not be the whole database.
    ASSERT_FALSE(fs::exists(strPath + "-wal"));
    const auto before = storefix::ReadAll(strPath);
    // The child may run as another user, who needs search permission on the outer folder to reach
    // the file inside.
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_exec);
    // Without write permission on the folder, no side file can be created beside the database
    // either.
    fs::permissions(strFolder, fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(strPath, fs::perms::owner_read | fs::perms::others_read);
    // Root writes anything; the child gives that up, as a user's program would not have it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The order matters: once setuid has given up root, the groups can no longer be changed. A
        // user who is not root skips this, being bound by the permissions already.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(100);
        }
        try {
            CCatalogStore store(strPath);
            store.Write({MakeRecord("/r/b.gb", 2)}, {});
        } catch (const CStoreError& error) {
            // The exit status carries the problem back to the parent. Its number must differ from
            // 100, 101 and 102, which stand for not giving up root, another exception and no
            // exception at all.
            _exit(static_cast<int>(error.GetProblem()));
        } catch (...) {
            _exit(101);
        }
        _exit(102);
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(child, &nStatus, 0), child);
    // A child ended by a signal has no exit status, so this comes before the status is read.
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), static_cast<int>(StoreProblem::kReadOnly));
    EXPECT_EQ(storefix::ReadAll(strPath), before);
    EXPECT_FALSE(fs::exists(strPath + "-wal"));
}

TEST(CatalogStore, ASecondInstanceWaitsForTheFirstOrSaysItCannot) {
    CTempDir dir;
    const std::string strPath = dir.Str() + "/c.sqlite3";
    { CCatalogStore(strPath).Write({MakeRecord("/r/first.gb", 1)}, {}); }
    CRawConnection other(strPath);
    // BEGIN IMMEDIATE takes the write lock at once and the row stays uncommitted. The blob is the
    // path /r/other.gb, and the columns left out may be null or, like the id, are filled in by
    // SQLite.
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; INSERT INTO rom (path, member, device, inode, "
                         "file_size, mtime_ns, ctime_ns, length, header, status, first_seen_ns, "
                         "last_read_ns, search_start_ns) VALUES (x'2F722F6F746865722E6762', x'', "
                         "1, 1, 1, 1, 1, 1, zeroblob(80), 255, 1, 1, 1)"),
              SQLITE_OK);
    CCatalogStore::Options impatient;
    // A short wait lets the write below give up after a tenth of a second.
    impatient.nBusyTimeoutMs = 100;
    CCatalogStore second(strPath, impatient);
    // Reading goes on beside a writer.
    EXPECT_EQ(PathsOf(second.LoadAll()), std::vector<std::string>{"/r/first.gb"});
    try {
        second.Write({MakeRecord("/r/second.gb", 2)}, {});
        ADD_FAILURE() << "wrote beside another writer";
    } catch (const CStoreError& error) {
        EXPECT_EQ(error.GetProblem(), StoreProblem::kBusy);
    }
    ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
    // The same store and record succeed once the lock is free, so being refused did no lasting
    // harm. The other program's row was inserted first and has the lower id.
    second.Write({MakeRecord("/r/second.gb", 2)}, {});
    EXPECT_EQ(PathsOf(second.LoadAll()),
              (std::vector<std::string>{"/r/first.gb", "/r/other.gb", "/r/second.gb"}));
}

TEST(CatalogStore, TwoInstancesWritingAtOnceBothLandWhole) {
    CTempDir dir;
    const std::string strPath = dir.Str() + "/c.sqlite3";
    { CCatalogStore store(strPath); }
    // Both threads may count a failure at the same moment, hence the atomic. An exception that
    // left a thread would end the whole test program, so store errors are caught inside.
    std::atomic<int> nFailures{0};
    const auto writer = [&](const std::string& strName) {
        try {
            // Each thread has its own store and thus its own connection. The file was created
            // before the threads began, so they compete only over writing.
            CCatalogStore store(strPath);
            for (int nSearch = 0; nSearch < 20; ++nSearch) {
                std::vector<CatalogRecord> batch;
                // The inodes 0 to 49 come back in every batch and in both threads. That is
                // allowed, as a row is told apart by its path and member.
                for (int i = 0; i < 50; ++i) {
                    batch.push_back(MakeRecord(
                        "/" + strName + "/" + std::to_string(nSearch) + "-" + std::to_string(i),
                        static_cast<std::uint64_t>(i)));
                }
                store.Write(batch, {});
            }
        } catch (const CStoreError&) {
            ++nFailures;
        }
    };
    std::thread a(writer, "a");
    std::thread b(writer, "b");
    a.join();
    b.join();
    EXPECT_EQ(nFailures, 0);
    CCatalogStore store(strPath);
    // 20 writes of 50 records each; fewer would mean that a write was lost or landed in part.
    EXPECT_EQ(store.LoadUnder({"/a", true}).size(), 1000u);
    EXPECT_EQ(store.LoadUnder({"/b", true}).size(), 1000u);
}

TEST(CatalogStore, AProgramKilledMidWriteLeavesWhatWasKept) {
    CTempDir dir;
    const std::string strPath = dir.Str() + "/c.sqlite3";
    { CCatalogStore(strPath).Write({MakeRecord("/r/kept.gb", 1)}, {}); }
    // No connection is open at this point, as the store above was a temporary. An SQLite
    // connection must not be carried across a fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A small cache, so the open write's pages reach the journal before the end.
        CRawConnection crashing(strPath);
        // With room for two pages, SQLite has to spill changed pages into the -wal file before any
        // commit. The DELETE makes the kept record part of what must be undone.
        crashing.Exec(
            "PRAGMA cache_size = 2; BEGIN IMMEDIATE; DELETE FROM rom; "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
            "INSERT INTO rom (path, member, device, inode, file_size, mtime_ns, ctime_ns, length, "
            "header, status, first_seen_ns, last_read_ns, search_start_ns) SELECT "
            "CAST(i AS BLOB), x'', 1, i, 1, 1, 1, 1, zeroblob(80), 255, 1, 1, 1 FROM n");
        // Leaves without running destructors, so the connection is never closed and the
        // transaction is neither committed nor rolled back, much as when a program is killed.
        _exit(0);
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(child, &nStatus, 0), child);
    // Makes sure the test is a real one: more than 409600 bytes of the unfinished write did reach
    // the disk.
    ASSERT_GT(fs::file_size(strPath + "-wal"), 100u * 4096);
    // Opening recovers the file. Pages in the -wal file with no commit after them are ignored, so
    // the record from before is back.
    EXPECT_EQ(PathsOf(CCatalogStore(strPath).LoadAll()), std::vector<std::string>{"/r/kept.gb"});
}
