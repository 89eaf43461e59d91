#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "dat/DatGame.h"

// One DAT file as read: its header texts and its games in file order.
class CDatFile {
public:
    std::string m_strPath;  // as the user gave it
    std::string m_strName;
    std::string m_strVersion;
    std::string m_strDescription;
    std::string m_strAuthor;
    std::string m_strHomepage;
    std::string m_strUrl;
    std::vector<DatGame> m_games;
    // What the readers left out as able to match nothing: roms without a size and a hash,
    // and the games left with no rom.
    std::size_t m_nRomsLeftOut = 0;
    std::size_t m_nGamesLeftOut = 0;

    std::size_t GetRomCount() const;
    // What the readers keep: a rom of a game being read when it is worth keeping, and a
    // game once read when any of its roms is.
    void AddRom(DatGame& game, DatRom rom);
    void AddGame(DatGame game);
    // Who made it: a known group named by the header's author, homepage or url, or by the
    // file name ("No-Intro", "TOSEC"), else the first of those three the header gives, else
    // the file name.
    std::string GetSource() const;
    // "No-Intro: Nintendo - Game Boy (2026.08.01)": the source, the name and its version, as
    // two DATs of one name are told apart.
    std::string GetLabel() const;
    bool operator==(const CDatFile&) const = default;
};
