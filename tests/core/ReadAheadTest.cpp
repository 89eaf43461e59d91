// The scan with worker threads reading ahead must catalogue exactly what the scan on one
// thread catalogues: the same entries, rows, statuses, messages and file error, in order.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "catalog/CatalogSearch.h"
#include "catalog/OrbiscoDoc.h"
#include "catalog/WalkReadAhead.h"
#include "header/GameboyHeader.h"
#include "platform/FileError.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

namespace {

namespace fs = std::filesystem;
using fixture::CSearchRig;
using fixture::CTempDir;
using fixture::RomRecipe;

// The pattern must take exactly one int. The result is cut at 31 characters, which the names and
// titles built here stay well under: "r%04d." with 7 gives "r0007.".
std::string Name(const char* szPattern, int n) {
    char szName[32];
    std::snprintf(szName, sizeof szName, szPattern, n);
    return szName;
}

// Seed and title come from the same number, so a title read back from the catalogue tells which
// recipe a file was written from. A damaged ROM differs only in that its checksum is left unfixed.
RomRecipe Rom(int nSeed, bool bDamaged) {
    RomRecipe rom;
    rom.nSeed = static_cast<std::uint32_t>(nSeed);
    rom.strTitle = Name("ROM %d", nSeed);
    rom.bFixChecksum = !bDamaged;
    return rom;
}

// nFiles images in dir/strSub named <prefix>NNNN.<ext>, every 41st with a wrong checksum.
// Full-size images for the checks; 512-byte heads otherwise.
void WriteFolder(const CTempDir& dir, const std::string& strSub, int nFiles, bool bFull,
                 const std::string& strExt = "gb") {
    // strSub is put straight in front of the name, so it must be empty or end in a slash. Counting
    // from zero makes the number in a name equal to the file's place in a flat folder of one
    // extension.
    for (int i = 0; i < nFiles; ++i) {
        const std::string strName = strSub + Name("r%04d.", i) + strExt;
        // The remainder 7 makes r0007 the first damaged file, then r0048, r0089 and so on; tests
        // below rely on that. The seed is one more than the number in the name, so r0009 is titled
        // "ROM 10".
        RomRecipe rom = Rom(i + 1, i % 41 == 7);
        if (!bFull) rom.nSize = 512;
        dir.WriteRom(strName, rom);
    }
}

// Every file below the folder leaves the page cache, so the search finds it cold where the
// file system lets pages go.
void Evict(const CTempDir& dir) {
    // Call it after the last file of the fixture is written, since it covers just what is on disk
    // at that moment.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.Path())) {
        if (!entry.is_regular_file()) continue;
        // The files were written a moment ago, and POSIX_FADV_DONTNEED leaves dirty pages in the
        // cache. That is why fdatasync comes first: without it the advice could have little
        // effect. A length of zero in the advice means up to the end of the file.
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        // A file that cannot be opened is skipped: a warm page changes how fast the scan runs, not
        // what it is expected to catalogue.
        if (fd < 0) continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// What one scan left behind, in a form two runs can be compared by. The vectors from paths to
// statuses run in parallel, one element for an entry of the document; rows, messages and calls
// have lengths of their own.
struct Outcome {
    std::vector<std::string> paths;  // relative to the fixture folder
    std::vector<std::string> names;
    std::vector<std::string> titles;
    std::vector<HeaderBlock> headers;
    std::vector<int> statuses;
    std::vector<int> rows;
    std::vector<std::string> messages;
    std::vector<std::string> calls;  // without the progress reports, which follow the clock
    std::string strError;            // relative path and reason, or empty
    int nRoms = 0;
    int nDamaged = 0;
    // Left out of the comparison below, because it is meant to differ: zero with reading ahead
    // off, more than zero with it on.
    long long nReadAhead = 0;
    bool operator==(const Outcome& other) const {
        return paths == other.paths && names == other.names && titles == other.titles &&
               headers == other.headers && statuses == other.statuses && rows == other.rows &&
               messages == other.messages && calls == other.calls && strError == other.strError &&
               nRoms == other.nRoms && nDamaged == other.nDamaged;
    }
};

// Each run has a temporary folder of its own, so full paths would never match between two runs.
// Searching backwards from position 0 can only match at the start, which makes it a prefix test.
// The slash after the root stays, giving "/r0001.gb"; a path outside the root comes back whole.
std::string Relative(const std::string& strPath, const CTempDir& dir) {
    const std::string strRoot = dir.Str();
    return strPath.rfind(strRoot, 0) == 0 ? strPath.substr(strRoot.size()) : strPath;
}

// A case is run more than once, each time on a new folder and a new rig, so build must write the
// same files every time and run must reset state it keeps outside the rig.
struct ScanCase {
    const char* szName;
    std::function<void(const CTempDir&)> build;
    // Runs the scan; may set hooks on the rig's host first.
    std::function<void(CSearchRig&, const CTempDir&)> run;
};

// Runs the case from nothing and gathers the result. Reading ahead is set before run is called, so
// a case can add settings and hooks but starts with the mode under test.
Outcome RunCase(const ScanCase& scanCase, bool bReadAhead) {
    const CTempDir dir;
    scanCase.build(dir);
    CSearchRig rig;
    rig.search.SetReadAhead(bReadAhead);
    Outcome outcome;
    try {
        // A file error ends the scan but not the gathering: the entries catalogued before it are
        // still copied out below, so two runs are compared on how far they got as well as on the
        // error. Other exceptions pass through and fail the test.
        scanCase.run(rig, dir);
    } catch (const CFileError& e) {
        outcome.strError = Relative(e.GetPath(), dir) + ": " + e.GetReason();
    }
    for (int i = 0; i < rig.doc.GetEntryCount(); ++i) {
        const CRomEntry& entry = rig.doc.GetEntry(i);
        outcome.paths.push_back(Relative(entry.m_locator.strPath, dir));
        outcome.names.push_back(entry.m_strFileName);
        outcome.titles.push_back(CGameboyHeader::GetTitle(entry.m_header.data()));
        outcome.headers.push_back(entry.m_header);
        outcome.statuses.push_back(entry.m_status);
    }
    outcome.rows = rig.RowItemData();
    outcome.messages = rig.host.messages;
    for (const std::string& call : rig.host.calls) {
        if (call != "progress") outcome.calls.push_back(call);
    }
    outcome.nRoms = rig.search.GetRomCount();
    outcome.nDamaged = rig.search.GetDamagedCount();
    outcome.nReadAhead = rig.search.GetFilesReadAhead();
    return outcome;
}

// hardware_concurrency may return 0 when the number is not known. That counts as one processor
// here, and the tests then ask for equal catalogues without asking that files were read ahead.
bool ReadsAheadHere() {
    return std::thread::hardware_concurrency() > 1;
}

// At the first message box, rewrites in strSub the file numbered nAhead after the damaged
// one (a new title, now damaged too) and the one after that (a new title, sound).
std::function<void(const std::string&)> ChangeLaterFiles(const CTempDir& dir,
                                                         const std::string& strSub, int nAhead,
                                                         bool* pDone) {
    // The hook holds dir by reference and pDone as a pointer, so both must outlive the search that
    // calls it.
    return [&dir, strSub, nAhead, pDone](const std::string& strMessage) {
        // Only the first box changes files. Later boxes, including the one for the file damaged
        // here, must leave the folder alone or the expected contents would keep moving.
        if (*pDone) return;
        *pDone = true;
        // The four digits after the "r" are read as a decimal number, so "r0007.gb" gives 7. A
        // message that does not start with such a name would make stoi throw or name the wrong
        // file.
        const int nDamaged = std::stoi(strMessage.substr(1, 4));  // "rNNNN.gb\n..."
        // With box 7 and nAhead 3, r0010 becomes "ROM 9007" and r0011 becomes "ROM 9500". Neither
        // title is given out by WriteFolder in these tests, so a copy read before the box would
        // show.
        dir.WriteRom(strSub + Name("r%04d.gb", nDamaged + nAhead), Rom(9000 + nDamaged, true));
        dir.WriteRom(strSub + Name("r%04d.gb", nDamaged + nAhead + 1), Rom(9500, false));
    };
}

TEST(ReadAhead, CataloguesWhatTheSingleThreadedScanCatalogues) {
    // Kept outside the cases because the hooks point at it while the searches run.
    bool bChanged = false;
    const std::vector<ScanCase> cases = {
        {"thousands of heads, a folder named like a ROM",
         [](const CTempDir& dir) {
             // The folder takes a name the scan matches, and reading it fails with "Is a
             // directory". Both runs must stop at the same entry with the same error, although
             // workers may have read files beyond it.
             WriteFolder(dir, "", 3000, false);
             fs::remove(dir.Path() / "r1500.gb");
             dir.MakeDir("r1500.gb");
         },
         [](CSearchRig& rig, const CTempDir& dir) { rig.Search(dir.Str()); }},
        {"thousands of heads, a dangling link",
         [](const CTempDir& dir) {
             WriteFolder(dir, "", 3000, false);
             fs::remove(dir.Path() / "r2222.gb");
             // The link is listed by name like a file, but its target does not exist, so the
             // failure comes on opening it rather than on reading.
             fs::create_symlink(dir.Path() / "missing", dir.Path() / "r2222.gb");
         },
         [](CSearchRig& rig, const CTempDir& dir) { rig.Search(dir.Str()); }},
        {"thousands of heads, all readable, gb and gbc",
         [](const CTempDir& dir) {
             WriteFolder(dir, "", 2000, false);
             // The numbers repeat those of the first folder, so r0000.gb and r0000.GBC stand side
             // by side; the extension here is in capitals.
             WriteFolder(dir, "", 700, false, "GBC");
         },
         [](CSearchRig& rig, const CTempDir& dir) { rig.Search(dir.Str()); }},
        {"ROM checks, files changed while a damage box is open",
         [](const CTempDir& dir) { WriteFolder(dir, "", 300, true); },
         [&bChanged](CSearchRig& rig, const CTempDir& dir) {
             // The case runs twice. Without the reset the second run would find the flag set and
             // change no files, and the two outcomes would differ for that reason alone.
             bChanged = false;
             rig.search.SetRomChecks(true);
             rig.host.onMessage = ChangeLaterFiles(dir, "", 3, &bChanged);
             rig.Search(dir.Str());
         }},
        // Read cold, whole files get more workers part of the way through.
        {"ROM checks, a tree read cold",
         [](const CTempDir& dir) {
             WriteFolder(dir, "a/", 100, true);
             WriteFolder(dir, "a/b/", 100, true, "gbc");
             Evict(dir);
         },
         [](CSearchRig& rig, const CTempDir& dir) {
             rig.search.SetRomChecks(true);
             rig.Search(dir.Str() + "/...", kScanWithSubdirectories);
         }},
        {"ROM checks, a folder read cold",
         [](const CTempDir& dir) {
             WriteFolder(dir, "", 150, true);
             Evict(dir);
         },
         [](CSearchRig& rig, const CTempDir& dir) {
             rig.search.SetRomChecks(true);
             rig.Search(dir.Str());
         }},
        {"ROM checks, a tree, files changed in the next folder while a box is open",
         [](const CTempDir& dir) {
             WriteFolder(dir, "a/", 120, true);
             WriteFolder(dir, "b/", 120, true);
             WriteFolder(dir, "b/c/", 60, false);
         },
         [&bChanged](CSearchRig& rig, const CTempDir& dir) {
             bChanged = false;
             rig.search.SetRomChecks(true);
             // b/r0014 and b/r0015 are rewritten in the box of a/r0007.
             rig.host.onMessage = ChangeLaterFiles(dir, "b/", 7, &bChanged);
             rig.Search(dir.Str() + "/...", kScanWithSubdirectories);
         }},
    };
    for (const ScanCase& scanCase : cases) {
        SCOPED_TRACE(scanCase.szName);
        // The single-threaded run supplies the expected values; nothing about the catalogue is
        // written out by hand here.
        const Outcome off = RunCase(scanCase, false);
        const Outcome on = RunCase(scanCase, true);
        // Shows that the switch really turned reading ahead off. Otherwise the comparison could be
        // between two runs of the same kind.
        EXPECT_EQ(off.nReadAhead, 0);
        if (ReadsAheadHere()) {
            EXPECT_GT(on.nReadAhead, 0);
        }
        // Two empty catalogues would be equal too, so the reference run must have found a fair
        // number of files.
        EXPECT_GT(off.paths.size(), 50u);
        // The fields most likely to explain a difference are compared one by one, so a failure
        // prints them. The last check covers the rest: names, headers, rows, calls and counts.
        EXPECT_EQ(on.paths, off.paths);
        EXPECT_EQ(on.titles, off.titles);
        EXPECT_EQ(on.statuses, off.statuses);
        EXPECT_EQ(on.messages, off.messages);
        EXPECT_EQ(on.strError, off.strError);
        EXPECT_TRUE(on == off);
    }
}

// A search with subfolders reads across folders, the listing done ahead by a thread of its
// own; whatever the listing and the walk disagree on, the scan reads itself.
TEST(ReadAhead, WalkingATreeCataloguesWhatTheSingleThreadedWalkCatalogues) {
    const auto searchTree = [](CSearchRig& rig, const CTempDir& dir) {
        rig.Search(dir.Str() + "/...", kScanWithSubdirectories);
    };
    // Writes 1,276 files: 1,236 in the 24 inner folders, 30 at the top and 10 in f03. That is more
    // than the ring of 1,024 files, so the listing cannot run to its end before the scan takes
    // files from it.
    const auto nested = [](const CTempDir& dir) {
        for (int i = 0; i < 24; ++i) {
            // Folder i holds its files one level further down, in g0, g1 or g2 by i % 3: f05/g2
            // gets 45 files. The cases below name folders by this rule.
            const std::string strSub = Name("f%02d/", i) + Name("g%d/", i % 3);
            WriteFolder(dir, strSub, 40 + i, false, i % 4 == 0 ? "GBC" : "gb");
        }
        WriteFolder(dir, "", 30, false);
        // f03 now has files of its own beside the subfolder g0, so the walk meets both kinds in
        // one folder.
        WriteFolder(dir, "f03/", 10, false, "gbc");
        // A folder whose name looks like a ROM file: the listing thread and the walk must come to
        // the same end over it.
        dir.MakeDir("f05/z.gb");
    };
    bool bChanged = false;
    const std::vector<ScanCase> cases = {
        {"more files across folders than are read ahead, boxes that do not wait", nested,
         [&](CSearchRig& rig, const CTempDir& dir) {
             rig.host.bModal = false;
             searchTree(rig, dir);
         }},
        {"a link back to the top and a second way into a walked folder",
         [&](const CTempDir& dir) {
             nested(dir);
             // This link makes the tree a loop, and the next one gives f07 a second path. The
             // listing ahead and the walk must agree on which folders are entered, and in which
             // order.
             fs::create_directory_symlink(dir.Path(), dir.Path() / "f01" / "up");
             fs::create_directory_symlink(dir.Path() / "f07", dir.Path() / "f02" / "again");
         },
         [&](CSearchRig& rig, const CTempDir& dir) {
             rig.host.bModal = false;
             searchTree(rig, dir);
         }},
        {"Search & Add of the top after one of its folders was searched", nested,
         [&](CSearchRig& rig, const CTempDir& dir) {
             rig.host.bModal = false;
             // The 42 files of this folder are in the catalogue before the tree is searched, so
             // the second command has to deal with a folder already scanned in the middle of its
             // walk.
             rig.Search(dir.Str() + "/f02/g2");
             rig.SearchAdd(dir.Str() + "/...", kScanWithSubdirectories);
         }},
        {"ROM checks switched on in a progress report", nested,
         [&](CSearchRig& rig, const CTempDir& dir) {
             rig.host.bModal = false;
             rig.host.onProgress = [&rig](const SearchProgress& report) {
                 // By the time 300 files are done, the workers may hold files read under the
                 // setting the command began with. Returning true lets the scan go on.
                 if (report.nFiles >= 300) rig.search.SetRomChecks(true);
                 return true;
             };
             searchTree(rig, dir);
         }},
        {"ROM checks, files changed in the next folder while a box waits",
         [](const CTempDir& dir) {
             WriteFolder(dir, "a/", 120, true);
             WriteFolder(dir, "b/", 120, true);
             WriteFolder(dir, "b/c/", 60, false);
         },
         [&](CSearchRig& rig, const CTempDir& dir) {
             bChanged = false;
             rig.search.SetRomChecks(true);
             rig.host.onMessage = ChangeLaterFiles(dir, "b/", 7, &bChanged);
             searchTree(rig, dir);
         }},
        {"a dangling link deep in the tree",
         [&](const CTempDir& dir) {
             nested(dir);
             // f09 has the inner folder g0, as 9 % 3 is 0, and 49 files in it, so r0030.gb exists
             // to be replaced.
             fs::remove(dir.Path() / "f09" / "g0" / "r0030.gb");
             fs::create_symlink(dir.Path() / "gone", dir.Path() / "f09" / "g0" / "r0030.gb");
         },
         [&](CSearchRig& rig, const CTempDir& dir) {
             rig.host.bModal = false;
             searchTree(rig, dir);
         }},
    };
    for (const ScanCase& scanCase : cases) {
        SCOPED_TRACE(scanCase.szName);
        const Outcome off = RunCase(scanCase, false);
        const Outcome on = RunCase(scanCase, true);
        if (ReadsAheadHere()) {
            EXPECT_GT(on.nReadAhead, 0);
        }
        EXPECT_GT(off.paths.size(), 50u);
        EXPECT_EQ(on.paths, off.paths);
        EXPECT_EQ(on.statuses, off.statuses);
        EXPECT_EQ(on.messages, off.messages);
        EXPECT_EQ(on.strError, off.strError);
        EXPECT_TRUE(on == off);
    }
}

// Whole files are listed ahead by the bytes they hold: as many as 256 middling ROMs take, never
// fewer than 256 files, never more than the ring of 1,024.
TEST(ReadAhead, WholeFilesAreListedAheadByTheBytesTheyHold) {
    // The expected leads fit a budget of 256 files of 256 KiB, which is 64 MiB, divided by the
    // mean size so far. At 128 KiB that gives 512 files. At 8 MiB it gives 8, raised to 256; at
    // 512 bytes it gives 131,072, cut to 1,024.
    constexpr std::uint64_t kKiB = 1024;
    // nBytes is the total over nEntries files, so their quotient is the mean size. Two rows have
    // no bytes: with no files read the lead stays at 256, while seven empty files give the full
    // 1,024.
    const struct {
        const char* szWhat;
        std::uint64_t nBytes;
        std::uint64_t nEntries;
        std::size_t nLead;
    } cases[] = {
        {"nothing read yet", 0, 0, 256},
        {"middling ROMs", 10 * 256 * kKiB, 10, 256},
        {"large ROMs", 5 * 8192 * kKiB, 5, 256},
        {"ROMs of half that size", 4 * 128 * kKiB, 4, 512},
        {"header-sized files", 1000 * 512, 1000, 1024},
        {"empty files", 0, 7, 1024},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CWalkReadAhead::WholeFileLead(c.nBytes, c.nEntries), c.nLead) << c.szWhat;
    }
}

TEST(ReadAhead, ErrorIsRaisedWhenTheScanReachesTheFile) {
    struct Case {
        const char* szName;
        // The number of the spoilt file and also of the entries expected before it, since names
        // count from r0000: 40 means r0000 to r0039 are catalogued.
        int nAt;
        std::function<void(const CTempDir&, const std::string&)> spoil;
        const char* szReason;
    };
    const std::vector<Case> cases = {
        {"folder", 1500, [](const CTempDir& dir, const std::string& s) { dir.MakeDir(s); },
         "Is a directory"},
        {"dangling link", 40,
         [](const CTempDir& dir, const std::string& s) {
             fs::create_symlink(dir.Path() / "gone", dir.Path() / s);
         },
         "No such file or directory"},
        {"last match", 2999, [](const CTempDir& dir, const std::string& s) { dir.MakeDir(s); },
         "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        const std::string strSpoilt = Name("r%04d.gb", c.nAt);
        // The lambdas refer to c and strSpoilt, which is sound because the case is run within the
        // same turn of the loop.
        const ScanCase scanCase{
            c.szName,
            [&](const CTempDir& dir) {
                WriteFolder(dir, "", 3000, false);
                // The name has to be free first: neither a folder nor a link can be made over an
                // existing file.
                fs::remove(dir.Path() / strSpoilt);
                c.spoil(dir, strSpoilt);
            },
            [](CSearchRig& rig, const CTempDir& dir) { rig.Search(dir.Str()); }};
        const Outcome on = RunCase(scanCase, true);
        EXPECT_EQ(on.strError, "/" + strSpoilt + ": " + c.szReason);
        // A fatal check, because names.back() below needs at least one entry. The exact count also
        // shows that files read ahead beyond the spoilt one did not slip into the catalogue.
        ASSERT_EQ(on.names.size(), static_cast<std::size_t>(c.nAt));
        EXPECT_EQ(on.names.back(), Name("r%04d.gb", c.nAt - 1));
        // The rows of the list must keep step with the entries even when the scan ends in an
        // error.
        EXPECT_EQ(on.rows.size(), on.names.size());
    }
}

TEST(ReadAhead, FilesChangedInABoxAreReadAgain) {
    // The changed files must be catalogued as they are after the box, not as read before it.
    bool bChanged = false;
    const ScanCase scanCase{"changed", [](const CTempDir& dir) { WriteFolder(dir, "", 200, true); },
                            [&bChanged](CSearchRig& rig, const CTempDir& dir) {
                                bChanged = false;
                                rig.search.SetRomChecks(true);
                                rig.host.onMessage = ChangeLaterFiles(dir, "", 2, &bChanged);
                                rig.Search(dir.Str());
                            }};
    const Outcome on = RunCase(scanCase, true);
    // The first damaged file is r0007; r0009 and r0010 were rewritten while its box was open.
    ASSERT_GE(on.titles.size(), 11u);
    // Contents read before the box would show "ROM 10" here and "ROM 11" in the next entry.
    EXPECT_EQ(on.titles[9], "ROM 9007");
    EXPECT_EQ(on.titles[10], "ROM 9500");
    EXPECT_EQ(on.statuses[9], kRomBadChecksum);
    EXPECT_EQ(on.statuses[10], kRomSound);
    ASSERT_GE(on.messages.size(), 2u);
    // The rewritten r0009 is reported as damaged, so the check ran on the new contents too.
    // Unchanged, it would be sound, and the second message would be about r0048.
    EXPECT_EQ(on.messages[1], "r0009.gb\nChecksum incorrect!");
}

TEST(ReadAhead, CancelKeepsTheFilesBeforeIt) {
    // Where a cancel lands follows the clock; what was catalogued up to it must be the
    // single-threaded catalogue's first files.
    const auto build = [](const CTempDir& dir) { WriteFolder(dir, "", 3000, false); };
    const ScanCase full{"full", build,
                        [](CSearchRig& rig, const CTempDir& dir) { rig.Search(dir.Str()); }};
    const Outcome off = RunCase(full, false);
    ASSERT_EQ(off.paths.size(), 3000u);
    // The numbers are the least count of files to cancel at: at the first chance, and at two
    // places well into the scan.
    for (const int nCancelAt : {1, 1000, 1999}) {
        SCOPED_TRACE(nCancelAt);
        // Stays at -1 if no report reaches the wanted count, which the check after the run then
        // catches.
        int nFilesAtCancel = -1;
        const ScanCase cancelled{"cancelled", build, [&](CSearchRig& rig, const CTempDir& dir) {
                                     rig.host.onProgress = [&](const SearchProgress& report) {
                                         // Reports do not come for each file, so the count may
                                         // have passed nCancelAt. The count in the report is what
                                         // the catalogue is measured against.
                                         if (report.nFiles < nCancelAt) return true;
                                         nFilesAtCancel = report.nFiles;
                                         return false;
                                     };
                                     rig.Search(dir.Str());
                                     EXPECT_TRUE(rig.search.WasCancelled());
                                 }};
        const Outcome on = RunCase(cancelled, true);
        ASSERT_GE(nFilesAtCancel, nCancelAt);
        ASSERT_EQ(on.paths.size(), static_cast<std::size_t>(nFilesAtCancel));
        // The three-iterator form compares as many elements as the cancelled run has, which makes
        // this a test that one list is the start of the other.
        EXPECT_TRUE(std::equal(on.paths.begin(), on.paths.end(), off.paths.begin()));
        EXPECT_TRUE(std::equal(on.headers.begin(), on.headers.end(), off.headers.begin()));
    }
}

}  // namespace
