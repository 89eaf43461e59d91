/*
 * Tests CRecordIndex as a list that is filled in batches while it may already be asked for places.
 * The calls go in the order Start, Add for each batch, then End, and Find may run on another
 * thread meanwhile. One test looks up places after the load, the other asks for them before it and
 * relies on Find waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "store/RecordIndex.h"

namespace {

CatalogRecord At(const std::string& strPath, const std::string& strMember = "") {
    CatalogRecord record;
    record.locator = {strPath, strMember};
    record.nLength = strPath.size() + strMember.size();
    return record;
}

}  // namespace

TEST(RecordIndex, FindsEachPlaceOnceItsBatchCameAndNothingWhereNoneCame) {
    CRecordIndex index;
    // The number equals the records added afterwards: two batches of two.
    index.Start(4);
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
    // GetAll follows the order of arrival, not of the paths: "/r/z.zip" comes before "/r/b.gb",
    // and the member before its archive.
    std::vector<std::string> order;
    for (const CatalogRecord* pRecord : index.GetAll()) {
        order.push_back(pRecord->locator.GetDisplayPath());
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"/r/a.gb", "/r/z.zip#in.gb", "/r/z.zip", "/r/b.gb"}));
}

TEST(RecordIndex, AskingBeforeTheLoadGotThereWaitsForItsBatchOrTheEnd) {
    CRecordIndex index;
    // One early record, one late and 100 more make up the 102.
    index.Start(102);
    const CatalogRecord unset;
    // The address of unset marks an answer that was never written, which a null pointer could not
    // do because null is a valid result.
    const CatalogRecord* pLate = &unset;
    const CatalogRecord* pAbsent = &unset;
    // Asked before any batch came: the answers depend on what comes later, not on timing.
    std::thread asker([&] {
        pLate = index.Find({"/r/late.gb", ""});
        pAbsent = index.Find({"/r/absent.gb", ""});
    });
    index.Add({At("/r/early.gb")});
    // Many batches after the one asked for, so the list of batches grows while it is held.
    index.Add({At("/r/late.gb")});
    for (int i = 0; i < 100; ++i) index.Add({At("/r/more" + std::to_string(i) + ".gb")});
    index.End();
    // End has to come before the join, since the question about absent.gb is answered only when no
    // more batches can come. The join also makes both pointers safe to read here.
    asker.join();
    ASSERT_NE(pLate, &unset);
    ASSERT_NE(pLate, nullptr);
    EXPECT_EQ(pLate->locator.strPath, "/r/late.gb");
    EXPECT_EQ(pAbsent, nullptr);
    // What Find gave stays where it was while later batches came.
    EXPECT_EQ(index.Find({"/r/late.gb", ""}), pLate);
}
