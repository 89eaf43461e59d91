// The catalogue is the same with read-ahead on or off however few file handles the process
// may open: the workers stay within the spare handles and give way when an open finds none.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "catalog/GbDirs.h"
#include "catalog/ReadAhead.h"
#include "platform/FileError.h"
#include "platform/FileHandles.h"
#include "support/ChildProcess.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

namespace {

using fixture::CTempDir;

constexpr int kRoms = 300;

// Takes every spare handle but nKeep, for as long as it lives.
class CHandleSqueeze {
public:
    void Squeeze(std::size_t nKeep) {
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            m_fds.push_back(fd);
        }
        for (std::size_t i = 0; i < nKeep && !m_fds.empty(); ++i) {
            ::close(m_fds.back());
            m_fds.pop_back();
        }
    }
    ~CHandleSqueeze() {
        for (const int fd : m_fds) ::close(fd);
    }

private:
    std::vector<int> m_fds;
};

struct SqueezeCase {
    const char* szName;
    // Run in the child before the search; may squeeze at the first message box instead.
    std::function<void(fixture::CSearchRig&, CHandleSqueeze&)> setup;
};

void LowerLimit(std::size_t nSpare) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const std::size_t nOpen = static_cast<std::size_t>(limit.rlim_cur) - GetSpareFileHandles();
    limit.rlim_cur = static_cast<rlim_t>(nOpen + nSpare);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

const SqueezeCase kCases[] = {
    {"a limit a few handles above those open",
     [](fixture::CSearchRig&, CHandleSqueeze&) { LowerLimit(6); }},
    {"a limit of one spare handle", [](fixture::CSearchRig&, CHandleSqueeze&) { LowerLimit(1); }},
    {"the handles taken while the search runs, two left",
     [](fixture::CSearchRig& rig, CHandleSqueeze& squeeze) {
         rig.host.onMessage = [&squeeze, bDone = false](const std::string&) mutable {
             if (!bDone) squeeze.Squeeze(2);
             bDone = true;
         };
     }},
};

// The sanitizers' runtime reads files of its own the first time it checks an object's type;
// out of handles, it would report a fault that is not there. The types the search may
// check after the squeeze are checked once before it.
void WarmUpSanitizers() {
    try {
        throw CFileError("x", "y", 0);
    } catch (const CFileError& e) {
        if (e.GetErrno() != 0) std::abort();
    }
    const CReadAhead ahead(1);
}

// The catalogue as text: each entry's name and status, then the error, if any.
std::string SearchInChild(const CTempDir& dir, const SqueezeCase& c, bool bReadAhead) {
    return fixture::RunInChild([&]() -> std::string {
        WarmUpSanitizers();
        CHandleSqueeze squeeze;
        fixture::CSearchRig rig;
        rig.search.SetRomChecks(true);
        rig.search.SetDupeCheck(true);
        rig.search.SetReadAhead(bReadAhead);
        c.setup(rig, squeeze);
        std::string strCatalogue;
        try {
            rig.Search(dir.Str());
        } catch (const CFileError& e) {
            strCatalogue = std::string("error ") + e.what() + "\n";
        }
        for (int i = 0; i < rig.doc.GetEntryCount(); ++i) {
            const CRomEntry& entry = rig.doc.GetEntry(i);
            strCatalogue += entry.m_strFileName + " " + std::to_string(entry.m_status) + "\n";
        }
        return strCatalogue + std::to_string(rig.host.messages.size()) + " messages\n";
    });
}

}  // namespace

TEST(ReadAheadHandles, CatalogueIsTheSameWithReadAheadOnOrOff) {
    const CTempDir dir;
    for (int i = 0; i < kRoms; ++i) {
        fixture::RomRecipe rom;
        rom.nSeed = static_cast<std::uint32_t>(i % 250 + 1);  // some copies, for the dupe pass
        rom.bLogo = i != 0;                                   // a box at the first
        char szName[16];
        std::snprintf(szName, sizeof szName, "r%02d.gb", i);
        dir.WriteRom(szName, rom);
    }
    for (const SqueezeCase& c : kCases) {
        SCOPED_TRACE(c.szName);
        const std::string strOff = SearchInChild(dir, c, false);
        EXPECT_EQ(strOff.find("error"), std::string::npos) << strOff;
        EXPECT_EQ(SearchInChild(dir, c, true), strOff);
    }
}

TEST(ReadAheadHandles, WorkersStayWithinTheSpareHandles) {
    struct Case {
        unsigned nThreads;
        std::size_t nSpare;
        unsigned nExpected;
    };
    for (const Case& c : {Case{4, 1000, 4}, Case{4, 16, 4}, Case{4, 15, 3}, Case{4, 10, 1},
                          Case{4, 9, 0}, Case{4, 0, 0}, Case{0, 1000, 0}}) {
        EXPECT_EQ(CReadAhead::ThreadsWithinHandles(c.nThreads, c.nSpare), c.nExpected)
            << c.nThreads << " threads, " << c.nSpare << " spare";
    }
}
