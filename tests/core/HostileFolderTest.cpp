// Folders full of junk: whatever a search meets, it ends with the catalogue it could make or
// with one file error naming the file, never crashes or hangs, and changes no file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/CatalogSearch.h"
#include "catalog/ColumnTable.h"
#include "catalog/GbDirs.h"
#include "catalog/OrbiscoDoc.h"
#include "platform/FileError.h"
#include "support/ChildProcess.h"
#include "support/RecordingHost.h"
#include "support/RomFixture.h"

namespace {

namespace fs = std::filesystem;
using fixture::CRecordingHost;
using fixture::CTempDir;
using fixture::RomRecipe;

// What the folder holds, kind and bytes of every entry, links not followed; a sparse file is
// known by its length and its first 64 KiB.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    // Maps each path to a one-line description, so two snapshots taken around a search compare
    // with a single ==. The recursive iterator does not enter linked folders by default, so a
    // cycle such as a/back -> .. is recorded as a link and the walk still ends.
    std::map<std::string, std::string> items;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& path = it->path();
        std::string strItem;
        // Links are tested first because is_regular_file looks through a link at its target; a
        // link to a file would otherwise be recorded as that file.
        if (it->is_symlink()) {
            strItem = "link " + fs::read_symlink(path).string();
        } else if (it->is_regular_file()) {
            std::ifstream in(path, std::ios::binary);
            std::string strHead(0x10000, '\0');
            in.read(strHead.data(), static_cast<std::streamsize>(strHead.size()));
            // A file shorter than the buffer leaves gcount below 64 KiB, and the head is cut to
            // the bytes really read. The one-byte file holding 0x31 becomes "file 1 1".
            strHead.resize(static_cast<std::size_t>(in.gcount()));
            strItem = "file " + std::to_string(fs::file_size(path)) + " " + strHead;
        } else {
            // A named pipe ends up here as "other" without being opened, since opening it for
            // reading would wait for a writer.
            strItem = it->is_directory() ? "dir" : "other";
        }
        items[path.string()] = strItem;
    }
    return items;
}

struct Entry {
    std::string strRelative;  // the file's path below the folder searched
    std::uint8_t status;
};

// Entries and messages are compared in order and in full. When strErrorFile is set, the entries
// are those already catalogued when the search stopped.
struct Outcome {
    std::vector<Entry> entries;
    std::vector<std::string> messages;
    std::string strErrorFile;  // below the folder; empty: the search ends normally
    std::string strReason;
};

struct HostileCase {
    const char* szName;
    std::function<void(const CTempDir&)> setup;
    bool bSubdirs;
    Outcome expected;
};

// The same arguments must give the same bytes: cases make duplicates by repeating a seed and keep
// files apart by changing it. Without the logo the expected status is kRomBadLogo.
std::vector<std::uint8_t> Image(std::uint32_t nSeed = 1, bool bLogo = true) {
    RomRecipe rom;
    rom.nSeed = nSeed;
    rom.bLogo = bLogo;
    return fixture::MakeRomImage(rom);
}

// nCount must not exceed the image length, as the end iterator is not checked.
std::vector<std::uint8_t> Prefix(std::size_t nCount) {
    const std::vector<std::uint8_t> image = Image();
    return {image.begin(), image.begin() + static_cast<std::ptrdiff_t>(nCount)};
}

// The target is stored as written and resolved from the folder that holds the link, so ".." in
// a/back means the folder searched.
void Link(const CTempDir& dir, const std::string& strTarget, const std::string& strLink) {
    fs::create_symlink(strTarget, dir.Path() / strLink);
}

// Deep(2) is "d/d/"; the trailing slash lets a file name be appended directly.
std::string Deep(int nLevels) {
    std::string strPath;
    for (int i = 0; i < nLevels; ++i) strPath += "d/";
    return strPath;
}

