// Folders whose listing fails once they are open, and folders too deep to open by their
// path: either is the file error naming the folder, never a catalogue that looks complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalog/CatalogSearch.h"
#include "catalog/GbDirs.h"
#include "catalog/OrbiscoDoc.h"
#include "platform/DirectoryListing.h"
#include "platform/FileError.h"
#include "support/ChildProcess.h"
#include "support/RecordingHost.h"
#include "support/RomFixture.h"

namespace {

using fixture::CRecordingHost;
using fixture::CTempDir;

std::vector<std::uint8_t> Image(std::uint32_t nSeed) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    return fixture::MakeRomImage(rom);
}

struct SearchOutcome {
    std::vector<std::string> names;  // the entries' file names, in catalogue order
    std::optional<std::string> strError;
    bool bPanesWritten = false;
};

SearchOutcome RunSearch(const std::string& strDir, bool bSubdirs) {
    CRecordingHost host;
    host.selected = MakeComboItem({strDir, bSubdirs});
    COrbiscoDoc doc;
    CCatalogSearch search(doc, host);
    search.SetRomChecks(true);
    SearchOutcome outcome;
    try {
        search.OnSearch();
    } catch (const CFileError& e) {
        outcome.strError = e.what();
    }
    for (int i = 0; i < doc.GetEntryCount(); ++i)
        outcome.names.push_back(doc.GetEntry(i).m_strFileName);
    outcome.bPanesWritten = !host.panes.empty();
    return outcome;
}

// A difference from what a case wants, as text for the child process to hand back.
std::string Differs(const std::string& strWhat, const std::string& strGot,
                    const std::string& strWanted) {
    return strGot == strWanted
               ? std::string()
               : strWhat + ": got \"" + strGot + "\", wanted \"" + strWanted + "\"\n";
}

std::string Joined(const std::vector<std::string>& names) {
    std::string strJoined;
    for (const std::string& strName : names) strJoined += strName + " ";
    return strJoined;
}

struct FailingFolderCase {
    const char* szName;
    std::function<std::string(const std::string& strMount)> check;
};

const FailingFolderCase kFailingFolderCases[] = {
    {"the listing raises the file error naming the folder",
     [](const std::string& strMount) {
         try {
             ReadDirectoryEntries(strMount + "/bad");
         } catch (const CFileError& e) {
             return Differs("path", e.GetPath(), strMount + "/bad") +
                    Differs("reason", e.GetReason(), "Bad message");
         }
         return std::string("no file error");
     }},
    {"the listing check gives the reason, and none for a sound folder",
     [](const std::string& strMount) {
         return Differs("bad folder", std::to_string(GetListingError(strMount + "/bad")),
                        std::to_string(EBADMSG)) +
                Differs("sound folder", std::to_string(GetListingError(strMount)), "0") +
                Differs("missing folder", std::to_string(GetListingError(strMount + "/none")),
                        std::to_string(ENOENT));
     }},
    {"a flat search of the folder ends with its error",
     [](const std::string& strMount) {
         const SearchOutcome outcome = RunSearch(strMount + "/bad", false);
         return Differs("error", outcome.strError.value_or("none"),
                        strMount + "/bad: Bad message") +
                Differs("entries", Joined(outcome.names), "") +
                Differs("panes written", outcome.bPanesWritten ? "yes" : "no", "no");
     }},
    {"the tree walk keeps what came before and ends at the folder",
     [](const std::string& strMount) {
         const SearchOutcome outcome = RunSearch(strMount, true);
         return Differs("error", outcome.strError.value_or("none"),
                        strMount + "/bad: Bad message") +
                Differs("entries", Joined(outcome.names), "a.gb ");
     }},
};

}  // namespace

