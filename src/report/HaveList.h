#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "report/CatalogReport.h"
#include "report/OutputRoms.h"

enum class HaveFormat : std::uint8_t { kTsv, kCsv, kJson };

// The format a have list's file name asks for by its suffix (.tsv, .csv, .json, in any case).
std::optional<HaveFormat> HaveFormatOf(std::string_view strPath);

// A DAT rom that catalogued files are (a good or bad match, as the missing list counts them),
// with those files' entries in row order.
struct HaveRom {
    std::uint32_t nRom;
    std::vector<int> entries;
};
// In rom order (DAT load order, then file order); empty without DATs.
std::vector<HaveRom> ListHave(const OutputRoms& roms);

// The have list: the DAT, game and rom with its size and hashes, as the missing list gives
// them, and the path (archive#member) of each file that is it. TSV and CSV have a header
// line and one line per rom and file; JSON one object holding "have", one member per rom
// with its "paths".
void WriteHaveList(const OutputRoms& roms, HaveFormat format, const ReportSink& sink);
