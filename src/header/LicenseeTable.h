#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct LicenseeEntry {
    std::uint8_t nOldCode;  // 0x00: the company has no old code
    int nNewCode;           // first character x 256 + second; 0: no new code
    std::string_view strName;
};

inline constexpr std::size_t kLicenseeCount = 170;

// The stored order is part of the data: lookups take the first matching row, and the zero
// codes are shared, so reordering changes results (it is almost, but not quite, alphabetical).
extern const std::array<LicenseeEntry, kLicenseeCount> LicenseeTable;
