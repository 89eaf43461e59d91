/*
 * Builds a document from a few ROM headers with known flags, sizes and statuses, and checks the
 * summary lines worked out from them. The report says which entries are listed, while the
 * duplicate record says which of them are copies; a summary combines the two into lines of an
 * item, a count and a total, grouped by part. The last test goes the other way, from a line back
 * to the entries it counts. Expected values depend on the position of each sample, because rows
 * and pairs refer to entries by index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "catalog/DupeCopies.h"
#include "catalog/OrbiscoDoc.h"
#include "catalog/RomEntry.h"
#include "report/CatalogReport.h"
#include "report/CollectionSummary.h"
#include "support/RomFixture.h"

namespace {

struct Sample {
    std::uint8_t nCgbFlag;
    std::uint8_t nSgbFlag;
    std::uint8_t nOldLicensee;
    std::uint8_t nCartType;
    std::size_t nSize;
    std::uint8_t status;
};

// GB, SGB, dual-mode (with SGB too), GBC only; two cartridge types; three sizes; each status.
constexpr Sample kSamples[] = {
    {0x00, 0x00, 0x01, 0x00, 0x8000, kRomSound},
    {0x00, 0x03, 0x33, 0x01, 0x10000, kRomBadSize},
    {0x80, 0x03, 0x33, 0x01, 0x10000, kRomBadChecksumLogo},
    {0xC0, 0x00, 0x01, 0x01, 0x40000, kRomBadAll},
    {0x00, 0x00, 0x01, 0x00, 0x8000, kRomUnchecked},
};

void FillDoc(COrbiscoDoc& doc) {
    for (const Sample& sample : kSamples) {
        fixture::RomRecipe rom;
        rom.nCgbFlag = sample.nCgbFlag;
        rom.nSgbFlag = sample.nSgbFlag;
        rom.nOldLicensee = sample.nOldLicensee;
        rom.nCartType = sample.nCartType;
        rom.nSize = sample.nSize;
        const std::vector<std::uint8_t> image = fixture::MakeRomImage(rom);
        auto pEntry = std::make_unique<CRomEntry>();
        // Only the header is kept from the image; the sizes expected below therefore come from
        // what the header states, not from stored content.
        std::copy_n(image.begin(), pEntry->m_header.size(), pEntry->m_header.begin());
        pEntry->m_status = sample.status;
        doc.AddEntry(std::move(pEntry));
    }
}

// Flattens each line to "item count/total", so one comparison covers text, numbers and order.
std::vector<std::string> Lines(const CCollectionSummary& summary, SummaryPart part) {
    std::vector<std::string> lines;
    for (const SummaryLine& line : summary.GetPart(part)) {
        lines.push_back(line.strItem + " " + std::to_string(line.nCount) + "/" +
                        std::to_string(line.nOf));
    }
    return lines;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(CollectionSummary, CountsWhatTheListedRomsAreMadeOf) {
    COrbiscoDoc doc;
    FillDoc(doc);
    const CatalogReport report{.doc = doc, .rows = CatalogueOrder(doc)};
    CDupeCopies copies;
    copies.NotePair(0, 4);
    // Of the three damaged ROMs, kRomBadSize adds to size, kRomBadChecksumLogo to checksum and
    // logo, and kRomBadAll to checksum, complement and logo but not to size. The total is 4
    // because one of the five is unchecked.
    const CCollectionSummary summary(report, &copies);
    // The unchecked ROM is not counted among the checked ones; a status counts once for
    // each check it fails.
    EXPECT_EQ(Lines(summary, SummaryPart::kDamage),
              (Strings{"damaged 3/4", "size 1/4", "checksum 2/4", "complement 1/4", "logo 2/4"}));
    // Each ROM falls into one class only: the dual-mode sample carries the SGB flag too but is not
    // counted under SGB, so 2 + 1 + 1 + 1 = 5.
    EXPECT_EQ(Lines(summary, SummaryPart::kHardware),
              (Strings{"GB 2/5", "SGB 1/5", "dual-mode 1/5", "GBC 1/5"}));
    EXPECT_EQ(Lines(summary, SummaryPart::kCartridgeType),
              (Strings{"ROM+MBC1 3/5", "ROM ONLY 2/5"}));
    EXPECT_EQ(Lines(summary, SummaryPart::kRomSize),
              (Strings{"32 KByte 2/5", "64 KByte 2/5", "256 KByte 1/5"}));
    // 32 KiB in one copy, of 32 + 64 + 64 + 256 + 32 KiB.
    EXPECT_EQ(Lines(summary, SummaryPart::kDuplicates),
              (Strings{"copies 1/5", "bytes in copies 32768/458752"}));
    EXPECT_TRUE(summary.GetPart(SummaryPart::kDatCompleteness).empty());
    EXPECT_TRUE(summary.GetPart(SummaryPart::kDatStatus).empty());
}

TEST(CollectionSummary, LeavesOutWhatWasNotLookedFor) {
    COrbiscoDoc doc;
    FillDoc(doc);
    // Only the unchecked ROM listed, and no dupe pass.
    const CatalogReport report{.doc = doc, .rows = {4}};
    // A null record means that duplicates were not looked for, which must leave the part empty
    // instead of reporting zero copies.
    const CCollectionSummary summary(report, nullptr);
    EXPECT_TRUE(summary.GetPart(SummaryPart::kDamage).empty());
    EXPECT_TRUE(summary.GetPart(SummaryPart::kDuplicates).empty());
    EXPECT_TRUE(summary.GetPart(SummaryPart::kHeaderFindings).empty());
    // Hardware is known for any listed ROM, so classes without a member stay as 0/1 lines, unlike
    // the parts above that vanish.
    EXPECT_EQ(Lines(summary, SummaryPart::kHardware),
              (Strings{"GB 1/1", "SGB 0/1", "dual-mode 0/1", "GBC 0/1"}));
}

TEST(CollectionSummary, CopiesAreTheLaterOfEachPair) {
    // Three equal files report three pairs; two of them are copies.
    CDupeCopies copies;
    // The later entries are 7, 9 and 9, so 9 is noted twice and still is one copy. Entry 2 is
    // never the later one.
    copies.NotePair(2, 7);
    copies.NotePair(2, 9);
    copies.NotePair(7, 9);
    // Runs past 9, the highest entry noted, so indices the record has never met must also answer
    // false.
    for (int nEntry = 0; nEntry < 12; ++nEntry)
        EXPECT_EQ(copies.IsCopy(nEntry), nEntry == 7 || nEntry == 9) << nEntry;
    copies.Clear();
    EXPECT_FALSE(copies.IsCopy(9));
}

TEST(CollectionSummary, PercentHasOneDecimal) {
    EXPECT_EQ(FormatPercent(1, 3), "33.3%");
    // 66.66... becomes 66.7, so the value is rounded and not cut off.
    EXPECT_EQ(FormatPercent(2, 3), "66.7%");
    EXPECT_EQ(FormatPercent(5, 5), "100.0%");
    // A total of zero has no percentage; the result is empty text, not a division by zero.
    EXPECT_EQ(FormatPercent(0, 0), "");
}

// A click on a bar shows the ROMs its line counts: as many as it says, for every line that
// counts ROMs (the bytes line shows the copies).
TEST(CollectionSummary, EachLineSelectsTheRomsItCounts) {
    COrbiscoDoc doc;
    FillDoc(doc);
    const CatalogReport report{.doc = doc, .rows = {0, 1, 2, 3}};
    CDupeCopies copies;
    // Entry 4 is the copy in this pair but is not listed, so it must not count. The next pair
    // makes entry 2 the only listed copy.
    copies.NotePair(0, 4);
    copies.NotePair(1, 2);
    const CCollectionSummary summary(report, &copies);
    // Without this, a summary with no lines would pass the loop untested.
    ASSERT_FALSE(summary.GetLines().empty());
    for (const SummaryLine& line : summary.GetLines()) {
        const std::vector<bool> entries = SelectEntries(report, &copies, line);
        // The flags are indexed by entry, so there are five although only four rows are listed.
        // The check must stop the test before entries[4] is read.
        ASSERT_EQ(entries.size(), 5u);
        EXPECT_FALSE(entries[4]) << line.strItem;  // not listed
        const auto nSelected = std::count(entries.begin(), entries.end(), true);
        // The count of the bytes line is 65536, the size of entry 2, so it cannot equal a number
        // of ROMs; the line selects that one copy.
        EXPECT_EQ(nSelected, line.strItem == "bytes in copies" ? 1 : line.nCount) << line.strItem;
    }
}
