#pragma once

#include <QString>
#include <string>

// The settings store: QSettings in INI format at the user's configuration location
// (~/.config/Orbisco/Orbisco.conf), section "Settings". An absent key reads as "".
std::string ReadSetting(const char* szKey);
// The store's file: ~/.config/Orbisco/Orbisco.conf, or below the folder QSettings::setPath gave.
QString SettingsFilePath();
void WriteSetting(const char* szKey, const std::string& strValue);
// A switch is on exactly when its stored text is "true".
bool ReadSwitch(const char* szKey);
void WriteSwitch(const char* szKey, bool bOn);

inline constexpr const char* kKeyGbDirs = "GB Dirs";
inline constexpr const char* kKeyRomChecks = "ROMChecks";
inline constexpr const char* kKeyDupeCheck = "DupeCheck";
