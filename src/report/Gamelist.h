#pragma once

#include <string>
#include <string_view>

#include "report/CatalogReport.h"
#include "report/OutputRoms.h"

// An EmulationStation gamelist (<gameList>, one <game> per ROM) for a gamelist.xml in
// strFolder (absolute): each game's path from there as "./..." (absolute when the ROM lies
// elsewhere; a zip member is its zip, once), its label as name, the licensee as publisher,
// the CRC-32 and, where taken, the MD5 of its content, and the languages and regions its
// matched DAT entry's name gives.
void WriteGamelist(const OutputRoms& roms, std::string_view strFolder, const ReportSink& sink);

// The region keys frontends and their scrapers use ("us", "eu", "jp", "wor" ...) for No-Intro's
// region names, comma-separated; a region without a key is left out.
std::string GamelistRegions(const std::vector<std::string>& regions);
