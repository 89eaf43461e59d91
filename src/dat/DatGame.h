#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dat/DatRom.h"

// A game (or machine) of a DAT with its roms in file order, and the fields of its own that
// say which game it is a clone of and where it was released (empty where the DAT says nothing).
struct DatGame {
    std::string strName;
    std::vector<DatRom> roms;
    std::string strCloneOf;  // cloneof: the parent's name
    std::string strRomOf;    // romof: whose roms it shares, the parent's name in a clone
    std::string strId;       // id and cloneofid: No-Intro's parent/clone XML by number
    std::string strCloneOfId;
    std::string strRegion;    // region ("USA", or "USA, Europe" from several releases)
    std::string strLanguage;  // language ("En,Fr")
    // Roms of the game left out as able to match nothing: a game with any is never had.
    std::uint32_t nRomsLeftOut = 0;

    bool operator==(const DatGame&) const = default;
};