const std::string kOddFolder = "odd \t\n\"<i>\xFF";
// 0xC3 opens a two-byte UTF-8 sequence that "(" cannot continue, so this name is not valid UTF-8
// and a conversion would damage it.
const std::string kOddInner = "inner\xC3(.gb";
// Kept in ascending byte order, from "<" to 0xFF, because the expected entries list these names by
// index in the order they are catalogued.
const char* const kOddNames[] = {"<b>markup<b> &amp;.gb", "new\nline.gb",  "quote\"'.gb",
                                 "tab\there.gb",          "with space.gb", "\xFF\xFE\x80.gb"};

std::string Logo(const std::string& strName) {
    return strName + "\nNintendo Logo incorrect!";
}

const HostileCase kCases[] = {
    {"files of 0, 1 and 511 bytes are catalogued with a wrong size",
     [](const CTempDir& dir) {
         dir.WriteBytes("a.gb", {});
         dir.WriteBytes("b.gb", {0x31});
         dir.WriteBytes("c.gb", Prefix(511));
     },
     false,
     {{{"a.gb", kRomBadSize}, {"b.gb", kRomBadSize}, {"c.gb", kRomBadSize}},
      {"a.gb\nFile size incorrect!", "b.gb\nFile size incorrect!", "c.gb\nFile size incorrect!"},
      "",
      ""}},
    {"a 4 GiB + 32 KiB sparse file fails the size rule and is matched by its checksum",
     [](const CTempDir& dir) {
         const std::string strBig = dir.WriteBytes("big.gb", Image());
         // The file grows with zero bytes behind the original image. Cut to 32 bits, the new
         // length would be 0x8000 and look right; the 64-bit shift and the expected kRomBadSize
         // guard against that. The checksum covers only the size claimed by the header, so big.gb
         // still pairs with copy.gb.
         fs::resize_file(strBig, (std::uint64_t{1} << 32) + 0x8000);
         dir.WriteBytes("copy.gb", Image());
     },
     false,
     {{{"big.gb", kRomBadSize}, {"copy.gb", kRomSound}},
      {"big.gb\nFile size incorrect!", "Found dupes!\nbig.gb = copy.gb"},
      "",
      ""}},
    {"a dangling link x.gb ends the search with its name",
     [](const CTempDir& dir) {
         dir.WriteBytes("a.gb", Image(1));
         Link(dir, "nowhere.bin", "x.gb");
         // A sound file placed after the bad one: its absence from the expected entries shows that
         // the search stopped at x.gb instead of skipping it.
         dir.WriteBytes("z.gb", Image(2));
     },
     false,
     {{{"a.gb", kRomSound}}, {}, "x.gb", "No such file or directory"}},
    {"a folder x.gb ends the search with its name",
     [](const CTempDir& dir) {
         dir.WriteBytes("a.gb", Image(1));
         dir.MakeDir("x.gb");
     },
     false,
     {{{"a.gb", kRomSound}}, {}, "x.gb", "Is a directory"}},
    {"a named pipe x.gb ends the search at once instead of waiting for a writer",
     [](const CTempDir& dir) {
         dir.WriteBytes("a.gb", Image(1));
         ASSERT_EQ(::mkfifo((dir.Path() / "x.gb").c_str(), 0644), 0);
     },
     false,
     {{{"a.gb", kRomSound}}, {}, "x.gb", "Not a regular file"}},
    {"a folder that does not exist gives an empty catalogue",
     [](const CTempDir& dir) { fs::remove(dir.Path()); },
     false,
     {}},
    {"a link cycle is walked once",
     [](const CTempDir& dir) {
         dir.WriteBytes("r0.gb", Image(1));
         dir.WriteBytes("a/r1.gb", Image(2));
         // Followed without a check, a/back/a/back/... would reach r0.gb and r1.gb again and
         // again; the case expects each of them once.
         Link(dir, "..", "a/back");
         Link(dir, ".", "a/self");
     },
     true,
     {{{"r0.gb", kRomSound}, {"a/r1.gb", kRomSound}}, {}, "", ""}},
    {"a tree 200 folders deep is walked to its bottom",
     [](const CTempDir& dir) {
         dir.WriteBytes("top.gb", Image(1));
         dir.WriteBytes(Deep(200) + "deep.gb", Image(2));
     },
     true,
     {{{"top.gb", kRomSound}, {Deep(200) + "deep.gb", kRomSound}}, {}, "", ""}},
    {"odd names stay intact in entries, rows and messages",
     [](const CTempDir& dir) {
         // Seeds run from 10 to 15 over the six names, so "with space.gb" at index 4 gets 14. The
         // inner file below uses 14 too, which makes these two the only expected dupes.
         std::uint32_t nSeed = 10;
         for (const char* szName : kOddNames) dir.WriteBytes(szName, Image(nSeed++, false));
         dir.WriteBytes(kOddFolder + "/" + kOddInner, Image(14, false));
     },
     true,
     {{{kOddNames[0], kRomBadLogo},
       {kOddNames[1], kRomBadLogo},
       {kOddNames[2], kRomBadLogo},
       {kOddNames[3], kRomBadLogo},
       {kOddNames[4], kRomBadLogo},
       {kOddNames[5], kRomBadLogo},
       {kOddFolder + "/" + kOddInner, kRomBadLogo}},
      {Logo(kOddNames[0]), Logo(kOddNames[1]), Logo(kOddNames[2]), Logo(kOddNames[3]),
       Logo(kOddNames[4]), Logo(kOddNames[5]), Logo(kOddInner),
       "Found dupes!\n" + std::string(kOddNames[4]) + " = " + kOddInner},
      "",
      ""}},
};

