#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "StoreFixture.h"
#include "header/GameboyHeader.h"
#include "store/CatalogMemory.h"
#include "store/CatalogSession.h"
#include "store/ChangeText.h"
#include "store/KeptHeader.h"
#include "store/RecordHistory.h"
#include "store/TrustRule.h"
#include "support/ArchiveFixture.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"
#include "support/ZipFixture.h"

using fixture::CSearchRig;
using fixture::CTempDir;
using fixture::RomRecipe;

namespace {

// One hour in nanoseconds, the unit of the stamps.
constexpr std::int64_t kHour = 3600LL * 1'000'000'000;

// Everything a search shows: entries, rows in display order, messages and counters.
struct SearchResult {
    // An entry's header is compared where every column, check and filter reads it: a record
    // keeps the cartridge header alone.
    std::vector<std::tuple<std::string, std::string, CKeptHeader, std::uint8_t>> entries;
    std::vector<int> rows;
    std::vector<std::string> messages;
    // Held in the order ROMs, duplicates, damaged, as ResultOf fills them.
    std::vector<std::int64_t> counters;
    bool operator==(const SearchResult&) const = default;
};

SearchResult ResultOf(const CSearchRig& rig) {
    SearchResult result;
    for (int i = 0; i < rig.doc.GetEntryCount(); ++i) {
        const CRomEntry& entry = rig.doc.GetEntry(i);
        result.entries.emplace_back(entry.m_locator.GetDisplayPath(), entry.m_strFileName,
                                    CKeptHeader(entry.m_header), entry.m_status);
    }
    result.rows = rig.RowItemData();
    result.messages = rig.host.messages;
    result.counters = {rig.search.GetRomCount(), rig.search.GetDupeCount(),
                       rig.search.GetDamagedCount()};
    return result;
}

RomRecipe Recipe(std::uint32_t nSeed, const std::string& strTitle) {
    RomRecipe rom;
    rom.nSeed = nSeed;
    rom.strTitle = strTitle;
    return rom;
}

// A collection with something for every check and the dupe pass, enough files in one folder
// for the read-ahead workers, all written an hour ago.
void WriteCollection(const CTempDir& dir) {
    // File i has seed i + 1, so rom3.gb is made from seed 4 with the title "GAME 3". Changing
    // either formula means changing the copy below as well.
    for (std::uint32_t i = 0; i < 10; ++i) {
        dir.WriteRom("rom" + std::to_string(i) + ".gb", Recipe(i + 1, "GAME " + std::to_string(i)));
    }
    // The same recipe as rom3.gb, seed 4 and title "GAME 3", so the dupe pass has one true pair to
    // find.
    dir.WriteRom("copy of rom3.gb", Recipe(4, "GAME 3"));
    RomRecipe badSum = Recipe(20, "BAD SUM");
    badSum.bFixChecksum = false;
    dir.WriteRom("bad sum.gb", badSum);
    RomRecipe badSize = Recipe(21, "BAD SIZE");
    // Code 0x02 declares 128 KiB in the cartridge header, which is not the size of the file
    // written.
    badSize.nRomSizeCode = 0x02;
    dir.WriteRom("bad size.gb", badSize);
    RomRecipe noLogo = Recipe(22, "NO LOGO");
    noLogo.bLogo = false;
    dir.WriteRom("sub/no logo.gbc", noLogo);
    // 100 bytes end before the cartridge header begins at 0x0100 (256), so this file has no header
    // to read. With it the collection has 10 + 1 + 1 + 1 + 1 + 1 = 15 files, a number several
    // tests rely on.
    dir.WriteBytes("sub/deeper/short.gb", std::vector<std::uint8_t>(100, 0x11));
    for (const std::string& strPath : storefix::ListRoms(dir.Path())) {
        storefix::AgeFile(strPath, kHour);
    }
    // Aged by name, so that its stamp does not depend on whether ListRoms returns .gbc files.
    storefix::AgeFile(dir.Str() + "/sub/no logo.gbc", kHour);
}

struct Switches {
    bool bChecks;
    bool bDupes;
    bool bReadAhead;
    bool bDiagnose = false;
    bool bArchives = false;
};

class CRun {
public:
    // With nStartNs, the search is kept as one that began then.
    CRun(const CTempDir& dir, const Switches& switches, CCatalogMemory* pMemory,
         std::int64_t nStartNs = 0)
        : CRun(dir.Str(), switches, pMemory, nStartNs) {}
    // The folder as the search is given it.
    CRun(const std::string& strDir, const Switches& switches, CCatalogMemory* pMemory,
         std::int64_t nStartNs = 0) {
        rig.search.SetRomChecks(switches.bChecks);
        rig.search.SetDupeCheck(switches.bDupes);
        rig.search.SetReadAhead(switches.bReadAhead);
        rig.search.SetDiagnose(switches.bDiagnose);
        rig.search.SetArchives(switches.bArchives);
        if (pMemory != nullptr) {
            pMemory->Begin({{strDir, true}}, nStartNs != 0 ? nStartNs : storefix::NowNs());
            rig.search.SetRecall(pMemory);
        }
        rig.Search(strDir + "/...", 1);
    }
    CSearchRig rig;
};

// One search of strDir kept in store, as a program runs one: the changes it classified.
// onRun sees the search before they are.
std::vector<CatalogChange> KeptSearch(CCatalogStore& store, const std::string& strDir,
                                      bool bReverify, const Switches& switches,
                                      std::int64_t nStartNs = 0,
                                      const std::function<void(const CRun&)>& onRun = {}) {
    CCatalogMemory memory(store, bReverify);
    const CRun run(strDir, switches, &memory, nStartNs);
    if (onRun) onRun(run);
    std::vector<CatalogChange> changes = memory.Classify();
    memory.Keep();
    return changes;
}

// Reduces the changes to their names in the order Classify gave them, so that a test can state
// kinds and order in one list.
std::vector<std::string> Kinds(const std::vector<CatalogChange>& changes) {
    std::vector<std::string> kinds;
    for (const CatalogChange& change : changes) kinds.emplace_back(GetChangeName(change.kind));
    return kinds;
}

}  // namespace

