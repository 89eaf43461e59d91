#pragma once

#include <cstdint>
#include <string>

#include "header/HeaderBlock.h"

// What the search dialog asks for. A file passes as soon as one given criterion matches;
// a checksum text, when given, alone decides after the producer. Flags are on when 1.
struct SearchCriteria {
    std::string m_strProducer;  // a licensee table name; empty: no producer criterion
    std::string m_strCrc;       // four upper-case hex digits; empty: no checksum criterion

    std::uint8_t m_bGameboy = 0;
    std::uint8_t m_bGameboyColor = 0;
    std::uint8_t m_bGameboyColorOnly = 0;
    std::uint8_t m_bSuperGameboy = 0;

    std::uint8_t m_bInternational = 0;
    std::uint8_t m_bJapan = 0;

    std::uint8_t m_bTimer = 0;
    std::uint8_t m_bBattery = 0;
    std::uint8_t m_bRumblePak = 0;
    std::uint8_t m_bSram = 0;

    std::uint8_t m_bRom = 0;
    std::uint8_t m_bMbc1 = 0;
    std::uint8_t m_bMbc2 = 0;
    std::uint8_t m_bMbc3 = 0;
    std::uint8_t m_bMbc5 = 0;
    std::uint8_t m_bMmm01 = 0;
    std::uint8_t m_bPocketCamera = 0;
    std::uint8_t m_bBandaiTama5 = 0;
    std::uint8_t m_bHudsonHuC1 = 0;
    std::uint8_t m_bHudsonHuC3 = 0;

    bool Matches(const HeaderBlock& block) const;
};

// The twenty boxes in their dialog order, for code that walks them (the dialog, the CLI).
struct SearchBox {
    const char* szLabel;    // the dialog's text, e.g. "Gameboy Color Only"
    const char* szCliName;  // e.g. "gameboy-color-only"
    std::uint8_t SearchCriteria::*pFlag;
};
extern const SearchBox kSearchBoxes[20];