// Runs Search with ROM Checks and Dupe Check on, as the desktop and the command line do.
void RunCase(const HostileCase& c) {
    SCOPED_TRACE(c.szName);
    const CTempDir dir;
    c.setup(dir);
    // Must follow setup, which may remove the folder; Snapshot would throw on a missing one.
    const bool bExists = fs::exists(dir.Path());
    const auto before = bExists ? Snapshot(dir.Path()) : std::map<std::string, std::string>{};

    CRecordingHost host;
    host.selected = MakeComboItem({dir.Str(), c.bSubdirs});
    COrbiscoDoc doc;
    CCatalogSearch search(doc, host);
    search.SetRomChecks(true);
    search.SetDupeCheck(true);
    std::optional<CFileError> error;
    // The error is kept rather than checked here, so that the entries, rows, messages and wait
    // depth are verified for both ways a search can end.
    try {
        search.OnSearch();
    } catch (const CFileError& e) {
        error = e;
    }

    const Outcome& want = c.expected;
    // A fatal check, because the loop below indexes want.entries by the document's count.
    ASSERT_EQ(doc.GetEntryCount(), static_cast<int>(want.entries.size()));
    for (int i = 0; i < doc.GetEntryCount(); ++i) {
        const CRomEntry& entry = doc.GetEntry(i);
        const Entry& wanted = want.entries[static_cast<std::size_t>(i)];
        // The locator keeps the whole path while the file name is only its last part: a/r1.gb is
        // expected as "r1.gb".
        EXPECT_EQ(entry.m_locator.strPath, dir.Str() + "/" + wanted.strRelative);
        EXPECT_EQ(entry.m_strFileName, fs::path(wanted.strRelative).filename().string());
        EXPECT_EQ(entry.m_status, wanted.status) << entry.m_strFileName;
        // The first column must show the raw name, with markup, line breaks and invalid bytes
        // unaltered.
        EXPECT_EQ(MakeRowTexts(entry.m_header, entry.m_strFileName)[0], entry.m_strFileName);
    }
    EXPECT_EQ(search.GetRows().GetRowCount(), doc.GetEntryCount());
    EXPECT_EQ(host.messages, want.messages);
    // The wait depth must be back at zero even when the search was left by an exception.
    EXPECT_EQ(host.nWaitDepth, 0);
    if (want.strErrorFile.empty()) {
        // The streamed text is evaluated only if the check fails, so error is not dereferenced
        // while empty.
        EXPECT_FALSE(error) << error->what();
        const std::string strCount = std::to_string(want.entries.size());
        EXPECT_EQ(host.panes.at(0).strRoms, strCount + " ROMs");
    } else {
        ASSERT_TRUE(error);
        const std::string strPath = dir.Str() + "/" + want.strErrorFile;
        EXPECT_EQ(error->GetPath(), strPath);
        EXPECT_EQ(error->GetReason(), want.strReason);
        EXPECT_EQ(std::string(error->what()), strPath + ": " + want.strReason);
        // The command ended where it stood: its directory was not scanned to the end.
        EXPECT_TRUE(search.GetScannedDirs().empty());
        EXPECT_TRUE(host.panes.empty());
    }
    if (bExists) {
        EXPECT_EQ(Snapshot(dir.Path()), before) << "the search changed the folder";
    }
}