// Each case runs four searches over one collection: without a store, filling an empty one,
// trusting the filled one, and reading everything again. All four must show the same. The recalled
// count tells the paths apart: 0, then 15, then 0.
TEST(CatalogMemory, ASearchListsExactlyWhatItListsWithoutTheCatalogueFilledOrTrusted) {
    const Switches cases[] = {
        {false, false, false}, {true, false, false}, {true, true, false},
        {true, true, true},    {false, true, true},
    };
    for (const Switches& switches : cases) {
        const std::string strCase = std::to_string(switches.bChecks) +
                                    std::to_string(switches.bDupes) +
                                    std::to_string(switches.bReadAhead);
        CTempDir dir;
        WriteCollection(dir);
        const SearchResult without = ResultOf(CRun(dir, switches, nullptr).rig);
        ASSERT_EQ(without.entries.size(), 15u);
        CTempDir storeDir;
        CCatalogStore store(storeDir.Str() + "/c.sqlite3");

        // The second argument decides whether kept records may stand in for files: false trusts
        // them, true has each file read again. The store is empty here, so nothing is recalled and
        // all 15 files are new.
        CCatalogMemory fill(store, false);
        EXPECT_EQ(ResultOf(CRun(dir, switches, &fill).rig), without) << strCase;
        EXPECT_EQ(fill.GetRecalledCount(), 0) << strCase;
        EXPECT_EQ(Kinds(fill.Classify()), std::vector<std::string>(15, "new")) << strCase;
        fill.Keep();

        CCatalogMemory trusted(store, false);
        EXPECT_EQ(ResultOf(CRun(dir, switches, &trusted).rig), without) << strCase;
        EXPECT_EQ(trusted.GetRecalledCount(), 15) << strCase;
        EXPECT_TRUE(trusted.Classify().empty()) << strCase;
        trusted.Keep();

        // Nothing is recalled, yet there are no changes to report either, because the fresh reads
        // find what was kept.
        CCatalogMemory reverify(store, true);
        EXPECT_EQ(ResultOf(CRun(dir, switches, &reverify).rig), without) << strCase;
        EXPECT_EQ(reverify.GetRecalledCount(), 0) << strCase;
        EXPECT_TRUE(reverify.Classify().empty()) << strCase;
    }
}

// The kept record and the file differ on purpose in their title, so the title shown reveals which
// of the two the search used.
TEST(CatalogMemory, ATrustedRecordStandsInForTheFileAndReverificationReadsIt) {
    CTempDir dir;
    const std::string strPath = dir.WriteRom("a.gb", Recipe(1, "ON DISK"));
    storefix::AgeFile(strPath, kHour);
    CTempDir storeDir;
    CCatalogStore store(storeDir.Str() + "/c.sqlite3");
    {
        // What an earlier search kept of the same file (same stamp), under another title.
        Observation kept = storefix::Observe(strPath);
        // Observe takes the true stamp from the file and only the header is swapped. The record
        // therefore still passes for the unchanged file, which is what makes the trusting search
        // believe it.
        kept.header = fixture::MakeHeader(Recipe(1, "KEPT"));
        store.Write({CRecordHistory::Next(kept, nullptr, storefix::NowNs())}, {});
    }
    const Switches switches{false, false, false};
    CCatalogMemory trusted(store, false);
    const CRun run(dir, switches, &trusted);
    EXPECT_EQ(CGameboyHeader::GetTitle(run.rig.doc.GetEntry(0).m_header.data()),
              std::string("KEPT"));
    EXPECT_TRUE(trusted.Classify().empty());

    CCatalogMemory reverify(store, true);
    const CRun again(dir, switches, &reverify);
    EXPECT_EQ(CGameboyHeader::GetTitle(again.rig.doc.GetEntry(0).m_header.data()),
              std::string("ON DISK"));
    // Content that differs under an unchanged stamp is reported as "silent". Keep then replaces
    // the record, so the store ends with the title on disk.
    EXPECT_EQ(Kinds(reverify.Classify()), std::vector<std::string>{"silent"});
    reverify.Keep();
    EXPECT_EQ(store.LoadAll().at(0).header, fixture::MakeHeader(Recipe(1, "ON DISK")));
}

