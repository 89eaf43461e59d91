#pragma once

#include "dat/OneGameSettings.h"

// The one-game preferences and leave-outs as the settings store keeps them; an absent or
// empty preference is the default one.
OneGameSettings ReadOneGameSetting();
void WriteOneGameSetting(const OneGameSettings& settings);
