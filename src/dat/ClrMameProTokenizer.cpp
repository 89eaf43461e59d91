/*
 * Cuts the text into tokens on demand, moving one position forward and never back. Next skips
 * white space, then picks the token's kind by its first character and leaves the position just
 * behind the token. Line numbers advance only while space is skipped, which is enough because
 * neither words nor accepted strings contain a line feed. Every refusal goes through Fail, which
 * adds the path.
 */
#include "dat/ClrMameProTokenizer.h"

#include "dat/DatError.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A word also ends at a quote or parenthesis without space between: rom(name"x" gives rom, "(",
// name and the string x.
bool EndsWord(char c) {
    return IsSpace(c) || c == '(' || c == ')' || c == '"' || c == '\0';
}

bool EndsPlainRun(char c) {
    return c == '"' || c == '\\' || c == '\n' || c == '\0';
}

char Unescaped(char c) {
    switch (c) {
        case 'n':
            return '\n';
        case 't':
            return '\t';
        case 'r':
            return '\r';
        default:
            return c;
    }
}

}  // namespace

// Only a view of the text and a reference to the path are kept, so both must outlive the
// tokenizer.
CClrMameProTokenizer::CClrMameProTokenizer(std::string_view strText, const std::string& strPath)
    : m_strText(strText), m_strPath(strPath) {}

void CClrMameProTokenizer::Fail(int nLine, const std::string& strReason) const {
    throw CDatError(m_strPath, nLine, strReason);
}

void CClrMameProTokenizer::SkipSpace() {
    while (m_nPos < m_strText.size() && IsSpace(m_strText[m_nPos])) {
        // Only the line feed counts, so a CR LF pair is one line.
        if (m_strText[m_nPos] == '\n') ++m_nLine;
        ++m_nPos;
    }
}

ClrMameProToken CClrMameProTokenizer::Next() {
    SkipSpace();
    if (m_nPos >= m_strText.size()) return {ClrMameProToken::kEnd, {}, m_nLine};
    const char c = m_strText[m_nPos];
    if (c == '\0') Fail(m_nLine, "a NUL byte, which no text DAT holds");
    if (c == '(' || c == ')') {
        ++m_nPos;
        return {c == '(' ? ClrMameProToken::kOpen : ClrMameProToken::kClose, {}, m_nLine};
    }
    if (c == '"') return ReadString();
    return ReadWord();
}

ClrMameProToken CClrMameProTokenizer::ReadString() {
    ClrMameProToken token{ClrMameProToken::kString, {}, m_nLine};
    ++m_nPos;
    while (true) {
        // The plain run up to the next quote, escape, line end or NUL goes in at once.
        std::size_t nEnd = m_nPos;
        while (nEnd < m_strText.size() && !EndsPlainRun(m_strText[nEnd])) ++nEnd;
        // Tested before the append, so an overlong run is refused without being copied. An escape
        // adds its one byte after this test and is counted on the next pass.
        if (token.strText.size() + (nEnd - m_nPos) > kMaxFieldLength) {
            Fail(token.nLine,
                 "a quoted string longer than " + std::to_string(kMaxFieldLength) + " bytes");
        }
        token.strText.append(m_strText.substr(m_nPos, nEnd - m_nPos));
        m_nPos = nEnd;
        if (m_nPos >= m_strText.size() || m_strText[m_nPos] == '\n') {
            Fail(token.nLine, "a quoted string that does not end on its line");
        }
        const char c = m_strText[m_nPos++];
        if (c == '"') return token;
        if (c == '\0') Fail(m_nLine, "a NUL byte, which no text DAT holds");
        // A backslash: the next character, unless that ends the line or is a NUL (refused next).
        if (m_nPos < m_strText.size() && m_strText[m_nPos] != '\n' && m_strText[m_nPos] != '\0') {
            // An escaped quote is consumed here and so cannot end the string. An unknown escape
            // such as \q yields the bare character q.
            token.strText += Unescaped(m_strText[m_nPos++]);
        } else {
            // The backslash is kept, but the next pass fails on the character that stopped it.
            token.strText += c;
        }
    }
}

ClrMameProToken CClrMameProTokenizer::ReadWord() {
    // Next has ruled out space, parentheses, quotes, NUL and the end, so the word has at least one
    // character and the position moves on.
    const std::size_t nStart = m_nPos;
    while (m_nPos < m_strText.size() && !EndsWord(m_strText[m_nPos])) ++m_nPos;
    if (m_nPos - nStart > kMaxFieldLength) {
        Fail(m_nLine, "a word longer than " + std::to_string(kMaxFieldLength) + " bytes");
    }
    return {ClrMameProToken::kWord, std::string(m_strText.substr(nStart, m_nPos - nStart)),
            m_nLine};
}
