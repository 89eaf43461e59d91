/*
 * Decides whether a cartridge header passes the search dialog's criteria. Matches tries the
 * producer first, then the checksum text, then the boxes in kBoxRows, where each box's flag is
 * tied to a test on the header. kSearchBoxes exposes the same boxes without their tests, so code
 * that walks them sees the labels, names and flags that Matches uses.
 */
#include "catalog/SearchCriteria.h"

#include <cstdio>

#include "header/GameboyHeader.h"

namespace {

using H = CGameboyHeader;
using Test = bool (*)(CGameboyHeader::Header);

// Keeps a box and its test in one row, so the two cannot drift apart. The tests are plain function
// pointers, which is why the lambdas capture nothing.
struct BoxRow {
    SearchBox box;
    Test test;
};

// Dialog order. Every test is a pure function of the block, so the order changes no result.
constexpr BoxRow kBoxRows[20] = {
    {{"Gameboy", "gameboy", &SearchCriteria::m_bGameboy},
     [](H::Header h) { return !H::IsGBC(h) && !H::IsGBCOnly(h); }},
    {{"Gameboy Color", "gameboy-color", &SearchCriteria::m_bGameboyColor},
     [](H::Header h) { return H::IsGBC(h) || H::IsGBCOnly(h); }},
    {{"Gameboy Color Only", "gameboy-color-only", &SearchCriteria::m_bGameboyColorOnly},
     &H::IsGBCOnly},
    {{"Super Gameboy", "super-gameboy", &SearchCriteria::m_bSuperGameboy}, &H::IsSGB},
    {{"International", "international", &SearchCriteria::m_bInternational},
     [](H::Header h) { return !H::IsJapanese(h); }},
    {{"Japan", "japan", &SearchCriteria::m_bJapan}, &H::IsJapanese},
    {{"Timer", "timer", &SearchCriteria::m_bTimer}, &H::HasTimer},
    {{"Battery", "battery", &SearchCriteria::m_bBattery}, &H::HasBattery},
    {{"Rumble Pak", "rumble-pak", &SearchCriteria::m_bRumblePak}, &H::HasRumble},
    {{"SRAM", "sram", &SearchCriteria::m_bSram},
     [](H::Header h) { return H::GetRamBanks(h) >= 1; }},
    {{"ROM", "rom", &SearchCriteria::m_bRom}, &H::IsRomOnly},
    {{"MBC1", "mbc1", &SearchCriteria::m_bMbc1}, [](H::Header h) { return H::GetMBC(h) == 1; }},
    {{"MBC2", "mbc2", &SearchCriteria::m_bMbc2}, [](H::Header h) { return H::GetMBC(h) == 2; }},
    {{"MBC3", "mbc3", &SearchCriteria::m_bMbc3}, [](H::Header h) { return H::GetMBC(h) == 3; }},
    {{"MBC5", "mbc5", &SearchCriteria::m_bMbc5}, [](H::Header h) { return H::GetMBC(h) == 5; }},
    {{"MMM01", "mmm01", &SearchCriteria::m_bMmm01}, &H::IsMMM01},
    {{"Pocket Camera", "pocket-camera", &SearchCriteria::m_bPocketCamera}, &H::IsPocketCamera},
    {{"Bandai TAMA5", "bandai-tama5", &SearchCriteria::m_bBandaiTama5}, &H::IsTAMA5},
    {{"Hudson HuC1", "hudson-huc1", &SearchCriteria::m_bHudsonHuC1}, &H::IsHuC1},
    {{"Hudson HuC3", "hudson-huc3", &SearchCriteria::m_bHudsonHuC3}, &H::IsHuC3},
};

}  // namespace

// Copied row by row in the order of kBoxRows. A new box needs its row there, an entry here and the
// array sizes changed, the one in the header included.
constexpr SearchBox kSearchBoxes[20] = {
    kBoxRows[0].box,  kBoxRows[1].box,  kBoxRows[2].box,  kBoxRows[3].box,  kBoxRows[4].box,
    kBoxRows[5].box,  kBoxRows[6].box,  kBoxRows[7].box,  kBoxRows[8].box,  kBoxRows[9].box,
    kBoxRows[10].box, kBoxRows[11].box, kBoxRows[12].box, kBoxRows[13].box, kBoxRows[14].box,
    kBoxRows[15].box, kBoxRows[16].box, kBoxRows[17].box, kBoxRows[18].box, kBoxRows[19].box,
};

// With no criterion given the result is false, so an empty search finds nothing.
bool SearchCriteria::Matches(const HeaderBlock& block) const {
    const auto* header = block.data();
    if (!m_strProducer.empty()) {
        const int nNew = H::GetNewLicensee(header);
        // A new licensee code of 0 never counts as a match here; such a header is left to the old
        // code below. A producer that matches neither code does not reject the file, and the later
        // criteria still get their turn.
        if (H::GetNewCodeByName(m_strProducer) == nNew && nNew != 0) return true;
        if (H::GetOldCodeByName(m_strProducer) == H::GetOldLicensee(header)) return true;
    }
    if (!m_strCrc.empty()) {
        char szCrc[8];
        // Padded to four digits, unlike the list's CRC column: 0x01AB becomes "01AB". The
        // comparison is exact, so "1AB" or "01ab" would not match it.
        std::snprintf(szCrc, sizeof szCrc, "%04X", H::GetChecksum(header) & 0xFFFF);
        // Returns either way, so the boxes have no say once a checksum text is given.
        return m_strCrc == szCrc;
    }
    for (const BoxRow& row : kBoxRows) {
        // Only the value 1 switches a box on. The flag is looked at first, so a test runs just for
        // boxes that are set, and one match is enough.
        if (this->*(row.box.pFlag) == 1 && row.test(header)) return true;
    }
    return false;
}
