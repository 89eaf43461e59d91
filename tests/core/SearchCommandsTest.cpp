/*
 * Runs the search commands on a rig with a recording host and checks what they leave: entries,
 * rows, scanned directories, messages, panes and the order of the host calls. The files come from
 * temporary folders, and their names fix the catalogue order, with the gb files of a folder before
 * its gbc files. Hooks on the host act in the middle of a command to cancel it, to start another
 * or to turn a switch. Counts and scanned directories carry over from one command to the next on
 * the same rig, so the order of calls within a test is part of what it checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/RomFixture.h"
#include "support/SearchRig.h"
#include "support/ZipFixture.h"

using fixture::BlankHeader;
using fixture::CRecordingHost;
using fixture::CSearchRig;
using fixture::CTempDir;
using fixture::RomRecipe;
using Panes = CRecordingHost::Panes;
using Strings = std::vector<std::string>;

namespace {

// Two copies of one ROM (a pair), a damaged ROM and another sound one.
void WriteSmallCollection(const CTempDir& dir, const std::string& strSub = "") {
    // The slash is added here, so strSub is given without one.
    const std::string prefix = strSub.empty() ? "" : strSub + "/";
    // a.gb and b.gbc come from the same default recipe, which makes them the pair. With both
    // checks on, the collection gives 4 ROMs, 1 dupe and 1 damaged ROM, the numbers the tests
    // below expect.
    dir.WriteRom(prefix + "a.gb");
    dir.WriteRom(prefix + "b.gbc");
    RomRecipe damaged;
    damaged.strTitle = "DAMAGED";
    // Damaged by its logo, so the message for c.gb is about the logo and not the checksum.
    damaged.bLogo = false;
    dir.WriteRom(prefix + "c.gb", damaged);
    RomRecipe other;
    other.strTitle = "OTHER";
    dir.WriteRom(prefix + "d.gb", other);
}

std::string Name(int i) {
    char szName[16];
    // Five digits with leading zeros keep the order of the names the same as the order of the
    // numbers.
    std::snprintf(szName, sizeof szName, "f%05d.gb", i);
    return szName;
}

// A header block whose title is the number's text: distinct numbers, distinct headers.
HeaderBlock NumberedHeader(int n) {
    HeaderBlock block = BlankHeader();
    const std::string strTitle = Name(n);
    // 0x0134 is where the title stands in a Game Boy ROM. The block is written as the start of a
    // file, so the offset in the block is the offset in the file. The nine characters of
    // "f00012.gb" fill 0x0134 to 0x013C.
    std::copy(strTitle.begin(), strTitle.end(), block.begin() + 0x0134);
    return block;
}

// Short ROM files with distinct headers: no two are duplicates.
void WriteDistinctFiles(const CTempDir& dir, int nCount) {
    for (int i = 0; i < nCount; ++i) {
        const HeaderBlock block = NumberedHeader(i);
        dir.WriteBytes(Name(i), {block.begin(), block.end()});
    }
}

}  // namespace

TEST(SearchCommands, WithoutSelectionOnlyThePanesAreWritten) {
    CTempDir dir;
    WriteSmallCollection(dir);
    CSearchRig rig;
    // With the dialog open a command would normally gather its criteria, so the missing "gather"
    // in the calls shows that the lack of a selection is noticed first.
    rig.host.bDialogOpen = true;
    rig.search.OnSearch();
    EXPECT_EQ(rig.host.calls, (Strings{"selected", "panes"}));
    EXPECT_EQ(rig.host.panes, (std::vector<Panes>{{"0 ROMs", "0 Dupes", "0 damaged ROMs"}}));

    // The second half repeats the check on a filled catalogue. The dialog is closed for this
    // search so that no criteria filter the files.
    rig.host.bDialogOpen = false;
    rig.search.SetRomChecks(true);
    rig.search.SetDupeCheck(true);
    rig.Search(dir.Str());
    const Strings paths = rig.EntryPaths();
    const Strings scanned = rig.search.GetScannedDirs();
    ASSERT_EQ(rig.host.panes.back(), (Panes{"4 ROMs", "1 Dupes", "1 damaged ROMs"}));

    // Takes the selection away again, since rig.Search made one.
    rig.host.selected.reset();
    rig.host.bDialogOpen = true;
    for (const bool bAdd : {false, true}) {
        rig.host.calls.clear();
        bAdd ? rig.search.OnSearchAdd() : rig.search.OnSearch();
        EXPECT_EQ(rig.host.calls, (Strings{"selected", "panes"}));
        EXPECT_EQ(rig.host.panes.back(), (Panes{"4 ROMs", "1 Dupes", "1 damaged ROMs"}));
        EXPECT_EQ(rig.EntryPaths(), paths);
        EXPECT_EQ(rig.search.GetScannedDirs(), scanned);
        // The four entries were numbered 0 to 3, so the next number must still be 4: no command
        // may have used one up.
        EXPECT_EQ(rig.search.GetNextItemData(), 4);
    }
}

TEST(SearchCommands, SearchTwiceGivesTheSameCatalogueNumberedFromZero) {
    CTempDir dir;
    WriteSmallCollection(dir);
    CSearchRig rig;
    rig.search.SetRomChecks(true);
    rig.search.SetDupeCheck(true);
    rig.Search(dir.Str());
    const Strings paths = rig.EntryPaths();
    const std::vector<int> rows = rig.RowItemData();
    const Strings messages = rig.host.messages;
    // The damage is reported while the files are scanned and the pair only in the pass after it,
    // hence this order.
    EXPECT_EQ(messages, (Strings{"c.gb\nNintendo Logo incorrect!", "Found dupes!\na.gb = b.gbc"}));

    // The host goes on collecting, while the search is expected to start over. Without clearing,
    // the messages of both runs would be compared with those of one.
    rig.host.messages.clear();
    rig.Search(dir.Str());
    EXPECT_EQ(rig.EntryPaths(), paths);
    EXPECT_EQ(rig.RowItemData(), rows);
    EXPECT_EQ(rig.host.messages, messages);
    // The directory is listed once, so the second search dropped the old list instead of adding to
    // it.
    EXPECT_EQ(rig.search.GetScannedDirs(), Strings{dir.Str()});
    EXPECT_EQ(rig.search.GetNextItemData(), 4);
    EXPECT_EQ(rig.host.panes.back(), (Panes{"4 ROMs", "1 Dupes", "1 damaged ROMs"}));
}

TEST(SearchCommands, SearchAndAddTwiceOnAFlatDirectoryDoesNothingTheSecondTime) {
    CTempDir dir;
    WriteSmallCollection(dir);
    CSearchRig rig;
    rig.search.SetRomChecks(true);
    rig.search.SetDupeCheck(true);
    rig.SearchAdd(dir.Str());
    EXPECT_EQ(rig.doc.GetEntryCount(), 4);
    // One message for the bad logo and one for the pair.
    EXPECT_EQ(rig.host.messages.size(), 2u);

    rig.host.calls.clear();
    // Opened so that gathering would leave a mark in the calls if the command got that far.
    rig.host.bDialogOpen = true;
    rig.SearchAdd(dir.Str());
    EXPECT_EQ(rig.host.calls, Strings{"selected"});  // no gathering, scan, pass or panes
    EXPECT_EQ(rig.doc.GetEntryCount(), 4);
    EXPECT_EQ(rig.host.messages.size(), 2u);
    EXPECT_EQ(rig.host.panes.size(), 1u);
    // The comparison is exact: another spelling of the directory is another directory.
    rig.host.bDialogOpen = false;
    rig.SearchAdd(dir.Str() + "/");
    // The four files are catalogued a second time under the path with the extra slash.
    EXPECT_EQ(rig.doc.GetEntryCount(), 8);
    EXPECT_EQ(rig.search.GetScannedDirs(), (Strings{dir.Str(), dir.Str() + "/"}));
}

TEST(SearchCommands, SubdirectoryItemWalksThePathWithoutItsSuffix) {
    CTempDir dir;
    WriteSmallCollection(dir, "sub");
    const std::string root = dir.Str();
    CSearchRig rig;
    rig.search.SetDupeCheck(true);
    // The item ends in "/..." and has the value 1. The top folder is recorded without that ending,
    // and it is recorded although it holds no ROM itself.
    rig.SearchAdd(root + "/...", 1);
    EXPECT_EQ(rig.search.GetScannedDirs(), (Strings{root, root + "/sub"}));
    EXPECT_EQ(rig.doc.GetEntryCount(), 4);
    EXPECT_EQ(rig.host.messages, Strings{"Found dupes!\na.gb = b.gbc"});

    // The item text never matches a scanned directory: the walk runs, finds nothing new,
    // and the pass reports the pair once more.
    rig.SearchAdd(root + "/...", 1);
    EXPECT_EQ(rig.doc.GetEntryCount(), 4);
    EXPECT_EQ(rig.host.messages,
              (Strings{"Found dupes!\na.gb = b.gbc", "Found dupes!\na.gb = b.gbc"}));
    // A walk that adds nothing still finishes as a command and writes the panes, unlike the flat
    // repeat, which stops after reading the selection.
    EXPECT_EQ(rig.host.panes.size(), 2u);
    EXPECT_EQ(rig.host.panes.back(), (Panes{"4 ROMs", "1 Dupes", "0 damaged ROMs"}));

    // The flat item of the walked path is one that was scanned.
    rig.host.calls.clear();
    rig.SearchAdd(root + "/sub");
    EXPECT_EQ(rig.host.calls, Strings{"selected"});
}

TEST(SearchCommands, OpenSearchDialogIsGatheredBeforeTheScanAndFilters) {
    CTempDir dir;
    RomRecipe japanese;
    // Destination 0x00 is the Japanese one. i.gb keeps the recipe's default and is the file the
    // filter must drop.
    japanese.nDestination = 0x00;
    dir.WriteRom("j.gb", japanese);
    dir.WriteRom("i.gb");
    for (const bool bOpen : {true, false}) {
        SCOPED_TRACE(bOpen);
        CSearchRig rig;
        rig.host.bDialogOpen = bOpen;
        // Set in both turns, but it should matter only when the dialog is open and its criteria
        // are gathered.
        rig.host.dialogCriteria.m_bJapan = 1;
        // With the dialog closed the stored criteria, which pass nothing, are not consulted.
        rig.Search(dir.Str());
        EXPECT_EQ(rig.EntryNames(), bOpen ? Strings{"j.gb"} : (Strings{"i.gb", "j.gb"}));
        EXPECT_EQ(rig.host.Count("gather"), bOpen ? 1 : 0);
        EXPECT_EQ(rig.search.GetCriteria().m_bJapan, bOpen ? 1 : 0);
        const auto gather = std::find(rig.host.calls.begin(), rig.host.calls.end(), "gather");
        const auto wait = std::find(rig.host.calls.begin(), rig.host.calls.end(), "begin-wait");
        // With the dialog closed there is no "gather" to find and the iterator is at the end, so
        // the order is checked only when it is open.
        if (bOpen) {
            EXPECT_LT(gather, wait);
        }
    }
}

TEST(SearchCommands, SearchAndAddWithDupeCheckOffKeepsTheDupeCount) {
    CTempDir dir;
    WriteSmallCollection(dir, "one");
    RomRecipe more;
    more.strTitle = "MORE";
    dir.WriteRom("two/e.gb", more);
    dir.WriteRom("two/f.gb", more);
    CSearchRig rig;
    rig.search.SetDupeCheck(true);
    rig.Search(dir.Str() + "/one");
    EXPECT_EQ(rig.search.GetDupeCount(), 1);
    rig.search.SetDupeCheck(false);
    // The second folder holds a pair as well, but with the check off no pass runs. The count stays
    // at the 1 found before, while the ROM count rises from 4 to 6.
    rig.SearchAdd(dir.Str() + "/two");
    EXPECT_EQ(rig.host.panes.back(), (Panes{"6 ROMs", "1 Dupes", "0 damaged ROMs"}));
    rig.search.SetDupeCheck(true);
    rig.host.messages.clear();
    rig.SearchAdd(dir.Str() + "/...", 1);  // nothing new; the pass covers the whole catalogue
    EXPECT_EQ(rig.host.messages,
              (Strings{"Found dupes!\na.gb = b.gbc", "Found dupes!\ne.gb = f.gb"}));
    EXPECT_EQ(rig.host.panes.back(), (Panes{"6 ROMs", "2 Dupes", "0 damaged ROMs"}));
}

TEST(SearchCommands, ProgressIsReportedAtLeastEveryThousandFiles) {
    CTempDir dir;
    const int nFiles = 2500;
    WriteDistinctFiles(dir, nFiles);
    CSearchRig rig;
    rig.search.SetDupeCheck(true);
    rig.Search(dir.Str());
    ASSERT_EQ(rig.doc.GetEntryCount(), nFiles);
    ASSERT_FALSE(rig.host.progress.empty());
    int nLast = 0;
    for (const SearchProgress& report : rig.host.progress) {
        // The scan moves the first number and the dupe pass the second, so their sum measures
        // progress over the whole command and must never fall.
        const int nDone = report.nFiles + report.nDupeEntries;
        EXPECT_GE(nDone, nLast);
        // nLast starts at zero, so the wait for the first report is held to the same limit as the
        // gaps between later ones.
        EXPECT_LE(nDone - nLast, 1000);
        EXPECT_LE(report.nFiles, nFiles);
        // The directory is checked only while files are still being scanned; in the dupe pass, and
        // at the very last file, no name is required.
        if (report.nDupeEntries == 0 && report.nFiles < nFiles) {
            EXPECT_EQ(report.strDirectory, dir.Str());
        }
        nLast = nDone;
    }
    // Scan and pass go over 2,500 entries each, 5,000 in all. The last report may come up to 1,000
    // before the end, so it must stand at 4,000 or more.
    EXPECT_GE(nLast, 2 * nFiles - 1000);  // the dupe pass reports too
    EXPECT_FALSE(rig.search.WasCancelled());
}

TEST(SearchCommands, TreeWalkThroughFoldersWithoutRomsReportsProgressAndCancels) {
    CTempDir dir;
    const int nFolders = 2500;
    // Names run from d10000 to d12499, equal in length. The folder zz sorts after them, so the
    // only ROM is reached at the end of the walk.
    for (int i = 0; i < nFolders; ++i) dir.MakeDir("d" + std::to_string(10000 + i));
    dir.WriteRom("zz/last.gb");
    struct Case {
        int nCancelAtReport;  // 0: never
        bool bLastCatalogued;
    };
    for (const Case c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
        CSearchRig rig;
        int nReports = 0;
        rig.host.onProgress = [&](const SearchProgress&) {
            // Counts from 1, so a case value of 0 never matches and the walk runs to its end; 1
            // cancels at the first report and 2 at the second.
            return ++nReports != c.nCancelAtReport;
        };
        rig.Search(dir.Str() + "/...", 1);
        ASSERT_FALSE(rig.host.progress.empty());
        int nLast = 0;
        for (const SearchProgress& report : rig.host.progress) {
            // The one ROM lies in the last folder, so reports can be driven only by folders
            // entered, not by files.
            EXPECT_EQ(report.nFiles, 0);
            EXPECT_LE(report.nDirectories - nLast, 1000);
            EXPECT_NE(report.strDirectory, dir.Str());  // a folder of the walk, named as walked
            // zz too: the scan may report while it waits for the walk's threads there.
            EXPECT_EQ(report.strDirectory.rfind(dir.Str() + "/", 0), 0u) << report.strDirectory;
            nLast = report.nDirectories;
        }
        EXPECT_EQ(rig.search.WasCancelled(), c.nCancelAtReport != 0);
        if (c.nCancelAtReport != 0) {
            // The report that cancels is the last one: none may follow it.
            EXPECT_EQ(static_cast<int>(rig.host.progress.size()), c.nCancelAtReport);
            // The folders entered before the cancel are done; no later one is.
            EXPECT_EQ(static_cast<int>(rig.search.GetScannedDirs().size()), nLast);
        } else {
            // The 2,500 empty folders, zz and the top folder itself make 2,502.
            EXPECT_EQ(static_cast<int>(rig.search.GetScannedDirs().size()), nFolders + 2);
            EXPECT_GE(nLast, nFolders - 1000);
        }
        EXPECT_EQ(rig.doc.GetEntryCount(), c.bLastCatalogued ? 1 : 0);
    }
}

TEST(SearchCommands, CancelDuringTheScanKeepsWhatWasCatalogued) {
    CTempDir dir;
    // These sort after a0.gb and a1.gb, which makes 1,202 gb files; z.gbc is the only file of the
    // other kind and brings the total to 1,203.
    WriteDistinctFiles(dir, 1200);
    dir.WriteRom("a0.gb");  // a pair, catalogued first: a dupe pass would report it
    dir.WriteRom("a1.gb");
    dir.WriteRom("z.gbc");
    CSearchRig rig;
    rig.search.SetDupeCheck(true);
    int nFilesAtCancel = -1;
    rig.host.onProgress = [&](const SearchProgress& report) {
        nFilesAtCancel = report.nFiles;
        // Cancels at the first report, wherever that comes, so the checks below use the count it
        // gave.
        return false;
    };
    rig.Search(dir.Str());
    ASSERT_EQ(rig.host.progress.size(), 1u);
    EXPECT_TRUE(rig.search.WasCancelled());
    EXPECT_EQ(rig.doc.GetEntryCount(), nFilesAtCancel);
    // The cancel must land before the last gb file, or it would not show that the scan stopped
    // early.
    EXPECT_LT(nFilesAtCancel, 1202);
    EXPECT_EQ(rig.search.GetRomCount(), nFilesAtCancel);
    EXPECT_EQ(static_cast<int>(rig.RowItemData().size()), nFilesAtCancel);
    EXPECT_TRUE(rig.host.messages.empty());  // no dupe pass
    // A directory scanned in part does not count as scanned. If it did, the Search & Add below
    // would pass it over.
    EXPECT_TRUE(rig.search.GetScannedDirs().empty());
    EXPECT_EQ(rig.host.panes.back(),
              (Panes{std::to_string(nFilesAtCancel) + " ROMs", "0 Dupes", "0 damaged ROMs"}));
    EXPECT_EQ(rig.host.Count("begin-wait"), 1);  // the gbc files are not looked at
    EXPECT_EQ(rig.host.nWaitDepth, 0);

    // The next command starts afresh and is not cancelled by the last one.
    rig.host.onProgress = nullptr;
    rig.SearchAdd(dir.Str());
    EXPECT_FALSE(rig.search.WasCancelled());
    // The whole directory is read again and added to what was kept, so files catalogued before the
    // cancel now appear twice.
    EXPECT_EQ(rig.doc.GetEntryCount(), nFilesAtCancel + 1203);
}

TEST(SearchCommands, CancelDuringTheDupePassKeepsThePairsCounted) {
    CTempDir dir;
    // Pairs of copies: entries 2k and 2k + 1 are duplicates.
    const int nPairs = 700;
    for (int k = 0; k < nPairs; ++k) {
        const HeaderBlock block = NumberedHeader(k);
        for (int copy = 0; copy < 2; ++copy) {
            // With k = 3 the block goes into f00006.gb and f00007.gb, so the copies of a pair are
            // neighbours in the catalogue.
            dir.WriteBytes(Name(2 * k + copy), {block.begin(), block.end()});
        }
    }
    CSearchRig rig;
    rig.search.SetDupeCheck(true);
    int nEntriesAtCancel = -1;
    rig.host.onProgress = [&](const SearchProgress& report) {
        // Reports of the scan itself are let through: the cancel has to come in the pass, when all
        // entries are catalogued.
        if (report.nDupeEntries == 0) return true;
        nEntriesAtCancel = report.nDupeEntries;
        return false;
    };
    rig.Search(dir.Str());
    ASSERT_GT(nEntriesAtCancel, 0);
    EXPECT_TRUE(rig.search.WasCancelled());
    EXPECT_EQ(rig.doc.GetEntryCount(), 2 * nPairs);
    // The first entry of a pair has an even number, so the pairs found are the even numbers below
    // nEntriesAtCancel. After 5 entries these are 0, 2 and 4, giving 3; after 4 they are 0 and 2,
    // giving 2.
    const int nExpected = (nEntriesAtCancel + 1) / 2;  // the pairs whose first entry was done
    EXPECT_EQ(rig.search.GetDupeCount(), nExpected);
    EXPECT_EQ(static_cast<int>(rig.host.messages.size()), nExpected);
    EXPECT_EQ(rig.host.panes.back().strDupes, std::to_string(nExpected) + " Dupes");
}

TEST(SearchCommands, CommandStartedInsideARunningCommandDoesNothing) {
    CTempDir dir;
    WriteSmallCollection(dir);
    CTempDir other;
    other.WriteRom("z.gb");
    CSearchRig rig;
    rig.search.SetRomChecks(true);
    // The box for the damaged c.gb opens in the middle of the scan. Selecting another folder and
    // starting both commands there must neither disturb the running scan nor catalogue z.gb.
    rig.host.onMessage = [&](const std::string&) {
        EXPECT_TRUE(rig.search.IsRunning());
        rig.host.Select(other.Str());
        rig.search.OnSearch();
        rig.search.OnSearchAdd();
    };
    rig.Search(dir.Str());
    EXPECT_FALSE(rig.search.IsRunning());
    EXPECT_EQ(rig.EntryNames(), (Strings{"a.gb", "c.gb", "d.gb", "b.gbc"}));
    // The outer command writes the panes once; a nested one that got through would have written
    // them again.
    EXPECT_EQ(rig.host.panes.size(), 1u);
}

namespace {

// Holds what the switches under test can change: the criteria and archives change the paths, the
// ROM checks the statuses and messages, the Dupe Check the count and messages.
struct SettingsOutcome {
    Strings paths;
    std::vector<int> statuses;
    Strings messages;
    std::int64_t nDupes = 0;
    bool operator==(const SettingsOutcome&) const = default;
};

SettingsOutcome OutcomeOf(const CSearchRig& rig) {
    SettingsOutcome outcome{rig.EntryPaths(), {}, rig.host.messages, rig.search.GetDupeCount()};
    for (int i = 0; i < rig.doc.GetEntryCount(); ++i) {
        outcome.statuses.push_back(rig.doc.GetEntry(i).m_status);
    }
    return outcome;
}

// More than a thousand small images in two folders (so a progress report comes while the
// workers have read ahead of the scan), a few copies among them, one in a zip.
void WriteSwitchCollection(const CTempDir& dir) {
    for (int i = 0; i < 1100; ++i) {
        RomRecipe rom;
        // Files 1000 to 1099 repeat the seeds of files 0 to 99, and their destinations too, as the
        // parity is the same. That makes 100 pairs, with one copy in a and the other in b.
        rom.nSeed = static_cast<std::uint32_t>(i % 1000 + 1);
        rom.nSize = 512;
        // Destinations alternate, so a filter on Japan keeps the even-numbered files and drops the
        // odd ones.
        rom.nDestination = i % 2 == 0 ? 0x00 : 0x01;
        dir.WriteRom(std::string(i < 550 ? "a/" : "b/") + Name(i), rom);
    }
    RomRecipe zipped;
    zipped.nSeed = 5000;
    // Seed 5000 is used nowhere else, so the ROM in the zip is not a copy of another. It can turn
    // up only when archives are looked into.
    fixture::WriteZip(dir.Str() + "/b/z.zip", {{"in.gb", fixture::MakeRomImage(zipped)}});
}

}  // namespace

// A switch turned while a command runs (in a progress report, as a caller of the core may, or
// in a message box) is the next command's: the running one keeps what it began with, even for
// what its workers read after the change.
TEST(SearchCommands, ACommandKeepsTheSettingsItBeganWithAndTheNextTakesTheNewOnes) {
    CTempDir dir;
    WriteSwitchCollection(dir);
    struct Case {
        const char* szName;
        bool bOn;  // the switch as the command begins
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*set)(CCatalogSearch& search, bool bOn);
        bool bDialog = false;  // the search dialog's window is open
    };
    const Case cases[] = {
        {"ROM checks on", false, [](CCatalogSearch& s, bool b) { s.SetRomChecks(b); }},
        {"ROM checks off", true, [](CCatalogSearch& s, bool b) { s.SetRomChecks(b); }},
        {"Dupe Check on", false, [](CCatalogSearch& s, bool b) { s.SetDupeCheck(b); }},
        {"Look in Archives on", false, [](CCatalogSearch& s, bool b) { s.SetArchives(b); }},
        {"Look in Archives off", true, [](CCatalogSearch& s, bool b) { s.SetArchives(b); }},
        {"the criteria", false,
         [](CCatalogSearch& s, bool b) {
             SearchCriteria criteria;
             criteria.m_bJapan = b ? 1 : 0;
             s.SetCriteria(criteria);
         },
         true},
    };
    const std::string strTree = dir.Str() + "/...";
    for (const bool bReadAhead : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.szName) + (bReadAhead ? ", read ahead" : ""));
            // Runs two searches on one rig and returns both outcomes. bOn is the switch at the
            // start; with bTurn it is flipped once during the first search, so the second runs
            // with the new value.
            const auto run = [&](bool bOn, bool bTurn) {
                CSearchRig rig;
                rig.search.SetReadAhead(bReadAhead);
                rig.host.bModal = false;
                rig.host.bDialogOpen = c.bDialog;
                c.set(rig.search, bOn);
                // The dialog's criteria are gathered as the command begins.
                rig.host.dialogCriteria = rig.search.GetCriteria();
                bool bTurned = false;
                rig.host.onProgress = [&](const SearchProgress& report) {
                    // Waits for a report with files done, so the scan is well under way when the
                    // switch is turned.
                    if (bTurn && !bTurned && report.nFiles > 0) {
                        c.set(rig.search, !bOn);
                        bTurned = true;
                    }
                    return true;
                };
                rig.Search(strTree, kScanWithSubdirectories);
                // Makes sure the flip took place. Without it the first outcome would match the
                // reference for the wrong reason.
                EXPECT_EQ(bTurned, bTurn);
                SettingsOutcome outcome = OutcomeOf(rig);
                // The next command takes the switch as it was turned.
                rig.host.onProgress = nullptr;
                // The host keeps messages from one command to the next, so they are cleared to
                // leave the second outcome with its own only.
                rig.host.messages.clear();
                // An open dialog is gathered again at the next start and would put the old
                // criteria back over the new ones, so it is given the current ones first.
                rig.host.dialogCriteria = rig.search.GetCriteria();
                rig.Search(strTree, kScanWithSubdirectories);
                return std::pair(std::move(outcome), OutcomeOf(rig));
            };
            // The reference outcomes come from runs in which nothing is turned: one with the
            // switch at its starting value, one with the opposite.
            const SettingsOutcome kept = run(c.bOn, false).first;
            const SettingsOutcome turned = run(!c.bOn, false).first;
            // If both settings gave the same outcome, the two comparisons after it could not tell
            // which one a command had used.
            ASSERT_NE(kept, turned);
            const auto [during, next] = run(c.bOn, true);
            EXPECT_EQ(during, kept);
            EXPECT_EQ(next, turned);
        }
    }
}
