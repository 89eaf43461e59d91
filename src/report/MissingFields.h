#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class CDatSet;

// The fields every report lists of a rom no catalogued file is: the DAT by its label, the
// game, the rom, and the size and hashes a collector looks it up by (upper-case hex); a value
// the DAT leaves out is empty.
enum MissingField : std::size_t {
    kMissingDat,
    kMissingGame,
    kMissingRom,
    kMissingSize,
    kMissingCrc32,
    kMissingSha1,
    kMissingMd5,
    kMissingFieldCount
};

constexpr std::array<std::string_view, kMissingFieldCount> kMissingTitles = {
    "DAT", "Game", "ROM", "Size", "CRC-32", "SHA-1", "MD5"};

using MissingFields = std::array<std::string, kMissingFieldCount>;
MissingFields MakeMissingFields(const CDatSet& set, std::uint32_t nRom);
