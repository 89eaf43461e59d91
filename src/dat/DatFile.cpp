/*
 * Counts the roms of a DAT by summing its games on each call.
 */
#include "dat/DatFile.h"

std::size_t CDatFile::GetRomCount() const {
    std::size_t nCount = 0;
    for (const DatGame& game : m_games) nCount += game.roms.size();
    return nCount;
}
