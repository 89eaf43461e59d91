#include "dat/LogiqxReader.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>

#include "dat/DatError.h"
#include "dat/DatFields.h"

namespace {

// A DAT is four levels deep (datafile, game, rom; a machine's parts one or two more); the
// parser keeps every open element, so a document nested deeper is refused before it grows.
constexpr int kMaxDepth = 256;
// The parser copies what it is given; pieces keep that copy small whatever the file's size.
constexpr std::size_t kPiece = 1 << 20;

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// Our wording for the errors a DAT most often has; any other keeps the parser's.
struct XmlErrorText {
    XML_Error error;
    const char* szText;
};
constexpr XmlErrorText kXmlErrorTexts[] = {
    {XML_ERROR_TAG_MISMATCH, "Start-end tags mismatch"},
    {XML_ERROR_NO_ELEMENTS, "No document element found"},
    {XML_ERROR_UNCLOSED_TOKEN, "the file ends inside a tag"},
    {XML_ERROR_INVALID_TOKEN, "invalid markup, or a byte that is not UTF-8"},
};

std::string XmlErrorReason(XML_Error error) {
    for (const XmlErrorText& text : kXmlErrorTexts) {
        if (text.error == error) return text.szText;
    }
    return XML_ErrorString(error);
}

const char* Attribute(const XML_Char** attributes, std::string_view strName) {
    for (; *attributes != nullptr; attributes += 2) {
        if (strName == attributes[0]) return attributes[1];
    }
    return "";
}

// Reads the document as it streams past, keeping only the header texts, the games and their
// roms: an element of no use costs nothing, so memory follows what the DAT lists.
class CReader {
public:
    CReader(std::string_view strText, const std::string& strPath)
        // No encoding forced: expat reads the one the document declares (or its byte order
        // mark shows) among those it knows, and hands every text on as UTF-8.
        : m_strText(strText), m_strPath(strPath), m_parser(XML_ParserCreate(nullptr)) {
        if (!m_parser) throw std::bad_alloc();
        m_dat.m_strPath = strPath;
        XML_SetUserData(m_parser.get(), this);
        XML_SetUnknownEncodingHandler(m_parser.get(), OnUnknownEncoding, this);
        XML_SetElementHandler(m_parser.get(), OnStart, OnEnd);
        XML_SetCharacterDataHandler(m_parser.get(), OnText);
        XML_SetEntityDeclHandler(m_parser.get(), OnEntityDecl);
        XML_SetSkippedEntityHandler(m_parser.get(), OnSkippedEntity);
    }

    CDatFile Read() {
        // White space before the XML declaration is an error to the parser, not to a reader
        // of DATs; the lines it holds still count.
        const std::size_t nStart =
            std::min(m_strText.find_first_not_of(" \t\r\n"), m_strText.size());
        m_nSkippedLines = static_cast<XML_Size>(std::count(
            m_strText.begin(), m_strText.begin() + static_cast<std::ptrdiff_t>(nStart), '\n'));
        std::string_view strRest = m_strText.substr(nStart);
        do {
            const std::string_view strPiece = strRest.substr(0, kPiece);
            strRest.remove_prefix(strPiece.size());
            if (XML_Parse(m_parser.get(), strPiece.data(), static_cast<int>(strPiece.size()),
                          strRest.empty()) != XML_STATUS_OK) {
                FailParse();
            }
        } while (!strRest.empty());
        return std::move(m_dat);
    }

private:
    static CReader& Of(void* pUser) { return *static_cast<CReader*>(pUser); }

