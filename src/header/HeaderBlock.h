#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The first 512 bytes of a ROM file, unchanged; the index is the Game Boy address.
inline constexpr std::size_t kHeaderBlockSize = 512;
using HeaderBlock = std::array<std::uint8_t, kHeaderBlockSize>;
