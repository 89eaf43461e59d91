/*
 * Turns the listed ROMs into one pugixml tree and saves it as UTF-8 through a CXmlSink that wraps
 * the caller's sink. WriteGamelist walks the rows in order and hands the entries it keeps to
 * AddGame, which fills a game element from the entry's header, its digests and its matched DAT
 * game. AddText is the gate the values pass through, so a source that is absent or empty leaves
 * its element out instead of writing it blank. The tree is held in memory whole, and the sink gets
 * nothing until the last game is in it.
 */
#include "report/Gamelist.h"

#include <array>
#include <cstdio>
#include <pugixml.hpp>
#include <set>

#include "catalog/EntryDigests.h"
#include "catalog/OrbiscoDoc.h"
#include "dat/DatNameParser.h"
#include "dat/DatVerifier.h"
#include "header/GameboyHeader.h"
#include "platform/OutputPaths.h"
#include "report/ReportText.h"
#include "report/RomLabel.h"
#include "report/XmlSink.h"
#include "report/XmlText.h"

namespace {

struct RegionKey {
    std::string_view strRegion;  // as No-Intro names it
    std::string_view strKey;
};

// The keys of ScreenScraper's regions, which Skyscraper and the EmulationStation forks write.
constexpr std::array<RegionKey, 22> kRegionKeys = {{
    {"World", "wor"},         {"USA", "us"},       {"Europe", "eu"},  {"Japan", "jp"},
    {"Asia", "asi"},          {"Australia", "au"}, {"Brazil", "br"},  {"Canada", "ca"},
    {"China", "cn"},          {"Denmark", "dk"},   {"Finland", "fi"}, {"France", "fr"},
    {"Germany", "de"},        {"Italy", "it"},     {"Korea", "kr"},   {"Netherlands", "nl"},
    {"Norway", "no"},         {"Spain", "sp"},     {"Sweden", "se"},  {"Taiwan", "tw"},
    {"United Kingdom", "uk"}, {"UK", "uk"},
}};

// A comma goes in only once the text holds something, so the result has none at the front: {"En",
// "Fr"} gives "En,Fr", and no parts give an empty text, which AddText then drops.
std::string Joined(const std::vector<std::string>& parts) {
    std::string strText;
    for (const std::string& strPart : parts) {
        if (!strText.empty()) strText += ',';
        strText += strPart;
    }
    return strText;
}

std::string Lower(std::string strText) {
    for (char& c : strText) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return strText;
}

// Only children with a value: an empty element says nothing a missing one does not.
void AddText(pugi::xml_node game, const char* szName, std::string_view strValue) {
    if (strValue.empty()) return;
    game.append_child(szName).text().set(XmlText(strValue).c_str());
}

// PathBelow's empty answer is taken to mean that the ROM is not under strFolder, and the absolute
// path then stands in. For a zip member strPath is the zip itself.
std::string GamePath(const CRomEntry& entry, std::string_view strFolder) {
    const std::string strPath = AbsolutePath(entry.m_locator.strPath);
    std::string strBelow = PathBelow(strPath, strFolder);
    return strBelow.empty() ? strPath : strBelow;
}

void AddGame(pugi::xml_node list, const OutputRoms& roms, int nEntry, std::string_view strFolder) {
    const CRomEntry& entry = roms.doc.GetEntry(nEntry);
    pugi::xml_node game = list.append_child("game");
    AddText(game, "path", GamePath(entry, strFolder));
    AddText(game, "name", GetRomLabel(entry, roms.pDat, nEntry));
    const std::string strCompany = CGameboyHeader::GetCompany(entry.m_header.data());
    // The decoder's text for a code its table lacks names no publisher.
    if (strCompany != "Unkown Company") {
        AddText(game, "publisher", FieldText(strCompany, ColumnEncoding::kDecoder));
    }
    const ContentDigest digest = roms.pDigests ? roms.pDigests->GetDigest(nEntry) : ContentDigest{};
    if (digest.nCrc32) {
        // Eight digits and the terminating zero; the padding keeps the width, so 0x1A2B becomes
        // "00001a2b".
        char szCrc[9];
        std::snprintf(szCrc, sizeof szCrc, "%08x", *digest.nCrc32);
        AddText(game, "crc32", szCrc);
    }
    if (digest.md5) AddText(game, "md5", LowerHex(digest.md5->data(), digest.md5->size()));
    if (const DatGame* pGame = GetMatchedGame(roms.pDat, nEntry)) {
        const DatName name = CDatNameParser::ParseEntry(*pGame);
        AddText(game, "lang", Lower(Joined(name.languages)));
        AddText(game, "region", GamelistRegions(name.regions));
    }
}

}  // namespace

// Keys come out in the order of the regions given, without repeats: {"USA", "UK", "United
// Kingdom"} gives "us,uk", since the last two share a key. The comparison is exact, so a name
// spelt in another case finds no key.
std::string GamelistRegions(const std::vector<std::string>& regions) {
    std::vector<std::string> keys;
    for (const std::string& strRegion : regions) {
        for (const RegionKey& key : kRegionKeys) {
            if (key.strRegion == strRegion &&
                std::find(keys.begin(), keys.end(), key.strKey) == keys.end()) {
                keys.emplace_back(key.strKey);
            }
        }
    }
    return Joined(keys);
}

void WriteGamelist(const OutputRoms& roms, std::string_view strFolder, const ReportSink& sink) {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    pugi::xml_node list = document.append_child("gameList");
    // A frontend shows a zip as one game, so its first ROM stands for it.
    std::set<std::string> archives;
    for (const int nEntry : roms.rows) {
        const RomLocator& locator = roms.doc.GetEntry(nEntry).m_locator;
        // insert runs only for zip members, and its second is false when the zip's path was seen
        // before. Loose ROMs are never skipped here.
        if (locator.IsMember() && !archives.insert(locator.strPath).second) continue;
        AddGame(list, roms, nEntry, strFolder);
    }
    CXmlSink writer(sink);
    document.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
}
