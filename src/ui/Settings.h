#pragma once

#include <QString>
#include <string>

// The settings store: QSettings in INI format at the user's configuration location
// (~/.config/Orbisco/Orbisco.conf), section "Settings". An absent key reads as "", and so
// does every key when there is no store.
std::string ReadSetting(const char* szKey);
// The store's file: Orbisco/Orbisco.conf in the user's configuration folder ($XDG_CONFIG_HOME
// or ~/.config), or below the folder QSettings::setPath gave. Empty when the user has no
// usable configuration folder (HOME unset, or the folder named is no folder): then nothing
// is read or written anywhere else instead.
QString SettingsFilePath();
// Empty while the store has its place; otherwise the sentence that tells the user settings
// cannot be saved, and why.
QString GetSettingsProblem();
void WriteSetting(const char* szKey, const std::string& strValue);
// A switch is on exactly when its stored text is "true".
bool ReadSwitch(const char* szKey);
void WriteSwitch(const char* szKey, bool bOn);

inline constexpr const char* kKeyGbDirs = "GB Dirs";
inline constexpr const char* kKeyRomChecks = "ROMChecks";
inline constexpr const char* kKeyDupeCheck = "DupeCheck";
inline constexpr const char* kKeyKeepCatalogue = "KeepCatalogue";
inline constexpr const char* kKeyArchives = "Archives";
inline constexpr const char* kKeyDatFiles = "DAT Files";
inline constexpr const char* kKeyDiagnose = "Diagnose";
// One game, one ROM: the switch, its preferences, the kinds left out, and whether the list
// shows only the ROMs kept.
inline constexpr const char* kKeyOneGame = "OneGame";
inline constexpr const char* kKeyPreferRegion = "PreferRegion";
inline constexpr const char* kKeyPreferLanguage = "PreferLanguage";
inline constexpr const char* kKeyLeaveOut = "LeaveOut";
inline constexpr const char* kKeyOnlyKept = "OnlyKept";
inline constexpr const char* kKeyReportInList = "ReportInList";
