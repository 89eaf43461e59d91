/*
 * Turns raw bytes into text for reports: UTF-8 fields, JSON strings, table cells with their
 * display width, and hexadecimal digits. The caller's ColumnEncoding says whether the bytes are a
 * file name or decoder text, which is read as Windows-1252. JSON strings and table cells first
 * test for plain ASCII, and only other text is converted or walked one character at a time. A file
 * name may hold invalid UTF-8: JSON keeps such bytes as escapes, while table cells convert the
 * name before decoding it.
 */
#include "report/ReportText.h"

#include <cwchar>

#include "platform/TextConversion.h"

namespace {

constexpr char kLowerHex[] = "0123456789abcdef";

// Printable ASCII reads the same in every encoding the texts pass through; most texts of a
// catalogue are such, and they skip the conversions.
bool IsPrintableAscii(std::string_view strBytes) {
    for (const char c : strBytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) return false;
    }
    return true;
}

// Printable ASCII that a JSON string holds as it is: no quote, no backslash. One pass: a
// search for either of the two per byte took more time than writing the report's names.
bool IsPlainJsonAscii(std::string_view strBytes) {
    for (const char c : strBytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || c == '"' || c == '\\') return false;
    }
    return true;
}

// The escapes Qt's JSON writer uses, so the bytes match those of the reports it once wrote.
void AppendJsonAscii(std::string& json, char c) {
    switch (c) {
        case '"':
            json += "\\\"";
            return;
        case '\\':
            json += "\\\\";
            return;
        case '\b':
            json += "\\b";
            return;
        case '\f':
            json += "\\f";
            return;
        case '\n':
            json += "\\n";
            return;
        case '\r':
            json += "\\r";
            return;
        case '\t':
            json += "\\t";
            return;
        default:
            break;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20) {
        json += c;
        return;
    }
    json += "\\u00";
    json += kLowerHex[byte >> 4];
    json += kLowerHex[byte & 0x0F];
}

void AppendJsonName(std::string& json, std::string_view strBytes) {
    std::size_t nPos = 0;
    while (nPos < strBytes.size()) {
        const std::size_t nLength = Utf8SequenceLength(strBytes.substr(nPos));
        if (nLength == 0) {
            const auto byte = static_cast<unsigned char>(strBytes[nPos]);
            json += "\\udc";
            json += kLowerHex[byte >> 4];
            json += kLowerHex[byte & 0x0F];
            ++nPos;
        } else if (nLength == 1) {
            AppendJsonAscii(json, strBytes[nPos++]);
        } else {
            json.append(strBytes, nPos, nLength);
            nPos += nLength;
        }
    }
}

// The code point of the valid UTF-8 sequence at the start of strText, and its length.
char32_t DecodeUtf8(std::string_view strText, std::size_t& nLength) {
    const auto lead = static_cast<unsigned char>(strText[0]);
    // The lead byte alone decides the length, so the text must be non-empty and already valid
    // UTF-8. For E3 81 82 the length is 3, the lead leaves 3, and the next two bytes make it 0xC1
    // and then 0x3042.
    nLength = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t cp = lead & kLeadBits[nLength];
    for (std::size_t i = 1; i < nLength; ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(strText[i]) & 0x3F);
    }
    return cp;
}

// Text and width grow together: an escape counts the characters it prints, not the one it
// replaces.
void AppendTerminalSafe(TableCell& cell, std::string_view strCharacter, char32_t cp) {
    const char* szEscape = cp == U'\n'   ? "\\n"
                           : cp == U'\t' ? "\\t"
                           : cp == U'\r' ? "\\r"
                                         : nullptr;
    if (szEscape != nullptr) {
        cell.strText += szEscape;
        cell.nWidth += 2;
    } else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
        // Two digits are enough because cp is below 0xA0 here; U+009B prints as \x9b, four
        // columns.
        cell.strText += "\\x";
        cell.strText += kLowerHex[cp >> 4];
        cell.strText += kLowerHex[cp & 0x0F];
        cell.nWidth += 4;
    } else {
        cell.strText += strCharacter;
        // wcwidth gives 2 for a wide character, 0 for a combining one and -1 for one the current
        // locale cannot print. The last counts as one column, since adding -1 to an unsigned width
        // would be wrong.
        const int nColumns = ::wcwidth(static_cast<wchar_t>(cp));
        cell.nWidth += nColumns < 0 ? 1 : static_cast<std::size_t>(nColumns);
    }
}

}  // namespace

