/*
 * Turns file names and texts held as raw bytes into UTF-16 or UTF-8. Both file name converters
 * walk the bytes from the front: Utf8SequenceLength judges what starts at the position, a valid
 * sequence is decoded so it can be checked against the deceptive characters, and a byte that
 * starts none is written in its stray form and passed alone. The Windows-1252 conversion needs no
 * such check, since each byte stands for one code point. No state is kept between calls.
 */
#include "platform/TextConversion.h"

#include <algorithm>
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

// Three bytes are the longest form written, so cp must stay below 0x10000; the callers pass table
// entries, at most 0x2122, and single bytes. 0x20AC becomes E2 82 AC.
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

std::size_t Utf8SequenceLength(std::string_view strText) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(strText[i]); };
    // Read before any size check, so the text must not be empty; the file name loops call this
    // only while bytes remain.
    const std::uint8_t lead = at(0);
    if (lead < 0x80) return 1;
    std::size_t nLength = 0;
    // The second byte's range depends on the lead byte; the others are 80-BF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII. Like 80-BF and
    // F5-FF they end in the last branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        nLength = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        nLength = 3;
        // After E0 a lower second byte would spell a code point below 0x800, which two bytes can
        // hold; after ED a higher one would spell a surrogate, D800-DFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        nLength = 4;
        // F0 90 begins at 0x10000, the first code point that needs four bytes; F4 8F ends at
        // 0x10FFFF, the last there is.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The size is tested first, so neither at(1) nor the loop reads past the end. A sequence cut
    // short by the end of the text counts as invalid.
    if (strText.size() < nLength || at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < nLength; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    }
    return nLength;
}

