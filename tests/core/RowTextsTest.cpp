/*
 * Checks the numeric columns of a catalogue row against the text that printf-style formats give
 * for the same header bytes. Each round plants two byte values in a blank header, builds the row
 * and compares columns by index, so a change in column order breaks these tests too. The bank
 * count is checked separately through the call that makes a single column.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "catalog/ColumnTable.h"
#include "header/GameboyHeader.h"
#include "support/RomFixture.h"

using fixture::BlankHeader;

namespace {

template <typename... Args>
std::string Printf(const char* szFormat, Args... args) {
    // The longest text made here is far below 32 characters; snprintf would cut a longer one
    // instead of overrunning the buffer.
    char szBuffer[32];
    std::snprintf(szBuffer, sizeof szBuffer, szFormat, args...);
    return szBuffer;
}

}  // namespace

// The number columns read as the C formats "1.%d", "%02Xh", "%04Xh", "%Xh" and "%u" print
// them, for values at every digit count.
TEST(RowTexts, NumberColumnsReadAsTheirFormats) {
    // The values sit on both sides of each change in width or digit kind, such as 0x09 to 0x0A and
    // 0x0F to 0x10.
    const unsigned values[] = {0x00, 0x01, 0x09, 0x0A, 0x0F, 0x10, 0x7F, 0x80, 0xAB, 0xFF};
    for (const unsigned a : values) {
        for (const unsigned b : values) {
            const auto hi = static_cast<std::uint8_t>(a);
            const auto lo = static_cast<std::uint8_t>(b);
            const HeaderBlock header = BlankHeader({{0x0144, hi},
                                                    {0x0145, lo},
                                                    {0x0147, lo},
                                                    {0x014B, hi},
                                                    {0x014C, lo},
                                                    {0x014D, hi},
                                                    {0x014E, hi},
                                                    {0x014F, lo}});
            const RowTexts texts = MakeRowTexts(header, "x.gb");
            SCOPED_TRACE(Printf("%02X %02X", a, b));
            EXPECT_EQ(texts[2], Printf("1.%d", static_cast<int>(b)));
            EXPECT_EQ(texts[3], Printf("%02Xh", a));
            // The byte at the lower address is the high one. With a = 0x01 and b = 0x0A this
            // column reads 010Ah, while the unpadded column 14 reads 10Ah.
            EXPECT_EQ(texts[4], Printf("%04Xh", a * 256 + b));
            EXPECT_EQ(texts[9], Printf("%02Xh", b));
            EXPECT_EQ(texts[14], Printf("%Xh", a * 256 + b));
            EXPECT_EQ(texts[15], Printf("%Xh", a));
        }
    }
    for (const std::uint8_t code : {0x00, 0x05, 0x07, 0x52, 0x54, 0x08}) {
        const HeaderBlock header = BlankHeader({{0x0148, code}});
        EXPECT_EQ(MakeRowText(header, "x.gb", 11),
                  Printf("%u", CGameboyHeader::GetRomBanks(header.data())));
    }
}
