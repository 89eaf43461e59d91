// A list setting is read up to its bounds, and what was left out is counted for the one
// message that names it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/GbDirs.h"
#include "catalog/SettingDrops.h"
#include "dat/DatLibrary.h"
#include "dat/OneGameSettings.h"

namespace {

using Paths = std::vector<std::string>;

// The index keeps the paths distinct, and x fills them up to nBytes. Taking the larger length
// stops resize from cutting off the index: PathOf(7, 0) stays "/roms/7/", and PathOf(7, 10) is
// "/roms/7/xx".
std::string PathOf(std::size_t n, std::size_t nBytes) {
    std::string strPath = "/roms/" + std::to_string(n) + "/";
    strPath.resize(std::max(nBytes, strPath.size()), 'x');
    return strPath;
}

// Each entry i of the list is a path of lengths[i] bytes (the default length where 0).
Paths MakePaths(std::size_t nCount, const std::vector<std::pair<std::size_t, std::size_t>>& longs) {
    Paths paths;
    for (std::size_t n = 0; n < nCount; ++n) paths.push_back(PathOf(n, 0));
    // Replaces the short path already at nAt, so nAt must be below nCount.
    for (const auto& [nAt, nBytes] : longs) paths[nAt] = PathOf(nAt, nBytes);
    return paths;
}

// The flags alternate, with odd entries true, so neighbours in the written setting differ.
std::vector<GbDir> AsDirs(const Paths& paths) {
    std::vector<GbDir> dirs;
    for (std::size_t n = 0; n < paths.size(); ++n) dirs.push_back({paths[n], n % 2 == 1});
    return dirs;
}

}  // namespace

// Each case goes through three list formats, which must keep the same entries and count the same
// drops. Directories and DAT files are written by their own formatter and read back; the
// preference list is joined by hand.
TEST(SettingDrops, ListsAreReadUpToTheirBoundsAndWhatIsLeftOutIsCounted) {
    constexpr std::size_t kMax = kMaxSettingEntries;
    constexpr std::size_t kBytes = kMaxSettingEntryBytes;
    struct Case {
        const char* szWhat;
        std::size_t nCount;
        std::vector<std::pair<std::size_t, std::size_t>> longs;  // entry, its length
        std::size_t nTooLong;
        std::size_t nPastLimit;
        const char* szMessage;
    };
    // The length is judged before the place. In "long ones and too many", 4098 entries less two
    // long ones leave exactly 4096, so none is past the limit; the last entry counts as too long
    // although the places are already full. In "both", one long entry leaves 4097, so one is past
    // the limit.
    const std::vector<Case> cases = {
        {"a few", 3, {}, 0, 0, ""},
        {"as many as are read, one as long as is read", kMax, {{7, kBytes}}, 0, 0, ""},
        {"one more than are read",
         kMax + 1,
         {},
         0,
         1,
         "The setting S holds more than is read: 1 entry after the first 4096 was left out."},
        {"a hundred thousand",
         100000,
         {},
         0,
         100000 - kMax,
         "The setting S holds more than is read: 95904 entries after the first 4096 were left "
         "out."},
        {"one byte too long",
         5,
         {{2, kBytes + 1}},
         1,
         0,
         "The setting S holds more than is read: 1 entry longer than 4096 bytes was left out."},
        // A long entry takes no place of the kept: the one after the last place is kept.
        {"long ones and too many",
         kMax + 2,
         {{0, 20 << 20}, {kMax + 1, kBytes + 9}},
         2,
         0,
         "The setting S holds more than is read: 2 entries longer than 4096 bytes were left "
         "out."},
        {"both",
         kMax + 2,
         {{1, 20 << 20}},
         1,
         1,
         "The setting S holds more than is read: 1 entry longer than 4096 bytes and 1 entry "
         "after the first 4096 were left out."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        const Paths paths = MakePaths(c.nCount, c.longs);
        Paths expected;
        for (const std::string& strPath : paths) {
            // Only kept paths grow expected, so its size is the number of places taken so far.
            if (strPath.size() <= kBytes && expected.size() < kMax) expected.push_back(strPath);
        }
        SettingDrops dirDrops;
        const std::vector<GbDir> dirs = ParseGbDirs(FormatGbDirs(AsDirs(paths)), &dirDrops);
        // The loop below indexes expected by the positions of dirs, so differing sizes must end
        // the test first.
        ASSERT_EQ(dirs.size(), expected.size());
        for (std::size_t n = 0; n < dirs.size(); ++n) EXPECT_EQ(dirs[n].strPath, expected[n]);
        SettingDrops datDrops;
        EXPECT_EQ(ParseDatFileList(FormatDatFileList(paths), &datDrops), expected);
        // No separator goes before the first path. The paths hold no comma, so the list splits
        // back into the same entries.
        std::string strList;
        for (const std::string& strPath : paths) strList += (strList.empty() ? "" : ",") + strPath;
        SettingDrops listDrops;
        EXPECT_EQ(ParsePreferenceList(strList, &listDrops), expected);
        // Typed on a command line, a list is taken whole.
        EXPECT_EQ(ParsePreferenceList(strList), paths);
        // The message is built from the two counts alone: it is empty when both are 0, and its
        // wording changes between one entry and several.
        for (const SettingDrops& drops : {dirDrops, datDrops, listDrops}) {
            EXPECT_EQ(drops.nTooLong, c.nTooLong);
            EXPECT_EQ(drops.nPastLimit, c.nPastLimit);
            EXPECT_EQ(DescribeDrops("S", drops), c.szMessage);
        }
    }
}

TEST(SettingDrops, TheFlagOfADirectoryLeftOutIsNotTakenByTheNext) {
    const std::string strLong = PathOf(0, kMaxSettingEntryBytes + 1);
    SettingDrops drops;
    // Path and flag alternate, each closed by a bar. The first path is one byte too long, and its
    // flag 1 has to be passed over with it; otherwise /b would come out true instead of false.
    EXPECT_EQ(ParseGbDirs(strLong + "|1|/b|0|/c|1|", &drops),
              (std::vector<GbDir>{{"/b", false}, {"/c", true}}));
    EXPECT_EQ(drops.nTooLong, 1u);
}