namespace {

// Takes exactly one sequence that Utf8SequenceLength accepted: its size of 1 to 4 picks the mask
// for the lead byte. E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
char32_t DecodeSequence(std::string_view strSequence) {
    const auto lead = static_cast<std::uint8_t>(strSequence[0]);
    if (strSequence.size() == 1) return lead;
    constexpr std::uint8_t kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t cp = lead & kLeadBits[strSequence.size()];
    for (std::size_t i = 1; i < strSequence.size(); ++i) {
        cp = (cp << 6) | (static_cast<std::uint8_t>(strSequence[i]) & 0x3F);
    }
    return cp;
}

void AppendUtf16(std::u16string& strOut, char32_t cp) {
    if (cp < 0x10000) {
        strOut += static_cast<char16_t>(cp);
    } else {
        // The 20 bits left after the subtraction are split into two halves of ten: 0x1F600 leaves
        // 0xF600, which gives D83D DE00.
        cp -= 0x10000;
        strOut += static_cast<char16_t>(0xD800 + (cp >> 10));
        strOut += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Both ends belong to the range, so a single character has first equal to last.
struct CodePointRange {
    char32_t first;
    char32_t last;
};

// Characters that reorder or hide the text around them: the bidirectional controls and the
// characters of no width. Shown as they are, "\u202Ebg.x" reads as "x.gb" and a name of
// zero-width characters as nothing at all.
constexpr CodePointRange kDeceptiveCharacters[] = {
    {0x00AD, 0x00AD},  // soft hyphen
    {0x034F, 0x034F},  // combining grapheme joiner
    {0x061C, 0x061C},  // Arabic letter mark
    {0x180E, 0x180E},  // Mongolian vowel separator
    {0x200B, 0x200F},  // zero-width space, non-joiner, joiner; left-to-right, right-to-left marks
    {0x202A, 0x202E},  // embeddings and overrides
    {0x2060, 0x2064},  // word joiner, invisible operators
    {0x2066, 0x206F},  // isolates, deprecated format characters
    {0xFEFF, 0xFEFF},  // zero-width no-break space
};

bool IsDeceptive(char32_t cp) {
    for (const CodePointRange& range : kDeceptiveCharacters) {
        if (cp >= range.first && cp <= range.last) return true;
    }
    return false;
}

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// Writes four digits, which is enough because the table of deceptive characters ends below
// 0x10000. String may hold char or char16_t, hence the casts to its own character type.
template <typename String>
void AppendCodePointEscape(String& strOut, char32_t cp) {
    strOut += static_cast<typename String::value_type>('\\');
    strOut += static_cast<typename String::value_type>('u');
    for (int nShift = 12; nShift >= 0; nShift -= 4) {
        strOut += static_cast<typename String::value_type>(kHexDigits[(cp >> nShift) & 0x0F]);
    }
}

// Gets bytes from 0x80 up only, as ASCII is valid by itself, so the surrogates run from DC80 to
// DCFF. 0xE9 becomes U+DCE9 or the four characters \xE9.
void AppendStrayByte(std::u16string& strOut, std::uint8_t byte, StrayByteForm form) {
    if (form == StrayByteForm::kSurrogate) {
        strOut += static_cast<char16_t>(0xDC00 + byte);
        return;
    }
    strOut += u"\\x";
    strOut += kHexDigits[byte >> 4];
    strOut += kHexDigits[byte & 0x0F];
}

}  // namespace

std::u16string FileNameToUtf16(std::string_view strBytes, StrayByteForm form) {
    std::u16string strOut;
    strOut.reserve(strBytes.size());
    std::size_t nPos = 0;
    while (nPos < strBytes.size()) {
        const std::string_view strRest = strBytes.substr(nPos);
        const std::size_t nLength = Utf8SequenceLength(strRest);
        if (nLength == 0) {
            // Each byte on its own: the next one may begin a valid sequence.
            AppendStrayByte(strOut, static_cast<std::uint8_t>(strRest[0]), form);
            ++nPos;
        } else {
            const char32_t cp = DecodeSequence(strRest.substr(0, nLength));
            // The surrogate form leaves deceptive characters as they are: an escape there would
            // keep the exact bytes from being recovered.
            if (form == StrayByteForm::kHexEscape && IsDeceptive(cp)) {
                AppendCodePointEscape(strOut, cp);
            } else {
                AppendUtf16(strOut, cp);
            }
            nPos += nLength;
        }
    }
    return strOut;
}

std::string FileNameToUtf8(std::string_view strBytes) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string strOut;
    strOut.reserve(strBytes.size());
    std::size_t nPos = 0;
    while (nPos < strBytes.size()) {
        const std::size_t nLength = Utf8SequenceLength(strBytes.substr(nPos));
        if (nLength == 0) {
            const auto byte = static_cast<std::uint8_t>(strBytes[nPos]);
            strOut += "\\x";
            strOut += kHex[byte >> 4];
            strOut += kHex[byte & 0x0F];
            ++nPos;
        } else {
            const char32_t cp = DecodeSequence(strBytes.substr(nPos, nLength));
            if (IsDeceptive(cp)) {
                AppendCodePointEscape(strOut, cp);
            } else {
                // The checked bytes are copied as they stand, which also covers four-byte
                // sequences, a form AppendUtf8 does not write.
                strOut.append(strBytes, nPos, nLength);
            }
            nPos += nLength;
        }
    }
    return strOut;
}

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
            // From 0xA0 up a Windows-1252 byte equals its code point: 0xE9 is U+00E9, written C3
            // A9.
            AppendUtf8(strOut, byte);
        }
    }
    return strOut;
}

bool EndsWithNoCase(std::string_view strText, std::string_view strLowerSuffix) {
    // Keeps the subtraction below from wrapping when the suffix is the longer one.
    if (strText.size() < strLowerSuffix.size()) return false;
    const std::string_view strTail = strText.substr(strText.size() - strLowerSuffix.size());
    return std::equal(strTail.begin(), strTail.end(), strLowerSuffix.begin(), [](char a, char b) {
        // Only the name's letters are folded, so an upper-case letter in the suffix would never
        // match. Bytes outside A-Z are compared unchanged, whatever the locale.
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}
