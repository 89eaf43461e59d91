#pragma once

#include <array>
#include <string>
#include <string_view>

#include "header/HeaderBlock.h"

inline constexpr int kColumnCount = 16;

struct ColumnInfo {
    std::string_view strTitle;
    int nWidth;  // pixels; 0 hides the column until the user widens it
};

inline constexpr std::array<ColumnInfo, kColumnCount> kColumns = {{
    {"File Name", 220},
    {"Internal Name", 0},
    {"Version", 0},
    {"Old Code", 60},
    {"New Code", 62},
    {"Company", 122},
    {"Country", 0},
    {"SGB", 0},
    {"GBC", 0},
    {"Type No.", 0},
    {"Cartridge Type", 190},
    {"ROM Banks", 0},
    {"ROM Size", 0},
    {"SRAM Size", 0},
    {"CRC", 0},
    {"CMP", 0},
}};

// The sixteen texts of one list row. Column 0 is the file name as the file system spells
// it; columns 1-15 are Windows-1252 decoder texts.
using RowTexts = std::array<std::string, kColumnCount>;

RowTexts MakeRowTexts(const HeaderBlock& header, std::string_view strFileName);
// One column's text, for models that format on demand.
std::string MakeRowText(const HeaderBlock& header, std::string_view strFileName, int nColumn);
