/*
 * Turns one cartridge header block and its file name into the texts of a list row. MakeRowText
 * formats a single column on demand, and MakeRowTexts fills a whole row by calling it once per
 * column, so both give the same text. Apart from the file name, the values come from
 * CGameboyHeader, with numbers passed through Hex or std::to_string.
 */
#include "catalog/RowTexts.h"

#include <string>

#include "header/GameboyHeader.h"

namespace {

// "%0NXh": upper-case hexadecimal with at least nMinDigits digits, then the letter h. Written
// by hand rather than by snprintf: a large catalogue formats several of these per row.
std::string Hex(unsigned nValue, int nMinDigits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // The widest 32-bit value needs eight digits and the h, nine characters; nMinDigits must stay
    // below 16 to fit.
    char szBuffer[16];
    char* pEnd = szBuffer + sizeof szBuffer;
    char* p = pEnd;
    *--p = 'h';
    int nDigits = 0;
    // Digits come out lowest first, so the buffer fills backwards from its end. The body runs
    // before the test, so zero still gives a digit: 0x1A with four digits becomes "001Ah".
    do {
        *--p = kDigits[nValue & 0xF];
        nValue >>= 4;
        ++nDigits;
    } while (nValue != 0 || nDigits < nMinDigits);
    return std::string(p, pEnd);
}

const char* YesNo(bool b) {
    return b ? "Yes" : "No";
}

}  // namespace

// The case numbers are positions in kColumns, so a column moved there has to move here too. A
// number outside 0 to 15 gives an empty text.
std::string MakeRowText(const HeaderBlock& block, std::string_view strFileName, int nColumn) {
    using H = CGameboyHeader;
    const auto* header = block.data();
    switch (nColumn) {
        case 0:
            return std::string(strFileName);
        case 1:
            return H::GetTitle(header);
        case 2:
            return "1." + std::to_string(H::GetVersion(header));
        case 3:
            return Hex(static_cast<unsigned>(H::GetOldLicensee(header)), 2);
        case 4:
            return Hex(static_cast<unsigned>(H::GetNewLicensee(header)), 4);
        case 5:
            return H::GetCompany(header);
        case 6:
            return H::IsJapanese(header) ? "Japanese" : "International";
        case 7:
            return YesNo(H::IsSGB(header));
        case 8:
            return YesNo(H::IsGBC(header));
        case 9:
            return Hex(H::GetCartType(header), 2);
        case 10:
            return H::GetCartTypeText(header);
        case 11:
            return std::to_string(H::GetRomBanks(header));
        case 12:
            return H::GetRomSizeText(header, 1);
        case 13:
            return H::GetRamSizeText(header, 0);
        case 14:
            // The mask keeps 16 bits, so a negative value would not print as eight digits. There
            // is no padding here: 0x00A3 reads "A3h".
            return Hex(static_cast<unsigned>(H::GetChecksum(header)) & 0xFFFF, 1);
        case 15:
            return Hex(H::GetComplement(header), 1);
        default:
            return {};
    }
}

RowTexts MakeRowTexts(const HeaderBlock& header, std::string_view strFileName) {
    RowTexts texts;
    for (int nColumn = 0; nColumn < kColumnCount; ++nColumn) {
        texts[static_cast<std::size_t>(nColumn)] = MakeRowText(header, strFileName, nColumn);
    }
    return texts;
}
