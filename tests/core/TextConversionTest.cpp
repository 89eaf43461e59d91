#include <gtest/gtest.h>

#include "platform/TextConversion.h"

namespace {

// Valid UTF-16 (pairs only) as UTF-8, to compare the two spellings of a name.
std::string Utf16ToUtf8(const std::u16string& strText) {
    std::string strOut;
    for (std::size_t i = 0; i < strText.size(); ++i) {
        char32_t cp = strText[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < strText.size()) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (strText[++i] - 0xDC00);
        }
        if (cp < 0x80) {
            strOut += static_cast<char>(cp);
        } else if (cp < 0x800) {
            strOut += static_cast<char>(0xC0 | (cp >> 6));
            strOut += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            strOut += static_cast<char>(0xE0 | (cp >> 12));
            strOut += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            strOut += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            strOut += static_cast<char>(0xF0 | (cp >> 18));
            strOut += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            strOut += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            strOut += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return strOut;
}

}  // namespace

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

TEST(TextConversion, FileNameToUtf16KeepsEveryByteOfAName) {
    struct Case {
        std::string in;
        std::u16string hex;        // as shown
        std::u16string surrogate;  // as JSON carries it
    };
    const Case cases[] = {
        {"", u"", u""},
        {"plain.gb", u"plain.gb", u"plain.gb"},
        {"caf\xC3\xA9.gb", u"caf\u00E9.gb", u"caf\u00E9.gb"},
        {"\xE3\x83\x9D\xE3\x82\xB1.gb", u"\u30DD\u30B1.gb", u"\u30DD\u30B1.gb"},
        {"cafe\xCC\x81", u"cafe\u0301", u"cafe\u0301"},
        {"\xF0\x9F\x8E\xAE", u"\U0001F3AE", u"\U0001F3AE"},
        {"\xEF\xBF\xBD", u"\uFFFD", u"\uFFFD"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF", u"\U0010FFFF"},
        // Controls are valid UTF-8: the front ends make them safe where they need to.
        {"tab\tnew\nesc\x1B", u"tab\tnew\nesc\x1B", u"tab\tnew\nesc\x1B"},
        {"caf\xE9.gb", u"caf\\xE9.gb", u"caf\xDCE9.gb"},
        {"\xFF", u"\\xFF", u"\xDCFF"},
        {"\x80\xBF", u"\\x80\\xBF", u"\xDC80\xDCBF"},
        // A sequence cut short: each of its bytes stands alone, and what follows is read anew.
        {"\xE3\x83.gb", u"\\xE3\\x83.gb", u"\xDCE3\xDC83.gb"},
        {"\xE3\x83\xC3\xA9", u"\\xE3\\x83\u00E9", u"\xDCE3\xDC83\u00E9"},
        {"x\xF0\x9F\x8E", u"x\\xF0\\x9F\\x8E", u"x\xDCF0\xDC9F\xDC8E"},
        // Overlong encodings of "/" and of U+0000, and a lead byte that only they would use.
        {"\xC0\xAF", u"\\xC0\\xAF", u"\xDCC0\xDCAF"},
        {"\xE0\x80\xAF", u"\\xE0\\x80\\xAF", u"\xDCE0\xDC80\xDCAF"},
        {"\xC1\xBF", u"\\xC1\\xBF", u"\xDCC1\xDCBF"},
        // A surrogate encoded in UTF-8, and a code point past U+10FFFF.
        {"\xED\xA0\x80", u"\\xED\\xA0\\x80", u"\xDCED\xDCA0\xDC80"},
        {"\xED\x9F\xBF", u"\uD7FF", u"\uD7FF"},
        {"\xF4\x90\x80\x80", u"\\xF4\\x90\\x80\\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
        {"\xF5\x80", u"\\xF5\\x80", u"\xDCF5\xDC80"},
        // Characters that reorder or hide text are shown as their code points; JSON keeps
        // them. Shown raw, the first name would read "x.gb".
        // clang-format off
        {"\xE2\x80\xAE" "bg.x", u"\\u202Ebg.x", u"\u202Ebg.x"},
        {"a\xE2\x80\xAD" "b\xE2\x80\xAA" "c\xE2\x80\xAC", u"a\\u202Db\\u202Ac\\u202C", u"a\u202Db\u202Ac\u202C"},
        {"\xE2\x81\xA6" "iso\xE2\x81\xA9", u"\\u2066iso\\u2069", u"\u2066iso\u2069"},
        {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", u"\\u200E\\u200F\\u061C", u"\u200E\u200F\u061C"},
        {"\xE2\x80\x8B\xE2\x80\x8C\xE2\x80\x8D.gb", u"\\u200B\\u200C\\u200D.gb", u"\u200B\u200C\u200D.gb"},
        {"\xEF\xBB\xBF" "bom\xE2\x81\xA0\xC2\xAD", u"\\uFEFFbom\\u2060\\u00AD", u"\uFEFFbom\u2060\u00AD"},
        // Their neighbours are ordinary characters.
        {"\xE2\x80\x90\xE2\x80\xAF\xE2\x81\xB0\xC2\xAE", u"\u2010\u202F\u2070\u00AE", u"\u2010\u202F\u2070\u00AE"},
        // clang-format on
        // Latin-1 and UTF-8 side by side, as a copied collection has them.
        {"\xC3\xA9-\xE9-\xFE\xFF-\xE3\x83\x9D", u"\u00E9-\\xE9-\\xFE\\xFF-\u30DD",
         u"\u00E9-\xDCE9-\xDCFE\xDCFF-\u30DD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNameToUtf16(c.in, StrayByteForm::kHexEscape), c.hex);
        EXPECT_EQ(FileNameToUtf16(c.in, StrayByteForm::kSurrogate), c.surrogate);
        EXPECT_EQ(FileNameToUtf8(c.in), Utf16ToUtf8(c.hex));
    }
}

TEST(TextConversion, FileNamesThatDifferInTheirBytesNeverLookAlike) {
    // Names a lossy decoding would all show as "caf\uFFFD.gb".
    const std::string names[] = {"caf\xE9.gb", "caf\xE8.gb", "caf\xEF\xBF\xBD.gb", "caf\xC3.gb",
                                 "caf\xE9\xE9.gb"};
    for (const StrayByteForm form : {StrayByteForm::kHexEscape, StrayByteForm::kSurrogate}) {
        for (const std::string& a : names) {
            for (const std::string& b : names) {
                if (a != b) {
                    EXPECT_NE(FileNameToUtf16(a, form), FileNameToUtf16(b, form));
                }
            }
        }
    }
}
