// The RetroArch playlist is read back as RetroArch reads it: a JSON document with the members
// its playlist loader requires, each item naming a file that is there (a member as
// archive#member), its label, its content's CRC-32 and its system's database.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DatFixture.h"
#include "dat/DatReader.h"
#include "dat/DatVerifier.h"
#include "dat/DigestWork.h"
#include "report/RetroArchPlaylist.h"
#include "report/RomLabel.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"
#include "support/ZipFixture.h"

namespace {

using namespace datfixture;
using fixture::CTempDir;

// Builds a collection of five ROMs, writes its playlist through a string sink and checks the
// parsed JSON member by member, once with a DAT and once without. Recipe and Collection make the
// files, Write and Parse carry the text to a Qt object, and CheckPlaylist holds it against a list
// of Expected items in playlist order. Later tests cover an empty catalogue, file names with
// awkward bytes, and the rules that turn a title, a DAT game or a file name into a label. In each
// search the content work is attached first, because the CRC-32 values and DAT matches come from
// it.
fixture::RomRecipe Recipe(const std::string& strTitle, std::uint32_t nSeed,
                          std::uint8_t nCgbFlag = 0) {
    fixture::RomRecipe rom;
    rom.strTitle = strTitle;
    rom.nSeed = nSeed;
    rom.nCgbFlag = nCgbFlag;
    return rom;
}

// The images stay as members because Expected items point at them, so a Collection must outlive
// the expectations built from it.
struct Collection {
    CTempDir dir;
    Bytes tetris = fixture::MakeRomImage(Recipe("TETRIS", 1));
    // This flag and the next one, 0x80 and 0xC0, both put a ROM in the Game Boy Color playlist;
    // the default 0 puts it in the Game Boy one.
    Bytes color = fixture::MakeRomImage(Recipe("Mixed Case", 2, 0x80));
    Bytes only = fixture::MakeRomImage(Recipe("ONLY COLOR", 3, 0xC0));
    // An empty title makes the label fall back to the file name.
    Bytes untitled = fixture::MakeRomImage(Recipe("", 4));
    Bytes member = fixture::MakeRomImage(Recipe("MEMBER", 5));

    Collection() {
        dir.WriteBytes("roms/plain.gb", tetris);
        dir.WriteBytes("roms/color.gbc", color);
        dir.WriteBytes("roms/only.gbc", only);
        // The second dot shows that just the last suffix is cut: the label is "untitled rom.v2".
        dir.WriteBytes("roms/untitled rom.v2.gb", untitled);
        fixture::WriteZip(dir.Str() + "/roms/set.zip", {{"in/m.gb", member, true}});
    }
    // A Game Boy Color DAT that knows the plain Game Boy ROM (a dual-mode dump, say).
    CDatSet MakeSet() const {
        DatRecipe recipe;
        recipe.strName = "Nintendo - Game Boy Color";
        // The ampersand and quotes have to survive the DAT's XML on the way in and the JSON on the
        // way out.
        recipe.games = {{"Tetris & Co: \"DX\" (World)", {RomOf("Tetris DX (World).gbc", tetris)}}};
        std::vector<CDatFile> files;
        files.push_back(ReadDat(WriteDat(recipe, DatFormat::kLogiqx), "gbc.xml"));
        return CDatSet(std::move(files));
    }
};

struct Expected {
    const char* szPath;  // below roms/
    const char* szLabel;
    // Not owned. The CRC-32 is worked out from these bytes, which for an archive member are the
    // unpacked ones.
    const Bytes* pContent;
    const char* szDbName;
};

// Uses EXPECT because a fatal assertion cannot be used in a function that returns a value. After a
// parse error the result is an empty object, so the callers' own checks fail as well.
QJsonObject Parse(const std::string& strJson) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(strJson.data(), static_cast<qsizetype>(strJson.size())), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(document.isObject());
    return document.object();
}

std::string Write(const OutputRoms& roms) {
    std::string strJson;
    WritePlaylist(roms, [&strJson](std::string_view strPiece) { strJson += strPiece; });
    return strJson;
}

