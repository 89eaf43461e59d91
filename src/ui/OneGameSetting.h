#pragma once

#include <string>

#include "dat/OneGameSettings.h"

// The one-game preferences and leave-outs as the settings store keeps them; an absent or
// empty preference is the default one. Each list is read up to its bounds; pDropped, if
// given, gains a line naming each setting cut and what was left out of it.
OneGameSettings ReadOneGameSetting(std::string* pDropped = nullptr);
void WriteOneGameSetting(const OneGameSettings& settings);
