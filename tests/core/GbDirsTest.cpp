/*
 * Checks the text form of the search directory list, "path|flag|" per record, in both directions,
 * and the combo box item made from one directory. Parsing is lenient and formatting is strict, so
 * odd input comes back normalised.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/GbDirs.h"

using Dirs = std::vector<GbDir>;

// GoogleTest finds this by argument-dependent lookup and uses it to print a GbDir in failure
// messages.
void PrintTo(const GbDir& dir, std::ostream* pOut) {
    *pOut << '"' << dir.strPath << "\" " << (dir.bSubdirs ? 1 : 0);
}

TEST(GbDirs, ParseFollowsTheReadingLoop) {
    struct Case {
        const char* szValue;
        Dirs dirs;
    };
    // Only '1' sets the flag, and a path counts once its '|' is there. In "/a|0||b|1|", the second
    // path is empty with flag 'b', which reads as false; "1" is then a path whose flag is missing.
    const std::vector<Case> cases = {
        {"", {}},
        {"/roms|0|", {{"/roms", false}}},
        {"/roms|1|", {{"/roms", true}}},
        {"/d/gb|1|/c/roms|0|", {{"/d/gb", true}, {"/c/roms", false}}},
        {"/roms|x|", {{"/roms", false}}},
        {"/roms|2|/more|1|", {{"/roms", false}, {"/more", true}}},
        {"/roms|1", {{"/roms", true}}},
        {"/roms|", {{"/roms", false}}},
        {"/roms", {}},
        {"/roms|0|/tail", {{"/roms", false}}},
        {"|0|", {{"", false}}},
        {"|1|", {{"", true}}},
        {"|0||1|", {{"", false}, {"", true}}},
        // The character after the flag is skipped unread, whatever it is.
        {"/a|1x/b|0|", {{"/a", true}, {"/b", false}}},
        {"/a|0||b|1|", {{"/a", false}, {"", false}, {"1", false}}},
        {"/with space/und\xFCn|0|", {{"/with space/und\xFCn", false}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseGbDirs(c.szValue), c.dirs) << '"' << c.szValue << '"';
    }
}

TEST(GbDirs, FormatWritesOneRecordPerDirectoryAndParsesBack) {
    struct Case {
        Dirs dirs;
        const char* szValue;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{{"/c/roms", false}, {"/d/gb", true}}, "/c/roms|0|/d/gb|1|"},
        {{{"", true}}, "|1|"},
        {{{"/same", false}, {"/same", false}}, "/same|0|/same|0|"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatGbDirs(c.dirs), c.szValue);
        // The round trip must keep order, duplicates and empty paths.
        EXPECT_EQ(ParseGbDirs(FormatGbDirs(c.dirs)), c.dirs);
    }
    // A flag that reads as 0 writes back as "|0|".
    EXPECT_EQ(FormatGbDirs(ParseGbDirs("/roms|x|")), "/roms|0|");
}

TEST(GbDirs, ComboItemCarriesTheSubdirectorySuffixAndData) {
    struct Case {
        GbDir dir;
        const char* szText;
        int nItemData;
    };
    // The suffix is appended as it is, so a path ending in a slash shows two.
    const std::vector<Case> cases = {
        {{"/roms", false}, "/roms", 0},
        {{"/roms", true}, "/roms/...", 1},
        {{"", true}, "/...", 1},
        {{"/roms/", true}, "/roms//...", 1},
    };
    for (const Case& c : cases) {
        const ComboItem item = MakeComboItem(c.dir);
        EXPECT_EQ(item.strText, c.szText);
        EXPECT_EQ(item.nItemData, c.nItemData);
    }
}