void CheckPlaylist(const std::string& strJson, const std::string& strRoot,
                   const std::vector<Expected>& expected) {
    const QJsonObject playlist = Parse(strJson);
    // keys() returns the names sorted, so this list is alphabetical whatever order the document
    // has. An extra member fails here just as a missing one does.
    EXPECT_EQ(playlist.keys(),
              (QStringList{"default_core_name", "default_core_path", "items", "label_display_mode",
                           "left_thumbnail_mode", "right_thumbnail_mode", "sort_mode", "version"}));
    EXPECT_EQ(playlist["version"].toString(), "1.5");
    EXPECT_EQ(playlist["default_core_path"].toString(), "");
    // toString gives an empty string for a missing or non-string member too, so the type needs a
    // check of its own.
    EXPECT_TRUE(playlist["default_core_path"].isString());
    EXPECT_TRUE(playlist["default_core_name"].isString());
    for (const char* szMode :
         {"label_display_mode", "right_thumbnail_mode", "left_thumbnail_mode", "sort_mode"}) {
        EXPECT_TRUE(playlist[szMode].isDouble()) << szMode;
        // The default of -1 keeps a missing or fractional value from passing as 0.
        EXPECT_EQ(playlist[szMode].toInt(-1), 0) << szMode;
    }
    const QJsonArray items = playlist["items"].toArray();
    // Fatal, since the loop below takes items by the index of the expectation.
    ASSERT_EQ(static_cast<std::size_t>(items.size()), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QJsonObject item = items[static_cast<qsizetype>(i)].toObject();
        SCOPED_TRACE(expected[i].szPath);
        EXPECT_EQ(item.keys(),
                  (QStringList{"core_name", "core_path", "crc32", "db_name", "label", "path"}));
        const std::string strPath = item["path"].toString().toStdString();
        EXPECT_EQ(strPath, strRoot + "/roms/" + expected[i].szPath);
        // RetroArch opens the archive and the member after '#'.
        const std::string strFile = strPath.substr(0, strPath.find('#'));
        // Without a '#' find returns npos and substr keeps the whole path, so plain files and
        // members share this check.
        EXPECT_TRUE(std::filesystem::is_regular_file(strFile)) << strFile;
        EXPECT_EQ(item["label"].toString().toStdString(), expected[i].szLabel);
        EXPECT_EQ(item["core_path"].toString(), "DETECT");
        EXPECT_EQ(item["core_name"].toString(), "DETECT");
        // The playlist writes the checksum as its hex digits followed by "|crc".
        EXPECT_EQ(item["crc32"].toString().toStdString(), Crc32Hex(*expected[i].pContent) + "|crc");
        EXPECT_EQ(item["db_name"].toString().toStdString(), expected[i].szDbName);
    }
}

