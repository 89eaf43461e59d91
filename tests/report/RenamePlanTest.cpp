// The rename plan is run by sh in a folder of its own and then undone: every file must end
// where and as it was, whatever bytes its name holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DatFixture.h"
#include "dat/DatReader.h"
#include "dat/DatVerifier.h"
#include "platform/OutputPaths.h"
#include "report/RenamePlan.h"
#include "support/ChildProcess.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"
#include "support/ZipFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace datfixture;
using fixture::CTempDir;

// Makes rename plans from searched folders, runs the generated sh scripts for real and compares
// snapshots of the folder from before and after. PlanRun searches a folder against a DAT set and
// makes plans on request, Script turns a plan into the rename or the undo text, RunScript executes
// it, and StateOf records names, contents and times. A plan depends on the disk as it is when Plan
// is called, so tests that remove a file do so after the search and before the plan. The remaining
// tests cover file name cleaning, shell quoting, clashing names and roms with identical content.
Bytes Image(std::uint32_t nSeed) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    return fixture::MakeRomImage(rom);
}

// What a folder holds: each file's name (bytes), content and modification time.
struct FileState {
    std::string strContent;
    std::int64_t nSeconds = 0;
    long nNanoseconds = 0;
    // Equality covers the times as well, so a file that was copied and got a new date counts as
    // changed.
    bool operator==(const FileState&) const = default;
};
using FolderState = std::map<std::string, FileState>;

FolderState StateOf(const fs::path& dir) {
    FolderState state;
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(dir)) {
        // Folders are skipped, so a snapshot says nothing about an empty one.
        if (!item.is_regular_file()) continue;
        struct stat st {};
        EXPECT_EQ(::lstat(item.path().c_str(), &st), 0);
        std::ifstream in(item.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // Keys are paths relative to the given folder, so the same file has the key "roms/x" or
        // "x" depending on where the snapshot starts.
        state[fs::relative(item.path(), dir).string()] = {bytes.str(), st.st_mtim.tv_sec,
                                                          st.st_mtim.tv_nsec};
    }
    return state;
}

