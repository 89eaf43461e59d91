// One tree walk reads each directory once, however many ways lead into it: the first path in
// walk order wins, and a later link to a directory walked already is passed over.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalog/CatalogSearch.h"
#include "catalog/GbDirs.h"
#include "catalog/OrbiscoDoc.h"
#include "support/RecordingHost.h"
#include "support/RomFixture.h"

namespace {

namespace fs = std::filesystem;
using fixture::CTempDir;

void Link(const CTempDir& dir, const std::string& strTarget, const std::string& strLink) {
    fs::create_directories((dir.Path() / strLink).parent_path());
    fs::create_directory_symlink(strTarget, dir.Path() / strLink);
}

void Rom(const CTempDir& dir, const std::string& strRelative, std::uint32_t nSeed) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    dir.WriteRom(strRelative, rom);
}

struct WalkCase {
    const char* szName;
    std::function<void(const CTempDir&)> setup;
    std::vector<std::string> paths;  // the entries' paths below the folder, in catalogue order
};

// Folders d0 ... d{n-1}, each holding two links, a and b, to the next; the last holds a ROM.
// Walked along every path, the ROM would be catalogued 2^n times.
void LinkChain(const CTempDir& dir, int nLevels) {
    for (int i = 0; i < nLevels; ++i) {
        const std::string strNext = "../d" + std::to_string(i + 1);
        dir.MakeDir("d" + std::to_string(i));
        Link(dir, strNext, "d" + std::to_string(i) + "/a");
        Link(dir, strNext, "d" + std::to_string(i) + "/b");
    }
    Rom(dir, "d" + std::to_string(nLevels) + "/r.gb", 1);
}

std::string ChainPath(int nLevels) {
    std::string strPath = "d0";
    for (int i = 0; i < nLevels; ++i) strPath += "/a";
    return strPath + "/r.gb";
}

const WalkCase kCases[] = {
    {"a chain of folders with two links to the next lists its ROM once",
     [](const CTempDir& dir) { LinkChain(dir, 16); },
     {ChainPath(16)}},
    {"a link met before the folder it leads to wins",
     [](const CTempDir& dir) {
         Rom(dir, "z/r.gb", 1);
         Rom(dir, "z/sub/s.gb", 2);
         Link(dir, "z", "a");
     },
     {"a/r.gb", "a/sub/s.gb"}},
    {"the folder met before a link to it wins",
     [](const CTempDir& dir) {
         Rom(dir, "a/r.gb", 1);
         Link(dir, "../a", "m/to-a");
         Rom(dir, "m/m.gb", 2);
     },
     {"a/r.gb", "m/m.gb"}},
    {"a link back up the walk is walked once",
     [](const CTempDir& dir) {
         Rom(dir, "r0.gb", 1);
         Rom(dir, "a/r1.gb", 2);
         Link(dir, "..", "a/back");
         Link(dir, ".", "a/self");
     },
     {"r0.gb", "a/r1.gb"}},
};

}  // namespace

TEST(TreeWalkOnce, EachDirectoryIsWalkedOnceByItsFirstPath) {
    for (const WalkCase& c : kCases) {
        SCOPED_TRACE(c.szName);
        const CTempDir dir;
        c.setup(dir);
        fixture::CRecordingHost host;
        host.selected = MakeComboItem({dir.Str(), true});
        COrbiscoDoc doc;
        CCatalogSearch search(doc, host);
        search.OnSearch();
        std::vector<std::string> paths;
        for (int i = 0; i < doc.GetEntryCount(); ++i) {
            // The path as the walk formed it, links and all.
            paths.push_back(doc.GetEntry(i).m_locator.strPath.substr(dir.Str().size() + 1));
        }
        EXPECT_EQ(paths, c.paths);
        EXPECT_EQ(search.GetRomCount(), static_cast<int>(c.paths.size()));
    }
}

// Each walk is a walk of its own: a second Search & Add of the tree walks it again.
TEST(TreeWalkOnce, ASecondWalkWalksAgain) {
    const CTempDir dir;
    Rom(dir, "a/r.gb", 1);
    fixture::CRecordingHost host;
    host.selected = MakeComboItem({dir.Str(), true});
    COrbiscoDoc doc;
    CCatalogSearch search(doc, host);
    search.SetDupeCheck(true);
    search.OnSearch();
    Rom(dir, "b/s.gb", 1);  // a copy in a folder new to the second walk
    search.OnSearchAdd();
    EXPECT_EQ(doc.GetEntryCount(), 2);
    EXPECT_EQ(search.GetDupeCount(), 1);
}