TEST(ListingFailure, FolderThatFailsOnceOpenIsTheFileErrorNamingIt) {
    const auto fill = [](const CTempDir& tree) {
        tree.WriteBytes("a.gb", Image(1));
        tree.WriteBytes("bad/b.gb", Image(2));
        tree.WriteBytes("z/c.gb", Image(3));
    };
    for (const FailingFolderCase& c : kFailingFolderCases) {
        SCOPED_TRACE(c.szName);
        const std::string strResult = fixture::RunOnFailingDisk(fill, "bad", c.check);
        if (fixture::IsSkip(strResult)) GTEST_SKIP() << strResult;
        EXPECT_EQ(strResult, "");
    }
}

namespace {

// A chain of folders with long names, each holding r.gb, made and removed relative to the
// folder above, since the deeper paths are too long for the calls that take a whole path.
class CDeepChain {
public:
    CDeepChain(const std::string& strRoot, int nLevels, std::size_t nNameLength)
        : m_strName(nNameLength, 'n'), m_nLevels(nLevels) {
        int fd = ::open(strRoot.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
        std::string strPath = strRoot;
        for (int i = 0; i <= nLevels && fd >= 0; ++i) {
            WriteRom(fd, static_cast<std::uint32_t>(i + 1));
            m_folders.push_back(strPath);
            if (i == nLevels) break;
            ::mkdirat(fd, m_strName.c_str(), 0755);
            const int sub = ::openat(fd, m_strName.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
            m_fds.push_back(fd);
            fd = sub;
            strPath += "/" + m_strName;
        }
        m_fds.push_back(fd);
    }
    ~CDeepChain() {
        // Bottom up: each folder's ROM, then the folder itself from the one above.
        for (std::size_t i = m_fds.size(); i-- > 0;) {
            if (m_fds[i] < 0) continue;
            ::unlinkat(m_fds[i], "r.gb", 0);
            if (i + 1 < m_fds.size()) ::unlinkat(m_fds[i], m_strName.c_str(), AT_REMOVEDIR);
            ::close(m_fds[i]);
        }
    }
    CDeepChain(const CDeepChain&) = delete;
    CDeepChain& operator=(const CDeepChain&) = delete;

    bool IsComplete() const {
        return static_cast<int>(m_folders.size()) == m_nLevels + 1 && m_fds.back() >= 0;
    }
    // Every folder's path, the top first.
    const std::vector<std::string>& GetFolders() const { return m_folders; }

private:
    static void WriteRom(int fd, std::uint32_t nSeed) {
        const std::vector<std::uint8_t> image = Image(nSeed);
        const int file = ::openat(fd, "r.gb", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file < 0) return;
        if (::write(file, image.data(), image.size()) < 0) std::perror("r.gb");
        ::close(file);
    }

    std::string m_strName;
    int m_nLevels;
    std::vector<int> m_fds;
    std::vector<std::string> m_folders;
};

}  // namespace

TEST(ListingFailure, FolderDeeperThanThePathLimitIsTheFileErrorNotSkipped) {
    const CTempDir dir;
    const CDeepChain chain(dir.Str(), 20, 250);
    ASSERT_TRUE(chain.IsComplete());
    // The first folder whose path is too long to open ends the walk; every ROM above it is
    // catalogued first.
    std::size_t nReachable = 0;
    while (chain.GetFolders()[nReachable].size() + std::strlen("/r.gb") < PATH_MAX) ++nReachable;
    ASSERT_LT(nReachable, chain.GetFolders().size());
    // The error names the folder when its own path is too long, else its ROM.
    const std::string& strFolder = chain.GetFolders()[nReachable];
    const std::string strTooDeep = strFolder.size() < PATH_MAX ? strFolder + "/r.gb" : strFolder;

    const SearchOutcome outcome = RunSearch(dir.Str(), true);
    EXPECT_EQ(outcome.names, std::vector<std::string>(nReachable, "r.gb"));
    ASSERT_TRUE(outcome.strError);
    EXPECT_EQ(*outcome.strError, strTooDeep + ": File name too long");
}