// A record kept without the checks lacks what a search with the checks needs. Such files must be
// read again rather than shown with results nobody worked out.
TEST(CatalogMemory, ASearchWithTheChecksReadsWhatAnEarlierOneWithoutThemDidNotTake) {
    CTempDir dir;
    WriteCollection(dir);
    CTempDir storeDir;
    CCatalogStore store(storeDir.Str() + "/c.sqlite3");
    CCatalogMemory fill(store, false);
    CRun(dir, {false, false, true}, &fill);
    fill.Classify();
    fill.Keep();

    const Switches checks{true, true, true};
    const SearchResult without = ResultOf(CRun(dir, checks, nullptr).rig);
    // Two of the 15 records suffice as they are and the other 13 files are read. The content is
    // the same, so no change is told. Keep stores what was added, and the third search recalls all
    // 15.
    CCatalogMemory second(store, false);
    EXPECT_EQ(ResultOf(CRun(dir, checks, &second).rig), without);
    // Only the file of the wrong size needs no checksum.
    EXPECT_EQ(second.GetRecalledCount(), 2);
    EXPECT_TRUE(second.Classify().empty());
    second.Keep();
    CCatalogMemory third(store, false);
    EXPECT_EQ(ResultOf(CRun(dir, checks, &third).rig), without);
    EXPECT_EQ(third.GetRecalledCount(), 15);
}

std::vector<std::optional<HeaderDiagnosis>> DiagnosesOf(const CSearchRig& rig) {
    std::vector<std::optional<HeaderDiagnosis>> diagnoses;
    for (int i = 0; i < rig.doc.GetEntryCount(); ++i) {
        diagnoses.push_back(rig.doc.GetEntry(i).m_diagnosis);
    }
    return diagnoses;
}

void PokeLogo(RomRecipe& rom, std::size_t nAt) {
    const auto& logo = CGameboyHeader::GetNintendoLogo();
    for (std::size_t i = 0; i < logo.size(); ++i) rom.Poke(nAt + i, logo[i]);
}

TEST(CatalogMemory, ADiagnosingSearchIsAnsweredByTheRecordsItKept) {
    CTempDir dir;
    WriteCollection(dir);
    // What only the whole file shows: an MMM01's boot header, bank 10h's logo, a sum past the
    // size the header declares.
    RomRecipe mmm01 = Recipe(30, "MMM01");
    mmm01.nSize = 0x10000;
    PokeLogo(mmm01, 0x8104);
    mmm01.Poke(0x8147, 0x0B);
    RomRecipe mbc1m = Recipe(31, "MBC1M");
    mbc1m.nSize = 0x100000;
    mbc1m.nCartType = 0x01;
    PokeLogo(mbc1m, 0x40104);
    RomRecipe over = Recipe(32, "OVER");
    over.nSize = 0x8000 + 0x200;
    over.bFixChecksum = false;
    for (const auto& [szName, rom] :
         {std::pair{"x mmm01.gb", mmm01}, std::pair{"y mbc1m.gb", mbc1m},
          std::pair{"z over.gb", over}}) {
        storefix::AgeFile(dir.WriteRom(szName, rom), kHour);
    }
    CTempDir storeDir;
    CCatalogStore store(storeDir.Str() + "/c.sqlite3");
    CCatalogMemory fill(store, false);
    CRun(dir, {true, false, true}, &fill);
    fill.Classify();
    fill.Keep();

    const Switches diagnose{true, false, true, true};
    const CRun alone(dir, diagnose, nullptr);
    const auto expected = DiagnosesOf(alone.rig);
    const auto findingOf = [&](const std::string& strName, Finding finding) {
        for (int i = 0; i < alone.rig.doc.GetEntryCount(); ++i) {
            const CRomEntry& entry = alone.rig.doc.GetEntry(i);
            if (entry.m_strFileName == strName) return entry.m_diagnosis->Has(finding);
        }
        return false;
    };
    ASSERT_TRUE(findingOf("x mmm01.gb", Finding::kMmm01));
    ASSERT_TRUE(findingOf("y mbc1m.gb", Finding::kMbc1m));
    ASSERT_TRUE(findingOf("z over.gb", Finding::kGlobalChecksum));
    ASSERT_FALSE(findingOf("rom1.gb", Finding::kGlobalChecksum));
    // Records of a search without the diagnosis hold none: every file is read once.
    CCatalogMemory second(store, false);
    const CRun reading(dir, diagnose, &second);
    EXPECT_EQ(second.GetRecalledCount(), 0);
    EXPECT_EQ(DiagnosesOf(reading.rig), expected);
    EXPECT_EQ(ResultOf(reading.rig), ResultOf(alone.rig));
    EXPECT_TRUE(second.Classify().empty());
    second.Keep();
    // Then every record stands in, with the same diagnosis.
    CCatalogMemory third(store, false);
    const CRun recalled(dir, diagnose, &third);
    EXPECT_EQ(third.GetRecalledCount(), recalled.rig.doc.GetEntryCount());
    EXPECT_EQ(DiagnosesOf(recalled.rig), expected);
    EXPECT_EQ(ResultOf(recalled.rig), ResultOf(alone.rig));
    // A search without it gets no diagnosis from the records.
    CCatalogMemory fourth(store, false);
    const CRun plain(dir, {true, false, true}, &fourth);
    EXPECT_EQ(fourth.GetRecalledCount(), plain.rig.doc.GetEntryCount());
    for (const auto& diagnosis : DiagnosesOf(plain.rig)) EXPECT_FALSE(diagnosis.has_value());
}

