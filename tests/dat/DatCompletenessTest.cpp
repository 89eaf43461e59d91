/*
 * Checks how files found by a search are judged against DATs, and how DATs are labelled and
 * loaded. The verifier tests write roms to a temporary directory, turn recipes into a CDatSet,
 * hand a CDatVerifier to the rig as its content work and then search; results are asked for
 * afterwards by entry number. The source test parses header text alone, with no file on disk. The
 * library tests share DatFiles, which writes plain and zipped DATs whose load statuses, error
 * texts and resulting set are then compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DatFixture.h"
#include "dat/DatLibrary.h"
#include "dat/DatReader.h"
#include "dat/DatVerifier.h"
#include "report/CatalogReport.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"
#include "support/ZipFixture.h"

namespace {

using namespace datfixture;
using fixture::CSearchRig;
using fixture::CTempDir;

// The seed is the only thing these tests vary, so two roms that must count as different contents
// need different seeds.
Bytes Image(std::uint32_t nSeed) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    return fixture::MakeRomImage(rom);
}

// Goes through DAT text and back, so the tests work on what the reader makes of a recipe and not
// on hand-filled structures. The path is only the name the result carries: no file is written
// under it here.
CDatFile Dat(const DatRecipe& recipe, const std::string& strPath) {
    return ReadDat(WriteDat(recipe, DatFormat::kClrMamePro), strPath);
}

// Four.gb is listed by both DATs and written to disk for neither, so one absent content lowers the
// counts of both.
TEST(DatCompleteness, EachDatCountsItsRomsAndTheGamesWhoseRomsAreAllHad) {
    const Bytes one = Image(1), two = Image(2), three = Image(3), four = Image(4);
    CTempDir dir;
    dir.WriteBytes("roms/one.gb", one);
    dir.WriteBytes("roms/two.gb", two);
    dir.WriteBytes("roms/three.gb", three);
    DatRecipe first;
    first.strName = "First";
    // The content of this rom is on disk, so only its status sets it apart from a good one.
    DatRomRecipe badThree = RomOf("Three [b].gb", three);
    badThree.strStatus = "baddump";
    // A game of two roms, one had; a bad dump had counts as had; a game of no roms never is.
    first.games = {{"Pair", {RomOf("One.gb", one), RomOf("Four.gb", four)}},
                   {"Three", {badThree}},
                   {"Empty", {}}};
    DatRecipe second;
    second.strName = "Second";
    second.games = {{"Two", {RomOf("Two.gb", two)}}, {"Four", {RomOf("Four.gb", four)}}};
    std::vector<CDatFile> files;
    files.push_back(Dat(first, "first.dat"));
    files.push_back(Dat(second, "second.dat"));
    // The set must be complete before the verifier is made from it, and being declared first it is
    // destroyed last.
    const CDatSet set(std::move(files));

    CSearchRig rig;
    CDatVerifier verifier(set);
    // Has to come before Search: the verdicts asked for below are made while the search goes
    // through the files.
    rig.search.SetContentWork(&verifier);
    rig.Search(dir.Str() + "/roms");
    ASSERT_EQ(rig.doc.GetEntryCount(), 3);
    // First lists One, Four and Three [b], of which One and Three [b] are had: 2 of 3 roms. Pair
    // lacks Four and Empty has no rom, so only Three is complete: 1 of 3 games. Second has Two but
    // not Four, which gives 1 of 2 for both roms and games.
    EXPECT_EQ(
        verifier.CountCompleteness(rig.doc.GetEntryCount()),
        (std::vector<DatCompleteness>{{.nRoms = 3, .nHaveRoms = 2, .nGames = 3, .nHaveGames = 1},
                                      {.nRoms = 2, .nHaveRoms = 1, .nGames = 2, .nHaveGames = 1}}));
    // Nothing catalogued: nothing had.
    EXPECT_EQ(verifier.CountCompleteness(0)[1],
              (DatCompleteness{.nRoms = 2, .nHaveRoms = 0, .nGames = 2, .nHaveGames = 0}));
    // The missing list is what the counts leave out.
    std::vector<std::string> missing;
    // The numbers returned index the roms of the whole set, so the DAT each belongs to has to be
    // asked for with GetFileOf.
    for (const std::uint32_t nRom : verifier.ListMissing(rig.doc.GetEntryCount()))
        missing.push_back(set.GetFileOf(nRom).m_strName + "/" + set.GetRom(nRom).strName);
    EXPECT_EQ(missing, (std::vector<std::string>{"First/Four.gb", "Second/Four.gb"}));
}

// A file can match roms in several DATs with different statuses. The name shown must belong to the
// rom that decided the status, not simply to the first match in load order.
TEST(DatCompleteness, DatNameIsTheRomTheVerdictCameFrom) {
    const Bytes bounce = Image(5), other = Image(6);
    CTempDir dir;
    dir.WriteBytes("roms/Bounce.gb", bounce);
    dir.WriteBytes("roms/Other.gb", other);
    // An earlier DAT lists the same hashes as a bad dump; the later, as a good one.
    DatRecipe early;
    early.strName = "Early";
    DatRomRecipe badBounce = RomOf("Bounce [b].gb", bounce);
    badBounce.strStatus = "baddump";
    DatRomRecipe badOther = RomOf("Other [b].gb", other);
    badOther.strStatus = "baddump";
    early.games = {{"Bounce [b]", {badBounce}}, {"Other [b]", {badOther}}};
    DatRecipe late;
    late.strName = "Late";
    late.games = {{"Bounce", {RomOf("Bounce.gb", bounce)}}};
    std::vector<CDatFile> files;
    files.push_back(Dat(early, "early.dat"));
    files.push_back(Dat(late, "late.dat"));
    const CDatSet set(std::move(files));

    CSearchRig rig;
    CDatVerifier verifier(set);
    rig.search.SetContentWork(&verifier);
    rig.Search(dir.Str() + "/roms");
    ASSERT_EQ(rig.doc.GetEntryCount(), 2);
    struct Case {
        int nEntry;
        const char* szStatus;
        const char* szName;
    };
    // Bounce.gb matches the bad dump in Early and the good one in Late: good wins, so the name is
    // Late's although Early was loaded first. Other.gb has only the bad listing. The entry numbers
    // count on Bounce.gb being catalogued before Other.gb.
    const Case cases[] = {{0, "good", "Bounce.gb"}, {1, "bad", "Other [b].gb"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(rig.doc.GetEntry(c.nEntry).m_strFileName);
        EXPECT_EQ(verifier.GetText(ColumnId::kDatStatus, c.nEntry), c.szStatus);
        EXPECT_EQ(verifier.GetText(ColumnId::kDatName, c.nEntry), c.szName);
    }
}

// When no hash matches, a rom of the same name and size is offered as a hint in the name column.
// The status stays unknown. Names are compared without their extensions: Bounce.gb on disk finds
// Bounce.gbc in the DAT.
TEST(DatCompleteness, AnUnknownFileOfARomsNameAndSizeIsTheDamagedCopyOfIt) {
    const Bytes bounce = Image(7), tetris = Image(8);
    Bytes damaged = bounce;
    // One flipped bit keeps the size and changes every hash, so the file can be tied to its rom
    // only by name and size.
    damaged[0x2000] ^= 0x01;
    CTempDir dir;
    struct Case {
        const char* szFile;
        Bytes content;
        const char* szStatus;
        const char* szName;  // DAT Name
    };
    // Tetris.gb is cut to 0x4000 bytes, so its name fits a rom but its size does not, and no hint
    // is given. The content of Tetris (World).gb is listed by two games; the name shown is the
    // first listed, which is also the file's own.
    const std::vector<Case> cases = {
        // The first rom of the name and size, in DAT order.
        {"Bounce.gb", damaged, "unknown", "differs from Bounce.gbc of the same name and size"},
        {"Bounce (World).gb", damaged, "unknown",
         "differs from Bounce (World).gbc of the same name and size"},
        {"Tetris.gb", Bytes(damaged.begin(), damaged.begin() + 0x4000), "unknown", ""},  // size
        {"Tetris (World).gb", tetris, "good", "Tetris (World).gb"},
        {"Zelda.gb", damaged, "unknown", ""},  // no such name
    };
    for (const Case& c : cases) dir.WriteBytes("roms/" + std::string(c.szFile), c.content);
    DatRecipe recipe;
    recipe.games = {{"Bounce (World)", {RomOf("Bounce (World).gbc", bounce)}},
                    {"Tetris (World)", {RomOf("Tetris (World).gb", tetris)}},
                    {"Tetris", {RomOf("Tetris.gb", tetris)}}};
    std::vector<CDatFile> files;
    files.push_back(Dat(recipe, "set.dat"));
    // This Bounce.gbc is made from seed 9 while the file on disk is a damaged seed 7. The hint
    // still names it, which shows that content plays no part in choosing the near rom.
    files.push_back(Dat(
        [] {
            DatRecipe other;
            other.strName = "Other";
            other.games = {{"Bounce", {RomOf("Bounce.gbc", Image(9))}}};
            return other;
        }(),
        "other.dat"));
    const CDatSet set(std::move(files));
    CSearchRig rig;
    CDatVerifier verifier(set);
    rig.search.SetContentWork(&verifier);
    rig.Search(dir.Str() + "/roms");
    ASSERT_EQ(rig.doc.GetEntryCount(), static_cast<int>(cases.size()));
    for (int n = 0; n < rig.doc.GetEntryCount(); ++n) {
        const std::string& strFile = rig.doc.GetEntry(n).m_strFileName;
        // Looks the case up by file name, so the test does not depend on the order in which the
        // search catalogues the files.
        const auto it = std::find_if(cases.begin(), cases.end(),
                                     [&](const Case& c) { return strFile == c.szFile; });
        // Stops the test before the iterator is dereferenced if an entry belongs to no case.
        ASSERT_NE(it, cases.end());
        SCOPED_TRACE(strFile);
        EXPECT_EQ(verifier.GetText(ColumnId::kDatStatus, n), it->szStatus);
        EXPECT_EQ(verifier.GetText(ColumnId::kDatName, n), it->szName);
        // nNear must be set exactly where the hint is shown: neither for the good match nor for
        // the two files with no rom of their name and size.
        EXPECT_EQ(verifier.GetVerdict(n)->nNear.has_value(),
                  std::string(it->szName).starts_with("differs"));
    }
    // JSON names the entry as "near".
    const CatalogReport report{.doc = rig.doc,
                               .rows = CatalogueOrder(rig.doc),
                               .features = kFeatureDat,
                               .pAnnotations = &verifier,
                               .pDat = &verifier};
    std::string strJson;
    // The writer hands its output over in pieces, so they are joined before searching; the text
    // looked for may span several.
    WriteJson(report, [&](std::string_view piece) { strJson += piece; });
    // Compares the indentation too, so a change of nesting depth or layout in the JSON breaks this
    // test. The file given is the path the DAT was read under.
    EXPECT_NE(strJson.find("\"near\": {\n          \"file\": \"other.dat\",\n          \"game\": "
                           "\"Bounce\",\n          \"rom\": \"Bounce.gbc\"\n        }"),
              std::string::npos);
}

// The label is the source, a colon, the name and then the version in brackets, which is left out
// when the header has none. A group named in the header comes first, then one named in the file
// name, then the homepage without its scheme, and last the file name without its extension.
TEST(DatSource, TheHeaderOrTheFileNameSaysWhoMadeTheDat) {
    struct Case {
        const char* szHeader;  // clrmamepro header fields
        const char* szPath;
        const char* szSource;
        const char* szLabel;
    };
    // The group is found in any letter case: a file name starting with "tosec" gives "TOSEC". In
    // the third case it also wins over the homepage address. For a DAT inside a zip the member's
    // name after the # is searched, and an empty author counts as none.
    const Case cases[] = {
        {R"(name "Nintendo - Game Boy" version "2026.08.01" author "aci68, C. V. Reynolds" )"
         R"(homepage "No-Intro" url "https://www.no-intro.org")",
         "/d/x.dat", "No-Intro", "No-Intro: Nintendo - Game Boy (2026.08.01)"},
        {R"(name "Nintendo - Game Boy" author "TOSEC" url "https://www.tosecdev.org/")", "/d/y.dat",
         "TOSEC", "TOSEC: Nintendo - Game Boy"},
        // Neither header names a group; the file name does.
        {R"(name "Nintendo - Game Boy" version "2026.08.01" )"
         R"(homepage "http://github.com/robloach/libretro-dats")",
         "/d/tosec - Nintendo - Game Boy.dat", "TOSEC", "TOSEC: Nintendo - Game Boy (2026.08.01)"},
        {R"(name "Homebrew" homepage "https://example.org/dats")", "/d/hb.dat", "example.org/dats",
         "example.org/dats: Homebrew"},
        {R"(name "Homebrew")", "/d/my set.dat", "my set", "my set: Homebrew"},
        {R"(name "Inner" author "")", "/d/pack.zip#Inner (No-Intro).dat", "No-Intro",
         "No-Intro: Inner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szLabel);
        // The header is followed by one minimal game, so that each case is a whole DAT and only
        // its header and path vary.
        const CDatFile dat = ReadDat(std::string("clrmamepro ( ") + c.szHeader +
                                         " )\ngame ( name \"G\" rom ( name \"g.gb\" size 1 ) )\n",
                                     c.szPath);
        EXPECT_EQ(dat.GetSource(), c.szSource);
        EXPECT_EQ(dat.GetLabel(), c.szLabel);
    }
    // Logiqx headers carry the same fields.
    const CDatFile xml = ReadDat(
        "<?xml version=\"1.0\"?><datafile><header><name>Nintendo - Game Boy</name>"
        "<version>20260801</version><author>TOSEC</author></header></datafile>",
        "/d/z.xml");
    EXPECT_EQ(xml.GetLabel(), "TOSEC: Nintendo - Game Boy (20260801)");
}

// A temporary directory that already holds first.dat, with helpers to add variants of it. The
// helpers are const because they change the disk and not the members, so a test can hold the
// struct as const.
struct DatFiles {
    CTempDir dir;
    std::string strText;
    std::string strFirst;

    DatFiles() {
        DatRecipe recipe;
        recipe.strName = "Set";
        recipe.strVersion = "1";
        recipe.games = {{"G", {RomOf("g.gb", Bytes(64, 1))}}};
        strText = WriteDat(recipe, DatFormat::kClrMamePro);
        // Write uses dir, which as a member is already built when the constructor body runs.
        strFirst = Write("first.dat", strText);
    }
    std::string Write(const std::string& strName, const std::string& strContent) const {
        return dir.WriteBytes(strName, Bytes(strContent.begin(), strContent.end()));
    }
    // The 11 is the length of the text version "1" with its quotes, so exactly that field is
    // swapped. The text must contain it: if find failed, replace would throw std::out_of_range.
    std::string Version(const std::string& strVersion) const {
        std::string strCopy = strText;
        strCopy.replace(strCopy.find("version \"1\""), 11, "version \"" + strVersion + "\"");
        return strCopy;
    }
    std::string Zip(const std::string& strName,
                    const std::vector<fixture::ZipEntry>& entries) const {
        const std::string strPath = dir.Str() + "/" + strName;
        fixture::WriteZip(strPath, entries);
        return strPath;
    }
    Bytes Text(const std::string& strContent) const {
        return Bytes(strContent.begin(), strContent.end());
    }
};

// What counts is the content of the DAT, not its path: a copy under another name and a copy inside
// a zip are both refused, while a DAT differing only in its version is loaded.
TEST(DatLibrary, ADatAlreadyLoadedIsRefusedNamingBoth) {
    const DatFiles f;
    const std::string strCopy = f.Write("copy.dat", f.strText);
    const std::string strOther = f.Write("other.dat", f.Version("2"));
    const std::string strZip = f.Zip("pack.zip", {{"a.dat", f.Text(f.strText)}});
    struct Case {
        const char* szWhat;
        std::vector<std::string> paths;
        std::vector<bool> loaded;
        std::string strError;  // of the refused one
    };
    // The text in brackets is the label of the DAT already loaded: first from the file name, then
    // Set, then version 1.
    const std::string strWhy =
        ": the same DAT as " + f.strFirst + " (first: Set (1)), already loaded";
    const std::vector<Case> cases = {
        {"the same path twice", {f.strFirst, f.strFirst}, {true, false}, f.strFirst + strWhy},
        {"a copy", {f.strFirst, strCopy}, {true, false}, strCopy + strWhy},
        {"a zip holding a copy", {f.strFirst, strZip}, {true, false}, strZip + "#a.dat" + strWhy},
        {"another version", {f.strFirst, strOther}, {true, true}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        const CDatLibrary library(c.paths);
        ASSERT_EQ(library.GetStatuses().size(), c.loaded.size());
        for (std::size_t i = 0; i < c.loaded.size(); ++i) {
            EXPECT_EQ(library.GetStatuses()[i].bLoaded, c.loaded[i]);
            // Being a repeat is the only reason for refusal in these cases, so bRepeated must be
            // the exact opposite of bLoaded.
            EXPECT_EQ(library.GetStatuses()[i].bRepeated, !c.loaded[i]);
        }
        if (!c.strError.empty()) {
            EXPECT_EQ(library.GetStatuses()[1].strError, c.strError);
        }
        // Each rom counts once.
        EXPECT_EQ(library.GetSet().GetRomCount(),
                  static_cast<std::size_t>(c.strError.empty() ? 2 : 1));
    }
}

TEST(DatLibrary, AZipLoadsEachDatInItAsADatOfItsOwn) {
    const DatFiles f;
    DatRecipe xml;
    xml.strName = "Xml Set";
    xml.games = {{"H", {RomOf("h.gb", Bytes(32, 2))}}, {"I", {RomOf("i.gb", Bytes(16, 3))}}};
    // The readme is passed over without an error, and the extension is matched in any letter case,
    // as Set.DAT shows.
    const std::string strZip =
        f.Zip("dats.zip", {{"readme.txt", f.Text("not a DAT")},
                           {"one/Set.DAT", f.Text(f.strText)},
                           {"two.xml", f.Text(WriteDat(xml, DatFormat::kLogiqx)), false}});
    const CDatLibrary library({strZip});
    // There is one status for each path given, not for each DAT: the zip's status covers both of
    // its DATs, with 1 + 2 = 3 roms. nFirstDat and nDats give their range in the set's file list.
    ASSERT_EQ(library.GetStatuses().size(), 1u);
    const DatFileStatus& status = library.GetStatuses()[0];
    EXPECT_TRUE(status.bLoaded) << status.strError;
    EXPECT_EQ(status.nRoms, 3u);
    EXPECT_EQ(status.nFirstDat, 0u);
    EXPECT_EQ(status.nDats, 2u);
    const std::vector<CDatFile>& files = library.GetSet().GetFiles();
    ASSERT_EQ(files.size(), 2u);
    // A DAT from a zip is named by the archive's path, a # and the member's path, in the order the
    // archive holds them.
    EXPECT_EQ(files[0].m_strPath, strZip + "#one/Set.DAT");
    EXPECT_EQ(files[0].m_strName, "Set");
    EXPECT_EQ(files[1].m_strPath, strZip + "#two.xml");
    EXPECT_EQ(files[1].m_strName, "Xml Set");
    EXPECT_EQ(library.GetSet().GetRomCount(), 3u);
}

TEST(DatLibrary, AZipThatCannotGiveADatSaysWhy) {
    const DatFiles f;
    const std::string strNone = f.Zip("none.zip", {{"readme.txt", f.Text("no DAT here")}});
    const std::string strBroken = f.Zip("broken.zip", {{"bad.dat", f.Text("game (")}});
    // Reads the finished archive back as raw bytes, so that both damaged forms below start from
    // one that was written whole.
    const Bytes zipped = [&] {
        const std::string strPath =
            f.Zip("whole.zip", {{"a.dat", f.Text(f.strText + f.strText + f.strText)}});
        std::ifstream in(strPath, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }();
    // A byte of the deflated data flipped: the member no longer inflates to its CRC-32.
    Bytes damaged = zipped;
    // A zip local header takes 30 bytes and the name a.dat 5 more, so with no extra field the data
    // starts at 35 and byte 40 lies inside it.
    damaged[40] ^= 0x55;
    const std::string strDamaged = f.dir.WriteBytes("damaged.zip", damaged);
    // The first 60 bytes keep the local header but lose the central directory, which a zip has at
    // its end. The archive as a whole is refused, so the message names no member.
    Bytes cut(zipped.begin(), zipped.begin() + 60);
    const std::string strCut = f.dir.WriteBytes("cut.zip", cut);
    struct Case {
        std::string strPath;
        std::string strStart;
    };
    const Case cases[] = {
        {strNone, strNone + ": a zip archive with no .dat or .xml file in it"},
        {strBroken, strBroken + "#bad.dat:1: the block opened here is never closed"},
        {strDamaged, strDamaged + "#a.dat: damaged data: "},
        {strCut, strCut + ": not a sound zip archive: "},
    };
    for (const Case& c : cases) {
        const CDatLibrary library({c.strPath});
        const std::string& strError = library.GetStatuses()[0].strError;
        // Only the start is compared, because the reason after the last colon is not fixed by this
        // test.
        EXPECT_TRUE(strError.starts_with(c.strStart)) << strError;
        // Every reason is named: no message ends at its colon.
        EXPECT_FALSE(strError.ends_with(": ")) << strError;
    }
}

}  // namespace
