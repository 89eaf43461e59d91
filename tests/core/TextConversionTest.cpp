#include <gtest/gtest.h>

#include "platform/TextConversion.h"

TEST(TextConversion, Cp1252ToUtf8) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", ""},
        {"ROM ONLY", "ROM ONLY"},
        {"\xBC MBit", "\xC2\xBC MBit"},
        {"\xBD MBit", "\xC2\xBD MBit"},
        {"\xE9\xFF\xA0", "\xC3\xA9\xC3\xBF\xC2\xA0"},
        {"\x80", "\xE2\x82\xAC"},
        {"\x8A\x8C\x8E\x9A\x9C\x9E\x9F",
         "\xC5\xA0\xC5\x92\xC5\xBD\xC5\xA1\xC5\x93\xC5\xBE\xC5\xB8"},
        {"\x85\x91\x92\x93\x94\x96\x97\x99",
         "\xE2\x80\xA6\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x93\xE2\x80\x94"
         "\xE2\x84\xA2"},
        // The five undefined bytes keep their value as C1 controls.
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {std::string("A\0B", 3), std::string("A\0B", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(Cp1252ToUtf8(c.in), c.out);
}
