/*
 * Plans the file names of the fixdats and writes one DAT's missing roms as a Logiqx XML file.
 * PlanFixdats gives each DAT of the set its number and file name; that number is the nFile
 * WriteFixdat takes. WriteFixdat builds the whole document in memory, header first, then a game
 * element for each run of missing roms of one game, and only at the end saves it through CXmlSink
 * to the sink.
 */
#include "report/Fixdat.h"

#include <cstdio>
#include <map>
#include <pugixml.hpp>

#include "dat/DatSet.h"
#include "report/RenamePlan.h"
#include "report/ReportText.h"
#include "report/XmlSink.h"
#include "report/XmlText.h"

namespace {

void AddText(pugi::xml_node parent, const char* szName, std::string_view strValue) {
    // pugixml copies the string it is given, so the temporary may go at the end of the statement.
    parent.append_child(szName).text().set(XmlText(strValue).c_str());
}

void AddRom(pugi::xml_node game, const DatRom& rom) {
    pugi::xml_node node = game.append_child("rom");
    node.append_attribute("name") = XmlText(rom.strName).c_str();
    // A value the DAT does not give is left out, not written as 0, so that unknown and zero stay
    // apart.
    if (rom.bHasSize) node.append_attribute("size") = std::to_string(rom.nSize).c_str();
    if (rom.bHasCrc32) {
        // Eight digits and the closing null; the zero padding turns 0x1a2b into "00001a2b".
        char szCrc[9];
        std::snprintf(szCrc, sizeof szCrc, "%08x", rom.nCrc32);
        node.append_attribute("crc") = szCrc;
    }
    if (rom.bHasMd5)
        node.append_attribute("md5") = LowerHex(rom.md5.data(), rom.md5.size()).c_str();
    if (rom.bHasSha1) {
        node.append_attribute("sha1") = LowerHex(rom.sha1.data(), rom.sha1.size()).c_str();
    }
    // Any other dump value leaves the status attribute out.
    if (rom.dump == DatDump::kBadDump) node.append_attribute("status") = "baddump";
    if (rom.dump == DatDump::kNoDump) node.append_attribute("status") = "nodump";
}

void AddHeader(pugi::xml_node datafile, const CDatFile& dat, std::string_view strDate) {
    pugi::xml_node header = datafile.append_child("header");
    AddText(header, "name", dat.m_strName + " (fixdat)");
    AddText(header, "description",
            "Fixdat of " + dat.m_strName +
                (dat.m_strVersion.empty() ? "" : " " + dat.m_strVersion) +
                ": the roms the collection lacks, made by Orbisco on " + std::string(strDate));
    AddText(header, "version", dat.m_strVersion);
    AddText(header, "date", strDate);
    AddText(header, "author", "Orbisco");
    AddText(header, "comment", "fixdat");
}

}  // namespace

std::vector<FixdatFile> PlanFixdats(const CDatSet& set) {
    std::vector<FixdatFile> files;
    std::map<std::string, int> uses;
    for (std::uint32_t n = 0; n < set.GetFiles().size(); ++n) {
        // Names are counted after cleaning, because two different DAT names can become the same
        // file name.
        std::string strName = CleanFileName(set.GetFiles()[n].m_strName, false);
        if (strName.empty()) strName = "DAT";
        const int nUse = ++uses[strName];
        if (nUse > 1) strName += " (" + std::to_string(nUse) + ")";
        files.push_back({n, strName + " (fixdat).dat"});
    }
    return files;
}

void WriteFixdat(const CDatSet& set, std::uint32_t nFile, const std::vector<std::uint32_t>& missing,
                 std::string_view strDate, const ReportSink& sink) {
    const CDatFile& dat = set.GetFiles()[nFile];
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    document.append_child(pugi::node_doctype)
        .set_value(
            "datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
            "\"http://www.logiqx.com/Dats/datafile.dtd\"");
    pugi::xml_node datafile = document.append_child("datafile");
    AddHeader(datafile, dat, strDate);
    // The missing roms come in rom order, so a game's are together.
    pugi::xml_node game;
    // A value no game has, so the first missing rom opens a game element.
    std::uint32_t nGame = UINT32_MAX;
    for (const std::uint32_t nRom : missing) {
        const CDatSet::RomRef& ref = set.GetRef(nRom);
        // The list covers the whole set; roms of other DATs are passed over. If none is left, the
        // file holds just the header.
        if (ref.nFile != nFile) continue;
        // Only the last game is remembered: roms of games 3, 3, 7 give two elements, but 3, 7, 3
        // would give three, so the order of the list matters.
        if (ref.nGame != nGame) {
            nGame = ref.nGame;
            const DatGame& datGame = dat.m_games[nGame];
            game = datafile.append_child("game");
            game.append_attribute("name") = XmlText(datGame.strName).c_str();
            AddText(game, "description", datGame.strName);
        }
        AddRom(game, set.GetRom(nRom));
    }
    CXmlSink writer(sink);
    document.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
}
