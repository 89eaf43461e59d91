#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The core keeps every decoder text and title as Windows-1252 bytes; this is the one
// conversion to UTF-8 that the programs use to show them.
std::string Cp1252ToUtf8(std::string_view strText);

// How a file name writes a byte that belongs to no valid UTF-8 sequence.
enum class StrayByteForm : std::uint8_t {
    kHexEscape,  // the four characters \xNN (upper-case hex), readable wherever names are
                 // shown; there a character that reorders or hides text (a bidirectional
                 // control, a zero-width character) is written \uNNNN too
    kSurrogate,  // the lone surrogate U+DC80 + byte, as Python's os.fsdecode reads it, so
                 // os.fsencode gives the exact bytes back
};

// A file or folder name as the file system spells it, for the programs to show or write:
// every valid UTF-8 sequence as the character it encodes (but for the escapes of
// kHexEscape), every other byte in the given form, so names that differ in their bytes
// never look alike. UTF-16, because the surrogate form has no UTF-8 spelling.
std::u16string FileNameToUtf16(std::string_view strBytes, StrayByteForm form);
// The same in UTF-8, in the kHexEscape form: for writers that work in bytes.
std::string FileNameToUtf8(std::string_view strBytes);

// The length of the valid UTF-8 sequence at the start of strBytes (not empty), or 0 when it
// begins none. Overlong forms, surrogates and code points past U+10FFFF are not valid.
std::size_t Utf8SequenceLength(std::string_view strBytes);

// Whether a name ends in a suffix given in lower case, the name's ASCII letters in either
// case: ".GB" is a ".gb".
bool EndsWithNoCase(std::string_view strText, std::string_view strLowerSuffix);
