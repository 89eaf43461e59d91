#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// How a catalogued file stands against the loaded DATs, from the best to the worst finding.
enum class DatStatus : std::uint8_t {
    kGood,      // size and hashes equal a rom that is not a bad dump
    kBad,       // ... equal only roms marked bad dumps
    kMismatch,  // size and CRC-32 equal a rom, its SHA-1 (or MD5) does not: forged or colliding
    kOverdump,  // the file's first bytes are a rom, and more follow
    kTrimmed,   // the file padded with 0xFF (else 0x00) up to a rom's size is that rom
    kUnknown,   // none of these
};

constexpr std::size_t kDatStatusCount = 6;

// "good", "bad", "mismatch", "overdump", "trimmed", "unknown".
std::string_view GetDatStatusName(DatStatus status);
std::optional<DatStatus> FindDatStatus(std::string_view strName);
