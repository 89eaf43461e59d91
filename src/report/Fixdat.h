#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/CatalogReport.h"

class CDatFile;
class CDatSet;

// One DAT's fixdat: the DAT (its number in the set, in load order) and the file name it is
// written under ("<DAT name> (fixdat).dat", made unique among the run's).
struct FixdatFile {
    std::uint32_t nFile;
    std::string strFileName;
};

// A fixdat for every DAT of the set, named after it; two DATs of one name get " (2)" and on.
std::vector<FixdatFile> PlanFixdats(const CDatSet& set);

// A Logiqx XML DAT of what one DAT lists and the collection lacks: its games with a missing
// rom and, of those, the missing roms with their name, size, hashes and dump status as the
// DAT gives them; the header names the DAT and its version and says Orbisco made it on
// strDate (YYYY-MM-DD). missing: the set's missing roms (any DAT's; the file's are taken).
void WriteFixdat(const CDatSet& set, std::uint32_t nFile, const std::vector<std::uint32_t>& missing,
                 std::string_view strDate, const ReportSink& sink);
