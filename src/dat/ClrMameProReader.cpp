/*
 * Turns clrmamepro text into a CDatFile in one forward pass over the tokens, with no way to step
 * back. Read takes the top-level blocks in turn. ReadFields walks the inside of a block and hands
 * its fields and nested blocks to callbacks, which fill the header, the game or the ROM. Each
 * method that reads a block starts just after its "(" and must consume its ")", or its caller
 * would go on from the wrong place. Malformed text ends the read through the tokenizer's Fail.
 */
#include "dat/ClrMameProReader.h"

#include <functional>
#include <optional>

#include "dat/ClrMameProTokenizer.h"
#include "dat/DatFields.h"

namespace {

using Token = ClrMameProToken;

bool IsValue(const Token& token) {
    return token.kind == Token::kWord || token.kind == Token::kString;
}

// The token as an error message quotes it; a word or string is cut to 40 bytes so that a huge one
// cannot swamp the message.
std::string Shown(const Token& token) {
    switch (token.kind) {
        case Token::kOpen:
            return "\"(\"";
        case Token::kClose:
            return "\")\"";
        case Token::kEnd:
            return "the end of the file";
        default:
            return "\"" + token.strText.substr(0, 40) + "\"";
    }
}

class CReader {
public:
    CReader(std::string_view strText, const std::string& strPath) : m_tokens(strText, strPath) {
        m_dat.m_strPath = strPath;
    }

    // Good for one call: it uses up the tokens and moves the result out.
    CDatFile Read() {
        Token token = m_tokens.Next();
        // Tested first, since the end token is no word and would otherwise be reported as "not a
        // DAT file".
        if (token.kind == Token::kEnd) m_tokens.Fail(0, "an empty file, not a DAT");
        if (!StartsBlock(token)) {
            m_tokens.Fail(token.nLine,
                          "not a DAT file: neither clrmamepro text (\"clrmamepro (\") nor "
                          "Logiqx XML (\"<datafile>\")");
        }
        do {
            ReadTopBlock(token.strText, token.nLine);
            // The end is tested before StartsBlockOrFail, which would take it for a malformed
            // block.
            token = m_tokens.Next();
        } while (token.kind != Token::kEnd && StartsBlockOrFail(token));
        return std::move(m_dat);
    }

private:
    using FieldHandler = std::function<void(const std::string&, const Token&)>;
    using BlockHandler = std::function<bool(const std::string&, int)>;

    // A word followed by "(": the next token is read and must be that parenthesis.
    bool StartsBlock(const Token& name) {
        // When the "(" is missing, the token read in its place is lost; both callers then fail, so
        // nobody misses it.
        if (name.kind != Token::kWord) return false;
        const Token open = m_tokens.Next();
        return open.kind == Token::kOpen;
    }

    bool StartsBlockOrFail(const Token& name) {
        if (!StartsBlock(name)) {
            m_tokens.Fail(name.nLine,
                          "expected a block such as game ( ... ), found " + Shown(name));
        }
        return true;
    }

    void ReadTopBlock(const std::string& strName, int nLine) {
        if (strName == "clrmamepro") {
            ReadFields(
                nLine, [this](const std::string& k, const Token& v) { OnHeaderField(k, v); },
                nullptr);
        } else if (strName == "game" || strName == "machine" || strName == "resource") {
            ReadGame(nLine);
        } else {
            // A block of an unknown name is passed over, so a file holding only such blocks gives
            // a result without games or ROMs.
            SkipBlock(nLine);
        }
    }

    void OnHeaderField(const std::string& strKey, const Token& value) {
        if (strKey == "name") m_dat.m_strName = value.strText;
        if (strKey == "version") m_dat.m_strVersion = value.strText;
        if (strKey == "description") m_dat.m_strDescription = value.strText;
        if (strKey == "author") m_dat.m_strAuthor = value.strText;
        if (strKey == "homepage") m_dat.m_strHomepage = value.strText;
        if (strKey == "url") m_dat.m_strUrl = value.strText;
    }

