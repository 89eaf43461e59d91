#pragma once

#include <cstdint>
#include <vector>

#include "dat/DatStatus.h"

// A file's DAT status and the roms it matched: indices into the DAT set's roms, which run in
// DAT load order, then file order. Unknown matches nothing; mismatch lists the roms whose size
// and CRC-32 the file shares.
struct DatMatch {
    DatStatus status = DatStatus::kUnknown;
    std::vector<std::uint32_t> roms;

    bool operator==(const DatMatch&) const = default;
};
