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
    std::vector<DatGame> m_games;

    std::size_t GetRomCount() const;
    bool operator==(const CDatFile&) const = default;
};