TEST(HostileFolder, EachCaseEndsAsDocumented) {
    // A fatal check inside RunCase returns from that call only, so the remaining cases still run.
    for (const HostileCase& c : kCases) RunCase(c);
}

TEST(HostileFolder, UnreadableFileEndsTheSearchWithItsName) {
    const CTempDir dir;
    dir.WriteBytes("a.gb", Image(1));
    const std::string strLocked = dir.WriteBytes("b.gb", Image(2));
    dir.WriteBytes("c.gb", Image(3));
    fs::permissions(strLocked, fs::perms::none);
    // Taken after the permissions change, so both snapshots see b.gb under the same access rights.
    const auto before = Snapshot(dir.Path());

    // Permission bits do not stop root, so the search runs without privileges. The outcome comes
    // back as text, and an empty string means success.
    const std::string strProblem = fixture::RunUnprivileged([&]() -> std::string {
        CRecordingHost host;
        host.selected = MakeComboItem({dir.Str(), false});
        COrbiscoDoc doc;
        CCatalogSearch search(doc, host);
        search.SetRomChecks(true);
        try {
            search.OnSearch();
        } catch (const CFileError& e) {
            if (e.GetPath() != strLocked || e.GetReason() != "Permission denied") return e.what();
            // Only a.gb may be present: b.gb failed and c.gb comes after it.
            if (doc.GetEntryCount() != 1 || doc.GetEntry(0).m_strFileName != "a.gb") {
                return "the entries before the locked file were not kept";
            }
            return {};
        }
        return "no file error";
    });
    EXPECT_EQ(strProblem, "");
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

TEST(HostileFolder, UnlistableFolderIsPassedOver) {
    const CTempDir dir;
    dir.WriteBytes("a.gb", Image(1));
    dir.WriteBytes("locked/b.gb", Image(2));
    dir.WriteBytes("z/c.gb", Image(3));
    // The locked folder sorts between a.gb and z, so finding z/c.gb shows that the walk went on
    // past it. Unlike an unreadable file, it must raise no file error.
    fs::permissions(dir.Path() / "locked", fs::perms::none);

    const std::string strProblem = fixture::RunUnprivileged([&]() -> std::string {
        CRecordingHost host;
        host.selected = MakeComboItem({dir.Str(), true});
        COrbiscoDoc doc;
        CCatalogSearch search(doc, host);
        search.OnSearch();
        std::string strNames;
        for (int i = 0; i < doc.GetEntryCount(); ++i) {
            strNames += doc.GetEntry(i).m_strFileName + " ";
        }
        return strNames == "a.gb c.gb " ? std::string() : "catalogued " + strNames;
    });
    EXPECT_EQ(strProblem, "");
}

// An empty strReason means that the pass runs to its end; nDupes is the count expected afterwards
// in either case.
struct ChangeCase {
    const char* szName;
    std::function<void(const CTempDir&)> change;  // done to b.gb after the scan
    std::optional<std::string> strReason;         // the file error that ends the pass
    int nDupes;
};

// The dupe pass reads the files as they are now, not as the scan saw them.
TEST(HostileFolder, FileChangedBetweenScanAndDupePass) {
    const ChangeCase cases[] = {
        {"deleted", [](const CTempDir& dir) { fs::remove(dir.Path() / "b.gb"); },
         "No such file or directory", 0},
        {"replaced by a folder",
         [](const CTempDir& dir) {
             fs::remove(dir.Path() / "b.gb");
             dir.MakeDir("b.gb");
         },
         "Is a directory", 0},
        {"replaced by other contents under the same header",
         [](const CTempDir& dir) {
             std::vector<std::uint8_t> image = Image(1);
             // Inverting a byte v changes the sum by 255 - 2v, which is odd and so never zero
             // modulo 65536. A byte of 0x10 becomes 0xEF and adds 223.
             image[0x0200] ^= 0xFF;  // the header stays; the sum of the file changes
             dir.WriteBytes("b.gb", image);
         },
         std::nullopt, 0},
        {"replaced by an identical copy",
         [](const CTempDir& dir) { dir.WriteBytes("b.gb", Image(1)); }, std::nullopt, 1},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.szName);
        const CTempDir dir;
        // Both files start out identical, so any result other than one dupe comes from the change
        // made after the scan.
        dir.WriteBytes("a.gb", Image(1));
        dir.WriteBytes("b.gb", Image(1));
        CRecordingHost host;
        host.selected = MakeComboItem({dir.Str(), false});
        COrbiscoDoc doc;
        CCatalogSearch search(doc, host);
        search.OnSearch();  // ROM Checks off: the pass must read both files
        ASSERT_EQ(doc.GetEntryCount(), 2);
        c.change(dir);
        std::optional<std::string> strReason;
        try {
            search.FindDupes();
        } catch (const CFileError& e) {
            EXPECT_EQ(e.GetPath(), dir.Str() + "/b.gb");
            strReason = e.GetReason();
        }
        // Comparing the optionals covers both endings: a missing error and an unexpected one each
        // fail here.
        EXPECT_EQ(strReason, c.strReason);
        EXPECT_EQ(search.GetDupeCount(), c.nDupes);
        EXPECT_EQ(doc.GetEntryCount(), 2) << "the pass changes nothing but its count";
    }
}