    // The handlers fill the local game by reference, and it is moved into the DAT only once its
    // ")" was read.
    void ReadGame(int nLine) {
        DatGame game;
        ReadFields(
            nLine,
            [&game](const std::string& strKey, const Token& value) {
                SetGameField(game, strKey, value);
            },
            [this, &game](const std::string& strKey, int nBlockLine) {
                if (strKey == "rom") {
                    m_dat.AddRom(game, ReadRom(nBlockLine));
                    // True says the block was consumed through its ")"; after false, ReadFields
                    // skips it. Returning false here would skip the rest of the game too.
                    return true;
                }
                if (strKey != "release") return false;
                ReadFields(
                    nBlockLine,
                    [&game](const std::string& strField, const Token& value) {
                        // A release has a name of its own, which must not replace the game's.
                        if (strField == "region" || strField == "language") {
                            SetGameField(game, strField, value);
                        }
                    },
                    nullptr);
                return true;
            });
        m_dat.AddGame(std::move(game));
    }

    // The fields that name the game, its parent and its release; a later one wins.
    static void SetGameField(DatGame& game, const std::string& strKey, const Token& value) {
        struct Field {
            std::string_view strKey;
            std::string DatGame::*pText;
        };
        static constexpr Field kFields[] = {
            {"name", &DatGame::strName},         {"cloneof", &DatGame::strCloneOf},
            {"romof", &DatGame::strRomOf},       {"region", &DatGame::strRegion},
            {"language", &DatGame::strLanguage},
        };
        for (const Field& field : kFields) {
            if (field.strKey == strKey) game.*field.pText = value.strText;
        }
    }

    DatRom ReadRom(int nLine) {
        DatRom rom;
        ReadFields(
            nLine,
            [this, &rom](const std::string& strKey, const Token& value) {
                if (const auto strProblem = SetDatRomField(rom, strKey, value.strText)) {
                    m_tokens.Fail(value.nLine, *strProblem);
                }
            },
            nullptr);
        // Applied after the whole block is read, because the fields may come in any order.
        ApplyTosecFlags(rom);
        return rom;
    }

    // The fields of a block whose "(" was read, up to its ")". A nested block goes to
    // onBlock; one it does not take (or every one, without onBlock) is skipped.
    void ReadFields(int nOpenLine, const FieldHandler& onField, const BlockHandler& onBlock) {
        // In name "X" rom ( size 4 ) ), the pair name and "X" goes to onField, rom to onBlock,
        // which reads through the first ")", and the second ")" ends the loop.
        while (true) {
            const Token key = m_tokens.Next();
            if (key.kind == Token::kClose) return;
            if (key.kind == Token::kEnd) FailUnclosed(nOpenLine);
            if (key.kind != Token::kWord) {
                m_tokens.Fail(key.nLine, "expected a field name, found " + Shown(key));
            }
            const Token value = m_tokens.Next();
            if (value.kind == Token::kOpen) {
                if (!onBlock || !onBlock(key.strText, key.nLine)) SkipBlock(key.nLine);
            } else if (IsValue(value)) {
                onField(key.strText, value);
            } else {
                // Reached when ")" or the end of the file follows the field's name.
                m_tokens.Fail(key.nLine,
                              "the field \"" + key.strText.substr(0, 40) + "\" has no value");
            }
        }
    }

    // Counts parentheses instead of recursing, so any nesting depth is safe.
    void SkipBlock(int nOpenLine) {
        // Starts at 1 for the "(" already read: for a ( b ) ) the depth goes 1, 2, 1, 0. A
        // parenthesis within a string token does not count.
        for (int nDepth = 1; nDepth > 0;) {
            const Token token = m_tokens.Next();
            if (token.kind == Token::kEnd) FailUnclosed(nOpenLine);
            if (token.kind == Token::kOpen) ++nDepth;
            if (token.kind == Token::kClose) --nDepth;
        }
    }

    // Names the line where the block began, since the end of the file would not tell which block
    // lacks its ")".
    [[noreturn]] void FailUnclosed(int nOpenLine) {
        m_tokens.Fail(nOpenLine, "the block opened here is never closed (the file ends first)");
    }

    CClrMameProTokenizer m_tokens;
    CDatFile m_dat;
};

}  // namespace

CDatFile ReadClrMameProDat(std::string_view strText, const std::string& strPath) {
    return CReader(strText, strPath).Read();
}
