/*
 * Lets several connections use one catalogue file and checks what each of them keeps and when one
 * has to wait. CSessionSearch begins a session and runs its search in the constructor but leaves
 * Finish to the test, so two searches can overlap without threads. The tests cover early records
 * beside a second writer, a short search inside a long one, a wait for another connection's write
 * lock, and damage that only Finish meets.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "StoreFixture.h"
#include "store/CatalogSession.h"
#include "store/CatalogStore.h"
#include "store/StoreError.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

using fixture::CSearchRig;
using fixture::CTempDir;
using fixture::RomRecipe;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kHour = 3600LL * 1'000'000'000;

// Gives file i the seed nSeed + i: 600 files from 1 use 1 to 600, so the three from 1000 on share
// no seed with them.
void WriteRoms(const CTempDir& dir, const std::string& strFolder, int nCount, std::uint32_t nSeed) {
    for (int i = 0; i < nCount; ++i) {
        RomRecipe rom;
        rom.nSize = 0x8000;
        rom.nSeed = nSeed + static_cast<std::uint32_t>(i);
        const std::string strName = strFolder + "/r" + std::to_string(i) + ".gb";
        storefix::AgeFile(dir.WriteRom(strName, rom), kHour);
    }
}

// Makes a record with no file behind its path; the caller's inode keeps the stamps apart.
CatalogRecord MakeRecord(const std::string& strPath, std::uint64_t nInode) {
    CatalogRecord record;
    record.locator = {strPath, ""};
    record.stamp = {1, nInode, 32768, 1000, 1001};
    record.nLength = 32768;
    record.nFirstSeenNs = 2000;
    record.nLastReadNs = 2001;
    record.nSearchStartNs = 2001;
    return record;
}

void RawSql(const std::string& strPath, const std::string& strSql) {
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(strPath.c_str(), &pDb), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(pDb, strSql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(pDb);
}

// A search of the folder with the session, not finished yet.
struct CSessionSearch {
    CSessionSearch(const std::string& strCatalogue, const std::string& strFolder,
                   CCatalogSession::OnWaiting onWaiting = {})
        : session(strCatalogue, false, std::move(onWaiting)) {
        EXPECT_TRUE(session.Begin({{strFolder, true}}, storefix::NowNs()));
        // The recall is taken back before the constructor ends, so no search is using it when the
        // test calls Finish.
        rig.search.SetRecall(session.GetRecall());
        rig.Search(strFolder + "/...", 1);
        rig.search.SetRecall(nullptr);
    }
    CCatalogSession session;
    CSearchRig rig;
};

}  // namespace

TEST(CatalogueSharing, RecordsWrittenWhileASearchRunsLeaveTheFileFreeForAnotherWriter) {
    CTempDir dir;
    const std::string strPath = dir.Str() + "/c.sqlite3";
    CCatalogStore running(strPath);
    for (std::uint64_t i = 0; i < 2 * CCatalogStore::kLoadBatch; ++i) {
        running.PutEarly(MakeRecord("/long/" + std::to_string(i), i));
    }
    CCatalogStore::Options impatient;
    // With 100 ms to wait, the second writer would fail if the early records held the write lock.
    impatient.nBusyTimeoutMs = 100;
    CCatalogStore other(strPath, impatient);
    other.Write({MakeRecord("/short/a.gb", 1)}, {});
    // Only the second writer's record is in the file: the early ones are not visible until Write,
    // called with nothing of its own, brings them in.
    EXPECT_EQ(CCatalogStore(strPath).GetRecordCount(), 1);
    running.Write({}, {});
    EXPECT_EQ(CCatalogStore(strPath).GetRecordCount(), 1 + 2 * CCatalogStore::kLoadBatch);
}

TEST(CatalogueSharing, ALongSearchAndAShortOneOnOneCatalogueBothKeepWhatTheyFound) {
    CTempDir dir;
    WriteRoms(dir, "long", 600, 1);
    WriteRoms(dir, "short", 3, 1000);
    const std::string strPath = dir.Str() + "/c.sqlite3";
    // The long search's records go out while it still runs (it fills an empty catalogue).
    CSessionSearch longer(strPath, dir.Str() + "/long");
    bool bWaited = false;
    // The callback just sets bWaited, which has to stay false: the unfinished search must not hold
    // the file.
    CSessionSearch shorter(strPath, dir.Str() + "/short",
                           [&](const std::string&) { bWaited = true; });
    const auto shortChanges = shorter.session.Finish(true);
    ASSERT_TRUE(shortChanges);
    EXPECT_EQ(shortChanges->size(), 3u);
    EXPECT_TRUE(shorter.session.GetMessages().empty()) << shorter.session.GetMessages().front();
    EXPECT_FALSE(bWaited);
    const auto longChanges = longer.session.Finish(true);
    ASSERT_TRUE(longChanges);
    EXPECT_EQ(longChanges->size(), 600u);
    EXPECT_TRUE(longer.session.GetMessages().empty()) << longer.session.GetMessages().front();
    EXPECT_EQ(CCatalogStore(strPath).GetRecordCount(), 603);
}

TEST(CatalogueSharing, AFinishedSearchWaitsForAnotherWriterAsLongAsItTakesAndSaysSo) {
    CTempDir dir;
    WriteRoms(dir, "roms", 3, 1);
    const std::string strPath = dir.Str() + "/c.sqlite3";
    { CCatalogStore store(strPath); }
    sqlite3* pOther = nullptr;
    ASSERT_EQ(sqlite3_open(strPath.c_str(), &pOther), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once; other connections can still read, but Finish
    // cannot write until the COMMIT.
    ASSERT_EQ(sqlite3_exec(pOther, "BEGIN IMMEDIATE; DELETE FROM rom", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // A promise takes one value and a second set_value throws, so the notice may come only once.
    std::promise<std::string> told;
    CSessionSearch search(strPath, dir.Str() + "/roms",
                          [&](const std::string& strMessage) { told.set_value(strMessage); });
    std::optional<std::vector<CatalogChange>> changes;
    // Finish blocks until the lock is free, and the COMMIT that frees it comes from this thread,
    // so Finish needs a thread of its own. changes is read only after the join.
    std::thread finishing([&] { changes = search.session.Finish(true); });
    // Only once the search has said it waits does the other writer end.
    EXPECT_EQ(told.get_future().get(),
              "Catalogue " + strPath + ": another Orbisco is using it; this search waits for it.");
    ASSERT_EQ(sqlite3_exec(pOther, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(pOther);
    finishing.join();
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->size(), 3u);
    EXPECT_TRUE(search.session.GetMessages().empty()) << search.session.GetMessages().front();
    EXPECT_EQ(CCatalogStore(strPath).GetRecordCount(), 3);
}

TEST(CatalogueSharing, DamageMetOnlyWhileLookingForMovedFilesIsSetAsideLikeAnyOther) {
    CTempDir dir;
    WriteRoms(dir, "roms", 3, 1);
    const std::string strPath = dir.Str() + "/c.sqlite3";
    {
        CSessionSearch fill(strPath, dir.Str() + "/roms");
        ASSERT_TRUE(fill.session.Finish(true));
    }
    // A record outside the folder, of the same file as a new one in it, is broken: only the
    // search for the new file's earlier place meets it.
    const std::string strNew = dir.WriteRom("roms/new.gb", {});
    // The planted row gets the real file's device and inode, so the look for an earlier place of
    // new.gb finds it.
    const FileStamp stamp = FileStamp::Of(strNew);
    // The header of two bytes makes the row malformed. SQLite integers are signed 64-bit, so
    // device and inode are cast to that type first.
    RawSql(strPath,
           "INSERT INTO rom (path, member, device, inode, file_size, mtime_ns, ctime_ns, "
           "length, header, status, first_seen_ns, last_read_ns, search_start_ns) "
           "VALUES (CAST('/elsewhere/new.gb' AS BLOB), x'', " +
               std::to_string(static_cast<std::int64_t>(stamp.nDevice)) + ", " +
               std::to_string(static_cast<std::int64_t>(stamp.nInode)) +
               ", 1, 1, 1, 1, x'0102', 255, 1, 1, 1)");
    CSessionSearch damaged(strPath, dir.Str() + "/roms");
    // The constructor expected Begin to succeed, as the broken row lies outside the folder; Finish
    // is where it is met.
    EXPECT_FALSE(damaged.session.Finish(true));
    ASSERT_EQ(damaged.session.GetMessages().size(), 1u);
    const std::string& strMessage = damaged.session.GetMessages()[0];
    EXPECT_NE(strMessage.find("it is damaged (a malformed record)"), std::string::npos)
        << strMessage;
    EXPECT_NE(strMessage.find("It was kept as " + strPath + ".damaged-"), std::string::npos)
        << strMessage;
    EXPECT_FALSE(fs::exists(strPath));

    // The next search starts a new catalogue and is not told again.
    CSessionSearch next(strPath, dir.Str() + "/roms");
    const auto changes = next.session.Finish(true);
    ASSERT_TRUE(changes);
    // Three files from WriteRoms and new.gb: all are new again, because the old records went away
    // with the damaged file.
    EXPECT_EQ(changes->size(), 4u);
    EXPECT_TRUE(next.session.GetMessages().empty()) << next.session.GetMessages().front();
}
