#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/SettingDrops.h"
#include "dat/DatName.h"

// The kinds of entry a one-game choice can leave out, each with its switch. Bad dumps and
// entries no one has dumped are always left out.
enum class OneGameLeaveOut : std::uint8_t {
    kHacks,
    kTrainers,
    kAlternates,
    kBeta,
    kProto,
    kDemo,
    kUnlicensed,
    kAftermarket,
    kPirate,
    kCount
};

struct LeaveOutRule {
    OneGameLeaveOut kind;
    std::string_view strSwitch;  // "hacks": orbisco-cli's --no-hacks, the desktop's setting
    std::string_view strLabel;   // the desktop's check box
    std::string_view strWords;   // why an entry is left out: "a hack"
    bool (*pApplies)(const DatName& name);
};

namespace leave_out {
inline bool Hack(const DatName& n) {
    return n.Has(kNameHack | kNameTranslated);
}
inline bool Trainer(const DatName& n) {
    return n.Has(kNameTrained);
}
inline bool Alternate(const DatName& n) {
    return n.Has(kNameAlternate);
}
inline bool Beta(const DatName& n) {
    return n.devState == DatDevState::kBeta;
}
inline bool Proto(const DatName& n) {
    return n.devState == DatDevState::kProto;
}
inline bool Demo(const DatName& n) {
    return n.devState == DatDevState::kDemo || n.devState == DatDevState::kSample;
}
inline bool Unlicensed(const DatName& n) {
    return n.Has(kNameUnlicensed);
}
inline bool Aftermarket(const DatName& n) {
    return n.Has(kNameAftermarket);
}
inline bool Pirate(const DatName& n) {
    return n.Has(kNamePirate);
}
}  // namespace leave_out

inline constexpr std::array<LeaveOutRule, static_cast<std::size_t>(OneGameLeaveOut::kCount)>
    kLeaveOutRules = {{
        // clang-format off
        {OneGameLeaveOut::kHacks,       "hacks",       "Hacks and translations",  "a hack",              leave_out::Hack},
        {OneGameLeaveOut::kTrainers,    "trainers",    "Trainers",                "a trainer",           leave_out::Trainer},
        {OneGameLeaveOut::kAlternates,  "alternates",  "Alternates",              "an alternate",        leave_out::Alternate},
        {OneGameLeaveOut::kBeta,        "beta",        "Betas",                   "a beta",              leave_out::Beta},
        {OneGameLeaveOut::kProto,       "proto",       "Prototypes",              "a prototype",         leave_out::Proto},
        {OneGameLeaveOut::kDemo,        "demo",        "Demos, samples, kiosks",  "a demo",              leave_out::Demo},
        {OneGameLeaveOut::kUnlicensed,  "unlicensed",  "Unlicensed",              "unlicensed",          leave_out::Unlicensed},
        {OneGameLeaveOut::kAftermarket, "aftermarket", "Aftermarket",             "an aftermarket game", leave_out::Aftermarket},
        {OneGameLeaveOut::kPirate,      "pirate",      "Pirates",                 "a pirate",            leave_out::Pirate},
        // clang-format on
    }};

// What one run's one-game choice prefers and leaves out; fixed when the run starts.
struct OneGameSettings {
    std::vector<std::string> preferRegions = {"World", "USA", "Europe", "Japan"};
    std::vector<std::string> preferLanguages = {"En"};
    std::array<bool, static_cast<std::size_t>(OneGameLeaveOut::kCount)> leaveOut = {};

    bool LeavesOut(OneGameLeaveOut kind) const { return leaveOut[static_cast<std::size_t>(kind)]; }
    bool operator==(const OneGameSettings&) const = default;
};

// The kinds a setting leaves out, as their switch names: "hacks,trainers"; and back (a name
// of no kind is ignored).
std::string FormatLeaveOuts(const OneGameSettings& settings);
// Read from the settings (pDrops given), the list is bounded as ParsePreferenceList's.
void ParseLeaveOuts(std::string_view strText, OneGameSettings& settings,
                    SettingDrops* pDrops = nullptr);

// "World,USA" as a list, items trimmed, empty ones dropped; and back. Read from the settings
// (pDrops given, and counting what is left out), at most kMaxSettingEntries items of at most
// kMaxSettingEntryBytes; from a command line, all.
std::vector<std::string> ParsePreferenceList(std::string_view strText,
                                             SettingDrops* pDrops = nullptr);
std::string FormatPreferenceList(const std::vector<std::string>& items);
