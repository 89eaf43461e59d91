// The EmulationStation gamelist is read back by an XML parser (pugixml): one root,
// <gameList>, one <game> per ROM with its path from the gamelist's folder and its metadata.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "DatFixture.h"
#include "dat/DatReader.h"
#include "dat/DatVerifier.h"
#include "dat/DigestWork.h"
#include "platform/OutputPaths.h"
#include "report/Gamelist.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"
#include "support/ZipFixture.h"

namespace {

using namespace datfixture;
using fixture::CTempDir;

fixture::RomRecipe Recipe(const std::string& strTitle, std::uint32_t nSeed) {
    fixture::RomRecipe rom;
    rom.strTitle = strTitle;
    rom.nSeed = nSeed;
    return rom;
}

std::string Write(const OutputRoms& roms, const std::string& strFolder) {
    std::string strXml;
    WriteGamelist(roms, strFolder, [&strXml](std::string_view strPiece) { strXml += strPiece; });
    return strXml;
}

// Each game's children by name, the games by path.
using Game = std::map<std::string, std::string>;
std::map<std::string, Game> Parse(const std::string& strXml) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(strXml.data(), strXml.size());
    // Faults are recorded with EXPECT, as the ASSERT macros need a function that returns void; the
    // walk goes on even after a failed parse.
    EXPECT_TRUE(result) << result.description();
    // pugixml takes a document with several top-level elements without an error, so the single
    // root has to be counted.
    std::size_t nRoots = 0;
    for (const pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_element) ++nRoots;
    }
    EXPECT_EQ(nRoots, 1u);
    const pugi::xml_node list = document.document_element();
    EXPECT_STREQ(list.name(), "gameList");
    std::map<std::string, Game> games;
    for (const pugi::xml_node node : list.children()) {
        EXPECT_STREQ(node.name(), "game");
        Game game;
        for (const pugi::xml_node field : node.children()) game[field.name()] = field.text().get();
        // Indexing adds an empty path to a game that has none, so two such games would be reported
        // as duplicates.
        const std::string strPath = game["path"];
        EXPECT_EQ(games.count(strPath), 0u) << strPath;
        games[strPath] = game;
    }
    return games;
}

