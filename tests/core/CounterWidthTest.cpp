// Counters go past 2^31 without wrapping: 65,537 copies of one file already make 2,147,516,416
// duplicate pairs. The counters are started near the edge instead of made that large.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "catalog/GbDirs.h"
#include "report/CatalogReport.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"

namespace {

// The maximum is widened before 1 is added; in 32 bits the sum would overflow.
constexpr std::int64_t kPast32Bits = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
// The pairs of 65,537 copies.
constexpr std::int64_t kManyPairs = std::int64_t{65537} * 65536 / 2;

std::string Written(ReportWriterFunction write, const CatalogReport& report) {
    std::string strText;
    // Appends, so a writer may deliver its text in any number of pieces.
    write(report, [&strText](std::string_view text) { strText += text; });
    return strText;
}

}  // namespace

TEST(CounterWidth, SearchCountsOnPastTwoToTheThirtyOne) {
    const fixture::CTempDir dir;
    fixture::RomRecipe damaged;
    damaged.bLogo = false;
    dir.WriteRom("a.gb", damaged);
    fixture::CSearchRig rig;
    rig.search.SetRomChecks(true);
    // ROMs and damaged ROMs both start at 2147483647, so the single damaged file carries each over
    // the edge. Search & Add is used because a plain Search would start again from zero.
    rig.search.PresetCounts(kPast32Bits - 1, 0, kPast32Bits - 1);
    rig.host.selected = MakeComboItem({dir.Str(), false});

    rig.search.OnSearchAdd();

    // Must hold before panes[0] is read.
    ASSERT_EQ(rig.host.panes.size(), 1u);
    EXPECT_EQ(rig.host.panes[0].strRoms, "2147483648 ROMs");
    EXPECT_EQ(rig.host.panes[0].strDamaged, "2147483648 damaged ROMs");
}

TEST(CounterWidth, ReportsWriteCountersPastTwoToTheThirtyOne) {
    fixture::CSearchRig rig;
    // The three counts differ, so a writer that mixed them up would fail. The rows are empty,
    // which shows that the totals come from the counts and not from the list.
    const CatalogReport report{
        .doc = rig.doc, .rows = {}, .counts = {kPast32Bits, kManyPairs, kPast32Bits + 1}};
    const std::string strJson = Written(WriteJson, report);
    EXPECT_NE(strJson.find("\"romCount\": 2147483648"), std::string::npos) << strJson;
    EXPECT_NE(strJson.find("\"dupeCount\": 2147516416"), std::string::npos) << strJson;
    EXPECT_NE(strJson.find("\"damagedCount\": 2147483649"), std::string::npos) << strJson;
    const std::string strTable = Written(WriteTable, report);
    EXPECT_NE(strTable.find("2147483648 ROMs"), std::string::npos) << strTable;
    EXPECT_NE(strTable.find("2147516416 Dupes"), std::string::npos) << strTable;
    EXPECT_NE(strTable.find("2147483649 damaged ROMs"), std::string::npos) << strTable;
}
