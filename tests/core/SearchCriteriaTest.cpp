/*
 * Checks which header blocks the search criteria let through, first for each dialog box alone and
 * then for boxes, producer and checksum together. Small helpers build headers that differ from a
 * blank one in a few bytes, and criteria from box labels looked up in the shared box table. That
 * table links a label, a command line name and a flag member, so its order and links are checked
 * first. The later tests rely on them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/SearchCriteria.h"
#include "support/RomFixture.h"

using fixture::BlankHeader;

namespace {

// The label is compared by content and must match exactly. An unknown one throws, so a misspelt
// label in a test fails loudly instead of leaving a box unticked.
const SearchBox& Box(const std::string& strLabel) {
    for (const SearchBox& box : kSearchBoxes) {
        if (strLabel == box.szLabel) return box;
    }
    throw std::invalid_argument("no box " + strLabel);
}

SearchCriteria Ticked(std::initializer_list<const char*> labels) {
    SearchCriteria criteria;
    // The box holds a pointer to member, which is applied to the local criteria. The flag is set
    // to 1 because no other value counts as ticked.
    for (const char* szLabel : labels) criteria.*(Box(szLabel).pFlag) = 1;
    return criteria;
}

// The criteria come in by value, so a shared object such as none can be passed again and again
// without changing.
SearchCriteria With(SearchCriteria criteria, std::string strProducer, std::string strCrc) {
    criteria.m_strProducer = std::move(strProducer);
    criteria.m_strCrc = std::move(strCrc);
    return criteria;
}

HeaderBlock Cgb(std::uint8_t nFlag) {
    return BlankHeader({{0x0143, nFlag}});
}
HeaderBlock CartType(std::uint8_t nType) {
    return BlankHeader({{0x0147, nType}});
}
HeaderBlock Checksum(std::uint16_t nSum) {
    // The high byte goes to the lower address: 0xABCD is stored as 0xAB at 0x014E and 0xCD at
    // 0x014F.
    return BlankHeader({{0x014E, static_cast<std::uint8_t>(nSum >> 8)},
                        {0x014F, static_cast<std::uint8_t>(nSum & 0xFF)}});
}
// The old code is a single byte at 0x014B, the new one two characters at 0x0144 and 0x0145.
// Capcom's new code is thus passed as '0' and '8', not as the number 8, and a plain 0 means a zero
// byte rather than the digit.
HeaderBlock Licensees(std::uint8_t nOld, char cNewHigh, char cNewLow) {
    return BlankHeader({{0x014B, nOld},
                        {0x0144, static_cast<std::uint8_t>(cNewHigh)},
                        {0x0145, static_cast<std::uint8_t>(cNewLow)}});
}

}  // namespace

TEST(SearchCriteria, BoxesInDialogOrder) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Gameboy", "gameboy"},
        {"Gameboy Color", "gameboy-color"},
        {"Gameboy Color Only", "gameboy-color-only"},
        {"Super Gameboy", "super-gameboy"},
        {"International", "international"},
        {"Japan", "japan"},
        {"Timer", "timer"},
        {"Battery", "battery"},
        {"Rumble Pak", "rumble-pak"},
        {"SRAM", "sram"},
        {"ROM", "rom"},
        {"MBC1", "mbc1"},
        {"MBC2", "mbc2"},
        {"MBC3", "mbc3"},
        {"MBC5", "mbc5"},
        {"MMM01", "mmm01"},
        {"Pocket Camera", "pocket-camera"},
        {"Bandai TAMA5", "bandai-tama5"},
        {"Hudson HuC1", "hudson-huc1"},
        {"Hudson HuC3", "hudson-huc3"},
    };
    // Listed in the same order as the labels above, since the loop pairs the two lists by index.
    const std::vector<std::uint8_t SearchCriteria::*> members = {
        &SearchCriteria::m_bGameboy,
        &SearchCriteria::m_bGameboyColor,
        &SearchCriteria::m_bGameboyColorOnly,
        &SearchCriteria::m_bSuperGameboy,
        &SearchCriteria::m_bInternational,
        &SearchCriteria::m_bJapan,
        &SearchCriteria::m_bTimer,
        &SearchCriteria::m_bBattery,
        &SearchCriteria::m_bRumblePak,
        &SearchCriteria::m_bSram,
        &SearchCriteria::m_bRom,
        &SearchCriteria::m_bMbc1,
        &SearchCriteria::m_bMbc2,
        &SearchCriteria::m_bMbc3,
        &SearchCriteria::m_bMbc5,
        &SearchCriteria::m_bMmm01,
        &SearchCriteria::m_bPocketCamera,
        &SearchCriteria::m_bBandaiTama5,
        &SearchCriteria::m_bHudsonHuC1,
        &SearchCriteria::m_bHudsonHuC3,
    };
    // A fatal check, because the loop below indexes the table and both lists with the same i and
    // must not run past the shortest.
    ASSERT_EQ(std::size(kSearchBoxes), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(kSearchBoxes[i].szLabel, expected[i].first);
        EXPECT_EQ(kSearchBoxes[i].szCliName, expected[i].second);
        // Comparing the member pointers catches two boxes whose flags were swapped, which labels
        // and names alone would not show.
        EXPECT_EQ(kSearchBoxes[i].pFlag, members[i]) << expected[i].first;
    }
}

TEST(SearchCriteria, EachBoxAloneTestsItsOwnField) {
    struct Case {
        const char* szBox;
        std::vector<HeaderBlock> passing;
        std::vector<HeaderBlock> failing;
    };
    // Sets the byte at 0x0149, on which the SRAM box decides: codes 1 to 4 pass, 0 and anything
    // above 4 fail.
    auto ram = [](std::uint8_t nCode) { return BlankHeader({{0x0149, nCode}}); };
    auto types = [](std::initializer_list<std::uint8_t> codes) {
        std::vector<HeaderBlock> blocks;
        for (const std::uint8_t nCode : codes) blocks.push_back(CartType(nCode));
        return blocks;
    };
    // The failing blocks are mostly near misses. Gameboy Color takes exactly 0x80 and 0xC0, so
    // 0x81 fails, while Gameboy takes all values but those two, even 0xFF. Super Gameboy needs
    // 0x03 at 0x0146 and 0x33 at 0x014B together, so each is also tried without the other. For the
    // cartridge boxes the codes next to each range are used, such as 0x0E after the MMM01 codes
    // 0x0B to 0x0D.
    const std::vector<Case> cases = {
        {"Gameboy", {Cgb(0x00), Cgb(0x01), Cgb(0x7F), Cgb(0xFF)}, {Cgb(0x80), Cgb(0xC0)}},
        {"Gameboy Color", {Cgb(0x80), Cgb(0xC0)}, {Cgb(0x00), Cgb(0x81), Cgb(0x40)}},
        {"Gameboy Color Only", {Cgb(0xC0)}, {Cgb(0x80), Cgb(0x00)}},
        {"Super Gameboy",
         {BlankHeader({{0x0146, 0x03}, {0x014B, 0x33}})},
         {BlankHeader({{0x0146, 0x03}, {0x014B, 0x01}}), BlankHeader({{0x014B, 0x33}}),
          BlankHeader({{0x0146, 0x01}, {0x014B, 0x33}})}},
        {"International",
         {BlankHeader({{0x014A, 0x01}}), BlankHeader({{0x014A, 0xFF}})},
         {BlankHeader()}},
        {"Japan", {BlankHeader()}, {BlankHeader({{0x014A, 0x01}})}},
        {"Timer", types({0x0F, 0x10}), types({0x11, 0x13, 0x00})},
        {"Battery", types({0x03, 0x09, 0x17, 0x1E, 0xFC, 0xFF}), types({0x01, 0x15, 0x1C})},
        {"Rumble Pak", types({0x1C, 0x1D, 0x1E}), types({0x19, 0x1B})},
        {"SRAM", {ram(1), ram(2), ram(3), ram(4)}, {ram(0), ram(5), ram(0xFF)}},
        {"ROM", types({0x00, 0x08, 0x09}), types({0x01, 0x0B, 0x20})},
        {"MBC1", types({0x01, 0x02, 0x03}), types({0x00, 0x05})},
        {"MBC2", types({0x05, 0x06}), types({0x01, 0x11})},
        {"MBC3", types({0x0F, 0x10, 0x11, 0x12, 0x13}), types({0x15, 0x19})},
        {"MBC5", types({0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E}), types({0x15, 0x17, 0x13})},
        {"MMM01", types({0x0B, 0x0C, 0x0D}), types({0x00, 0x0E})},
        {"Pocket Camera", types({0xFC}), types({0xFD})},
        {"Bandai TAMA5", types({0xFD}), types({0xFC})},
        {"Hudson HuC1", types({0xFF}), types({0xFE})},
        {"Hudson HuC3", types({0xFE}), types({0xFF})},
    };
    // A box added to the table without a case here makes this fail.
    ASSERT_EQ(cases.size(), std::size(kSearchBoxes));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szBox);
        const SearchCriteria criteria = Ticked({c.szBox});
        for (const HeaderBlock& block : c.passing) EXPECT_TRUE(criteria.Matches(block));
        for (const HeaderBlock& block : c.failing) EXPECT_FALSE(criteria.Matches(block));
        // Only the exact value 1 ticks a box.
        SearchCriteria notOne;
        // A value of 2 would count as true in a plain test, so this tells "equals 1" from "not
        // zero". With no box ticked, even the blocks that passed above must fail.
        notOne.*(Box(c.szBox).pFlag) = 2;
        for (const HeaderBlock& block : c.passing) EXPECT_FALSE(notOne.Matches(block));
    }
}

TEST(SearchCriteria, CombinationsAndStepOrder) {
    struct Case {
        const char* szWhat;
        SearchCriteria criteria;
        HeaderBlock block;
        bool bPass;
    };
    const SearchCriteria none;
    // All cartridge boxes are ticked at once, to show that type 0x15 belongs to none of them.
    const SearchCriteria allChips =
        Ticked({"ROM", "MBC1", "MBC2", "MBC3", "MBC5", "MMM01", "Pocket Camera", "Bandai TAMA5",
                "Hudson HuC1", "Hudson HuC3"});
    const HeaderBlock colour = Cgb(0x80);
    // The steps run producer, checksum, boxes. A matching producer passes at once, so Capcom with
    // old code 0x08 gets through despite checksum FFFF. Otherwise a given checksum decides alone,
    // as four upper-case digits, and the boxes are not asked. Only without one do the boxes count,
    // and one that holds is enough. An old code of 0 is still compared, so an unknown name passes
    // a header with old byte 0, whereas a new code of 0 matches nothing.
    const std::vector<Case> cases = {
        {"nothing chosen", none, BlankHeader(), false},
        {"nothing chosen, colour", none, colour, false},
        {"Gameboy and Gameboy Color, plain", Ticked({"Gameboy", "Gameboy Color"}), Cgb(0x00), true},
        {"Gameboy and Gameboy Color, only", Ticked({"Gameboy", "Gameboy Color"}), Cgb(0xC0), true},
        {"Japan and International", Ticked({"Japan", "International"}),
         BlankHeader({{0x014A, 0x07}}), true},
        {"second of two boxes holds", Ticked({"Japan", "MBC5"}),
         BlankHeader({{0x014A, 0x01}, {0x0147, 0x19}}), true},
        {"MBC4 never passes by a chip box", allChips, CartType(0x15), false},
        {"MBC4 with battery passes by Battery", Ticked({"Battery"}), CartType(0x17), true},
        {"checksum with four digits", With(none, "", "001A"), Checksum(0x001A), true},
        {"checksum with fewer digits", With(none, "", "1A"), Checksum(0x001A), false},
        {"checksum in lower case", With(none, "", "abcd"), Checksum(0xABCD), false},
        {"checksum in upper case", With(none, "", "ABCD"), Checksum(0xABCD), true},
        {"checksum ignores boxes that would pass", With(Ticked({"Japan"}), "", "FFFF"),
         Checksum(0x0000), false},
        {"checksum ignores boxes that would fail", With(Ticked({"International"}), "", "0000"),
         Checksum(0x0000), true},
        {"Capcom by old code", With(none, "Capcom", ""), Licensees(0x08, 0, 0), true},
        {"Capcom by new code with old 0x33", With(none, "Capcom", ""), Licensees(0x33, '0', '8'),
         true},
        {"Capcom by new code whatever the old", With(none, "Capcom", ""), Licensees(0x01, '0', '8'),
         true},
        {"Capcom not matching", With(none, "Capcom", ""), Licensees(0x09, '0', '9'), false},
        {"producer match beats a failing checksum", With(none, "Capcom", "FFFF"),
         Licensees(0x08, 0, 0), true},
        {"producer not matching, checksum decides", With(none, "Capcom", "0000"),
         Licensees(0x01, 0, 0), true},
        {"producer not matching, a box passes", With(Ticked({"Japan"}), "Capcom", ""),
         Licensees(0x01, 0, 0), true},
        {"producer not matching, nothing else", With(none, "Capcom", ""), Licensees(0x01, 0, 0),
         false},
        {"old code 0 producer passes old byte 0", With(none, "ASC Games", ""),
         Licensees(0x00, 'Z', 'Z'), true},
        {"old code 0 producer by its new code", With(none, "ASC Games", ""),
         Licensees(0x01, '5', 'F'), true},
        {"new code 0 producer by its old code", With(none, "Accolade", ""), Licensees(0x79, 0, 0),
         true},
        {"new code 0 producer, new bytes 0", With(none, "Accolade", ""), Licensees(0x01, 0, 0),
         false},
        {"a name outside the table has codes 0", With(none, "Nobody", ""), Licensees(0x00, 0, 0),
         true},
        {"a name outside the table, old byte set", With(none, "Nobody", ""), Licensees(0x01, 0, 0),
         false},
        {"producer names are exact", With(none, "capcom", ""), Licensees(0x08, 0, 0), false},
    };
    for (const Case& c : cases) {
        // The label is printed on failure, and since the check is not fatal one run shows every
        // case that is wrong.
        EXPECT_EQ(c.criteria.Matches(c.block), c.bPass) << c.szWhat;
    }
}
