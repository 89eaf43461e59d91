#pragma once

#include <string>
#include <vector>

#include "dat/DatRom.h"

// A game (or machine) of a DAT with its roms in file order.
struct DatGame {
    std::string strName;
    std::vector<DatRom> roms;

    bool operator==(const DatGame&) const = default;
};
