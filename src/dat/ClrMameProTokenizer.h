#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dat/DatFields.h"

// One token of the clrmamepro text format.
struct ClrMameProToken {
    enum Kind { kOpen, kClose, kWord, kString, kEnd };
    Kind kind = kEnd;
    std::string strText;  // a word as written, a quoted string with its escapes resolved
    int nLine = 0;        // where the token begins
};

// Splits clrmamepro text into parentheses, bare words and quoted strings. A quoted string
// ends on its line and takes the escapes \" \\ \n \t \r; a malformed text raises CDatError
// naming the path and the line.
class CClrMameProTokenizer {
public:
    static constexpr std::size_t kMaxFieldLength = kMaxDatFieldLength;

    CClrMameProTokenizer(std::string_view strText, const std::string& strPath);

    ClrMameProToken Next();
    [[noreturn]] void Fail(int nLine, const std::string& strReason) const;

private:
    void SkipSpace();
    ClrMameProToken ReadString();
    ClrMameProToken ReadWord();

    std::string_view m_strText;
    const std::string& m_strPath;
    std::size_t m_nPos = 0;
    int m_nLine = 1;
};