TEST(CatalogMemory, MovesAndMissingFilesAreToldAndTheHistoryMoves) {
    CTempDir dir;
    WriteCollection(dir);
    CTempDir storeDir;
    CCatalogStore store(storeDir.Str() + "/c.sqlite3");
    CCatalogMemory fill(store, false);
    CRun(dir, {true, false, true}, &fill);
    fill.Classify();
    fill.Keep();
    // Taken before the move, since the record under the old path will be gone.
    const auto firstSeen = store.Find({dir.Str() + "/rom1.gb", ""})->nFirstSeenNs;

    // A rename within one file system keeps the inode, so the file can be recognised under its new
    // name. The removed file has no such successor and is told as missing.
    std::filesystem::rename(dir.Str() + "/rom1.gb", dir.Str() + "/sub/renamed.gb");
    std::filesystem::remove(dir.Str() + "/rom2.gb");
    CCatalogMemory second(store, false);
    CRun(dir, {true, false, true}, &second);
    const auto changes = second.Classify();
    second.Keep();
    ASSERT_EQ(Kinds(changes), (std::vector<std::string>{"moved", "missing"}));
    // A move carries its old place in from. For a missing file the locator is the place where it
    // used to be.
    EXPECT_EQ(changes[0].from.strPath, dir.Str() + "/rom1.gb");
    EXPECT_EQ(changes[1].locator.strPath, dir.Str() + "/rom2.gb");
    EXPECT_FALSE(store.Find({dir.Str() + "/rom1.gb", ""}));
    EXPECT_FALSE(store.Find({dir.Str() + "/rom2.gb", ""}));
    EXPECT_EQ(store.Find({dir.Str() + "/sub/renamed.gb", ""})->nFirstSeenNs, firstSeen);
}

TEST(CatalogMemory, WhatASearchWroteWhileItRanIsKeptOnlyWhenItIsKept) {
    CTempDir dir;
    WriteCollection(dir);
    CTempDir storeDir;
    CCatalogStore store(storeDir.Str() + "/c.sqlite3");
    const Switches checks{true, false, true};
    // A sixteenth file that only the unfinished search sees. If a record of it survived, the
    // counts of 15 below would not hold.
    const std::string strGone = dir.WriteRom("gone before the next search.gb", Recipe(30, "GONE"));
    {
        // Ended without Keep, as a cancelled search is.
        CCatalogMemory unfinished(store, false);
        CRun(dir, checks, &unfinished);
    }
    EXPECT_TRUE(store.LoadAll().empty());
    std::filesystem::remove(strGone);
    {
        CCatalogMemory fill(store, false);
        CRun(dir, checks, &fill);
        fill.Classify();
        fill.Keep();
    }
    // Every file once, as the reads left them: the next search reads none.
    EXPECT_EQ(store.LoadAll().size(), 15u);
    CCatalogMemory second(store, false);
    const CRun run(dir, checks, &second);
    EXPECT_EQ(second.GetRecalledCount(), 15);
    EXPECT_TRUE(second.Classify().empty());
}

