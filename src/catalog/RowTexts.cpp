#include "catalog/RowTexts.h"

#include <cstdio>

#include "header/GameboyHeader.h"

namespace {

template <typename... Args>
std::string Format(const char* szFormat, Args... args) {
    char szBuffer[32];
    std::snprintf(szBuffer, sizeof szBuffer, szFormat, args...);
    return szBuffer;
}

const char* YesNo(bool b) {
    return b ? "Yes" : "No";
}

}  // namespace

std::string MakeRowText(const HeaderBlock& block, std::string_view strFileName, int nColumn) {
    using H = CGameboyHeader;
    const auto* header = block.data();
    switch (nColumn) {
        case 0:
            return std::string(strFileName);
        case 1:
            return H::GetTitle(header);
        case 2:
            return Format("1.%d", H::GetVersion(header));
        case 3:
            return Format("%02Xh", H::GetOldLicensee(header));
        case 4:
            return Format("%04Xh", H::GetNewLicensee(header));
        case 5:
            return H::GetCompany(header);
        case 6:
            return H::IsJapanese(header) ? "Japanese" : "International";
        case 7:
            return YesNo(H::IsSGB(header));
        case 8:
            return YesNo(H::IsGBC(header));
        case 9:
            return Format("%02Xh", H::GetCartType(header));
        case 10:
            return H::GetCartTypeText(header);
        case 11:
            return Format("%u", H::GetRomBanks(header));
        case 12:
            return H::GetRomSizeText(header, 1);
        case 13:
            return H::GetRamSizeText(header, 0);
        case 14:
            return Format("%Xh", H::GetChecksum(header) & 0xFFFF);
        case 15:
            return Format("%Xh", H::GetComplement(header));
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