// Many files in one folder: every one is catalogued, the rows come in name order, and
// progress is reported all along, so a window can keep painting.
void CheckManyFiles(int nFiles) {
    const CTempDir dir;
    // Files are created from the highest number down, so creation order cannot pass for name
    // order.
    for (int i = nFiles; i-- > 0;) {
        char szName[32];
        // Zero padding makes text order equal number order: R000999.gb sorts before R001000.gb.
        std::snprintf(szName, sizeof szName, "R%06d.gb", i);
        std::ofstream(dir.Path() / szName).put(static_cast<char>(i));
    }
    CRecordingHost host;
    host.selected = MakeComboItem({dir.Str(), false});
    COrbiscoDoc doc;
    CCatalogSearch search(doc, host);
    search.OnSearch();
    ASSERT_EQ(doc.GetEntryCount(), nFiles);
    // At least every 1000 files, from the start to the end of the folder.
    std::vector<int> marks = {0};
    // The marks are framed by 0 and nFiles, so silence at either end counts as a gap. For 3000
    // files, reports at 1000 and 2000 just pass; with no report the single step of 3000 fails.
    for (const SearchProgress& report : host.progress) marks.push_back(report.nFiles);
    marks.push_back(nFiles);
    for (std::size_t i = 1; i < marks.size(); ++i) ASSERT_LE(marks[i] - marks[i - 1], 1000);
    for (int nRow = 1; nRow < nFiles; ++nRow) {
        // Item data turns a row into its entry index, so this checks the order shown rather than
        // the order of the document. The strict comparison also rules out a file listed twice.
        const auto& prev = doc.GetEntry(search.GetRows().GetItemData(nRow - 1)).m_strFileName;
        const auto& next = doc.GetEntry(search.GetRows().GetItemData(nRow)).m_strFileName;
        ASSERT_LT(prev, next);
    }
    EXPECT_EQ(host.panes.at(0).strRoms, std::to_string(nFiles) + " ROMs");
}

TEST(HostileFolder, ThousandsOfFilesInOneFolder) {
    CheckManyFiles(3000);
}

// Writing and removing 100,000 files takes longer than a test should, so this one is run by
// hand: orbisco_core_tests --gtest_also_run_disabled_tests --gtest_filter='*HundredThousand*'
TEST(HostileFolder, DISABLED_HundredThousandFilesInOneFolder) {
    CheckManyFiles(100000);
}

}  // namespace