TEST(Playlist, IsAPlaylistRetroArchReadsWithOrWithoutDats) {
    const Collection c;
    const char* const kGb = "Nintendo - Game Boy.lpl";
    const char* const kGbc = "Nintendo - Game Boy Color.lpl";
    // Both runs search the same files; what differs is the content work and, with it, the label
    // and system of plain.gb.
    for (const bool bDat : {false, true}) {
        SCOPED_TRACE(bDat ? "with a DAT" : "without DATs");
        const CDatSet set = c.MakeSet();
        fixture::CSearchRig rig;
        rig.search.SetArchives(true);
        std::unique_ptr<CDatVerifier> verifier;
        CDigestWork digests(false);
        if (bDat) {
            verifier = std::make_unique<CDatVerifier>(set);
            rig.search.SetContentWork(verifier.get());
        } else {
            // Without DATs something still has to supply the CRC-32 values, and here the digest
            // work does.
            rig.search.SetContentWork(&digests);
        }
        rig.Search(c.dir.Str() + "/roms");
        // The two arms have unrelated pointer types, so one is cast to the shared interface for
        // the conditional to compile.
        const IEntryDigests* pDigests =
            bDat ? static_cast<const IEntryDigests*>(verifier.get()) : &digests;
        // The verifier pointer is null in the run without DATs, while the digests are there in
        // both.
        const OutputRoms roms{rig.doc, ListOrder(rig.search.GetRows()), verifier.get(), pDigests};
        // The DAT's game name wins over the title, and its system over the header's flag.
        const Expected plain =
            bDat ? Expected{"plain.gb", "Tetris & Co: \"DX\" (World)", &c.tetris, kGbc}
                 : Expected{"plain.gb", "Tetris", &c.tetris, kGb};
        // The zip member sorts under its own name, between color.gbc and only.gbc, and not under
        // set.zip.
        CheckPlaylist(Write(roms), c.dir.Str(),
                      {{"color.gbc", "Mixed Case", &c.color, kGbc},
                       {"set.zip#in/m.gb", "Member", &c.member, kGb},
                       {"only.gbc", "Only Color", &c.only, kGbc},
                       plain,
                       {"untitled rom.v2.gb", "untitled rom.v2", &c.untitled, kGb}});

        // Split, each system's playlist holds its own ROMs alone.
        OutputRoms gb = roms;
        gb.rows = RowsOfSystem(roms, PlaylistSystem::kGameBoy);
        const QJsonArray gbItems = Parse(Write(gb))["items"].toArray();
        // The DAT moves plain.gb to the other system: Game Boy goes from 3 items to 2 and Game Boy
        // Color from 2 to 3, five in both runs.
        ASSERT_EQ(gbItems.size(), bDat ? 2 : 3);
        for (const QJsonValue& item : gbItems) EXPECT_EQ(item["db_name"].toString(), kGb);
        OutputRoms gbc = roms;
        gbc.rows = RowsOfSystem(roms, PlaylistSystem::kGameBoyColor);
        EXPECT_EQ(Parse(Write(gbc))["items"].toArray().size(), bDat ? 3 : 2);
    }
}

TEST(Playlist, AnEmptyCatalogueIsAnEmptyPlaylist) {
    const COrbiscoDoc doc;
    // Just the document is given; the rows and both sources keep their defaults.
    const QJsonObject playlist = Parse(Write({doc}));
    EXPECT_EQ(playlist["version"].toString(), "1.5");
    // toArray turns a missing member into an empty array, so the next check alone would not notice
    // one.
    EXPECT_TRUE(playlist["items"].isArray());
    EXPECT_TRUE(playlist["items"].toArray().isEmpty());
}

// Names that are not UTF-8 keep every byte as the JSON report writes them, and the document
// stays one that a parser reads.
TEST(Playlist, HostileNamesKeepTheDocumentWhole) {
    CTempDir dir;
    const char* const kNames[] = {"quo\"te.gb", "back\\slash.gb", "new\nline.gb", "\xFF\xFE.gb",
                                  "tab\t.gb"};
    std::uint32_t nSeed = 10;
    // With no title in the header and no DAT, the label comes from the file name, so these bytes
    // pass through both the label and the path.
    for (const char* szName : kNames)
        dir.WriteRom(std::string("roms/") + szName, Recipe("", nSeed++));
    fixture::CSearchRig rig;
    CDigestWork digests(false);
    rig.search.SetContentWork(&digests);
    rig.Search(dir.Str() + "/roms");
    const QJsonArray items =
        Parse(Write({rig.doc, ListOrder(rig.search.GetRows()), nullptr, &digests}))["items"]
            .toArray();
    ASSERT_EQ(items.size(), 5);
    QStringList paths;
    // Gathered into a list first, so that the checks do not depend on how such names sort.
    for (const QJsonValue& item : items) paths << item["path"].toString();
    EXPECT_TRUE(paths.contains(QString::fromStdString(dir.Str() + "/roms/new\nline.gb")));
    EXPECT_TRUE(paths.contains(QString::fromStdString(dir.Str() + "/roms/quo\"te.gb")));
    // A byte that is not UTF-8 becomes the lone surrogate 0xDC00 plus its value: 0xFF gives
    // 0xDCFF. The comparison is made in QString because UTF-8 cannot carry a lone surrogate.
    const QString strStray = QString::fromStdString(dir.Str() + "/roms/") + QChar(0xDCFF) +
                             QChar(0xDCFE) + QStringLiteral(".gb");
    EXPECT_TRUE(paths.contains(strStray)) << paths.join(u'|').toStdString();
}