TEST(CatalogSession, ARecordFoundDamagedWhileTheSearchRunsIsToldAfterItAndTheFileSetAside) {
    CTempDir dir;
    WriteCollection(dir);
    CTempDir storeDir;
    const std::string strPath = storeDir.Str() + "/c.sqlite3";
    {
        CCatalogStore store(strPath);
        CCatalogMemory fill(store, false);
        CRun(dir, {true, false, true}, &fill);
        fill.Classify();
        fill.Keep();
    }
    // The last record only is broken: the first ones load and stand in before it is met.
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(strPath.c_str(), &pDb), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(pDb, "UPDATE rom SET header = x'0102' WHERE id = (SELECT max(id) FROM rom)",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(pDb);

    const Switches checks{true, true, true};
    const SearchResult without = ResultOf(CRun(dir, checks, nullptr).rig);
    CCatalogSession session(strPath, false);
    ASSERT_TRUE(session.Begin({{dir.Str(), true}}, storefix::NowNs()));
    CSearchRig rig;
    rig.search.SetRomChecks(true);
    rig.search.SetDupeCheck(true);
    rig.search.SetRecall(session.GetRecall());
    rig.Search(dir.Str() + "/...", 1);
    EXPECT_EQ(ResultOf(rig), without);
    EXPECT_FALSE(session.Finish(true));
    ASSERT_EQ(session.GetMessages().size(), 1u);
    const std::string& strMessage = session.GetMessages()[0];
    EXPECT_NE(strMessage.find("it is damaged"), std::string::npos) << strMessage;
    EXPECT_NE(strMessage.find("It was kept as " + strPath + ".damaged-"), std::string::npos)
        << strMessage;
    EXPECT_FALSE(std::filesystem::exists(strPath));
}

namespace {

// Holds the load of the kept records at its second batch until released, as a catalogue on a
// slow disk holds it.
class CLoadLatch {
public:
    void BeforeBatch() {
        std::unique_lock lock(m_mutex);
        if (++m_nBatches != 2) return;
        m_bHeld = true;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_bReleased; });
        m_bHeld = false;
    }
    bool IsHeld() {
        const std::lock_guard lock(m_mutex);
        return m_bHeld;
    }
    // A loader starved by a busy machine must not let the search run out before it is held.
    bool WaitUntilHeld() {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(60), [this] { return m_bHeld; });
    }
    void Release() {
        const std::lock_guard lock(m_mutex);
        m_bReleased = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_nBatches = 0;
    bool m_bHeld = false;
    bool m_bReleased = false;
};

}  // namespace

// No read waits for the load under the lease the search lends its workers, and the search's
// own thread waits for it in slices that ask the host: a cancel while the load is held ends
// the search at once, and the held load ends once let go.
TEST(CatalogMemory, ACancelWhileTheLoadIsHeldReturnsAtOnce) {
    CTempDir dir;
    // Three batches of records, the files after the first batch's in folders of their own.
    for (int i = 0; i < 700; ++i) {
        const std::string strName = "f" + std::to_string(i / 100) + "/r" + std::to_string(1000 + i);
        dir.WriteRom(strName + ".gb", Recipe(static_cast<std::uint32_t>(i + 1), "G"));
    }
    for (const std::string& strPath : storefix::ListRoms(dir.Path())) {
        storefix::AgeFile(strPath, kHour);
    }
    CTempDir storeDir;
    CCatalogStore store(storeDir.Str() + "/c.sqlite3");
    {
        CCatalogMemory fill(store, false);
        CRun(dir, {false, false, true}, &fill);
        fill.Classify();
        fill.Keep();
    }
    for (const bool bReadAhead : {true, false}) {
        SCOPED_TRACE(bReadAhead);
        CLoadLatch latch;
        CCatalogMemory memory(store, false);
        memory.SetBeforeBatch([&latch] { latch.BeforeBatch(); });
        CSearchRig rig;
        rig.search.SetReadAhead(bReadAhead);
        rig.host.onProgress = [&latch](const SearchProgress&) { return !latch.IsHeld(); };
        memory.Begin({{dir.Str(), true}}, storefix::NowNs());
        ASSERT_TRUE(latch.WaitUntilHeld());
        rig.search.SetRecall(&memory);
        std::promise<void> done;
        std::future<void> returned = done.get_future();
        std::thread search([&] {
            rig.Search(dir.Str() + "/...", 1);
            done.set_value();
        });
        const bool bReturned =
            returned.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        // Held until the search returned: it did not wait for the load.
        EXPECT_TRUE(latch.IsHeld());
        latch.Release();
        search.join();
        ASSERT_TRUE(bReturned);
        EXPECT_TRUE(rig.search.WasCancelled());
        EXPECT_LT(rig.doc.GetEntryCount(), 700);
        // The first batch's records stood in for their files.
        EXPECT_GT(memory.GetRecalledCount(), 0);
        rig.search.SetRecall(nullptr);
        EXPECT_NO_THROW(memory.EndLoad(true));
    }
}

