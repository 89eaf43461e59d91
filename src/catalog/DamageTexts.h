#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The fault lines of a damage status, as the damage report names them ("Checksum
// incorrect!"); none for a sound or unchecked entry.
std::vector<std::string_view> GetDamageTexts(std::uint8_t status);
// Those lines joined by ", ": the text of a status in one cell.
std::string JoinDamageTexts(std::uint8_t status);
