#pragma once

// The player statistics frame ("player_stats_frame"): the frame a lobby list opens over its
// screen to show another player's statistics (PopupMenuHelper::OnPlayerStatsItem requests it
// with a PopupMenuHelper::PlayerStatsFrameData). The frame is the clip and its BaseForm part;
// what it shows comes with the statistics panel it holds. Main thread; presentation only.

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"

class PlayerStatsForm : public BaseForm
{
public:
    static constexpr const char* kFormId = FEHelpers::PopupMenuHelper::kPlayerStatsFrame;

    explicit PlayerStatsForm(SFMovie* movie);
};
