/*
 * Decides entry by entry whether a list setting's value is kept, counts refusals by cause, and
 * turns the two counts into one sentence. The caller passes how many entries it has kept so far,
 * as only the drops are counted here.
 */
#include "catalog/SettingDrops.h"

namespace {

std::string Entries(std::size_t nCount) {
    return std::to_string(nCount) + (nCount == 1 ? " entry" : " entries");
}

}  // namespace

bool SettingDrops::Admit(std::size_t nBytes, std::size_t nKept) {
    // Length is tested first, so an overlong entry past the limit counts once, as too long.
    if (nBytes > kMaxSettingEntryBytes) {
        ++nTooLong;
        return false;
    }
    if (nKept >= kMaxSettingEntries) {
        ++nPastLimit;
        return false;
    }
    return true;
}

std::string DescribeDrops(std::string_view strSetting, const SettingDrops& drops) {
    if (drops.IsEmpty()) return {};
    std::string strText = "The setting " + std::string(strSetting) + " holds more than is read: ";
    if (drops.nTooLong != 0) {
        strText += Entries(drops.nTooLong) + " longer than " +
                   std::to_string(kMaxSettingEntryBytes) + " bytes";
    }
    if (drops.nTooLong != 0 && drops.nPastLimit != 0) strText += " and ";
    if (drops.nPastLimit != 0) {
        strText +=
            Entries(drops.nPastLimit) + " after the first " + std::to_string(kMaxSettingEntries);
    }
    return strText + (drops.nTooLong + drops.nPastLimit == 1 ? " was" : " were") + " left out.";
}
