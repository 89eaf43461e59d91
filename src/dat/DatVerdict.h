#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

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
    // Why the ROM was not hashed, for an unknown one that was not (empty otherwise).
    std::string_view note = {};
    // For an unknown file: the DAT rom of its name (both less their extensions) and its size,
    // which it is a damaged copy of, most likely.
    std::optional<std::uint32_t> nNear = {};
};

// The note of a file too long to be read for its hashes.
inline constexpr std::string_view kTooLargeNote = "too large to be a Game Boy ROM";
// The note of an archive member whose damaged data could not be read whole.
inline constexpr std::string_view kUnreadableNote = "damaged in its archive, not read whole";
