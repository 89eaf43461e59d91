/*
 * Writes catalogue rows as a RetroArch playlist and decides which of the two Game Boy systems each
 * row belongs to. A matched DAT's name is asked first and the cartridge header settles the rest,
 * so the row filter and the database name in each item agree. The JSON is put together by hand,
 * item by item, and goes to the sink in pieces through CReportWriter.
 */
#include "report/RetroArchPlaylist.h"

#include <cstdio>

#include "catalog/EntryDigests.h"
#include "catalog/OrbiscoDoc.h"
#include "dat/DatVerifier.h"
#include "header/GameboyHeader.h"
#include "platform/OutputPaths.h"
#include "report/ReportText.h"
#include "report/ReportWriter.h"
#include "report/RomLabel.h"

namespace {

// The DAT's name names its system, as No-Intro's and TOSEC's do ("Nintendo - Game Boy
// Color"); the longer name is looked for first.
std::optional<PlaylistSystem> SystemOfDatName(std::string_view strName) {
    if (strName.find("Game Boy Color") != std::string_view::npos) {
        return PlaylistSystem::kGameBoyColor;
    }
    if (strName.find("Game Boy") != std::string_view::npos) return PlaylistSystem::kGameBoy;
    // No answer here sends GetPlaylistSystem on to the ROM's header.
    return std::nullopt;
}

// Text passed here is taken as file-system bytes and kept; reading it as Windows-1252 would
// convert UTF-8 labels a second time.
void AppendString(std::string& json, std::string_view strBytes) {
    AppendJsonString(json, strBytes, ColumnEncoding::kFileSystem);
}

// Always eight digits, so 0x1A2B reads "00001A2B|crc"; a digest without a CRC-32 reads
// "00000000|crc". Either is 12 characters and fits the buffer with its terminator.
std::string CrcText(const ContentDigest& digest) {
    char szText[16];
    std::snprintf(szText, sizeof szText, "%08X|crc", digest.nCrc32.value_or(0));
    return szText;
}

void AppendItem(std::string& json, const OutputRoms& roms, int nEntry) {
    const CRomEntry& entry = roms.doc.GetEntry(nEntry);
    const ContentDigest digest = roms.pDigests ? roms.pDigests->GetDigest(nEntry) : ContentDigest{};
    json += "    {\n      \"path\": ";
    AppendString(json, AbsolutePath(entry.m_locator.GetDisplayPath()));
    json += ",\n      \"label\": ";
    AppendString(json, GetRomLabel(entry, roms.pDat, nEntry));
    json += ",\n      \"core_path\": \"DETECT\",\n      \"core_name\": \"DETECT\",\n";
    json += "      \"crc32\": \"" + CrcText(digest) + "\",\n      \"db_name\": ";
    AppendString(json, GetPlaylistDbName(GetPlaylistSystem(entry, roms.pDat, nEntry)));
    json += "\n    }";
}

}  // namespace

PlaylistSystem GetPlaylistSystem(const CRomEntry& entry, const CDatVerifier* pDat, int nEntry) {
    // A match implies that pDat is not null, so it can be used below without another test.
    if (const std::optional<std::uint32_t> nRom = GetMatchedRom(pDat, nEntry)) {
        const std::optional<PlaylistSystem> system =
            SystemOfDatName(pDat->GetSet().GetFileOf(*nRom).m_strName);
        if (system) return *system;
    }
    const auto header = entry.m_header.data();
    return CGameboyHeader::IsGBC(header) || CGameboyHeader::IsGBCOnly(header)
               ? PlaylistSystem::kGameBoyColor
               : PlaylistSystem::kGameBoy;
}

std::string_view GetPlaylistDbName(PlaylistSystem system) {
    // The enum value is the index, so kPlaylistSystems must list its systems in the order of the
    // enum.
    return kPlaylistSystems[static_cast<std::size_t>(system)].strDbName;
}

std::vector<int> RowsOfSystem(const OutputRoms& roms, PlaylistSystem system) {
    std::vector<int> rows;
    for (const int nEntry : roms.rows) {
        if (GetPlaylistSystem(roms.doc.GetEntry(nEntry), roms.pDat, nEntry) == system) {
            rows.push_back(nEntry);
        }
    }
    return rows;
}

void WritePlaylist(const OutputRoms& roms, const ReportSink& sink) {
    CReportWriter writer(sink);
    writer.Text() +=
        "{\n  \"version\": \"1.5\",\n  \"default_core_path\": \"\",\n"
        "  \"default_core_name\": \"\",\n  \"label_display_mode\": 0,\n"
        "  \"right_thumbnail_mode\": 0,\n  \"left_thumbnail_mode\": 0,\n  \"sort_mode\": 0,\n"
        "  \"items\": [";
    for (std::size_t i = 0; i < roms.rows.size(); ++i) {
        // The separator goes before each item, which leaves no trailing comma for JSON to reject.
        writer.Text() += i == 0 ? "\n" : ",\n";
        AppendItem(writer.Text(), roms, roms.rows[i]);
        writer.Piece();
    }
    // Without rows the bracket closes at once, giving "items": [] on one line.
    writer.Text() += roms.rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
}
