/*
 * Checks the licensee table and the header lookups built on it. The first test fixes the table's
 * size, row order and uniqueness, which the later tests lean on. The others look up companies from
 * header bytes and codes from names, first with chosen cases and then for every row in turn.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "header/GameboyHeader.h"
#include "header/LicenseeTable.h"
#include "support/RomFixture.h"

using fixture::BlankHeader;
using H = CGameboyHeader;

TEST(LicenseeTable, HoldsTheStoredRows) {
    ASSERT_EQ(LicenseeTable.size(), 170u);
    int nOldOnly = 0, nNewOnly = 0, nBoth = 0;
    std::set<int> oldCodes, newCodes;
    std::set<std::string_view> names;
    for (const LicenseeEntry& row : LicenseeTable) {
        // Zero means the row has no code in that column, so a row needs at least one nonzero code.
        EXPECT_TRUE(row.nOldCode != 0 || row.nNewCode != 0) << row.strName;
        if (row.nOldCode != 0 && row.nNewCode == 0) ++nOldOnly;
        if (row.nOldCode == 0 && row.nNewCode != 0) ++nNewOnly;
        if (row.nOldCode != 0 && row.nNewCode != 0) ++nBoth;
        if (row.nOldCode != 0) {
            // insert().second is false for a duplicate. Two rows sharing a code would leave the
            // later one unreachable in a first-match lookup.
            EXPECT_TRUE(oldCodes.insert(row.nOldCode).second) << row.strName;
        }
        if (row.nNewCode != 0) {
            EXPECT_TRUE(newCodes.insert(row.nNewCode).second) << row.strName;
        }
        EXPECT_TRUE(names.insert(row.strName).second) << row.strName;
    }
    // The three groups add up to the table size: 73 + 46 + 51 = 170.
    EXPECT_EQ(nOldOnly, 73);
    EXPECT_EQ(nNewOnly, 46);
    EXPECT_EQ(nBoth, 51);
    // These names pin rows to their indices, so inserting or reordering rows fails here even when
    // the totals still hold.
    EXPECT_EQ(H::GetLicenseeName(0), "Accolade/A Wave");
    EXPECT_EQ(H::GetLicenseeName(10), "ASC Games");
    EXPECT_EQ(H::GetLicenseeName(21), "NewKidCo");
    EXPECT_EQ(H::GetLicenseeName(169), "Yutaka");
}

TEST(LicenseeTable, GetCompanyFollowsTheLookupRules) {
    struct Case {
        std::uint8_t oldCode;
        std::uint8_t newHigh, newLow;
        std::uint8_t destination;
        const char* expected;
    };
    // Old code 0x33 hands the lookup to the two new-code characters; with 0x02 they are ignored,
    // even when they read "01". The columns stay separate: 0x61 and "61" name different companies.
    // Old code 0xB1 also depends on the destination byte. Zero codes still match a row: old code
    // 0x00 gives ASC Games, row 10.
    const Case cases[] = {
        {0x01, 0x00, 0x00, 0x01, "Nintendo"},        {0x33, '0', '1', 0x01, "Nintendo"},
        {0x33, 'B', '1', 0x01, "ASCII Soft"},        {0xB1, 0x00, 0x00, 0x01, "Nexoft"},
        {0xB1, 0x00, 0x00, 0x7F, "Nexoft"},          {0xB1, 0x00, 0x00, 0x00, "ASCII Soft"},
        {0x33, 'Z', 'Z', 0x01, "Unkown Company"},    {0x33, 'a', '4', 0x01, "Unkown Company"},
        {0x33, 0x00, 0x00, 0x01, "Accolade/A Wave"}, {0x00, 0x00, 0x00, 0x01, "ASC Games"},
        {0x02, '0', '1', 0x01, "Unkown Company"},    {0xC2, 0x00, 0x00, 0x01, "Kemco Japan"},
        {0x33, '2', '8', 0x01, "Kemco Japan"},       {0x33, 'C', '2', 0x01, "Unkown Company"},
        {0x61, 0x00, 0x00, 0x01, "Virgin Games"},    {0x33, '6', '1', 0x01, "Virgin Interactive"},
        {0x33, '0', '$', 0x01, "Nocash/Infocom"},    {0xE2, 0x00, 0x00, 0x00, "Yutaka"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const HeaderBlock header = BlankHeader({{0x014B, c.oldCode},
                                                {0x0144, c.newHigh},
                                                {0x0145, c.newLow},
                                                {0x014A, c.destination}});
        EXPECT_EQ(H::GetCompany(header.data()), c.expected);
    }
}

TEST(LicenseeTable, CodesByNameAreExactAndFirstMatch) {
    struct Case {
        const char* name;
        int oldCode;
        int newCode;
    };
    // A new code packs its two characters high byte first, so "01" is 0x3031. Zero is returned
    // both for an unknown name and for a row without that kind of code.
    const Case cases[] = {
        {"Nintendo", 0x01, 0x3031},    {"nintendo", 0, 0},       {"", 0, 0},
        {"Nintendo ", 0, 0},           {"ASC Games", 0, 0x3546}, {"Accolade", 0x79, 0},
        {"Nocash/Infocom", 0, 0x3024}, {"Taito", 0xC0, 0x3337},  {"Taito Japan", 0, 0x4330},
        {"Kemco Japan", 0xC2, 0x3238}, {"Nexoft", 0, 0},         {"Unkown Company", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(H::GetOldCodeByName(c.name), c.oldCode);
        EXPECT_EQ(H::GetNewCodeByName(c.name), c.newCode);
    }
}

TEST(LicenseeTable, EveryRowIsFoundByItsOwnCodesAndName) {
    for (std::size_t i = 0; i < LicenseeTable.size(); ++i) {
        const LicenseeEntry& row = LicenseeTable[i];
        const std::string name = H::GetLicenseeName(static_cast<int>(i));
        EXPECT_EQ(name, row.strName);
        EXPECT_EQ(H::GetOldCodeByName(name), row.nOldCode);
        EXPECT_EQ(H::GetNewCodeByName(name), row.nNewCode);
        if (row.nNewCode != 0) {
            const HeaderBlock header =
                BlankHeader({{0x014B, 0x33},
                             {0x0144, static_cast<std::uint8_t>(row.nNewCode >> 8)},
                             {0x0145, static_cast<std::uint8_t>(row.nNewCode & 0xFF)}});
            EXPECT_EQ(H::GetCompany(header.data()), name);
        }
        // 0x33 would switch to the new code, so it cannot be looked up as an old one. Destination
        // 0x00 makes 0xB1 give the row's own name instead of Nexoft.
        if (row.nOldCode != 0 && row.nOldCode != 0x33) {
            const HeaderBlock header = BlankHeader({{0x014B, row.nOldCode}, {0x014A, 0x00}});
            EXPECT_EQ(H::GetCompany(header.data()), name);
        }
    }
}
