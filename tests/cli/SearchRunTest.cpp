// How orbisco-cli's run ends when a search cannot go on: a file error or a lack of memory
// ends it where it stands with what was catalogued kept, and a DIR that cannot be read
// through is refused before any search.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "catalog/CatalogSearch.h"
#include "catalog/OrbiscoDoc.h"
#include "cli/CliOptions.h"
#include "cli/SearchRun.h"
#include "cli/TerminalHost.h"
#include "support/ChildProcess.h"
#include "support/RecordingHost.h"
#include "support/RomFixture.h"

namespace {

using fixture::CTempDir;

// The seed keeps the images different from one another. An image made with bLogo false fails the
// ROM checks, which gives the out-of-memory case a message box to throw from.
std::vector<std::uint8_t> Image(std::uint32_t nSeed, bool bLogo) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    rom.bLogo = bLogo;
    return fixture::MakeRomImage(rom);
}

// One run over the folders "one" and "two", in that order. names lists what the catalogue must
// hold afterwards, in catalogue order, whether or not the run ended early.
struct RunCase {
    const char* szName;
    std::function<void(const CTempDir&)> fill;  // fills "one" and "two"
    // Runs when the host shows a message box: it may throw what a failing search would.
    std::function<void(const std::string&)> onMessage;
    std::string strError;  // below the folder, or the whole text; empty: no error
    std::vector<std::string> names;
};

const RunCase kRunCases[] = {
    {"every search runs to its end",
     [](const CTempDir& dir) {
         dir.WriteBytes("one/a.gb", Image(1, true));
         dir.WriteBytes("two/b.gb", Image(2, true));
     },
     nullptr,
     "",
     {"a.gb", "b.gb"}},
    {"a file error ends the run with the file's name; the later DIR is not searched",
     [](const CTempDir& dir) {
         dir.WriteBytes("one/a.gb", Image(1, true));
         // The link's target does not exist, so b.gb is found in the folder but opening it fails
         // with "No such file or directory".
         std::filesystem::create_symlink("nowhere", dir.Path() / "one/b.gb");
         dir.WriteBytes("two/c.gb", Image(3, true));
     },
     nullptr,
     "one/b.gb: No such file or directory",
     {"a.gb"}},
    {"running out of memory ends the run as a file error would",
     [](const CTempDir& dir) {
         // Both images lack the logo, so both bring up a message; the one for a.gb passes and the
         // one for b.gb throws. b.gb is still among the expected names, so an entry has to be in
         // the catalogue before its message is shown.
         dir.WriteBytes("one/a.gb", Image(1, false));
         dir.WriteBytes("one/b.gb", Image(2, false));
         dir.WriteBytes("two/c.gb", Image(3, true));
     },
     [](const std::string& strText) {
         // rfind from position 0 matches at the start or nowhere, which makes this a test for
         // texts beginning with "b.gb".
         if (strText.rfind("b.gb", 0) == 0) throw std::bad_alloc();
     },
     kOutOfMemoryText,
     {"a.gb", "b.gb"}},
};

}  // namespace

TEST(SearchRun, EndsWhereTheSearchCannotGoOn) {
    for (const RunCase& c : kRunCases) {
        SCOPED_TRACE(c.szName);
        const CTempDir dir;
        c.fill(dir);
        fixture::CRecordingHost host;
        host.onMessage = c.onMessage;
        COrbiscoDoc doc;
        CCatalogSearch search(doc, host);
        // Without the checks the missing logos would bring up no message, and the out-of-memory
        // case would have nowhere to throw.
        search.SetRomChecks(true);
        const std::optional<std::string> strError =
            RunSearches(search, {dir.Str() + "/one", dir.Str() + "/two"}, false,
                        [&host](const ComboItem& item) { host.selected = item; });
        // The out-of-memory text stands alone, while a file error begins with a path in the
        // temporary folder, which is not known until run time. value_or makes a run without an
        // error fail the comparison instead of reading an empty optional.
        if (c.strError.empty()) {
            EXPECT_FALSE(strError);
        } else if (c.strError == kOutOfMemoryText) {
            EXPECT_EQ(strError.value_or("none"), c.strError);
        } else {
            EXPECT_EQ(strError.value_or("none"), dir.Str() + "/" + c.strError);
        }
        std::vector<std::string> names;
        for (int i = 0; i < doc.GetEntryCount(); ++i)
            names.push_back(doc.GetEntry(i).m_strFileName);
        EXPECT_EQ(names, c.names);
    }
}