    static void XMLCALL OnStart(void* pUser, const XML_Char* szName, const XML_Char** attributes) {
        Of(pUser).Start(szName, attributes);
    }
    static void XMLCALL OnEnd(void* pUser, const XML_Char*) { Of(pUser).End(); }
    static void XMLCALL OnText(void* pUser, const XML_Char* pText, int nLength) {
        Of(pUser).Text(std::string_view(pText, static_cast<std::size_t>(nLength)));
    }
    // Declaring an entity is the one way a document could make its text grow or reach out
    // of the file; no DAT needs one, so none is ever used.
    static void XMLCALL OnEntityDecl(void* pUser, const XML_Char* szName, int, const XML_Char*, int,
                                     const XML_Char*, const XML_Char*, const XML_Char*,
                                     const XML_Char*) {
        Of(pUser).Stop("the document declares the entity \"" + std::string(szName).substr(0, 40) +
                       "\"; a DAT needs none, and none is expanded");
    }
    // Any encoding but expat's own is refused, named: a reader of DATs has no table for it.
    static int XMLCALL OnUnknownEncoding(void* pUser, const XML_Char* szName, XML_Encoding*) {
        Of(pUser).m_strUnknownEncoding = std::string(szName).substr(0, 40);
        return XML_STATUS_ERROR;
    }
    // A reference the parser may not resolve (the document names an external DTD, which is
    // never read) stays as it is written.
    static void XMLCALL OnSkippedEntity(void* pUser, const XML_Char* szName, int bParameter) {
        if (!bParameter) Of(pUser).Text("&" + std::string(szName) + ";");
    }

    void Start(std::string_view strName, const XML_Char** attributes) {
        if (m_strProblem) return;
        if (++m_nDepth > kMaxDepth) {
            return Stop("elements nested more than " + std::to_string(kMaxDepth) + " deep");
        }
        if (m_nDepth == 1 && strName != "datafile") {
            return Stop("not a Logiqx DAT: the document element is <" +
                        std::string(strName.substr(0, 40)) + ">, not <datafile>");
        }
        if (m_nDepth == 2) {
            m_bInHeader = strName == "header" && !m_bHeaderSeen;
            m_bInGame = strName == "game" || strName == "machine";
            if (m_bInGame) StartGame(attributes);
        } else if (m_nDepth == 3 && m_bInHeader) {
            m_pText = HeaderText(strName);
        } else if (m_nDepth == 3 && m_bInGame && strName == "rom") {
            ReadRom(attributes);
        } else if (m_nDepth == 3 && m_bInGame && strName == "release") {
            ReadRelease(attributes);
        }
    }

    void End() {
        if (m_strProblem) return;
        if (m_nDepth == 3) m_pText = nullptr;
        if (m_nDepth == 2) {
            if (m_bInGame) m_dat.AddGame(std::move(m_game));
            m_bHeaderSeen = m_bHeaderSeen || m_bInHeader;
            m_bInHeader = m_bInGame = false;
        }
        --m_nDepth;
    }

    // The first <name>, <version>, <description>, <author>, <homepage> and <url> of the first
    // <header>.
    std::string* HeaderText(std::string_view strName) {
        struct Field {
            std::string_view strName;
            std::string CDatFile::*pText;
        };
        static constexpr Field kFields[] = {
            {"name", &CDatFile::m_strName},
            {"version", &CDatFile::m_strVersion},
            {"description", &CDatFile::m_strDescription},
            {"author", &CDatFile::m_strAuthor},
            {"homepage", &CDatFile::m_strHomepage},
            {"url", &CDatFile::m_strUrl},
        };
        for (const Field& field : kFields) {
            if (field.strName != strName) continue;
            const std::size_t nBit = static_cast<std::size_t>(&field - kFields);
            if ((m_nHeaderSeen >> nBit) & 1) return nullptr;
            m_nHeaderSeen |= 1u << nBit;
            return &(m_dat.*field.pText);
        }
        return nullptr;
    }

    // A value no DAT has would only cost memory to keep; the text format refuses it too.
    std::string Kept(std::string_view strValue, const char* szWhat) {
        if (strValue.size() <= kMaxDatFieldLength) return std::string(strValue);
        Stop(std::string("a ") + szWhat + " longer than " + std::to_string(kMaxDatFieldLength) +
             " bytes");
        return {};
    }

    void Text(std::string_view strText) {
        if (m_pText == nullptr || m_strProblem) return;
        if (m_pText->size() + strText.size() > kMaxDatFieldLength) {
            return Stop("a header text longer than " + std::to_string(kMaxDatFieldLength) +
                        " bytes");
        }
        m_pText->append(strText);
    }

