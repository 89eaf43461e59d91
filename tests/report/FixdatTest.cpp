// A fixdat is read back by Orbisco's own DAT reader: its roms are exactly the missing ones,
// each as its DAT gives it, under their games, and its header says what it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DatFixture.h"
#include "dat/DatReader.h"
#include "dat/DatVerifier.h"
#include "report/Fixdat.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

namespace {

using namespace datfixture;
using fixture::CTempDir;

// The same seed has to give the same bytes, since Image(1) is both written to disk and described
// in the DAT.
Bytes Image(std::uint32_t nSeed) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    return fixture::MakeRomImage(rom);
}

// Collects the text piece by piece as WriteFixdat hands it on. The date is passed in, so the text
// does not depend on the day the test runs.
std::string Fixdat(const CDatSet& set, std::uint32_t nFile, const CDatVerifier& verifier,
                   int nEntries) {
    std::string strText;
    WriteFixdat(set, nFile, verifier.ListMissing(nEntries), "2027-01-02",
                [&strText](std::string_view strPiece) { strText += strPiece; });
    return strText;
}

// The games of a DAT with the roms each lists, as the DAT set numbers them.
std::vector<DatGame> MissingGames(const CDatSet& set, std::uint32_t nFile,
                                  const std::vector<std::uint32_t>& missing) {
    // A new game is opened whenever the game number changes, so the roms of one game have to
    // follow each other in missing.
    std::vector<DatGame> games;
    // Stands for no game yet, so that the DAT's first rom opens one before back() is called.
    std::uint32_t nGame = UINT32_MAX;
    for (const std::uint32_t nRom : missing) {
        const CDatSet::RomRef& ref = set.GetRef(nRom);
        if (ref.nFile != nFile) continue;
        if (ref.nGame != nGame) {
            nGame = ref.nGame;
            games.push_back({set.GetGameOf(nRom).strName, {}});
        }
        games.back().roms.push_back(set.GetRom(nRom));
    }
    return games;
}

// The folder holds A1, C and X, so Game A is missing in part, Game C not at all, and of the second
// DAT only Y. Markup characters in the names have to come back unchanged.
TEST(Fixdat, ReadBackItsRomsAreExactlyTheMissingOnes) {
    CTempDir dir;
    dir.WriteBytes("roms/have-a1.gb", Image(1));
    dir.WriteBytes("roms/have-c.gb", Image(5));
    dir.WriteBytes("roms/have-x.gb", Image(20));
    for (const DatFormat format : {DatFormat::kClrMamePro, DatFormat::kLogiqx}) {
        SCOPED_TRACE(format == DatFormat::kLogiqx ? "Logiqx" : "clrmamepro");
        DatRecipe first;
        first.strName = "Nintendo - Game Boy (Test & <Co>)";
        first.strVersion = "20270102-000000";
        DatRomRecipe bad = RomOf("B 'bad' <dump>.gb", Image(3));
        bad.strStatus = "baddump";
        DatRomRecipe noMd5 = RomOf("A2 & 'two'.gb", Image(2), false);
        first.games = {
            {"Game A (USA, Europe)",
             {RomOf("A1.gb", Image(1)), noMd5, RomOf("A3.gb", Image(4), true, false)}},
            {"Game B & <Friends>", {bad}},
            {"Game C", {RomOf("C.gb", Image(5))}},
            {"Game D (Proto)", {{"D.gb", "131072", "", "", "", "nodump"}}},
        };
        DatRecipe second;
        second.strName = "Second";
        second.strVersion = "2";
        second.games = {{"X", {RomOf("X.gb", Image(20))}}, {"Y", {RomOf("Y.gb", Image(21))}}};
        std::vector<CDatFile> files;
        files.push_back(ReadDat(WriteDat(first, format), "first"));
        files.push_back(ReadDat(WriteDat(second, format), "second"));
        const CDatSet set(std::move(files));
        fixture::CSearchRig rig;
        CDatVerifier verifier(set);
        // The verifier has to be attached before the search, as it learns from the search which
        // roms are there.
        rig.search.SetContentWork(&verifier);
        rig.Search(dir.Str() + "/roms");
        const int nEntries = rig.doc.GetEntryCount();
        const std::vector<std::uint32_t> missing = verifier.ListMissing(nEntries);

        for (std::uint32_t nFile = 0; nFile < 2; ++nFile) {
            const std::string strText = Fixdat(set, nFile, verifier, nEntries);
            // With position 0, rfind can match at the start alone. The fixdat is XML whichever
            // format its DAT came in.
            ASSERT_EQ(strText.rfind("<?xml", 0), 0u);
            const CDatFile fixdat = ReadDat(strText, "fixdat.dat");
            const CDatFile& original = set.GetFiles()[nFile];
            EXPECT_EQ(fixdat.m_strName, original.m_strName + " (fixdat)");
            EXPECT_EQ(fixdat.m_strVersion, original.m_strVersion);
            EXPECT_EQ(fixdat.m_strAuthor, "Orbisco");
            EXPECT_NE(fixdat.m_strDescription.find("made by Orbisco on 2027-01-02"),
                      std::string::npos);
            EXPECT_NE(fixdat.m_strDescription.find(original.m_strName), std::string::npos);
            const std::vector<DatGame> expected = MissingGames(set, nFile, missing);
            ASSERT_EQ(fixdat.m_games.size(), expected.size());
            for (std::size_t g = 0; g < expected.size(); ++g) {
                EXPECT_EQ(fixdat.m_games[g].strName, expected[g].strName);
                // Roms are compared by DatRom's own equality and not by name alone, which matters
                // for A2 and A3, whose recipes are made with other flags than A1's.
                EXPECT_EQ(fixdat.m_games[g].roms, expected[g].roms) << expected[g].strName;
            }
        }
        // What the first DAT lacks: A2 and A3 of Game A, the bad dump no file is, the nodump.
        const CDatFile fixdat = ReadDat(Fixdat(set, 0, verifier, nEntries), "fixdat.dat");
        // Game C is not among them, as its one rom was found; that puts Game B at index 1 and Game
        // D at index 2.
        ASSERT_EQ(fixdat.m_games.size(), 3u);
        EXPECT_EQ(fixdat.m_games[0].roms.size(), 2u);
        EXPECT_EQ(fixdat.m_games[1].roms.at(0).dump, DatDump::kBadDump);
        EXPECT_EQ(fixdat.m_games[2].roms.at(0).dump, DatDump::kNoDump);
        EXPECT_EQ(ReadDat(Fixdat(set, 1, verifier, nEntries), "f").m_games.size(), 1u);
    }
}

