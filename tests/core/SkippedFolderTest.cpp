// A folder that cannot be opened is passed over in the catalogue and the message boxes, as
// before, but the search notes it for its host, once per folder and command.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog/GbDirs.h"
#include "support/ChildProcess.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

namespace {

using fixture::CTempDir;

std::string Joined(const std::vector<std::string>& texts) {
    std::string strJoined;
    for (const std::string& strText : texts) strJoined += "[" + strText + "]";
    return strJoined;
}

}  // namespace

TEST(SkippedFolder, FolderThatCannotBeOpenedIsNotedAndPassedOver) {
    const CTempDir dir;
    dir.WriteRom("a.gb");
    dir.WriteRom("locked/b.gb");
    dir.WriteRom("z/c.gb");
    std::filesystem::permissions(dir.Path() / "locked", std::filesystem::perms::none);
    const std::string strNote = dir.Str() + "/locked: Permission denied";

    const std::string strProblem = fixture::RunUnprivileged([&]() -> std::string {
        fixture::CSearchRig rig;
        rig.Search(dir.Str() + "/...", kScanWithSubdirectories);
        std::string strProblems;
        if (Joined(rig.EntryNames()) != "[a.gb][c.gb]") {
            strProblems += "catalogued " + Joined(rig.EntryNames()) + "\n";
        }
        if (!rig.host.messages.empty()) strProblems += "boxes " + Joined(rig.host.messages) + "\n";
        if (Joined(rig.host.skippedFolders) != "[" + strNote + "]") {
            strProblems += "host told " + Joined(rig.host.skippedFolders) + "\n";
        }
        if (Joined(rig.search.GetSkippedFolders()) != "[" + strNote + "]") {
            strProblems += "search kept " + Joined(rig.search.GetSkippedFolders()) + "\n";
        }
        // The next command has notes of its own.
        rig.Search(dir.Str() + "/z");
        if (!rig.search.GetSkippedFolders().empty()) strProblems += "notes outlived the command\n";
        return strProblems;
    });
    EXPECT_EQ(strProblem, "");
}

TEST(SkippedFolder, FlatFolderThatCannotBeOpenedIsNotedOnce) {
    const CTempDir dir;
    fixture::CSearchRig rig;
    rig.Search(dir.Str() + "/none");
    EXPECT_EQ(rig.search.GetSkippedFolders(),
              std::vector<std::string>{dir.Str() + "/none: No such file or directory"});
    EXPECT_EQ(rig.host.skippedFolders, rig.search.GetSkippedFolders());
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(rig.host.panes.back().strRoms, "0 ROMs");
}
