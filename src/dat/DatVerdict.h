#pragma once

#include <cstdint>
#include <optional>

#include "dat/DatMatch.h"
#include "dat/DatRom.h"

// What DAT verification found for one catalogued ROM: its match, the two hashes a report
// shows and the content's length, which with them matches it again against other DATs, and
// the MD5 where one was taken.
struct DatVerdict {
    DatMatch match;
    std::uint32_t nCrc32 = 0;
    Sha1Digest sha1{};
    std::uint64_t nLength = 0;
    std::optional<Md5Digest> md5 = {};
};
