#pragma once

#include <cstdint>

#include "dat/DatStatus.h"
#include "dat/RomNumbers.h"

// A file's DAT status and the roms it matched: indices into the DAT set's roms, which run in
// DAT load order, then file order. Unknown matches nothing; mismatch lists the roms whose size
// and CRC-32 the file shares. The roms are runs of the set's index, so a match of many roms
// costs what one of few does.
struct DatMatch {
    DatStatus status = DatStatus::kUnknown;
    CRomNumbers roms;

    bool operator==(const DatMatch&) const = default;
};
