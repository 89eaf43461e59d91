#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/ColumnTable.h"

// A column's bytes as UTF-8: decoder texts converted, names as on disk.
std::string FieldText(std::string_view strBytes, ColumnEncoding encoding);

// A JSON string, quotes included, for any bytes: names keep every byte (one that is in no valid
// UTF-8 sequence is the lone surrogate \udcNN, as Python's os.fsdecode reads it), controls are
// escaped, everything else is UTF-8 as it is.
void AppendJsonString(std::string& json, std::string_view strBytes, ColumnEncoding encoding);

// A TSV field (backslash, tab, line feed and carriage return escaped) and an RFC 4180 CSV
// field (quoted when it must be), appended to text.
void AppendTsvField(std::string& text, std::string_view strField);
void AppendCsvField(std::string& text, std::string_view strField);

// A table cell as it is printed: its UTF-8 bytes and the columns a terminal gives it, so wide
// (kana) and combining characters keep the columns straight. Names show a stray byte as \xNN;
// control characters read \t, \n, \r or \xnn, so no text can move the cursor or change colours.
struct TableCell {
    std::string strText;
    std::size_t nWidth = 0;
};
TableCell MakeTableCell(std::string_view strBytes, ColumnEncoding encoding);
// UTF-8 text with its control characters escaped as a table cell's are; line feeds stay when
// asked to, for messages whose lines are the terminal's own.
std::string TerminalSafeText(std::string_view strUtf8, bool bKeepLineFeeds);

// Bytes as hexadecimal digits, two a byte: upper case where DATs and reports show hashes,
// lower case where XML files for other programs expect it.
std::string UpperHex(const std::uint8_t* pBytes, std::size_t nCount);
std::string LowerHex(const std::uint8_t* pBytes, std::size_t nCount);
