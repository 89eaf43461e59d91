/*
 * Checks the directory listing functions against real files, folders and symbolic links in a
 * temporary directory. One function lists names by extension, one lists subdirectories, and one
 * yields an identity by which two paths can be compared. Both lists come back in byte order, with
 * full paths built from the directory text as given, and both are empty for a missing directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/DirectoryListing.h"
#include "support/RomFixture.h"

using fixture::CTempDir;
using Strings = std::vector<std::string>;

namespace {

Strings Names(const std::vector<DirectoryMatch>& matches) {
    Strings names;
    for (const DirectoryMatch& match : matches) names.push_back(match.strName);
    return names;
}

}  // namespace

TEST(DirectoryListing, MatchesExtensionsWithoutRegardToCaseInByteOrder) {
    CTempDir dir;
    // Near misses stand beside real matches: a bare ".gb" counts, while "gb" without a dot,
    // "x.gb.bak" and "x.gbcx" do not.
    for (const char* szName : {"x.GB", "a.gb", "B.gB", ".gb", "x.gb.bak", "x.gbcx", "x.gbc", "gb",
                               "x.g", "x.", "tab\tname.gb", "new\nline.gb", "\xE9t\xE9.gb"}) {
        dir.WriteBytes(szName, {});
    }
    dir.MakeDir("folder.gb");
    dir.MakeDir(".hidden.gbc");
    // A match is decided by the name alone, so a link to nothing is listed, and so are the folders
    // made above.
    std::filesystem::create_symlink(dir.Str() + "/missing", dir.Str() + "/dangling.Gb");

    const std::vector<DirectoryMatch> gb = ListMatches(dir.Str(), "gb");
    // Bytes compare as unsigned values: '.' is 0x2E, 'B' 0x42, 'a' 0x61, and 0xE9 comes last,
    // where a signed comparison would put it first.
    EXPECT_EQ(Names(gb), (Strings{".gb", "B.gB", "a.gb", "dangling.Gb", "folder.gb", "new\nline.gb",
                                  "tab\tname.gb", "x.GB", "\xE9t\xE9.gb"}));
    for (const DirectoryMatch& match : gb)
        EXPECT_EQ(match.strFullPath, dir.Str() + "/" + match.strName);
    EXPECT_EQ(Names(ListMatches(dir.Str(), "gbc")), (Strings{".hidden.gbc", "x.gbc"}));
    EXPECT_TRUE(ListMatches(dir.Str() + "/missing", "gb").empty());
    EXPECT_TRUE(ListMatches(dir.Str() + "/a.gb", "gb").empty());  // a file is no directory
}

TEST(DirectoryListing, DirectoryTextIsUsedUnchanged) {
    CTempDir dir;
    dir.WriteRom("a.gb");
    // The slash at the end is kept and another one is added, so the full path holds two.
    const std::vector<DirectoryMatch> matches = ListMatches(dir.Str() + "/", "gb");
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].strFullPath, dir.Str() + "//a.gb");
}

TEST(DirectoryListing, SubdirectoriesIncludeLinksToDirectoriesOnly) {
    CTempDir dir;
    dir.MakeDir("b");
    dir.MakeDir("A");
    dir.MakeDir(".hidden");
    dir.MakeDir("x.gb");
    dir.WriteRom("file.gb");
    std::filesystem::create_directory_symlink(dir.Str() + "/b", dir.Str() + "/link");
    std::filesystem::create_symlink(dir.Str() + "/file.gb", dir.Str() + "/filelink");
    std::filesystem::create_symlink(dir.Str() + "/none", dir.Str() + "/dangling");

    const std::vector<DirectoryMatch> subs = ListSubdirectories(dir.Str());
    // Links count by their target: "link" leads to a folder and stays, while "filelink" and
    // "dangling" drop out.
    EXPECT_EQ(Names(subs), (Strings{".hidden", "A", "b", "link", "x.gb"}));
    for (const DirectoryMatch& sub : subs)
        EXPECT_EQ(sub.strFullPath, dir.Str() + "/" + sub.strName);
    EXPECT_TRUE(ListSubdirectories(dir.Str() + "/none").empty());
}

TEST(DirectoryListing, DirectoryIdIsTheSameThroughALink) {
    CTempDir dir;
    dir.MakeDir("real");
    dir.MakeDir("other");
    std::filesystem::create_directory_symlink(dir.Str() + "/real", dir.Str() + "/link");
    DirectoryId real, link, other, missing;
    ASSERT_TRUE(GetDirectoryId(dir.Str() + "/real", real));
    ASSERT_TRUE(GetDirectoryId(dir.Str() + "/link", link));
    ASSERT_TRUE(GetDirectoryId(dir.Str() + "/other", other));
    EXPECT_EQ(real, link);
    EXPECT_FALSE(real == other);
    EXPECT_FALSE(GetDirectoryId(dir.Str() + "/missing", missing));
}