void SetTime(const std::string& strPath, std::int64_t nSeconds) {
    // The first entry is the access time, the second the modification time. The odd nanoseconds
    // reveal a move that keeps whole seconds alone.
    const struct timespec times[2] = {{nSeconds, 123456789}, {nSeconds, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, strPath.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << strPath;
}

// The stream is closed by the time the path is returned, so a caller can set the file's date
// straight away without a late write changing it again.
std::string WriteText(const std::string& strPath, const std::string& strText) {
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out << strText;
    return strPath;
}

std::string Script(const CRenamePlan& plan, bool bUndo) {
    std::string strText;
    const ReportSink sink = [&strText](std::string_view strPiece) { strText += strPiece; };
    // Both scripts come from the same plan object, so undoing needs no second look at the disk.
    bUndo ? WriteUndoScript(plan, sink) : WriteRenameScript(plan, sink);
    return strText;
}

// Runs the script with sh from the given folder; the exit status.
int RunScript(const CTempDir& work, const std::string& strName, const std::string& strText) {
    const std::string strPath = WriteText(work.Str() + "/" + strName, strText);
    // The script runs with the work folder as its current folder, so a stray relative command
    // leaves its trace there. The plain quoting here holds as long as the work path has no single
    // quote.
    const std::string strCommand = "cd '" + work.Str() + "' && sh '" + strPath + "' 2>/dev/null";
    const int nStatus = std::system(strCommand.c_str());
    // system returns a wait status, not an exit code. An end by signal becomes -1, which no test
    // takes for success.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// ROMs and DAT names holding every byte a shell could take for syntax: quotes, $, backticks,
// a line feed, a leading dash, globs, bytes that are not UTF-8; each a good dump named
// otherwise than its DAT rom, some with save files, one in a zip of its own.
struct HostileCollection {
    struct Rom {
        std::string strFile;             // as on disk, in the collection folder
        std::string strDatName;          // the DAT rom's (or, for the zip, the game's) name
        std::vector<std::string> saves;  // extensions of the save files beside it
    };
    // The position ties three things together: roms[i] holds Image(i + 1) on disk and is game i of
    // the DAT. Adding a rom or a save here changes the totals of 8 and 6 that a test expects.
    const std::vector<Rom> roms = {
        {"it's.gb", "It's $(touch pwned) `touch pwned`.gb", {".sav", ".rtc"}},
        {"$HOME.gb", "-rf \"Game\".gb", {".srm"}},
        {"`touch pwned`.gb", "new\nline; touch pwned.gb", {}},
        {"-n.gb", "\xC3\xA9t\xC3\xA9 \xE2\x80\x94.gbc", {".sgm"}},
        {"new\nline.gb", "Star * ? [a].gb", {}},
        {"\xFF\xFE.gb", "Back\\slash 'n' \"q\".gb", {".sav"}},
        {"tab\tand ;|&.gb", "sub/dir.gb", {}},
    };
    CTempDir dir;
    // Kept apart from the collection so that the scripts themselves never appear in its snapshots.
    CTempDir work;
    std::string strCollection;
    std::string strZip;

    HostileCollection() {
        // The folder's own name has a space, a dollar sign and a quote, so the folder part of each
        // path needs quoting too.
        strCollection = dir.MakeDir("c $ol'lection");
        // Counts up by one second per file, so a file that ends up with another's date is noticed.
        std::int64_t nTime = 1'600'000'000;
        for (std::size_t i = 0; i < roms.size(); ++i) {
            const std::string strRom = dir.WriteBytes("c $ol'lection/" + roms[i].strFile,
                                                      Image(static_cast<std::uint32_t>(i + 1)));
            SetTime(strRom, nTime++);
            const std::string strStem = roms[i].strFile.substr(0, roms[i].strFile.rfind('.'));
            for (const std::string& strExtension : roms[i].saves) {
                // The content names the ROM it belongs to, so saves swapped between ROMs would
                // show.
                const std::string strSave = WriteText(strCollection + "/" + strStem + strExtension,
                                                      "save of " + roms[i].strFile);
                SetTime(strSave, nTime++);
            }
        }
        // A zip holding a single ROM is renamed as a whole and takes the name of the DAT game.
        strZip = strCollection + "/$'zip`.zip";
        // Seed 50 lies outside the seeds of the loose ROMs, which run from 1 to 7.
        fixture::WriteZip(strZip, {{"inner.gb", Image(50), true}});
        SetTime(strZip, nTime++);
        SetTime(WriteText(strCollection + "/$'zip`.sav", "zip save"), nTime++);
    }

    CDatSet MakeSet() const {
        DatRecipe recipe;
        for (std::size_t i = 0; i < roms.size(); ++i) {
            recipe.games.push_back(
                {"Game " + std::to_string(i),
                 {RomOf(roms[i].strDatName, Image(static_cast<std::uint32_t>(i + 1)))}});
        }
        // The rom and the game have different names, so the test can tell which of them the zip
        // received.
        recipe.games.push_back({"Zip 'Game' $(x)", {RomOf("Zip Game.gb", Image(50))}});
        std::vector<CDatFile> files;
        files.push_back(ReadDat(WriteDat(recipe, DatFormat::kLogiqx), "set.xml"));
        return CDatSet(std::move(files));
    }
};

struct PlanRun {
    CDatSet set;
    fixture::CSearchRig rig;
    std::unique_ptr<CDatVerifier> verifier;

    PlanRun(CDatSet datSet, const std::string& strDir) : set(std::move(datSet)) {
        // Built from the member and not from the parameter, which has been moved from by now.
        verifier = std::make_unique<CDatVerifier>(set);
        rig.search.SetContentWork(verifier.get());
        rig.search.SetArchives(true);
        rig.Search(strDir);
    }
    CRenamePlan Plan(bool bWindowsNames = false) const {
        // Each call makes a new plan, so the same search can be planned with and without Windows
        // names.
        return CRenamePlan::Make(rig.doc, *verifier, {.bWindowsNames = bWindowsNames});
    }
};

TEST(RenamePlan, RunByShAndUndoneLeavesEveryFileAsItWas) {
    const HostileCollection c;
    const PlanRun run(c.MakeSet(), c.strCollection);
    const FolderState before = StateOf(c.strCollection);
    const CRenamePlan plan = run.Plan();
    ASSERT_EQ(plan.CountLeftOut(), 0u);
    ASSERT_EQ(plan.CountRoms(), c.roms.size() + 1);
    // Five saves beside the loose ROMs and one beside the zip.
    ASSERT_EQ(plan.CountSaves(), 6u);

    const std::string strPlan = Script(plan, false);
    // Searching backwards from position 0 can match nowhere but at the start, so this checks that
    // the script begins with this line.
    EXPECT_EQ(strPlan.rfind("#!/bin/sh\n", 0), 0u);
    EXPECT_NE(strPlan.find("renames 8 ROMs and 6 save files as the DAT names them; leaves out 0"),
              std::string::npos);
    // With -e the script stops at the first failing command, with -u at an unset variable. The
    // line feeds around it make sure it is a line of its own.
    EXPECT_NE(strPlan.find("\nset -eu\n"), std::string::npos);
    ASSERT_EQ(RunScript(c.work, "plan.sh", strPlan), 0);

    // Every ROM now has its DAT name ('/' made '_'), each save file the ROM's new stem, and
    // nothing else changed: the contents and dates are those each file had.
    FolderState expected;
    for (const auto& [strName, state] : before) expected[strName] = state;
    // Replays one move on the expected snapshot. The state is carried over unchanged, so the
    // comparison also demands the old content and date under the new name.
    const auto rename = [&expected](const std::string& strFrom, const std::string& strTo) {
        ASSERT_EQ(expected.count(strFrom), 1u) << strFrom;
        expected[strTo] = expected[strFrom];
        expected.erase(strFrom);
    };
    for (std::size_t i = 0; i < c.roms.size(); ++i) {
        const HostileCollection::Rom& rom = c.roms[i];
        // As the DAT reader read it: XML makes a line feed in an attribute a space.
        const std::string strNew =
            CleanFileName(run.set.GetFiles()[0].m_games[i].roms[0].strName, false);
        rename(rom.strFile, strNew);
        for (const std::string& strExtension : rom.saves) {
            // The save keeps its extension and takes the new stem: "-n.sgm" follows "-n.gb" to the
            // stem of its DAT name.
            rename(rom.strFile.substr(0, rom.strFile.rfind('.')) + strExtension,
                   strNew.substr(0, strNew.rfind('.')) + strExtension);
        }
    }
    rename("$'zip`.zip", "Zip 'Game' $(x).zip");
    rename("$'zip`.sav", "Zip 'Game' $(x).sav");
    EXPECT_EQ(StateOf(c.strCollection), expected);
    // A name executed as a command would have created this file, in the current folder or beside
    // the ROMs, so both places are checked.
    EXPECT_FALSE(fs::exists(c.work.Path() / "pwned"));
    EXPECT_FALSE(fs::exists(fs::path(c.strCollection) / "pwned"));

    ASSERT_EQ(RunScript(c.work, "plan.undo.sh", Script(plan, true)), 0);
    // Compared with the snapshot from before the renaming, dates included.
    EXPECT_EQ(StateOf(c.strCollection), before);
    EXPECT_FALSE(fs::exists(c.work.Path() / "pwned"));
}

// What changed after the plan was made stops the script before its first move.
TEST(RenamePlan, ScriptMovesNothingWhenAFileIsGoneOrANameTakenSince) {
    for (const bool bTakeName : {false, true}) {
        SCOPED_TRACE(bTakeName ? "a new name taken" : "a file gone");
        const HostileCollection c;
        const PlanRun run(c.MakeSet(), c.strCollection);
        const CRenamePlan plan = run.Plan();
        if (bTakeName) {
            // Taking the last step's new name is the stricter case: a script that checked as it
            // went would already have made the earlier moves.
            WriteText(plan.GetSteps().back().moves.front().strTo, "x");
        } else {
            fs::remove(c.strCollection + "/" + c.roms.back().strFile);
        }
        // Taken after the disturbance, so it is the script alone that must change nothing.
        const FolderState before = StateOf(c.strCollection);
        EXPECT_EQ(RunScript(c.work, "plan.sh", Script(plan, false)), 1);
        EXPECT_EQ(StateOf(c.strCollection), before);
    }
}

std::map<std::string, std::string> LeftOut(const CRenamePlan& plan) {
    std::map<std::string, std::string> reasons;
    for (const RenameStep& step : plan.GetSteps()) {
        if (!step.strLeftOut.empty()) {
            // The first move of a step is the ROM's own, with its saves after it, so the ROM's
            // name serves as the key. A step that is left out still has its moves.
            reasons[std::string(BaseName(step.moves.front().strFrom))] = step.strLeftOut;
        }
    }
    return reasons;
}

TEST(RenamePlan, WhatWouldGoWrongIsLeftOutWithTheReasonInAComment) {
    CTempDir dir;
    const std::string strDir = dir.MakeDir("roms");
    dir.WriteBytes("roms/copy one.gb", Image(1));
    // Same content as the file before it, so both want Copy.gb. Neither gets it, as nothing
    // favours one over the other.
    dir.WriteBytes("roms/copy two.gb", Image(1));
    dir.WriteBytes("roms/taken.gb", Image(2));
    // Differs from taken.gb in case alone, so this test needs a file system that tells the two
    // names apart.
    WriteText(strDir + "/Taken.gb", "someone else's file");
    dir.WriteBytes("roms/save taken.gb", Image(3));
    WriteText(strDir + "/save taken.sav", "save");
    // The ROM's new name is free, but its save's is not. That leaves out the whole step, so a ROM
    // is not parted from its save.
    WriteText(strDir + "/Save Taken.sav", "someone else's save");
    dir.WriteBytes("roms/gone\ntouch pwned\n.gb", Image(4));
    dir.WriteBytes("roms/fine.gb", Image(5));
    dir.WriteBytes("roms/Right.gb", Image(6));
    DatRecipe recipe;
    recipe.games = {{"Copy", {RomOf("Copy.gb", Image(1))}},
                    {"Taken", {RomOf("Taken.gb", Image(2))}},
                    {"Save Taken", {RomOf("Save Taken.gb", Image(3))}},
                    {"Gone", {RomOf("Gone.gb", Image(4))}},
                    {"Fine", {RomOf("Fine.gb", Image(5))}},
                    {"Right", {RomOf("Right.gb", Image(6))}},
                    {"Nothing", {RomOf("..", Image(7))}}};
    dir.WriteBytes("roms/dots.gb", Image(7));
    std::vector<CDatFile> files;
    files.push_back(ReadDat(WriteDat(recipe, DatFormat::kClrMamePro), "set.dat"));
    const PlanRun run(CDatSet(std::move(files)), strDir);
    // Removed after the search, so the catalogue still lists a file the disk no longer has.
    fs::remove(strDir + "/gone\ntouch pwned\n.gb");

    const CRenamePlan plan = run.Plan();
    EXPECT_EQ(
        LeftOut(plan),
        (std::map<std::string, std::string>{
            {"copy one.gb", "another file would take the same new name: " + strDir + "/Copy.gb"},
            {"copy two.gb", "another file would take the same new name: " + strDir + "/Copy.gb"},
            {"taken.gb", "the new name is taken: " + strDir + "/Taken.gb"},
            {"save taken.gb", "the new name is taken: " + strDir + "/Save Taken.sav"},
            {"gone\ntouch pwned\n.gb", "it is not where the catalogue saw it"},
            {"dots.gb", "its DAT name makes no file name"},
        }));
    EXPECT_EQ(plan.CountRoms(), 1u);  // fine.gb; Right.gb has its name already
    const std::string strPlan = Script(plan, false);
    EXPECT_NE(strPlan.find("leaves out 6 ROMs.\n"), std::string::npos);
    // Line feeds in a name are written as \x0A inside the comment. A raw one would end the comment
    // and leave "touch pwned" as a command on a line of its own.
    EXPECT_NE(strPlan.find("# left out: " + strDir + "/gone\\x0Atouch pwned\\x0A.gb: it is not"),
              std::string::npos);

    const FolderState before = StateOf(dir.Path());
    CTempDir work;
    ASSERT_EQ(RunScript(work, "plan.sh", strPlan), 0);
    EXPECT_FALSE(fs::exists(work.Path() / "pwned"));
    FolderState expected = before;
    // fine.gb is the one file that moves; the files left out, and Right.gb, stay as they are.
    expected["roms/Fine.gb"] = expected["roms/fine.gb"];
    expected.erase("roms/fine.gb");
    EXPECT_EQ(StateOf(dir.Path()), expected);
}

TEST(RenamePlan, AFolderThatCannotBeWrittenIsLeftOut) {
    CTempDir dir;
    // The unprivileged user below must be able to pass through this folder to reach the two inside
    // it.
    fs::permissions(dir.Path(), fs::perms::all);
    dir.WriteBytes("locked/a.gb", Image(1));
    dir.WriteBytes("open/b.gb", Image(2));
    // Read and enter without write: the ROM can be found and read, but renaming needs write
    // permission on the folder. The rights for others matter when the folder belongs to root.
    fs::permissions(dir.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir.Path() / "open", fs::perms::all);
    DatRecipe recipe;
    recipe.games = {{"A", {RomOf("A.gb", Image(1))}}, {"B", {RomOf("B.gb", Image(2))}}};
    std::vector<CDatFile> files;
    files.push_back(ReadDat(WriteDat(recipe, DatFormat::kClrMamePro), "set.dat"));
    const PlanRun run(CDatSet(std::move(files)), dir.Str());
    ASSERT_EQ(run.rig.doc.GetEntryCount(), 0);  // a flat search of the top finds nothing
    // The first run merely lends its DAT set. This one searches both subfolders into one
    // catalogue, so b.gb serves as the counterexample.
    PlanRun locked(CDatSet(run.set.GetFiles()), dir.Str() + "/locked");
    locked.rig.SearchAdd(dir.Str() + "/open");
    // Root is not held back by permission bits, so the plan has to be made without those rights
    // for the locked folder to count as locked.
    const std::string strResult = fixture::RunUnprivileged([&] {
        std::string strText;
        for (const auto& [strName, strReason] : LeftOut(locked.Plan())) {
            strText += strName + ": " + strReason + "\n";
        }
        return strText;
    });
    // b.gb is absent from the text, so a folder that cannot be written does not hold up the
    // others.
    EXPECT_EQ(strResult, "a.gb: its folder cannot be written\n");
    // Without write permission an ordinary owner could not delete the file inside.
    fs::permissions(dir.Path() / "locked", fs::perms::owner_all);
}

struct NameCase {
    const char* szName;
    bool bWindows;
    const char* szClean;
};

TEST(RenamePlan, NamesAreCleanedOfWhatFileSystemsRefuse) {
    // The length is given because the text holds a NUL, which would end a plain C string; that is
    // also why this case is outside the table.
    const std::string strNul("a\0b.gb", 6);
    EXPECT_EQ(CleanFileName(strNul, false), "a_b.gb");
    // A slash is replaced in both modes, the rest under Windows rules alone. Each refused
    // character gives one underscore, so a quote followed by a colon gives two. Dots and spaces at
    // the end are cut, which leaves nothing of "...". Device names get a leading underscore with
    // or without a suffix, but "Console" merely begins like one and stays.
    constexpr NameCase kCases[] = {
        {"Game (USA, Europe).gb", false, "Game (USA, Europe).gb"},
        {"Disc 1/Game.gb", false, "Disc 1_Game.gb"},
        {"What? <Is> \"This\": a|b*c\\d.gb", false, "What? <Is> \"This\": a|b*c\\d.gb"},
        {"What? <Is> \"This\": a|b*c\\d.gb", true, "What_ _Is_ _This__ a_b_c_d.gb"},
        {"tab\there.gb", false, "tab\there.gb"},
        {"tab\there.gb", true, "tab_here.gb"},
        {"Ends in dots. . .", true, "Ends in dots"},
        {"Ends in dots...", false, "Ends in dots..."},
        {"con.gb", true, "_con.gb"},
        {"COM1", true, "_COM1"},
        {"Console.gb", true, "Console.gb"},
        {"caf\xC3\xA9 \xFF.gb", true, "caf\xC3\xA9 \xFF.gb"},
        {"...", true, ""},
    };
    for (const NameCase& item : kCases) {
        EXPECT_EQ(CleanFileName(item.szName, item.bWindows), item.szClean)
            << item.szName << (item.bWindows ? " (Windows)" : "");
    }
}

TEST(RenamePlan, WindowsNamesAlsoMeetInOtherCase) {
    CTempDir dir;
    dir.WriteBytes("a.gb", Image(1));
    dir.WriteBytes("b.gb", Image(2));
    DatRecipe recipe;
    recipe.games = {{"A", {RomOf("Game?.gb", Image(1))}}, {"B", {RomOf("game*.GB", Image(2))}}};
    std::vector<CDatFile> files;
    files.push_back(ReadDat(WriteDat(recipe, DatFormat::kClrMamePro), "set.dat"));
    const PlanRun run(CDatSet(std::move(files)), dir.Str());
    // Under the plain rules '?' and '*' are kept and the two names differ, so both files are
    // renamed.
    EXPECT_EQ(run.Plan(false).CountRoms(), 2u);
    const CRenamePlan windows = run.Plan(true);
    // Cleaned for Windows the names are Game_.gb and game_.GB, which are one name where case does
    // not count, so both are left out.
    EXPECT_EQ(windows.CountRoms(), 0u);
    EXPECT_EQ(LeftOut(windows).at("a.gb"),
              "another file would take the same new name: " + dir.Str() + "/Game_.gb");
}

TEST(RenamePlan, EveryByteOfAQuotedNameIsTakenAsItIs) {
    // Between them these hold quotes at either end, expansions, a line feed, a leading dash and
    // bytes that are not UTF-8.
    const char* const kTexts[] = {
        "plain", "it's", "''", "$HOME `id` $(id) \\ \" ! * ?", "line\nfeed", "-rf", "\xFF\xFE\x01"};
    for (const char* szText : kTexts) {
        CTempDir work;
        const std::string strScript =
            "printf '%s' " + ShellQuote(szText) + " > " + ShellQuote(work.Str() + "/out");
        // The format '%s' makes printf print its argument without interpreting it, so a difference
        // in the output file comes from the quoting.
        ASSERT_EQ(RunScript(work, "quote.sh", strScript), 0) << szText;
        std::ifstream in(work.Path() / "out", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str(), szText);
    }
}

}  // namespace

// A file is each of many identical roms of a DAT: it keeps a name that is one of theirs, and
// another name gives way to the first's, however many there are.
TEST(RenamePlan, AFileOfManyIdenticalRomsKeepsTheNameOfAnyOfThem) {
    // The outcome must be the same for a handful of identical roms and for a thousand.
    for (const int nSame : {3, 40, 1000}) {
        SCOPED_TRACE(nSame);
        CTempDir dir;
        const std::string strDir = dir.MakeDir("roms");
        // Even with three roms, numbered 0 to 2, this name belongs to the last and not the first,
        // so keeping it shows that the whole group was considered.
        dir.WriteBytes("roms/Same 2.gb", Image(1));
        dir.WriteBytes("roms/other.gb", Image(2));
        DatRecipe recipe;
        for (const std::uint32_t nImage : {1u, 2u}) {
            for (int n = 0; n < nSame; ++n) {
                const std::string strGame = (nImage == 1 ? "Same " : "Other ") + std::to_string(n);
                // The first nSame roms share Image(1) and the next nSame share Image(2), so each
                // file matches a whole group.
                recipe.games.push_back({strGame, {RomOf(strGame + ".gb", Image(nImage))}});
            }
        }
        std::vector<CDatFile> files;
        files.push_back(ReadDat(WriteDat(recipe, DatFormat::kClrMamePro), "set.dat"));
        const PlanRun run(CDatSet(std::move(files)), strDir);
        const CRenamePlan plan = run.Plan();
        // Same 2.gb already has a fitting name and gets no step, not even one that is left out.
        ASSERT_EQ(plan.GetSteps().size(), 1u);
        const RenameMove& move = plan.GetSteps()[0].moves.front();
        EXPECT_EQ(move.strFrom, strDir + "/other.gb");
        // other.gb is none of its group's names, so it takes that of the first rom in DAT order,
        // number 0.
        EXPECT_EQ(move.strTo, strDir + "/Other 0.gb");
    }
}
