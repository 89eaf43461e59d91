#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "report/CatalogReport.h"
#include "report/OutputRoms.h"

class CRomEntry;

// The two systems RetroArch's databases know Game Boy ROMs by.
enum class PlaylistSystem : std::uint8_t { kGameBoy, kGameBoyColor };

struct PlaylistSystemDef {
    PlaylistSystem system;
    std::string_view strDbName;  // the database's playlist name, as items name it
};

inline constexpr std::array<PlaylistSystemDef, 2> kPlaylistSystems = {{
    {PlaylistSystem::kGameBoy, "Nintendo - Game Boy.lpl"},
    {PlaylistSystem::kGameBoyColor, "Nintendo - Game Boy Color.lpl"},
}};

// An entry's system: its matched DAT's, where the DAT's name says which; else a Game Boy
// Color ROM by its header's CGB flag (0x80 or 0xC0), a Game Boy ROM otherwise.
PlaylistSystem GetPlaylistSystem(const CRomEntry& entry, const CDatVerifier* pDat, int nEntry);
std::string_view GetPlaylistDbName(PlaylistSystem system);
// The rows of one system, in their order.
std::vector<int> RowsOfSystem(const OutputRoms& roms, PlaylistSystem system);

// A RetroArch playlist (JSON, format 1.5): one item per row, its path absolute (a member as
// archive#member, which RetroArch opens), its label, the core left to detection, its CRC-32
// and its system's database.
void WritePlaylist(const OutputRoms& roms, const ReportSink& sink);
