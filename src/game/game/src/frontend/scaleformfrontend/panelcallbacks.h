#pragma once

// Small callbacks of front-end panels that other subsystems call: the War Room's refresh that
// the campaign script library asks for, and the roll-out that hides the tooltip. Main thread.

#include <cstdint>
#include <functional>

class SFMovie;
class SFWidget;

namespace FEHelpers
{
// The War Room's full refresh of its movie, installed by the War Room screens; its value is
// the refresh's.
using WarRoomRefresh = std::function<int32_t(SFMovie& warRoom)>;
void SetWarRoomRefresh(WarRoomRefresh refresh);

// Runs the War Room's full refresh on the movie of panel slot 40 and returns its value; 0
// (traced) when that movie or the refresh is missing.
constexpr int32_t kWarRoomPanelSlot = 40;
int32_t RefreshWarRoomPanel();

// A button's roll-out: hides the front end's tooltip (kind 3) when its panel exists.
constexpr int32_t kRollOutTooltipKind = 3;
void HideTooltipOnRollOut(SFWidget* widget);
}  // namespace FEHelpers
