#include "dat/LogiqxReader.h"

#include <algorithm>
#include <cstddef>
#include <pugixml.hpp>

#include "dat/DatError.h"
#include "dat/DatFields.h"

namespace {

// The default options: character references and the five predefined entities are decoded,
// which any XML reader must do. A DOCTYPE and the entities it declares are skipped unread
// (pugixml has no DTD support), so "&name;" of a declared entity stays as it is written.
constexpr unsigned kParseOptions = pugi::parse_default;

class CReader {
public:
    CReader(std::string_view strText, const std::string& strPath)
        : m_strText(strText), m_strPath(strPath) {}

    CDatFile Read() {
        pugi::xml_document doc;
        const pugi::xml_parse_result result =
            doc.load_buffer(m_strText.data(), m_strText.size(), kParseOptions, pugi::encoding_utf8);
        if (!result) {
            Fail(static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0)),
                 std::string("not well-formed XML: ") + result.description());
        }
        const pugi::xml_node root = doc.document_element();
        if (std::string_view(root.name()) != "datafile") {
            Fail(Offset(root), "not a Logiqx DAT: the document element is <" +
                                   std::string(root.name()).substr(0, 40) + ">, not <datafile>");
        }
        CDatFile dat;
        dat.m_strPath = m_strPath;
        const pugi::xml_node header = root.child("header");
        dat.m_strName = header.child_value("name");
        dat.m_strVersion = header.child_value("version");
        dat.m_strDescription = header.child_value("description");
        for (const pugi::xml_node node : root.children()) {
            const std::string_view strElement = node.name();
            if (strElement == "game" || strElement == "machine")
                dat.m_games.push_back(ReadGame(node));
        }
        return dat;
    }

private:
    DatGame ReadGame(const pugi::xml_node& node) {
        DatGame game;
        game.strName = node.attribute("name").value();
        for (const pugi::xml_node romNode : node.children("rom")) {
            DatRom rom;
            for (const pugi::xml_attribute attribute : romNode.attributes()) {
                if (const auto strProblem =
                        SetDatRomField(rom, attribute.name(), attribute.value())) {
                    Fail(Offset(romNode), *strProblem);
                }
            }
            ApplyTosecFlags(rom);
            game.roms.push_back(std::move(rom));
        }
        return game;
    }

    static std::size_t Offset(const pugi::xml_node& node) {
        return static_cast<std::size_t>(std::max<std::ptrdiff_t>(node.offset_debug(), 0));
    }

    [[noreturn]] void Fail(std::size_t nOffset, const std::string& strReason) const {
        const std::string_view strBefore = m_strText.substr(0, std::min(nOffset, m_strText.size()));
        const auto nLine = 1 + std::count(strBefore.begin(), strBefore.end(), '\n');
        throw CDatError(m_strPath, static_cast<int>(nLine), strReason);
    }

    std::string_view m_strText;
    const std::string& m_strPath;
};

}  // namespace

CDatFile ReadLogiqxDat(std::string_view strText, const std::string& strPath) {
    return CReader(strText, strPath).Read();
}