// A clrmamepro DAT may hold any bytes; the fixdat stays a document an XML reader takes.
TEST(Fixdat, BytesXmlCannotHoldStillMakeAReadableDocument) {
    DatRecipe recipe;
    recipe.strName = "Odd \x01 \xFF name";
    recipe.games = {{"Caf\xE9 \x02", {RomOf("Caf\xE9.gb", Image(1))}}};
    std::vector<CDatFile> files;
    // Written as clrmamepro, since a Logiqx DAT is XML itself and could not carry these bytes to
    // the reader.
    files.push_back(ReadDat(WriteDat(recipe, DatFormat::kClrMamePro), "odd.dat"));
    const CDatSet set(std::move(files));
    const COrbiscoDoc doc;
    CDatVerifier verifier(set);
    std::string strText;
    // No search has run and the count of catalogue entries is 0, so the one rom of the set is
    // missing.
    WriteFixdat(set, 0, verifier.ListMissing(0), "2027-01-02",
                [&strText](std::string_view strPiece) { strText += strPiece; });
    const CDatFile fixdat = ReadDat(strText, "fixdat.dat");
    // EF BF BD is U+FFFD in UTF-8. It stands once for the control character 01, which XML 1.0 does
    // not allow, and once for FF, which no UTF-8 text contains.
    EXPECT_EQ(fixdat.m_strName, "Odd \xEF\xBF\xBD \xEF\xBF\xBD name (fixdat)");
    ASSERT_EQ(fixdat.m_games.size(), 1u);
    EXPECT_EQ(fixdat.m_games[0].strName, "Caf\xEF\xBF\xBD \xEF\xBF\xBD");
    EXPECT_EQ(fixdat.m_games[0].roms.at(0).sha1, set.GetRom(0).sha1);
}

// The second DAT of the same name gets (2) before the (fixdat) ending, a slash becomes an
// underscore so that it does not split the path, and a DAT without a name is called DAT.
TEST(Fixdat, EachDatGetsAFileNamedAfterItOnceInARun) {
    std::vector<CDatFile> files(4);
    files[0].m_strName = "Nintendo - Game Boy";
    files[1].m_strName = "Nintendo - Game Boy";
    files[2].m_strName = "TOSEC/Game Boy";
    files[3].m_strName = "";
    const CDatSet set(std::move(files));
    std::vector<std::string> names;
    for (const FixdatFile& file : PlanFixdats(set)) names.push_back(file.strFileName);
    EXPECT_EQ(names, (std::vector<std::string>{"Nintendo - Game Boy (fixdat).dat",
                                               "Nintendo - Game Boy (2) (fixdat).dat",
                                               "TOSEC_Game Boy (fixdat).dat", "DAT (fixdat).dat"}));
}

}  // namespace
