#pragma once

#include <cstdint>

#include "dat/DatMatch.h"
#include "dat/DatRom.h"

// What DAT verification found for one catalogued ROM: its match and the two hashes a report
// shows.
struct DatVerdict {
    DatMatch match;
    std::uint32_t nCrc32 = 0;
    Sha1Digest sha1{};
};