TEST(CatalogMemory, ASilentChangeIsToldByEverySearchUntilRestoredOrAccepted) {
    CTempDir dir;
    const std::string strPath = dir.WriteRom("a.gb", Recipe(1, "ALPHA"));
    storefix::AgeFile(strPath, kHour);
    CTempDir storeDir;
    CCatalogStore store(storeDir.Str() + "/c.sqlite3");
    struct Pass {
        const char* szWhat;
        bool bReverify;
        bool bChecks;
    };
    // One search: its changes, kept.
    const auto search = [&](const Pass& pass) {
        return KeptSearch(store, dir.Str(), pass.bReverify, {pass.bChecks, false, false});
    };
    const Pass reverify{"a re-verification", true, false};
    search({"the first fill", false, true});
    storefix::FlipByteKeepingTimes(strPath, 0x3000);
    const std::vector<CatalogChange> found = search(reverify);
    ASSERT_EQ(Kinds(found), std::vector<std::string>{"silent"});
    const SilentEvidence first = *found[0].pSilent;
    const Pass later[] = {reverify, {"a search", false, false}, {"a checked search", false, true}};
    for (const Pass& pass : later) {
        SCOPED_TRACE(pass.szWhat);
        const std::vector<CatalogChange> changes = search(pass);
        ASSERT_EQ(Kinds(changes), std::vector<std::string>{"silent"});
        // Told against the sound content, from when it was first found.
        EXPECT_EQ(changes[0].pSilent->before.sha1, first.before.sha1);
        EXPECT_EQ(changes[0].pSilent->after.sha1, first.after.sha1);
        EXPECT_EQ(changes[0].pSilent->nFoundNs, first.nFoundNs);
        EXPECT_EQ(ToReportChanges(changes)[0].strSince, IsoDateText(first.nFoundNs));
    }

    // Put back: restored, told once.
    storefix::FlipByteKeepingTimes(strPath, 0x3000);
    EXPECT_EQ(Kinds(search({"a search", false, false})), std::vector<std::string>{"restored"});
    EXPECT_TRUE(search(reverify).empty());

    // Changed again and accepted: never told again.
    storefix::FlipByteKeepingTimes(strPath, 0x3001);
    EXPECT_EQ(Kinds(search(reverify)), std::vector<std::string>{"silent"});
    std::optional<CatalogRecord> record = FindRecordByDisplayPath(store, strPath);
    ASSERT_TRUE(record.has_value());
    ASSERT_TRUE(record->sound.has_value());
    EXPECT_FALSE(FindRecordByDisplayPath(store, strPath + ".other").has_value());
    AcceptCurrentContent(store, std::move(*record));
    EXPECT_TRUE(search(reverify).empty());
    EXPECT_TRUE(search({"a search", false, false}).empty());
    EXPECT_FALSE(store.LoadAll().at(0).sound.has_value());
}

TEST(CatalogMemory, ReverificationComparesPastTheHeaderOnlyWhatTheRecordHashed) {
    CTempDir dir;
    const std::string strPath = dir.WriteRom("a.gb", Recipe(1, "ALPHA"));
    storefix::AgeFile(strPath, kHour);
    CTempDir storeDir;
    CCatalogStore store(storeDir.Str() + "/c.sqlite3");
    const auto search = [&](bool bReverify, bool bChecks) {
        return Kinds(KeptSearch(store, dir.Str(), bReverify, {bChecks, false, false}));
    };
    // A search without the checks reads the header alone and keeps no hashes.
    search(false, false);
    EXPECT_FALSE(store.LoadAll().at(0).digest.sha1.has_value());
    storefix::FlipByteKeepingTimes(strPath, 0x3000);
    EXPECT_TRUE(search(true, true).empty());
    // The re-verification kept what it hashed: the next change past the header is found.
    EXPECT_TRUE(store.LoadAll().at(0).digest.sha1.has_value());
    storefix::FlipByteKeepingTimes(strPath, 0x3001);
    EXPECT_EQ(search(true, false), std::vector<std::string>{"silent"});
}

TEST(CatalogMemory, AHeaderReadOfARecordTakenBeforeItsFileSettledKeepsItsHashesConfirmed) {
    struct RacyCase {
        const char* szName;
        bool bZip;
    };
    const RacyCase cases[] = {{"ROM file", false}, {"stored zip member", true}};
    for (const RacyCase& c : cases) {
        SCOPED_TRACE(c.szName);
        CTempDir dir;
        const std::vector<std::uint8_t> rom = fixture::MakeRomImage(Recipe(9, "RACY"));
        std::string strPath;
        std::size_t nDataAt = 0;
        if (c.bZip) {
            fixture::RawZipMember member;
            member.strName = "NAME.gb";
            member.content = rom;
            strPath = dir.WriteBytes("rot.zip", fixture::BuildRawZip({member}));
            nDataAt = 30 + member.strName.size();
        } else {
            strPath = dir.WriteBytes("a.gb", rom);
        }
        storefix::AgeFile(strPath, kHour);
        const std::int64_t nWrittenNs = FileStamp::Of(strPath).nMtimeNs;
        CTempDir storeDir;
        CCatalogStore store(storeDir.Str() + "/c.sqlite3");
        const auto search = [&](bool bReverify, bool bChecks, std::int64_t nStartNs) {
            return Kinds(KeptSearch(store, dir.Str(), bReverify,
                                    {bChecks, false, false, false, c.bZip}, nStartNs));
        };
        // Checked within a second of the write, then searched without the checks once settled.
        EXPECT_EQ(search(false, true, nWrittenNs + CTrustRule::kSettleNs / 2),
                  std::vector<std::string>{"new"});
        ASSERT_EQ(store.LoadAll().size(), 1u);
        ASSERT_TRUE(store.LoadAll().at(0).digest.sha1.has_value());
        EXPECT_TRUE(search(false, false, 0).empty());
        ASSERT_EQ(store.LoadAll().size(), 1u);
        EXPECT_TRUE(store.LoadAll().at(0).digest.sha1.has_value());
        EXPECT_TRUE(store.LoadAll().at(0).digest.nCrc32.has_value());
        // Rot past the header is found.
        storefix::FlipByteKeepingTimes(strPath, nDataAt + 0x1000);
        EXPECT_EQ(search(true, false, 0), std::vector<std::string>{"silent"});
    }
}

