// Matches with any criteria on any block, against a model written from the rule itself:
// the producer first, then the checksum text alone, then the first ticked box that holds.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "catalog/SearchCriteria.h"
#include "header/GameboyHeader.h"
#include "header/LicenseeTable.h"

namespace {

using H = CGameboyHeader;
using fuzz::Check;

// Recomputes what SearchCriteria::Matches should answer and aborts through Check when the two
// differ. The entry point fills the criteria from the input: the header block comes first, then
// one byte per entry of kSearchBoxes, and what is left goes to the data provider, which chooses
// the two texts. ModelMatches then derives the expected answer from the same block, asking
// BoxHolds about ticked boxes by their label. Two more calls of Matches check that the answer
// repeats and that flag values other than 1 change nothing.
bool BoxHolds(const char* szLabel, H::Header h) {
    const std::string strLabel = szLabel;
    const int nMbc = H::GetMBC(h);
    if (strLabel == "Gameboy") return !H::IsGBC(h) && !H::IsGBCOnly(h);
    if (strLabel == "Gameboy Color") return H::IsGBC(h) || H::IsGBCOnly(h);
    if (strLabel == "Gameboy Color Only") return h[0x0143] == 0xC0;
    if (strLabel == "Super Gameboy") return h[0x0146] == 0x03 && h[0x014B] == 0x33;
    if (strLabel == "International") return h[0x014A] != 0;
    if (strLabel == "Japan") return h[0x014A] == 0;
    if (strLabel == "Timer") return H::HasTimer(h);
    if (strLabel == "Battery") return H::HasBattery(h);
    if (strLabel == "Rumble Pak") return H::HasRumble(h);
    if (strLabel == "SRAM") return h[0x0149] >= 1 && h[0x0149] <= 4;
    if (strLabel == "ROM") return H::IsRomOnly(h);
    if (strLabel == "MBC1") return nMbc == 1;
    if (strLabel == "MBC2") return nMbc == 2;
    if (strLabel == "MBC3") return nMbc == 3;
    if (strLabel == "MBC5") return nMbc == 5;
    if (strLabel == "MMM01") return H::IsMMM01(h);
    if (strLabel == "Pocket Camera") return h[0x0147] == 0xFC;
    if (strLabel == "Bandai TAMA5") return h[0x0147] == 0xFD;
    if (strLabel == "Hudson HuC1") return h[0x0147] == 0xFF;
    if (strLabel == "Hudson HuC3") return h[0x0147] == 0xFE;
    // Fail does not return, so no value is needed here. A label added to kSearchBoxes needs a
    // branch above, or the first ticked use of it that reaches this line aborts the run.
    fuzz::Fail("a box without a test");
}

// The first row with the name wins. An unknown name gives 0, which equals the old code of a block
// whose byte 0x014B is 0.
int OldCodeOf(const std::string& strName) {
    for (const LicenseeEntry& row : LicenseeTable) {
        if (strName == row.strName) return row.nOldCode;
    }
    return 0;
}

bool ModelMatches(const SearchCriteria& c, const HeaderBlock& block) {
    const auto* h = block.data();
    if (!c.m_strProducer.empty()) {
        const int nNew = h[0x0144] * 256 + h[0x0145];
        // Two zero bytes mean no new code, so such a block is compared by its old code alone.
        // Otherwise the high byte comes first: 0x30 and 0x31 give 0x3031.
        if (nNew != 0 && H::GetNewCodeByName(c.m_strProducer) == nNew) return true;
        if (OldCodeOf(c.m_strProducer) == h[0x014B]) return true;
    }
    if (!c.m_strCrc.empty()) {
        char szCrc[8];
        std::snprintf(szCrc, sizeof szCrc, "%04X", h[0x014E] * 256 + h[0x014F]);
        // Once a checksum text is set the boxes are not consulted. The comparison is exact: bytes
        // 0x00 and 0xFF give "00FF", which neither "FF" nor "00ff" equals.
        return c.m_strCrc == szCrc;
    }
    bool bPass = false;
    for (const SearchBox& box : kSearchBoxes) {
        if (c.*(box.pFlag) == 1) bPass = bPass || BoxHolds(box.szLabel, h);
    }
    return bPass;
}

std::string PickProducer(FuzzedDataProvider& data) {
    switch (data.ConsumeIntegralInRange(0, 2)) {
        case 0:
            return {};
        case 1:
            // The range includes both ends, hence the minus one.
            return H::GetLicenseeName(
                data.ConsumeIntegralInRange(0, static_cast<int>(kLicenseeCount) - 1));
        default:
            return data.ConsumeRandomLengthString(40);
    }
}

// Takes the block because random text would hardly ever hit its four digits. The lower-case form
// differs only where the checksum has a letter.
std::string PickCrc(FuzzedDataProvider& data, const HeaderBlock& block) {
    char szCrc[8];
    std::snprintf(szCrc, sizeof szCrc, "%04X", block[0x014E] * 256 + block[0x014F]);
    switch (data.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return {};
        case 1:
            return szCrc;
        case 2: {
            std::string strLower = szCrc;
            for (char& ch : strLower) ch = static_cast<char>(std::tolower(ch));
            return strLower;
        }
        default:
            return data.ConsumeRandomLengthString(6);
    }
}

}  // namespace

// Input: the 512-byte block, then the twenty flag bytes, then the producer and checksum texts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const HeaderBlock block = fuzz::BlockFrom(pData, nSize);
    std::size_t nPos = kHeaderBlockSize;
    SearchCriteria criteria;
    for (const SearchBox& box : kSearchBoxes) {
        criteria.*(box.pFlag) = nPos < nSize ? pData[nPos] : 0;
        ++nPos;
    }
    // An input shorter than block and flags leaves nPos past its end; the minimum keeps the
    // pointer inside. With 100 bytes the provider gets none and both texts come out empty.
    FuzzedDataProvider data(pData + std::min(nPos, nSize), nSize - std::min(nPos, nSize));
    criteria.m_strProducer = PickProducer(data);
    criteria.m_strCrc = PickCrc(data, block);

    const bool bMatches = criteria.Matches(block);
    Check(bMatches == ModelMatches(criteria, block), "Matches follows the rule");
    Check(criteria.Matches(block) == bMatches, "Matches is a pure function");

    // Only the value 1 ticks a box: any other value means the same as 0.
    SearchCriteria normalised = criteria;
    for (const SearchBox& box : kSearchBoxes) {
        normalised.*(box.pFlag) = criteria.*(box.pFlag) == 1 ? 1 : 0;
    }
    Check(normalised.Matches(block) == bMatches, "only the value 1 ticks a box");
    return 0;
}
