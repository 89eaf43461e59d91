#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How much of a list a setting is read: far above any real use (a path of PATH_MAX bytes,
// thousands of folders or DATs), so that a settings file grown or edited without bound cannot
// cost each start seconds and hundreds of megabytes.
inline constexpr std::size_t kMaxSettingEntries = 4096;
inline constexpr std::size_t kMaxSettingEntryBytes = 4096;

// What reading a list setting left out: entries longer than kMaxSettingEntryBytes, and those
// after the first kMaxSettingEntries kept.
struct SettingDrops {
    std::size_t nTooLong = 0;
    std::size_t nPastLimit = 0;

    bool IsEmpty() const { return nTooLong == 0 && nPastLimit == 0; }
    // Whether an entry of nBytes is kept after nKept others were; counts it when not.
    bool Admit(std::size_t nBytes, std::size_t nKept);
};

// One sentence naming the setting and what was left out of it ("The setting GB Dirs holds
// more than is read: 5 entries after the first 4096 were left out."); empty when nothing was.
std::string DescribeDrops(std::string_view strSetting, const SettingDrops& drops);