TEST(CatalogMemory, ARottenArchiveMemberIsSilentUntilItsArchiveIsRestoredOrItIsAccepted) {
    enum class Kind { kZip, kDeflatedZip, kRar };
    struct RotCase {
        const char* szName;
        Kind kind;
        std::size_t nDataOffset;  // of the flipped byte, from the member's data
        const char* szReason;     // the start of the archive error's reason
    };
    const RotCase cases[] = {
        {"stored zip member", Kind::kZip, 0x3000, "Data does not match its CRC-32"},
        {"deflated member that still inflates", Kind::kDeflatedZip, 1000,
         "Data does not match its CRC-32"},
        {"deflated member that no longer inflates", Kind::kDeflatedZip, 1, "Damaged data ("},
        {"RAR member", Kind::kRar, 0x3000, "Data does not match its CRC"},
    };
    for (const RotCase& c : cases) {
        SCOPED_TRACE(c.szName);
        CTempDir dir;
        fixture::RawZipMember member;
        member.strName = "NAME.gb";
        member.content = fixture::MakeRomImage(Recipe(7, "ROTTEN"));
        member.bDeflate = c.kind == Kind::kDeflatedZip;
        std::vector<std::uint8_t> sound;
        std::size_t nDataAt = 30 + member.strName.size();
        if (c.kind == Kind::kRar) {
            sound = fixture::BuildStoredRar({{member.strName, member.content}});
            nDataAt =
                static_cast<std::size_t>(std::search(sound.begin(), sound.end(),
                                                     member.content.begin(), member.content.end()) -
                                         sound.begin());
        } else {
            sound = fixture::BuildRawZip({member});
        }
        const std::string strZip =
            dir.WriteBytes(c.kind == Kind::kRar ? "z1/rot.rar" : "z1/rot.zip", sound);
        storefix::AgeFile(strZip, kHour);
        const std::string strMember = strZip + "#NAME.gb";
        CTempDir storeDir;
        CCatalogStore store(storeDir.Str() + "/c.sqlite3");
        struct Pass {
            const char* szWhat;
            bool bReverify;
            bool bChecks;
        };
        // One search: its changes, kept, and what it listed.
        std::vector<std::string> listed;
        std::int64_t nArchiveErrors = 0;
        std::int64_t nDamaged = 0;
        const auto note = [&](const CRun& run) {
            listed = run.rig.EntryDisplayPaths();
            nArchiveErrors = run.rig.search.GetArchiveErrorCount();
            nDamaged = run.rig.search.GetDamagedCount();
        };
        const auto search = [&](const Pass& pass) {
            return KeptSearch(store, dir.Str(), pass.bReverify,
                              {pass.bChecks, false, false, false, true}, 0, note);
        };
        // What the same search lists and counts without the catalogue.
        const auto searchWithout = [&](const Pass& pass) {
            note(CRun(dir, {pass.bChecks, false, false, false, true}, nullptr));
            return std::make_tuple(listed, nArchiveErrors, nDamaged);
        };
        const Pass reverify{"a re-verification", true, false};
        const Pass plain{"a search", false, false};
        const Pass checked{"a checked search", false, true};
        // Rewrites the archive's bytes under its old size and date.
        const FileStamp before = FileStamp::Of(strZip);
        const auto putBytes = [&](std::vector<std::uint8_t> bytes) {
            storefix::WriteAll(strZip, bytes);
            storefix::SetTimes(strZip, before.nMtimeNs, before.nMtimeNs);
        };
        std::vector<std::uint8_t> rotten = sound;
        rotten.at(nDataAt + c.nDataOffset) ^= 0x01;

        // Never read whole while sound, it is an archive error alone, as without the catalogue.
        EXPECT_EQ(Kinds(search(plain)), std::vector<std::string>{"new"});
        putBytes(rotten);
        {
            const auto without = searchWithout(checked);
            EXPECT_TRUE(search(checked).empty());
            EXPECT_EQ(std::make_tuple(listed, nArchiveErrors, nDamaged), without);
        }
        putBytes(sound);

        EXPECT_TRUE(search(checked).empty());
        putBytes(rotten);
        const std::vector<CatalogChange> found = search(reverify);
        ASSERT_EQ(Kinds(found), std::vector<std::string>{"silent"});
        ASSERT_TRUE(found[0].pSilent);
        EXPECT_EQ(found[0].pSilent->strDamage.rfind(c.szReason, 0), 0u)
            << found[0].pSilent->strDamage;
        const SilentEvidence first = *found[0].pSilent;
        EXPECT_EQ(ToReportChanges(found)[0].strPath, strMember);
        EXPECT_NE(DescribeSilentChange(found[0]).find("damaged in its archive"), std::string::npos);
        // Every later search tells it, lists the member and counts its archive error.
        for (const Pass& pass : {reverify, plain, checked}) {
            SCOPED_TRACE(pass.szWhat);
            const std::vector<CatalogChange> changes = search(pass);
            ASSERT_EQ(Kinds(changes), std::vector<std::string>{"silent"});
            EXPECT_EQ(changes[0].pSilent->before.sha1, first.before.sha1);
            EXPECT_EQ(changes[0].pSilent->nFoundNs, first.nFoundNs);
            EXPECT_EQ(listed, std::vector<std::string>{strMember});
            EXPECT_EQ(nArchiveErrors, 1);
            // Listed as it was known, its checks judge the sound content, search after search.
            EXPECT_EQ(nDamaged, 0);
        }

        // The archive put back: restored, told once.
        putBytes(sound);
        EXPECT_EQ(Kinds(search(plain)), std::vector<std::string>{"restored"});
        EXPECT_TRUE(search(reverify).empty());
        EXPECT_EQ(nArchiveErrors, 0);

        // Rotten again and accepted: its archive error alone tells of it from then on.
        putBytes(rotten);
        EXPECT_EQ(Kinds(search(checked)), std::vector<std::string>{"silent"});
        std::optional<CatalogRecord> record = FindRecordByDisplayPath(store, strMember);
        ASSERT_TRUE(record.has_value());
        ASSERT_TRUE(record->sound.has_value());
        AcceptCurrentContent(store, std::move(*record));
        // Listed and counted as without the catalogue; re-verification reads it whole, finding
        // it an archive error as one never kept sound.
        for (const Pass& pass : {checked, reverify, checked}) {
            SCOPED_TRACE(pass.szWhat);
            const auto without = pass.bReverify ? std::make_tuple(std::vector<std::string>{},
                                                                  std::int64_t{1}, std::int64_t{0})
                                                : searchWithout(pass);
            EXPECT_TRUE(search(pass).empty());
            EXPECT_EQ(std::make_tuple(listed, nArchiveErrors, nDamaged), without);
        }
        // A plain search trusts the record and reads nothing of the member.
        EXPECT_TRUE(search(plain).empty());
        EXPECT_EQ(listed, std::vector<std::string>{strMember});
        EXPECT_EQ(nArchiveErrors, 0);
    }
}

