/*
 * Runs FitToColumns over a table of lines and column limits and compares the results byte for byte
 * as UTF-8. A line that fits comes back unchanged; a longer one loses its start and gets dots
 * there, so the count at its end stays readable.
 */
#include <gtest/gtest.h>

#include "cli/TerminalText.h"

TEST(TerminalText, FitToColumnsKeepsTheEndOfALineThatWouldWrap) {
    struct Case {
        const char* szLine;  // UTF-8
        int nColumns;
        const char* szFitted;
    };
    // With 15 columns the 16-column line keeps 12 after the dots, 3 + 12 = 15. The character
    // outside the basic plane counts four, so its line needs 2 + 4 + 9 = 15.
    const Case cases[] = {
        {"roms: 1000 files", 80, "roms: 1000 files"},
        {"roms: 1000 files", 16, "roms: 1000 files"},
        {"roms: 1000 files", 15, "...: 1000 files"},
        {"a/long/folder: 2000 files", 12, "...000 files"},
        {"", 0, ""},
        {"abcdef", 3, "..."},
        {"abcdef", 2, ".."},
        {"abcdef", -1, ""},
        // Beyond ASCII every character counts two columns, so wide ones never wrap.
        {"\xE3\x83\x9D\xE3\x82\xB1: 5 files", 13, "\xE3\x83\x9D\xE3\x82\xB1: 5 files"},
        {"\xE3\x83\x9D\xE3\x82\xB1: 5 files", 12, "...: 5 files"},
        {"x\xC3\xA9: 5 files", 12, "x\xC3\xA9: 5 files"},
        {"x\xC3\xA9: 5 files", 11, "... 5 files"},
        // A character outside the basic plane is never cut in half.
        {"ab\xF0\x9F\x8E\xAE: 5 files", 15, "ab\xF0\x9F\x8E\xAE: 5 files"},
        {"ab\xF0\x9F\x8E\xAE: 5 files", 14, "...: 5 files"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitToColumns(QString::fromUtf8(c.szLine), c.nColumns).toUtf8(),
                  QByteArray(c.szFitted))
            << c.szLine << " in " << c.nColumns;
    }
}
