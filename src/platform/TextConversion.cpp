#include "platform/TextConversion.h"

#include <array>
#include <cstdint>

namespace {

// Code points of 0x80-0x9F. The five bytes Windows-1252 leaves undefined map to the C1
// controls of the same value, as Windows' own conversion does, so no byte is ever lost.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& strOut, char32_t cp) {
    if (cp < 0x80) {
        strOut += static_cast<char>(cp);
    } else if (cp < 0x800) {
        strOut += static_cast<char>(0xC0 | (cp >> 6));
        strOut += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        strOut += static_cast<char>(0xE0 | (cp >> 12));
        strOut += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view strText) {
    std::string strOut;
    strOut.reserve(strText.size() + strText.size() / 2);
    for (const char c : strText) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            strOut += c;
        } else if (byte < 0xA0) {
            AppendUtf8(strOut, kHighControls[byte - 0x80]);
        } else {
            AppendUtf8(strOut, byte);
        }
    }
    return strOut;
}
