/*
 * Exercises an index of catalogue records that is filled batch by batch while it is already being
 * asked. A load runs as Start with the expected number of records, Add for each batch, then End.
 * Lookups go by path and member together, and the form of Find with a flag also tells whether a
 * null answer is final or the record may still come. Waiting is done on a shared progress object,
 * apart from the index itself.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "store/RecordIndex.h"

namespace {

// The length is made up from the names, such as 8 + 5 = 13 for "/r/z.zip" with "in.gb"; no file is
// behind it.
CatalogRecord At(const std::string& strPath, const std::string& strMember = "") {
    CatalogRecord record;
    record.locator = {strPath, strMember};
    record.nLength = strPath.size() + strMember.size();
    return record;
}

}  // namespace

TEST(RecordIndex, FindsEachPlaceOnceItsBatchCameAndNothingWhereNoneCame) {
    CRecordIndex index;
    index.Start(4);
    // The member comes a batch before its own archive, so one path is spread over two batches and
    // both must be found.
    index.Add({At("/r/a.gb"), At("/r/z.zip", "in.gb")});
    index.Add({At("/r/z.zip"), At("/r/b.gb")});
    index.End();
    const struct {
        RomLocator locator;
        bool bFound;
    } cases[] = {
        {{"/r/a.gb", ""}, true},           {{"/r/b.gb", ""}, true},
        {{"/r/z.zip", ""}, true},          {{"/r/z.zip", "in.gb"}, true},
        {{"/r/z.zip", "other.gb"}, false}, {{"/r/a.gb", "in.gb"}, false},
        {{"/r/c.gb", ""}, false},
    };
    for (const auto& c : cases) {
        const CatalogRecord* pFound = index.Find(c.locator);
        ASSERT_EQ(pFound != nullptr, c.bFound) << c.locator.GetDisplayPath();
        if (pFound) {
            EXPECT_EQ(pFound->locator, c.locator);
        }
    }
    // GetAll keeps the order of arrival, not of names: b.gb came last and stays last.
    std::vector<std::string> order;
    for (const CatalogRecord* pRecord : index.GetAll()) {
        order.push_back(pRecord->locator.GetDisplayPath());
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"/r/a.gb", "/r/z.zip#in.gb", "/r/z.zip", "/r/b.gb"}));
}

TEST(RecordIndex, AskingBeforeTheLoadGotThereIsNotYetKnownAndTheLoadsProgressIsWhatWaits) {
    CRecordIndex index;
    // 102 is the sum of what is added below: early.gb, late.gb and 100 more.
    index.Start(102);
    const std::shared_ptr<CLoadProgress> pProgress = index.GetProgress();
    ASSERT_NE(pProgress, nullptr);
    // Starts as true so that the check after Find proves that Find cleared it.
    bool bKnown = true;
    // Asked before any batch came: not known yet, answered at once on the asking thread.
    EXPECT_EQ(index.Find({"/r/late.gb", ""}, bKnown), nullptr);
    EXPECT_FALSE(bKnown);
    // A reader waits on the progress, outside the index, for the next batch.
    std::thread waiter([&] {
        // Each wait gives up after 25 ms and is tried again. Since it asks for progress past step
        // 0, it also ends if the batch came before this thread started.
        while (!pProgress->WaitPast(0, std::chrono::milliseconds(25))) {
        }
    });
    index.Add({At("/r/early.gb")});
    waiter.join();
    EXPECT_EQ(pProgress->GetSteps(), 1u);
    EXPECT_EQ(index.Find({"/r/late.gb", ""}, bKnown), nullptr);
    EXPECT_FALSE(bKnown);
    // Many batches after the one asked for, so the list of batches grows while it is held.
    index.Add({At("/r/late.gb")});
    // A hit is final at once, although the load has not ended. The pointer is kept to be compared
    // after the later batches.
    const CatalogRecord* pLate = index.Find({"/r/late.gb", ""}, bKnown);
    ASSERT_NE(pLate, nullptr);
    EXPECT_TRUE(bKnown);
    EXPECT_EQ(pLate->locator.strPath, "/r/late.gb");
    for (int i = 0; i < 100; ++i) index.Add({At("/r/more" + std::to_string(i) + ".gb")});
    // All 102 announced records are in by now, yet a miss stays open: End is what settles it, not
    // the count.
    EXPECT_EQ(index.Find({"/r/absent.gb", ""}, bKnown), nullptr);
    EXPECT_FALSE(bKnown);
    EXPECT_FALSE(pProgress->HasEnded());
    index.End();
    EXPECT_TRUE(pProgress->HasEnded());
    // No step will come after the last one, so a wait past it must return true at once instead of
    // timing out.
    EXPECT_TRUE(pProgress->WaitPast(pProgress->GetSteps(), std::chrono::milliseconds(0)));
    EXPECT_EQ(index.Find({"/r/absent.gb", ""}, bKnown), nullptr);
    EXPECT_TRUE(bKnown);
    // What Find gave stays where it was while later batches came.
    EXPECT_EQ(index.Find({"/r/late.gb", ""}), pLate);
}