// The same files are listed twice, with plain digests and against a DAT, to tell apart what comes
// from the ROM itself and what needs a DAT entry's name.
TEST(Gamelist, IsOneGameListWithAGamePerRomItsPathFromTheFolder) {
    CTempDir dir;
    const Bytes alpha = fixture::MakeRomImage(Recipe("ALPHA", 1));
    fixture::RomRecipe capcom = Recipe("MEGA MAN", 2);
    capcom.nOldLicensee = 0x08;
    const Bytes mega = fixture::MakeRomImage(capcom);
    fixture::RomRecipe unknown = Recipe("HOMEBREW", 3);
    unknown.nOldLicensee = 0x02;  // a code the licensee table lacks
    dir.WriteBytes("gb/alpha.gb", alpha);
    dir.WriteBytes("gb/sub/mega man.gb", mega);
    dir.WriteRom("gb/home brew & <x>.gb", unknown);
    // Both ROMs share the zip's path and come out as one game, named after the first, so no game
    // called Two is expected.
    fixture::WriteZip(dir.Str() + "/gb/two.zip",
                      {{"one.gb", fixture::MakeRomImage(Recipe("ONE", 4)), true},
                       {"two.gb", fixture::MakeRomImage(Recipe("TWO", 5)), true}});
    dir.WriteRom("elsewhere/far.gb", Recipe("FAR", 6));
    DatRecipe recipe;
    recipe.games = {
        {"Alpha (USA, Europe) (En,Fr,De)", {RomOf("Alpha (USA, Europe) (En,Fr,De).gb", alpha)}},
        {"Mega Man (Japan)", {RomOf("Mega Man (Japan).gb", mega)}}};
    std::vector<CDatFile> files;
    files.push_back(ReadDat(WriteDat(recipe, DatFormat::kLogiqx), "set.xml"));
    const CDatSet set(std::move(files));

    for (const bool bDat : {false, true}) {
        SCOPED_TRACE(bDat ? "with a DAT" : "without DATs");
        fixture::CSearchRig rig;
        rig.search.SetArchives(true);
        CDatVerifier verifier(set);
        CDigestWork digests(true);
        // A conditional needs one type for both sides: with the verifier cast to the interface,
        // the pointer to digests converts to it as well.
        rig.search.SetContentWork(bDat ? static_cast<IContentWork*>(&verifier) : &digests);
        rig.Search(dir.Str() + "/gb/...", 1);
        // This folder lies outside the gamelist's own, so the path of its ROM is expected to be
        // absolute.
        rig.SearchAdd(dir.Str() + "/elsewhere");
        const IEntryDigests* pDigests =
            bDat ? static_cast<const IEntryDigests*>(&verifier) : &digests;
        const OutputRoms roms{rig.doc, ListOrder(rig.search.GetRows()), bDat ? &verifier : nullptr,
                              pDigests};
        const std::string strFolder = AbsolutePath(dir.Str() + "/gb");
        const std::map<std::string, Game> games = Parse(Write(roms, strFolder));

        std::vector<std::string> paths;
        for (const auto& [strPath, game] : games) paths.push_back(strPath);
        // The order is the map's and not the writer's: a leading dot sorts before a slash, so the
        // absolute path comes last.
        EXPECT_EQ(paths, (std::vector<std::string>{"./alpha.gb", "./home brew & <x>.gb",
                                                   "./sub/mega man.gb", "./two.zip",
                                                   AbsolutePath(dir.Str() + "/elsewhere/far.gb")}));
        for (const std::string& strPath : paths) {
            // substr(1) drops the dot and keeps the slash, so ./alpha.gb becomes the folder
            // followed by /alpha.gb.
            const std::string strFile =
                strPath.rfind("./", 0) == 0 ? strFolder + strPath.substr(1) : strPath;
            EXPECT_TRUE(std::filesystem::is_regular_file(strFile)) << strFile;
        }
        const Game& first = games.at("./alpha.gb");
        // With a DAT the entry's full name is used, tags included; without one the header title
        // ALPHA is written as Alpha.
        EXPECT_EQ(first.at("name"), bDat ? "Alpha (USA, Europe) (En,Fr,De)" : "Alpha");
        EXPECT_EQ(first.at("publisher"), "Nintendo");
        EXPECT_EQ(first.at("crc32"), ToLower(Crc32Hex(alpha)));
        EXPECT_EQ(games.at("./sub/mega man.gb").at("publisher"), "Capcom");
        // An unknown licensee leaves the field out instead of writing an empty one.
        EXPECT_EQ(games.at("./home brew & <x>.gb").count("publisher"), 0u);
        EXPECT_EQ(games.at("./two.zip").at("name"), "One");
        if (bDat) {
            EXPECT_EQ(first.at("lang"), "en,fr,de");
            // Both regions of the tag (USA, Europe) are given, in the order of the tag.
            EXPECT_EQ(first.at("region"), "us,eu");
            EXPECT_EQ(games.at("./sub/mega man.gb").at("region"), "jp");
            // The entry's name has no language tag, and none is inferred from Japan.
            EXPECT_EQ(games.at("./sub/mega man.gb").count("lang"), 0u);
            // The DATs here need no MD5, so none is taken.
            EXPECT_EQ(first.count("md5"), 0u);
        } else {
            EXPECT_EQ(first.at("md5"), ToLower(Md5Hex(alpha)));
            EXPECT_EQ(first.count("lang"), 0u);
            EXPECT_EQ(first.count("region"), 0u);
        }
    }
}

TEST(Gamelist, NamesXmlCannotHoldKeepTheDocumentReadable) {
    CTempDir dir;
    std::uint32_t nSeed = 10;
    for (const char* szName : {"caf\xE9.gb", "ctl\x01\x1F.gb", "quo\"te <&>.gb", "new\nline.gb"}) {
        dir.WriteRom(std::string("roms/") + szName, Recipe("", nSeed++));
    }
    fixture::CSearchRig rig;
    CDigestWork digests(false);
    rig.search.SetContentWork(&digests);
    rig.Search(dir.Str() + "/roms");
    const std::map<std::string, Game> games = Parse(
        Write({rig.doc, ListOrder(rig.search.GetRows()), nullptr, &digests}, dir.Str() + "/roms"));
    ASSERT_EQ(games.size(), 4u);
    // E9 would open a longer UTF-8 sequence, but a dot follows, so that one byte is replaced and
    // the rest of the name stays.
    EXPECT_EQ(games.count("./caf\xEF\xBF\xBD.gb"), 1u);
    // The two control characters are replaced one by one, which gives two marks.
    EXPECT_EQ(games.count("./ctl\xEF\xBF\xBD\xEF\xBF\xBD.gb"), 1u);
    // Quotes and markup characters can be escaped in XML, so this name comes back as it was.
    EXPECT_EQ(games.count("./quo\"te <&>.gb"), 1u);
    EXPECT_EQ(games.count("./new\nline.gb"), 1u);
}

TEST(Gamelist, RegionsTakeTheKeysFrontendsUse) {
    EXPECT_EQ(GamelistRegions({"USA", "Europe", "Japan", "World"}), "us,eu,jp,wor");
    // Atlantis has no key and is dropped; UK and United Kingdom share one key, which is written
    // once.
    EXPECT_EQ(GamelistRegions({"Germany", "Atlantis", "UK", "United Kingdom"}), "de,uk");
    EXPECT_EQ(GamelistRegions({}), "");
}

}  // namespace