    void StartGame(const XML_Char** attributes) {
        m_game = {};
        m_game.strName = Kept(Attribute(attributes, "name"), "game name");
        m_game.strCloneOf = Kept(Attribute(attributes, "cloneof"), "game cloneof");
        m_game.strRomOf = Kept(Attribute(attributes, "romof"), "game romof");
        m_game.strId = Kept(Attribute(attributes, "id"), "game id");
        m_game.strCloneOfId = Kept(Attribute(attributes, "cloneofid"), "game cloneofid");
    }

    // A game released in several regions has a <release> for each; their regions and
    // languages are kept in order, each once.
    void ReadRelease(const XML_Char** attributes) {
        AddListed(m_game.strRegion, Attribute(attributes, "region"), ", ");
        AddListed(m_game.strLanguage, Attribute(attributes, "language"), ",");
    }

    void AddListed(std::string& strList, std::string_view strValue, std::string_view strSeparator) {
        if (strValue.empty()) return;
        for (std::size_t nAt = 0; nAt <= strList.size();) {
            const std::size_t nEnd = std::min(strList.find(strSeparator, nAt), strList.size());
            if (std::string_view(strList).substr(nAt, nEnd - nAt) == strValue) return;
            nAt = nEnd + strSeparator.size();
        }
        if (strList.size() + strValue.size() > kMaxDatFieldLength) {
            return Stop("a game's releases longer than " + std::to_string(kMaxDatFieldLength) +
                        " bytes");
        }
        if (!strList.empty()) strList += strSeparator;
        strList += strValue;
    }

    void ReadRom(const XML_Char** attributes) {
        DatRom rom;
        for (; *attributes != nullptr; attributes += 2) {
            if (std::string_view(attributes[1]).size() > kMaxDatFieldLength) {
                return Stop("a rom " + std::string(attributes[0]).substr(0, 40) + " longer than " +
                            std::to_string(kMaxDatFieldLength) + " bytes");
            }
            if (auto strProblem = SetDatRomField(rom, attributes[0], attributes[1])) {
                return Stop(*strProblem);
            }
        }
        ApplyTosecFlags(rom);
        m_dat.AddRom(m_game, std::move(rom));
    }

    // Ends the parse from inside a handler; Read raises the error once the parser returns.
    void Stop(std::string strReason) {
        if (m_strProblem) return;
        m_strProblem = std::move(strReason);
        m_nProblemLine = XML_GetCurrentLineNumber(m_parser.get());
        XML_StopParser(m_parser.get(), XML_FALSE);
    }

    [[noreturn]] void FailParse() const {
        if (m_strProblem) Fail(m_nProblemLine, *m_strProblem);
        if (XML_GetErrorCode(m_parser.get()) == XML_ERROR_UNKNOWN_ENCODING) {
            Fail(XML_GetCurrentLineNumber(m_parser.get()),
                 "the encoding \"" + m_strUnknownEncoding +
                     "\" is not one this reader knows (UTF-8, UTF-16, ISO-8859-1, US-ASCII)");
        }
        Fail(XML_GetCurrentLineNumber(m_parser.get()),
             "not well-formed XML: " + XmlErrorReason(XML_GetErrorCode(m_parser.get())));
    }

    [[noreturn]] void Fail(XML_Size nLine, const std::string& strReason) const {
        throw CDatError(m_strPath,
                        static_cast<int>(std::min<XML_Size>(nLine + m_nSkippedLines, INT_MAX)),
                        strReason);
    }

    std::string_view m_strText;
    const std::string& m_strPath;
    std::unique_ptr<XML_ParserStruct, ParserFree> m_parser;
    CDatFile m_dat;
    int m_nDepth = 0;
    bool m_bInHeader = false;
    bool m_bHeaderSeen = false;
    unsigned m_nHeaderSeen = 0;  // a bit for each header text already taken
    bool m_bInGame = false;
    DatGame m_game;
    std::string* m_pText = nullptr;  // the header text the character data goes to
    std::optional<std::string> m_strProblem;
    std::string m_strUnknownEncoding;
    XML_Size m_nProblemLine = 0;
    XML_Size m_nSkippedLines = 0;
};

}  // namespace

CDatFile ReadLogiqxDat(std::string_view strText, const std::string& strPath) {
    return CReader(strText, strPath).Read();
}