TEST(CatalogMemory, ARottenMemberOfAChangedArchiveIsModifiedOnceAndNeverMissing) {
    CTempDir dir;
    fixture::RawZipMember member;
    member.strName = "NAME.gb";
    member.content = fixture::MakeRomImage(Recipe(8, "ROTTEN"));
    std::vector<std::uint8_t> bytes = fixture::BuildRawZip({member});
    const std::string strZip = dir.WriteBytes("rot.zip", bytes);
    storefix::AgeFile(strZip, kHour);
    CTempDir storeDir;
    CCatalogStore store(storeDir.Str() + "/c.sqlite3");
    const auto search = [&](bool bReverify) {
        return Kinds(KeptSearch(store, dir.Str(), bReverify, {true, false, false, false, true}));
    };
    search(false);
    bytes.at(30 + member.strName.size() + 0x3000) ^= 0x01;
    storefix::WriteAll(strZip, bytes);
    storefix::AgeFile(strZip, kHour / 2);
    EXPECT_EQ(search(true), std::vector<std::string>{"modified"});
    // From then on it is an archive error like any member never kept sound: nothing new, and
    // no record left to go missing.
    EXPECT_TRUE(search(true).empty());
    EXPECT_TRUE(search(false).empty());
    EXPECT_TRUE(store.LoadAll().empty());
}

TEST(CatalogMemory, ASilentFileSearchedThroughALinkIsReadAgainAndFoundRestored) {
    // Records are kept by the folder's real path: a search given another path to it must
    // still find that a silently changed file is to be read again.
    CTempDir dir;
    const std::string strPath = dir.WriteRom("roms/a.gb", Recipe(1, "ALPHA"));
    storefix::AgeFile(strPath, kHour);
    std::filesystem::create_directory_symlink(dir.Path() / "roms", dir.Path() / "link");
    const std::string strLink = dir.Str() + "/link";
    CTempDir storeDir;
    CCatalogStore store(storeDir.Str() + "/c.sqlite3");
    const auto search = [&](bool bReverify, bool bChecks) {
        return Kinds(KeptSearch(store, strLink, bReverify, {bChecks, false, false}));
    };
    search(false, true);
    storefix::FlipByteKeepingTimes(strPath, 0x3000);
    EXPECT_EQ(search(true, false), std::vector<std::string>{"silent"});
    storefix::FlipByteKeepingTimes(strPath, 0x3000);
    EXPECT_EQ(search(false, false), std::vector<std::string>{"restored"});
}
