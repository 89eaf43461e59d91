/*
 * Loads and stores the one-game preferences under three setting keys; a preference list that
 * parses to nothing leaves the default in place.
 */
#include "ui/OneGameSetting.h"

#include "ui/Settings.h"

namespace {

// Adds one key's dropped entries to the caller's text, with a line break between keys and none in
// front. A null pDropped means the caller does not want them.
void Describe(const char* szKey, const SettingDrops& drops, std::string* pDropped) {
    if (pDropped == nullptr || drops.IsEmpty()) return;
    if (!pDropped->empty()) *pDropped += '\n';
    *pDropped += DescribeDrops(szKey, drops);
}

}  // namespace

OneGameSettings ReadOneGameSetting(std::string* pDropped) {
    OneGameSettings settings;
    SettingDrops drops;
    if (auto regions = ParsePreferenceList(ReadSetting(kKeyPreferRegion), &drops);
        !regions.empty()) {
        settings.preferRegions = std::move(regions);
    }
    Describe(kKeyPreferRegion, drops, pDropped);
    // Cleared between keys, or the regions' drops would be reported again under the language key.
    drops = {};
    if (auto languages = ParsePreferenceList(ReadSetting(kKeyPreferLanguage), &drops);
        !languages.empty()) {
        settings.preferLanguages = std::move(languages);
    }
    Describe(kKeyPreferLanguage, drops, pDropped);
    drops = {};
    ParseLeaveOuts(ReadSetting(kKeyLeaveOut), settings, &drops);
    Describe(kKeyLeaveOut, drops, pDropped);
    return settings;
}

void WriteOneGameSetting(const OneGameSettings& settings) {
    WriteSetting(kKeyPreferRegion, FormatPreferenceList(settings.preferRegions));
    WriteSetting(kKeyPreferLanguage, FormatPreferenceList(settings.preferLanguages));
    WriteSetting(kKeyLeaveOut, FormatLeaveOuts(settings));
}
