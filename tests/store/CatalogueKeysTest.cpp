/*
 * Checks under which paths a catalogue stores its records and which paths its change reports show.
 * The first three tests run whole searches: they step into a working folder, pass a folder's
 * spelling to Search, and compare the returned changes and recall count with the paths RecordPaths
 * reads back. Each Search opens a session of its own, so only the catalogue file carries over to
 * the next. The last test asks CFolderKeys alone, with no catalogue.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "store/CatalogSession.h"
#include "store/CatalogStore.h"
#include "store/FolderKeys.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

using fixture::CSearchRig;
using fixture::CTempDir;
using fixture::RomRecipe;
namespace fs = std::filesystem;

namespace {

// One hour in nanoseconds; the LL makes the product 64 bits wide, as 3.6e12 does not fit a 32-bit
// int.
constexpr std::int64_t kHour = 3600LL * 1'000'000'000;

// Runs the rest of a test from another working folder, and goes back.
class CWorkingFolder {
public:
    // The member is initialised before the body runs, so the old folder is read before the change.
    explicit CWorkingFolder(const fs::path& folder) : m_before(fs::current_path()) {
        fs::current_path(folder);
    }
    ~CWorkingFolder() { fs::current_path(m_before); }

private:
    fs::path m_before;
};

void WriteRoms(const CTempDir& dir, const std::string& strFolder, std::uint32_t nSeed) {
    for (std::uint32_t i = 0; i < 3; ++i) {
        RomRecipe rom;
        rom.nSeed = nSeed + i;
        const std::string strName = strFolder + "/a" + std::to_string(i + 1) + ".gb";
        storefix::AgeFile(dir.WriteRom(strName, rom), kHour);
    }
}

struct SessionRun {
    std::vector<std::string> changes;  // "kind path" each
    std::vector<std::string> messages;
    long long nRecalled = 0;
};

// One search of the folder, spelled as given, with the catalogue, from the working folder.
SessionRun Search(const std::string& strCatalogue, const std::string& strFolder) {
    CCatalogSession session(strCatalogue, false);
    SessionRun run;
    EXPECT_TRUE(session.Begin({{strFolder, true}}, storefix::NowNs())) << strFolder;
    CSearchRig rig;
    // The recall comes from the session, so it is lent only for the search and taken back before
    // Finish.
    rig.search.SetRecall(session.GetRecall());
    rig.Search(strFolder + "/...", 1);
    rig.search.SetRecall(nullptr);
    // An empty result leaves run.changes empty too, so a test that expects no changes also checks
    // the recall count.
    const auto changes = session.Finish(true);
    if (changes) {
        for (const CatalogChange& change : *changes) {
            run.changes.push_back(std::string(GetChangeName(change.kind)) + " " +
                                  change.locator.GetDisplayPath());
        }
    }
    run.messages = session.GetMessages();
    run.nRecalled = session.GetRecalledCount();
    return run;
}

std::vector<std::string> RecordPaths(const std::string& strCatalogue) {
    std::vector<std::string> paths;
    for (const CatalogRecord& record : CCatalogStore(strCatalogue).LoadAll()) {
        paths.push_back(record.locator.GetDisplayPath());
    }
    return paths;
}

}  // namespace

TEST(CatalogueKeys, EverySpellingOfAFolderKeepsOneSetOfRecordsAndEachReportShowsItsOwn) {
    CTempDir dir;
    WriteRoms(dir, "x/roms", 1);
    fs::create_directory_symlink(dir.Path() / "x/roms", dir.Path() / "link");
    const std::string strCatalogue = dir.Str() + "/c.sqlite3";
    // The temporary folder's own path may lead through a link, so the expected keys start from the
    // canonical path and not from dir.Str().
    const std::string strReal = fs::canonical(dir.Path() / "x/roms").string();
    // Declared after dir and so destroyed before it: the process has left the folder when dir
    // goes.
    const CWorkingFolder here(dir.Path() / "x");

    const SessionRun first = Search(strCatalogue, "roms");
    EXPECT_EQ(first.changes,
              (std::vector<std::string>{"new roms/a1.gb", "new roms/a2.gb", "new roms/a3.gb"}));
    const std::vector<std::string> keys = {strReal + "/a1.gb", strReal + "/a2.gb",
                                           strReal + "/a3.gb"};
    EXPECT_EQ(RecordPaths(strCatalogue), keys);
    for (const std::string& strSpelling :
         {std::string("./roms"), std::string("roms/"), std::string("../x/roms"),
          std::string("../link"), dir.Str() + "/x/roms", dir.Str() + "/link"}) {
        const SessionRun again = Search(strCatalogue, strSpelling);
        // The text after << is evaluated only on failure, so front() is not called on an empty
        // vector.
        EXPECT_TRUE(again.changes.empty()) << strSpelling << ": " << again.changes.front();
        EXPECT_EQ(again.nRecalled, 3) << strSpelling;
        EXPECT_TRUE(again.messages.empty()) << strSpelling;
        EXPECT_EQ(RecordPaths(strCatalogue), keys) << strSpelling;
    }

    // A change is told with the path as this search spelled it.
    fs::remove(dir.Path() / "x/roms/a2.gb");
    EXPECT_EQ(Search(strCatalogue, "../link").changes,
              std::vector<std::string>{"missing ../link/a2.gb"});
}

TEST(CatalogueKeys, TheSameCommandFromAnotherWorkingFolderLeavesTheFirstFoldersRecords) {
    CTempDir dir;
    WriteRoms(dir, "one/roms", 1);
    WriteRoms(dir, "two/roms", 11);
    const std::string strCatalogue = dir.Str() + "/c.sqlite3";
    {
        const CWorkingFolder here(dir.Path() / "one");
        EXPECT_EQ(Search(strCatalogue, "roms").changes.size(), 3u);
    }
    {
        const CWorkingFolder here(dir.Path() / "two");
        // Its own three files are new; the first folder's are not missing.
        EXPECT_EQ(Search(strCatalogue, "roms").changes,
                  (std::vector<std::string>{"new roms/a1.gb", "new roms/a2.gb", "new roms/a3.gb"}));
    }
    // Kept as given, roms/a1.gb from one and from two would be the same path; with real paths
    // there are 3 + 3 = 6 records.
    EXPECT_EQ(RecordPaths(strCatalogue).size(), 6u);
    const CWorkingFolder here(dir.Path() / "one");
    const SessionRun again = Search(strCatalogue, "roms");
    EXPECT_TRUE(again.changes.empty());
    EXPECT_EQ(again.nRecalled, 3);
}

TEST(CatalogueKeys, RecordsKeptUnderRelativePathsAreCarriedOverWhereTheyLeadIntoTheFolder) {
    CTempDir dir;
    WriteRoms(dir, "x/roms", 1);
    const std::string strCatalogue = dir.Str() + "/c.sqlite3";
    const std::string strParent = fs::canonical(dir.Path() / "x").string();
    Search(strCatalogue, dir.Str() + "/x/roms");
    // As an earlier version kept them: the paths as the search was given them, from x. One
    // more leads nowhere from here.
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(strCatalogue.c_str(), &pDb), SQLITE_OK);
    // SQL's substr counts from 1, so + 2 skips the parent and its slash: with a parent of /t/x, 4
    // bytes, it starts at 6 and /t/x/roms/a1.gb becomes roms/a1.gb. The added row copies row 1 but
    // takes another inode, so it does not pass for the same file.
    const std::string strSql = "UPDATE rom SET path = substr(path, " +
                               std::to_string(strParent.size() + 2) +
                               "); INSERT INTO rom (path, member, device, inode, file_size, "
                               "mtime_ns, ctime_ns, length, header, status, first_seen_ns, "
                               "last_read_ns, search_start_ns) SELECT CAST('gone/roms/z.gb' AS "
                               "BLOB), member, device, inode + 100, file_size, mtime_ns, ctime_ns, "
                               "length, header, status, first_seen_ns, last_read_ns, "
                               "search_start_ns FROM rom WHERE id = 1";
    ASSERT_EQ(sqlite3_exec(pDb, strSql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(pDb);
    // Proves the set-up before the search relies on it. The added row comes last, so the list is
    // not sorted by path.
    ASSERT_EQ(
        RecordPaths(strCatalogue),
        (std::vector<std::string>{"roms/a1.gb", "roms/a2.gb", "roms/a3.gb", "gone/roms/z.gb"}));

    const CWorkingFolder here(dir.Path() / "x");
    const SessionRun carried = Search(strCatalogue, "./roms");
    EXPECT_TRUE(carried.changes.empty()) << carried.changes.front();
    EXPECT_EQ(carried.nRecalled, 3);
    const std::string strReal = strParent + "/roms";
    // From x, roms/a1.gb leads into the searched folder and takes its real path; gone/roms/z.gb
    // does not, so it keeps its text and was not reported missing either.
    EXPECT_EQ(RecordPaths(strCatalogue),
              (std::vector<std::string>{strReal + "/a1.gb", strReal + "/a2.gb", strReal + "/a3.gb",
                                        "gone/roms/z.gb"}));
}

TEST(CatalogueKeys, AFolderIsKeyedByItsRealPathAndTheRestAsListed) {
    CTempDir dir;
    dir.MakeDir("real/sub");
    fs::create_directory_symlink(dir.Path() / "real", dir.Path() / "link");
    fs::create_directory_symlink(dir.Path() / "real/sub", dir.Path() / "real/inner");
    const std::string strReal = fs::canonical(dir.Path() / "real").string();
    const std::string strLink = dir.Str() + "/link";
    const CFolderKeys keys({{strLink, true}, {"/", false}});
    // Only the folder's own part is replaced: the double slash before c.gb stays. //d.gb is the
    // folder / followed by /d.gb, hence the key /d.gb. A path below neither folder comes back
    // unchanged.
    const struct {
        std::string strPath;
        std::string strKey;
    } cases[] = {
        {strLink + "/a.gb", strReal + "/a.gb"},
        // A link below the folder stays as listed.
        {strLink + "/inner/b.gb", strReal + "/inner/b.gb"},
        {strLink + "//c.gb", strReal + "//c.gb"},
        {"//d.gb", "/d.gb"},
        {"elsewhere/e.gb", "elsewhere/e.gb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keys.KeyOf(c.strPath), c.strKey) << c.strPath;
    }
    // The way back. This key lies below / as well as below the real folder, and the link's
    // spelling is the one expected.
    EXPECT_EQ(keys.ShownOf(strReal + "/inner/b.gb"), strLink + "/inner/b.gb");
    EXPECT_EQ(keys.ShownOf("/d.gb"), "//d.gb");
    EXPECT_EQ(keys.GetKeyFolders()[0].strDirectory, strReal);
}