TEST(SearchRun, DirThatCannotBeReadThroughIsRefusedWithTheReason) {
    const auto fill = [](const CTempDir& tree) {
        tree.WriteBytes("bad/a.gb", Image(1, true));
        tree.WriteBytes("good/b.gb", Image(2, true));
    };
    // The callback's findings come back as text, and an empty result means that both checks held.
    const std::string strResult =
        fixture::RunOnFailingDisk(fill, "bad", [](const std::string& strMount) {
            std::string strProblems;
            const QString strBad = CheckDirectories({strMount + "/good", strMount + "/bad"});
            if (strBad != QString::fromStdString(strMount + "/bad: Bad message")) {
                strProblems += "bad folder: " + strBad.toStdString() + "\n";
            }
            // The mount's root holds the bad folder but can itself be read through, so it must
            // pass: the check does not go down into subfolders.
            const QString strGood = CheckDirectories({strMount + "/good", strMount});
            if (!strGood.isEmpty()) strProblems += "sound folders: " + strGood.toStdString();
            return strProblems;
        });
    if (fixture::IsSkip(strResult)) GTEST_SKIP() << strResult;
    EXPECT_EQ(strResult, "");
}

TEST(SearchRun, DirThatCannotBeOpenedIsRefusedWithTheReason) {
    const CTempDir dir;
    const std::string strLocked = dir.MakeDir("locked");
    // Write permission alone lets nobody list the folder. The check runs unprivileged because root
    // is not held back by permission bits.
    std::filesystem::permissions(strLocked, std::filesystem::perms::owner_write);
    const std::string strResult =
        fixture::RunUnprivileged([&] { return CheckDirectories({strLocked}).toStdString(); });
    EXPECT_EQ(strResult, strLocked + ": Permission denied");
}

// The desktop passes over a folder it cannot open without a word; the command line says so
// on standard error, and the catalogue stays the same.
TEST(SearchRun, SkippedFolderIsSaidOnStandardError) {
    const CTempDir dir;
    dir.WriteBytes("a.gb", Image(1, true));
    dir.WriteBytes("locked/b.gb", Image(2, true));
    std::filesystem::permissions(dir.Path() / "locked", std::filesystem::perms::none);
    const std::string strResult = fixture::RunUnprivileged([&]() -> std::string {
        // The file is unlinked at once and lives on through fd, so it does not remain in /tmp
        // however the run ends.
        char szPath[] = "/tmp/orbisco-stderr-XXXXXX";
        const int fd = ::mkstemp(szPath);
        if (fd < 0) return "no file for standard error";
        ::unlink(szPath);
        // Flushing before the swap keeps text buffered earlier out of the file; flushing again
        // before the swap back gets the run's own text into it.
        std::fflush(stderr);
        const int nSaved = ::dup(STDERR_FILENO);
        ::dup2(fd, STDERR_FILENO);
        CliOptions options;
        options.bRecursive = true;
        CTerminalHost host(options, true, false);
        COrbiscoDoc doc;
        CCatalogSearch search(doc, host);
        const std::optional<std::string> strError = RunSearches(
            search, {dir.Str()}, true, [&host](const ComboItem& item) { host.Select(item); });
        std::fflush(stderr);
        ::dup2(nSaved, STDERR_FILENO);
        ::close(nSaved);
        std::string strErr(4096, '\0');
        // pread takes its own offset. Writes through the duplicate move the position it shares
        // with fd, so a plain read would start at the end of the text.
        const ssize_t nRead = ::pread(fd, strErr.data(), strErr.size(), 0);
        ::close(fd);
        // A failed read gives -1, which must not turn into a huge size; the text is then empty and
        // the comparison below fails.
        strErr.resize(nRead > 0 ? static_cast<std::size_t>(nRead) : 0);
        // An error or a wrong count is returned in place of the captured text, so the comparison
        // shows what went wrong. The one entry expected is a.gb, as b.gb lies behind the locked
        // folder.
        if (strError) return "error " + *strError;
        if (doc.GetEntryCount() != 1) return "catalogued " + std::to_string(doc.GetEntryCount());
        return strErr;
    });
    EXPECT_EQ(strResult, "orbisco-cli: skipped " + dir.Str() + "/locked: Permission denied\n");
}
