// A read the kernel does not answer (a server gone silent, a disk retrying for minutes) must
// not hold the search: a cancel while a read-ahead worker is stuck ends the search, the worker
// touches nothing of the search's when its read returns at last, and the next search reads
// with fresh workers. A read that is only slow keeps progress coming and changes nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "catalog/CatalogSearch.h"
#include "catalog/ReadAhead.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"
#include "support/StuckGate.h"

namespace {

using fixture::CSearchRig;
using fixture::CStuckGate;
using fixture::CTempDir;
using fixture::RomRecipe;

RomRecipe Rom(std::uint32_t nSeed) {
    RomRecipe rom;
    rom.nSeed = nSeed;
    rom.nSize = 512;
    return rom;
}

struct StuckCase {
    const char* szName;
    int nItemData;  // kScanFlat or kScanWithSubdirectories
    bool bDupeCheck;
    // Opens that pass before the gate holds: the scan's, when the dupe pass is the subject.
    int nFreeOpens;
    void (*build)(const CTempDir& dir);
};

const StuckCase kCases[] = {
    {"a folder read ahead", kScanFlat, false, 0,
     [](const CTempDir& dir) {
         for (std::uint32_t i = 0; i < 16; ++i)
             dir.WriteRom("r" + std::to_string(10 + i) + ".gb", Rom(i + 1));
     }},
    {"a tree walk read ahead", kScanWithSubdirectories, false, 0,
     [](const CTempDir& dir) {
         for (std::uint32_t i = 0; i < 16; ++i) {
             dir.WriteRom(std::string(i < 8 ? "a" : "b") + "/r" + std::to_string(10 + i) + ".gb",
                          Rom(i + 1));
         }
     }},
    // Sixteen copies of one image, unchecked: the dupe pass reads every checksum ahead.
    {"the dupe pass's checksums", kScanFlat, true, 16,
     [](const CTempDir& dir) {
         for (int i = 0; i < 16; ++i) dir.WriteRom("r" + std::to_string(10 + i) + ".gb", Rom(1));
     }},
};

void PrintTo(const StuckCase& c, std::ostream* pOut) {
    *pOut << c.szName;
}

std::string SearchText(const CTempDir& dir, const StuckCase& c) {
    return c.nItemData == kScanWithSubdirectories ? dir.Str() + "/..." : dir.Str();
}

// Runs the search on a thread of its own, the gate's scan thread, and waits for it up to the
// gate's bound; a search that does not return by then is let go and reported.
bool SearchReturns(CSearchRig& rig, const std::string& strText, int nItemData, CStuckGate& gate) {
    std::promise<void> done;
    std::future<void> returned = done.get_future();
    std::thread scan([&] {
        gate.SetScanThread(std::this_thread::get_id());
        rig.Search(strText, nItemData);
        done.set_value();
    });
    const bool bReturned = returned.wait_for(CStuckGate::kBound) == std::future_status::ready;
    if (!bReturned) gate.Release();
    scan.join();
    return bReturned;
}

// The catalogue of the search with no read-ahead: the one every search must give.
struct Catalogue {
    std::vector<std::string> paths;
    std::int64_t nDupes = 0;
};

Catalogue Reference(const CTempDir& dir, const StuckCase& c) {
    CSearchRig rig;
    rig.search.SetReadAhead(false);
    rig.search.SetDupeCheck(c.bDupeCheck);
    rig.host.bModal = false;
    rig.Search(SearchText(dir, c), c.nItemData);
    return {rig.EntryPaths(), rig.search.GetDupeCount()};
}

class StuckRead : public ::testing::TestWithParam<StuckCase> {
protected:
    void SetUp() override {
        if (CReadAhead::DefaultThreads() == 0) GTEST_SKIP() << "no read-ahead on one core";
    }
};

TEST_P(StuckRead, CancelEndsTheSearchAndTheNextOneReadsAnew) {
    const StuckCase& c = GetParam();
    CTempDir dir;
    c.build(dir);
    const Catalogue expected = Reference(dir, c);
    ASSERT_EQ(expected.paths.size(), 16u);

    const auto pGate = std::make_shared<CStuckGate>(c.nFreeOpens);
    {
        CSearchRig rig;
        rig.search.SetDupeCheck(c.bDupeCheck);
        rig.host.bModal = false;
        rig.search.SetSourceOpener(pGate->MakeOpener(pGate));
        // The user presses Cancel once a read hangs.
        rig.host.onProgress = [&](const SearchProgress&) { return !pGate->IsStuck(); };
        ASSERT_TRUE(SearchReturns(rig, SearchText(dir, c), c.nItemData, *pGate));
        EXPECT_TRUE(rig.search.WasCancelled());
        // It returned with the read still hanging.
        EXPECT_TRUE(pGate->IsStuck());
        // What was catalogued is what the plain search catalogues first.
        const std::vector<std::string> paths = rig.EntryPaths();
        ASSERT_LE(paths.size(), expected.paths.size());
        EXPECT_TRUE(std::equal(paths.begin(), paths.end(), expected.paths.begin()));
        if (c.bDupeCheck) {
            EXPECT_EQ(paths.size(), expected.paths.size());
            EXPECT_LT(rig.search.GetDupeCount(), expected.nDupes);
        } else {
            EXPECT_LT(paths.size(), expected.paths.size());
        }

        // The next search, while that read still hangs, is not held by it.
        rig.search.SetSourceOpener({});
        rig.host.onProgress = nullptr;
        CStuckGate unused;
        ASSERT_TRUE(SearchReturns(rig, SearchText(dir, c), c.nItemData, unused));
        EXPECT_FALSE(rig.search.WasCancelled());
        EXPECT_EQ(rig.EntryPaths(), expected.paths);
        EXPECT_EQ(rig.search.GetDupeCount(), expected.nDupes);
        EXPECT_TRUE(pGate->IsStuck());
    }
    // The search and its catalogue are gone when the hung reads return: under the address
    // sanitizer a worker that touched them fails here.
    pGate->Release();
    EXPECT_TRUE(pGate->WaitOpenersGone());
}

TEST_P(StuckRead, SlowReadKeepsProgressComingAndChangesNothing) {
    const StuckCase& c = GetParam();
    CTempDir dir;
    c.build(dir);
    const Catalogue expected = Reference(dir, c);

    const auto pGate = std::make_shared<CStuckGate>(c.nFreeOpens);
    CSearchRig rig;
    rig.search.SetDupeCheck(c.bDupeCheck);
    rig.host.bModal = false;
    rig.search.SetSourceOpener(pGate->MakeOpener(pGate));
    // The window stays alive while a read hangs: two reports come before it returns.
    int nReportsWhileStuck = 0;
    rig.host.onProgress = [&](const SearchProgress&) {
        if (pGate->IsStuck() && ++nReportsWhileStuck == 2) pGate->Release();
        return true;
    };
    ASSERT_TRUE(SearchReturns(rig, SearchText(dir, c), c.nItemData, *pGate));
    EXPECT_GE(nReportsWhileStuck, 2);
    EXPECT_FALSE(rig.search.WasCancelled());
    EXPECT_EQ(rig.EntryPaths(), expected.paths);
    EXPECT_EQ(rig.search.GetDupeCount(), expected.nDupes);
}

INSTANTIATE_TEST_SUITE_P(Reads, StuckRead, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StuckCase>& info) {
                             std::string strName = info.param.szName;
                             std::replace_if(
                                 strName.begin(), strName.end(),
                                 [](char ch) {
                                     return !std::isalnum(static_cast<unsigned char>(ch));
                                 },
                                 '_');
                             return strName;
                         });

}  // namespace