std::string FieldText(std::string_view strBytes, ColumnEncoding encoding) {
    // A name is returned byte for byte, so the result is valid UTF-8 only when the name is.
    if (encoding == ColumnEncoding::kFileSystem) return std::string(strBytes);
    return Cp1252ToUtf8(strBytes);
}

void AppendJsonString(std::string& json, std::string_view strBytes, ColumnEncoding encoding) {
    json += '"';
    if (IsPlainJsonAscii(strBytes)) {
        json += strBytes;
    } else if (encoding == ColumnEncoding::kFileSystem) {
        AppendJsonName(json, strBytes);
    } else {
        // Windows-1252 gives valid UTF-8 only, which the name's rules copy unchanged.
        AppendJsonName(json, Cp1252ToUtf8(strBytes));
    }
    json += '"';
}

// Borrows the escaping of table cells through a scratch cell whose width is dropped. The text must
// be valid UTF-8, as DecodeUtf8 expects.
std::string TerminalSafeText(std::string_view strUtf8, bool bKeepLineFeeds) {
    TableCell cell;
    cell.strText.reserve(strUtf8.size());
    std::size_t nPos = 0;
    while (nPos < strUtf8.size()) {
        std::size_t nLength = 0;
        const char32_t cp = DecodeUtf8(strUtf8.substr(nPos), nLength);
        if (cp == U'\n' && bKeepLineFeeds) {
            cell.strText += '\n';
        } else {
            AppendTerminalSafe(cell, strUtf8.substr(nPos, nLength), cp);
        }
        nPos += nLength;
    }
    // A member of a local object is not moved implicitly on return; without std::move the string
    // would be copied.
    return std::move(cell.strText);
}

TableCell MakeTableCell(std::string_view strBytes, ColumnEncoding encoding) {
    // Each printable ASCII byte takes one column, so the byte count is also the width.
    if (IsPrintableAscii(strBytes)) return {std::string(strBytes), strBytes.size()};
    const std::string strUtf8 =
        encoding == ColumnEncoding::kFileSystem ? FileNameToUtf8(strBytes) : Cp1252ToUtf8(strBytes);
    TableCell cell;
    cell.strText.reserve(strUtf8.size());
    std::size_t nPos = 0;
    while (nPos < strUtf8.size()) {
        std::size_t nLength = 0;
        const char32_t cp = DecodeUtf8(std::string_view(strUtf8).substr(nPos), nLength);
        AppendTerminalSafe(cell, std::string_view(strUtf8).substr(nPos, nLength), cp);
        nPos += nLength;
    }
    return cell;
}

namespace {

// szDigits must hold sixteen digits. The high half of each byte comes first and leading zeros
// stay, so 0x0A gives "0A" and the text is exactly 2 * nCount long.
std::string HexText(const std::uint8_t* pBytes, std::size_t nCount, const char* szDigits) {
    std::string strText;
    strText.reserve(2 * nCount);
    for (std::size_t i = 0; i < nCount; ++i) {
        strText += szDigits[pBytes[i] >> 4];
        strText += szDigits[pBytes[i] & 0x0F];
    }
    return strText;
}

}  // namespace

std::string UpperHex(const std::uint8_t* pBytes, std::size_t nCount) {
    return HexText(pBytes, nCount, "0123456789ABCDEF");
}

std::string LowerHex(const std::uint8_t* pBytes, std::size_t nCount) {
    return HexText(pBytes, nCount, kLowerHex);
}
