#include "ui/OneGameSetting.h"

#include "ui/Settings.h"

OneGameSettings ReadOneGameSetting() {
    OneGameSettings settings;
    if (auto regions = ParsePreferenceList(ReadSetting(kKeyPreferRegion)); !regions.empty()) {
        settings.preferRegions = std::move(regions);
    }
    if (auto languages = ParsePreferenceList(ReadSetting(kKeyPreferLanguage)); !languages.empty()) {
        settings.preferLanguages = std::move(languages);
    }
    ParseLeaveOuts(ReadSetting(kKeyLeaveOut), settings);
    return settings;
}

void WriteOneGameSetting(const OneGameSettings& settings) {
    WriteSetting(kKeyPreferRegion, FormatPreferenceList(settings.preferRegions));
    WriteSetting(kKeyPreferLanguage, FormatPreferenceList(settings.preferLanguages));
    WriteSetting(kKeyLeaveOut, FormatLeaveOuts(settings));
}