struct TitleCase {
    const char* szTitle;
    const char* szLabel;
};

TEST(RomLabel, TitlesAreCleanedAndCapitalsTitleCased) {
    // A title that already has a small letter keeps its case. Otherwise a capital stays at the
    // start and after a space or hyphen, and the rest become small: "ZELDA-DX 2" gives "Zelda-Dx
    // 2". An apostrophe starts no new word, so "MARIO'S" gives "Mario's". Control bytes and runs
    // of spaces shrink to one space, and none is left at the ends.
    constexpr TitleCase kCases[] = {
        {"TETRIS", "Tetris"},
        {"SUPER MARIOLAND", "Super Marioland"},
        {"MARIO'S PICROSS", "Mario's Picross"},
        {"POKEMON RED", "Pokemon Red"},
        {"ZELDA-DX 2", "Zelda-Dx 2"},
        {"Mixed Case", "Mixed Case"},
        {"kirby", "kirby"},
        {"  PAD  \x01\x1F END  ", "Pad End"},
        {"\x7F\xFF", ""},
        {"", ""},
        {"1942", "1942"},
        {"CAF\xC9", "Caf\xC3\x89"},  // Windows-1252 as UTF-8; only ASCII letters change
        {std::string_view("BEFORE\0AFTER", 12).data(), "Before"},
    };
    for (const TitleCase& item : kCases) {
        EXPECT_EQ(CleanTitle(item.szTitle), item.szLabel) << item.szTitle;
    }
}

TEST(RomLabel, DatGameThenTitleThenFileName) {
    CTempDir dir;
    const Bytes good = fixture::MakeRomImage(Recipe("GOOD TITLE", 1));
    const Bytes forged = fixture::MakeRomImage(Recipe("FORGED", 2));
    dir.WriteBytes("roms/a.gb", good);
    dir.WriteBytes("roms/b.gb", forged);
    dir.WriteRom("roms/c.gb", Recipe("", 3));
    // Cutting the suffix from this name would leave nothing, so the whole name is its label.
    dir.WriteRom("roms/.gb", Recipe("", 4));
    DatRecipe recipe;
    DatRomRecipe lie = RomOf("Forged.gb", forged);
    // The SHA-1 is not the file's, which makes b.gb a mismatch and not a match.
    lie.strSha1 = std::string(40, '0');
    recipe.games = {{"Good & Bad: <A/B> (World)", {RomOf("Good.gb", good)}},
                    {"Forged Game", {lie}}};
    std::vector<CDatFile> files;
    files.push_back(ReadDat(WriteDat(recipe, DatFormat::kClrMamePro), "set.dat"));
    const CDatSet set(std::move(files));
    fixture::CSearchRig rig;
    CDatVerifier verifier(set);
    rig.search.SetContentWork(&verifier);
    rig.Search(dir.Str() + "/roms");
    // Fatal, because the labels below are compared by position and rely on this order.
    ASSERT_EQ(rig.EntryNames(), (std::vector<std::string>{".gb", "a.gb", "b.gb", "c.gb"}));
    std::vector<std::string> labels;
    for (int n = 0; n < rig.doc.GetEntryCount(); ++n) {
        // n serves as the entry's index in the document and as the key for the verifier's result,
        // so the two must come from the same search.
        labels.push_back(GetRomLabel(rig.doc.GetEntry(n), &verifier, n));
    }
    // A mismatch only claims to be its game: its own title names it.
    EXPECT_EQ(labels,
              (std::vector<std::string>{".gb", "Good & Bad: <A/B> (World)", "Forged", "c"}));
    // Each replaced character gives one underscore and neighbours are not merged, so ": <" becomes
    // "_ _".
    EXPECT_EQ(ThumbnailName(labels[1]), "Good _ Bad_ _A_B_ (World)");
    // Ten characters are replaced here; the double quote and the apostrophe stay.
    EXPECT_EQ(ThumbnailName("a&b*c/d:e`f<g>h?i\\j|k\"l'm"), "a_b_c_d_e_f_g_h_i_j_k\"l'm");
}

}  // namespace
