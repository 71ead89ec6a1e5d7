#pragma once

// Small questions the HUD, its panels and the front end's screens ask alike. The team colour
// of a colour code: 0 local, 1 ally, 2 enemy, 3 neutral, 4 to 9 the free-for-all teams 0 to 5.
// The colours are the UI tuning's "team_colours" block; without a loaded tuning its defaults.

#include <cstddef>
#include <cstdint>

namespace ModTuning
{
class UIInfo;
}

namespace HUDQueries
{
enum ColourCode : int32_t
{
    Colour_Local = 0,
    Colour_Ally = 1,
    Colour_Enemy = 2,
    Colour_Neutral = 3,
    Colour_Team0 = 4,  // to Colour_Team0 + 5
};

// The colour (0xAARRGGBB) of a code in the "ui" group; codes outside 0 to 9 give neutral.
uint32_t GetUIColourByCode(int32_t code);
// The same in the "map" group.
uint32_t GetMapColourByCode(int32_t code);
// Of a given tuning (null: the defaults); `group` is a ModTuning::UIInfo colour set index.
uint32_t GetColourByCode(const ModTuning::UIInfo* tuning, size_t group, int32_t code);
}  // namespace HUDQueries

using HUDQueries::GetMapColourByCode;
using HUDQueries::GetUIColourByCode;
