// The files orbisco-cli writes beside its report: where each goes, and that a file that
// cannot be written is named with the reason and leaves nothing behind.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>

#include "DatFixture.h"
#include "catalog/CatalogSearch.h"
#include "cli/OutputFiles.h"
#include "dat/DatReader.h"
#include "dat/DatVerifier.h"
#include "dat/DigestWork.h"
#include "report/CatalogReport.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

namespace {

namespace fs = std::filesystem;
using fixture::CTempDir;

// A directory iterator gives its entries in no set order, so the names are sorted by byte to
// compare with a fixed list. Folders are listed along with files, and the names come without their
// path.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& item : fs::directory_iterator(dir)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A file that is empty, broken or without "items" comes back as an empty array, so it is the size
// check after the call that fails for it.
QJsonArray Items(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return QJsonDocument::fromJson(file.readAll()).object()["items"].toArray();
}

// Three ROMs of two systems: a.gb and b.gb leave the CGB flag at the recipe's default, c.gbc sets
// it to 0xC0. Joined they make one list of 3 items, split they make lists of 2 and 1.
TEST(OutputFiles, SplitPlaylistsAreNamedAfterTheirSystemsBesideTheFile) {
    CTempDir dir;
    fixture::RomRecipe gb;
    dir.WriteRom("roms/a.gb", gb);
    dir.WriteRom("roms/b.gb", [] {
        fixture::RomRecipe rom;
        rom.nSeed = 2;
        return rom;
    }());
    fixture::RomRecipe color;
    color.nCgbFlag = 0xC0;
    color.nSeed = 3;
    dir.WriteRom("roms/c.gbc", color);
    const std::string strOut = dir.MakeDir("out");

    fixture::CSearchRig rig;
    CDigestWork digests(false);
    // The work is attached before the search and handed on in OutputRoms afterwards, so the writer
    // gets the object that took part in the search.
    rig.search.SetContentWork(&digests);
    rig.Search(dir.Str() + "/roms");
    const OutputRoms roms{rig.doc, ListOrder(rig.search.GetRows()), nullptr, &digests};

    CliOptions options;
    options.strPlaylist = strOut + "/all.lpl";
    ASSERT_EQ(WriteOutputFiles(options, roms), std::nullopt);
    EXPECT_EQ(FilesIn(strOut), (std::vector<std::string>{"all.lpl"}));
    EXPECT_EQ(Items(strOut + "/all.lpl").size(), 3);

    // The joined list is removed because the split run is given the same path, and the listing
    // below must show what that run alone wrote.
    fs::remove(strOut + "/all.lpl");
    options.bPlaylistSplit = true;
    ASSERT_EQ(WriteOutputFiles(options, roms), std::nullopt);
    // Color comes first in the sorted list because the space after "Boy" (0x20) is below the dot
    // (0x2E).
    EXPECT_EQ(FilesIn(strOut), (std::vector<std::string>{"Nintendo - Game Boy Color.lpl",
                                                         "Nintendo - Game Boy.lpl"}));
    EXPECT_EQ(Items(strOut + "/Nintendo - Game Boy.lpl").size(), 2);
    EXPECT_EQ(Items(strOut + "/Nintendo - Game Boy Color.lpl").size(), 1);
}

TEST(OutputFiles, AFileThatCannotBeWrittenIsNamedAndLeavesNothing) {
    CTempDir dir;
    const std::string strOut = dir.MakeDir("out");
    fs::create_directory(strOut + "/taken.lpl");  // a folder where the file should go
    COrbiscoDoc doc;
    CliOptions options;
    options.strPlaylist = strOut + "/taken.lpl";
    // nullopt stands for success; otherwise the text is the path, a colon and the system's reason.
    // The single name listed afterwards is the folder itself, so no partly written file stays
    // beside it.
    EXPECT_EQ(WriteOutputFiles(options, {doc}), strOut + "/taken.lpl: Is a directory");
    EXPECT_EQ(FilesIn(strOut), (std::vector<std::string>{"taken.lpl"}));
    // A playlist's missing parent folder is an error and is not made, unlike the fixdat folder in
    // the test further down.
    options.strPlaylist = strOut + "/none/x.lpl";
    EXPECT_EQ(WriteOutputFiles(options, {doc}), strOut + "/none/x.lpl: No such file or directory");
}

std::string ReadText(const std::string& strPath) {
    QFile file(QString::fromStdString(strPath));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << strPath;
    return file.readAll().toStdString();
}

// A fixdat is never written over one that is there without --force, and then not one of the
// run's is; with it, each is replaced whole.
TEST(OutputFiles, FixdatsReplaceNoFileWithoutForce) {
    using namespace datfixture;
    CTempDir dir;
    fixture::RomRecipe rom;
    dir.WriteRom("roms/a.gb", rom);
    DatRecipe first;
    first.strName = "First";
    // Game A's ROM is the image in the folder and B's is not, so the fixdat for First should ask
    // for B alone.
    first.games = {{"A", {RomOf("A.gb", fixture::MakeRomImage(rom))}},
                   {"B", {RomOf("B.gb", Bytes(100, 1))}}};
    DatRecipe second;
    // The slash cannot stand in a file name; the fixdat's name has an underscore in its place.
    second.strName = "Second/Set";
    second.games = {{"C", {RomOf("C.gb", Bytes(100, 2))}}};
    std::vector<CDatFile> files;
    files.push_back(ReadDat(WriteDat(first, DatFormat::kClrMamePro), "first.dat"));
    files.push_back(ReadDat(WriteDat(second, DatFormat::kLogiqx), "second.xml"));
    const CDatSet set(std::move(files));
    fixture::CSearchRig rig;
    CDatVerifier verifier(set);
    rig.search.SetContentWork(&verifier);
    rig.Search(dir.Str() + "/roms");
    const OutputRoms roms{rig.doc, ListOrder(rig.search.GetRows()), &verifier, &verifier};
    const std::string strOut = dir.MakeDir("fixdats");
    const std::string strSecond = strOut + "/Second_Set (fixdat).dat";
    {
        // The inner block closes the stream, so "mine" is on disk before the writer looks at the
        // folder.
        std::ofstream taken(strSecond);
        taken << "mine";
    }
    CliOptions options;
    options.strFixdatDir = strOut;
    EXPECT_EQ(WriteOutputFiles(options, roms), strSecond + ": File exists (--force replaces it)");
    EXPECT_EQ(FilesIn(strOut), (std::vector<std::string>{"Second_Set (fixdat).dat"}));
    EXPECT_EQ(ReadText(strSecond), "mine");

    options.bForce = true;
    ASSERT_EQ(WriteOutputFiles(options, roms), std::nullopt);
    EXPECT_EQ(FilesIn(strOut),
              (std::vector<std::string>{"First (fixdat).dat", "Second_Set (fixdat).dat"}));
    // The files are parsed again as DATs, so the test rests on which games they hold and not on
    // their exact text.
    const CDatFile fixdat = ReadDat(ReadText(strOut + "/First (fixdat).dat"), "f");
    ASSERT_EQ(fixdat.m_games.size(), 1u);
    EXPECT_EQ(fixdat.m_games[0].strName, "B");
    EXPECT_EQ(ReadDat(ReadText(strSecond), "s").m_games.at(0).strName, "C");

    // A folder not there yet is made; one that cannot be is named with the reason.
    options.strFixdatDir = dir.Str() + "/new/fixdats";
    ASSERT_EQ(WriteOutputFiles(options, roms), std::nullopt);
    EXPECT_EQ(FilesIn(options.strFixdatDir),
              (std::vector<std::string>{"First (fixdat).dat", "Second_Set (fixdat).dat"}));
    // strSecond is a regular file, so no folder can be made below it. bForce is still true here:
    // it replaces files but does not clear the way for a folder.
    options.strFixdatDir = strSecond + "/sub";
    EXPECT_EQ(WriteOutputFiles(options, roms), strSecond + "/sub: Not a directory");
}

}  // namespace
