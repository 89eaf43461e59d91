/*
 * Checks that CDatLibrary loads a list of paths one by one, so that a DAT that fails costs only
 * itself. Each test builds a library from paths in a temporary directory and compares the
 * statuses, which stand in path order, with the set, which holds only what loaded. The text form
 * of the path list is checked as well.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "DatFixture.h"
#include "dat/DatLibrary.h"
#include "support/RomFixture.h"

namespace {

using namespace datfixture;
using Paths = std::vector<std::string>;

// The good DAT stands between two that fail, so an error must neither stop the loading nor shift
// the statuses.
TEST(DatLibrary, LoadsWhatReadsAndSaysWhyTheRestDidNot) {
    const fixture::CTempDir dir;
    DatRecipe recipe;
    recipe.strName = "Good Set";
    recipe.strVersion = "7";
    recipe.games = {{"G", {RomOf("g.gb", Bytes(100, 1)), RomOf("h.gb", Bytes(200, 2))}}};
    const std::string strText = WriteDat(recipe, DatFormat::kLogiqx);
    const std::string strGood = dir.WriteBytes("good.xml", Bytes(strText.begin(), strText.end()));
    const std::string strBroken = dir.WriteBytes("broken.dat", {'g', 'a', 'm', 'e', ' ', '('});
    const std::string strAbsent = dir.Str() + "/absent.dat";

    const CDatLibrary library({strBroken, strGood, strAbsent});
    ASSERT_EQ(library.GetStatuses().size(), 3u);
    const DatFileStatus& broken = library.GetStatuses()[0];
    EXPECT_FALSE(broken.bLoaded);
    EXPECT_EQ(broken.strError,
              strBroken + ":1: the block opened here is never closed (the file ends first)");
    const DatFileStatus& good = library.GetStatuses()[1];
    EXPECT_TRUE(good.bLoaded);
    EXPECT_EQ(good.strName, "Good Set");
    EXPECT_EQ(good.strVersion, "7");
    EXPECT_EQ(good.nRoms, 2u);
    EXPECT_TRUE(good.strError.empty());
    EXPECT_FALSE(library.GetStatuses()[2].bLoaded);
    EXPECT_EQ(library.GetStatuses()[2].strError, strAbsent + ": No such file or directory");
    // Only the DAT that read is in the set.
    ASSERT_EQ(library.GetSet().GetFiles().size(), 1u);
    EXPECT_EQ(library.GetSet().GetFiles()[0].m_strPath, strGood);
    EXPECT_EQ(library.GetSet().GetRomCount(), 2u);
}

// Only line breaks separate paths, so a | or a byte that is not valid UTF-8 stays part of the
// path. Empty lines are dropped.
TEST(DatLibrary, TheSettingIsOnePathALine) {
    struct Case {
        const char* szValue;
        Paths paths;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"/dats/a.dat", {"/dats/a.dat"}},
        {"/dats/a.dat\n/dats/b|c.xml", {"/dats/a.dat", "/dats/b|c.xml"}},
        {"\n/a\n\n/b\n", {"/a", "/b"}},
        {"/with space/\xFF.dat", {"/with space/\xFF.dat"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseDatFileList(c.szValue), c.paths) << c.szValue;
        // Formatting and parsing again must give the same paths, even where the text differs:
        // "\n/a\n\n/b\n" comes back as "/a\n/b".
        EXPECT_EQ(ParseDatFileList(FormatDatFileList(c.paths)), c.paths) << c.szValue;
    }
    EXPECT_EQ(FormatDatFileList({"/a", "", "/b"}), "/a\n/b");
}

}  // namespace

// The second constructor argument replaces the loading of a path, which lets the test fail one at
// a chosen moment.
TEST(DatLibrary, ADatThereIsNoMemoryForIsToldLikeAnUnreadableOneAndTheRestLoad) {
    const fixture::CTempDir dir;
    DatRecipe recipe;
    recipe.games = {{"G", {RomOf("g.gb", Bytes(100, 1))}}};
    const std::string strText = WriteDat(recipe, DatFormat::kClrMamePro);
    const std::string strGood = dir.WriteBytes("good.dat", Bytes(strText.begin(), strText.end()));
    const std::string strHuge = dir.Str() + "/huge.dat";
    // The huge DAT loads one DAT and then runs out of memory, as a real one would mid-way.
    const CDatLibrary library({strHuge, strGood},
                              [&](const std::string& strPath, std::vector<CDatFile>& dats) {
                                  // Adds a complete DAT before throwing, so the library has
                                  // something to take back.
                                  AppendDats(strPath == strHuge ? strGood : strPath, dats);
                                  if (strPath == strHuge) throw std::bad_alloc();
                              });
    ASSERT_EQ(library.GetStatuses().size(), 2u);
    EXPECT_FALSE(library.GetStatuses()[0].bLoaded);
    EXPECT_EQ(library.GetStatuses()[0].strError, strHuge + ": not enough memory to load it");
    EXPECT_TRUE(library.GetStatuses()[1].bLoaded);
    // What the failed load had added is gone with it.
    ASSERT_EQ(library.GetSet().GetFiles().size(), 1u);
    EXPECT_EQ(library.GetSet().GetFiles()[0].m_strPath, strGood);
    // The second path is first in the set, because the failed one holds no place there.
    EXPECT_EQ(library.GetStatuses()[1].nFirstDat, 0u);
}
