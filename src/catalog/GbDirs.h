#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalog/SearchHost.h"
#include "catalog/SettingDrops.h"

// One ROM directory of the "GB Dirs" setting.
struct GbDir {
    std::string strPath;
    bool bSubdirs = false;

    bool operator==(const GbDir&) const = default;
};

// "GB Dirs" is one record per directory: the path, "|", a flag ("1": with subdirectories,
// anything else: without) and "|". A path cannot hold "|". At most kMaxSettingEntries
// directories of at most kMaxSettingEntryBytes are read; pDrops, if given, counts the others.
std::vector<GbDir> ParseGbDirs(std::string_view strValue, SettingDrops* pDrops = nullptr);
std::string FormatGbDirs(const std::vector<GbDir>& dirs);
// The directory combo item of a directory: with subdirectories the text gains the
// separator and "..." and the item data is 1.
ComboItem MakeComboItem(const GbDir& dir);
// The directory a combo item searches, and whether with its subdirectories.
GbDir GetComboItemDir(const ComboItem& item);
