/*
 * Turns the directory setting into records and back, and a record into its combo item and back.
 * Each pair of functions must keep to the same text layout.
 */
#include "catalog/GbDirs.h"

#include <algorithm>

#include "platform/DirectoryListing.h"

std::vector<GbDir> ParseGbDirs(std::string_view strValue, SettingDrops* pDrops) {
    SettingDrops drops;
    std::vector<GbDir> dirs;
    for (std::size_t i = 0; i < strValue.size();) {
        const std::size_t nBar = strValue.find('|', i);
        if (nBar == std::string_view::npos) break;
        // A "|" always takes the flag and the closing "|" with it, unread.
        const bool bSubdirs = nBar + 1 < strValue.size() && strValue[nBar + 1] == '1';
        // A refused path is still stepped over, so the records after it are read. From "a|1|b|0|"
        // the first bar is at 1 and the next record starts at 4.
        if (drops.Admit(nBar - i, dirs.size()))
            dirs.push_back({std::string(strValue.substr(i, nBar - i)), bSubdirs});
        i = nBar + 3;
    }
    if (pDrops != nullptr) *pDrops = drops;
    return dirs;
}

std::string FormatGbDirs(const std::vector<GbDir>& dirs) {
    std::string strValue;
    for (const GbDir& dir : dirs) {
        strValue += dir.strPath;
        strValue += dir.bSubdirs ? "|1|" : "|0|";
    }
    return strValue;
}

ComboItem MakeComboItem(const GbDir& dir) {
    if (!dir.bSubdirs) return {dir.strPath, 0};
    return {dir.strPath + kPathSeparator + "...", 1};
}

GbDir GetComboItemDir(const ComboItem& item) {
    if (item.nItemData != kScanWithSubdirectories) return {item.strText, false};
    // The four characters are the separator and "..."; the minimum keeps a shorter text from
    // wrapping the subtraction below.
    const std::size_t nSuffix = std::min<std::size_t>(4, item.strText.size());
    return {item.strText.substr(0, item.strText.size() - nSuffix), true};
}
