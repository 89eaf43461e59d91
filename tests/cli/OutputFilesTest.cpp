// The files orbisco-cli writes beside its report: where each goes, and that a file that
// cannot be written is named with the reason and leaves nothing behind.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>

#include "catalog/CatalogSearch.h"
#include "cli/OutputFiles.h"
#include "dat/DigestWork.h"
#include "report/CatalogReport.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

namespace {

namespace fs = std::filesystem;
using fixture::CTempDir;

std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& item : fs::directory_iterator(dir)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

QJsonArray Items(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return QJsonDocument::fromJson(file.readAll()).object()["items"].toArray();
}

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
    rig.search.SetContentWork(&digests);
    rig.Search(dir.Str() + "/roms");
    const OutputRoms roms{rig.doc, ListOrder(rig.search.GetRows()), nullptr, &digests};

    CliOptions options;
    options.strPlaylist = strOut + "/all.lpl";
    ASSERT_EQ(WriteOutputFiles(options, roms), std::nullopt);
    EXPECT_EQ(FilesIn(strOut), (std::vector<std::string>{"all.lpl"}));
    EXPECT_EQ(Items(strOut + "/all.lpl").size(), 3);

    fs::remove(strOut + "/all.lpl");
    options.bPlaylistSplit = true;
    ASSERT_EQ(WriteOutputFiles(options, roms), std::nullopt);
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
    EXPECT_EQ(WriteOutputFiles(options, {doc}), strOut + "/taken.lpl: Is a directory");
    EXPECT_EQ(FilesIn(strOut), (std::vector<std::string>{"taken.lpl"}));
    options.strPlaylist = strOut + "/none/x.lpl";
    EXPECT_EQ(WriteOutputFiles(options, {doc}), strOut + "/none/x.lpl: No such file or directory");
}

}  // namespace
