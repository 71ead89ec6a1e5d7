#pragma once

// The War Room's briefing of the selected active or completed mission: texts, rewards, the
// speaking portrait (its queue of portrait actions) and the deploy button.
// Panel slot 35, movie layer 2; created once by the front end, hidden. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFWidget;

class WarRoomBriefing : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\war_room\\briefing";
    static constexpr int32_t kPanelSlot = 35;
    static constexpr int32_t kLayer = 2;

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomBriefing();
    explicit WarRoomBriefing(GFxMovieView* view);
    ~WarRoomBriefing() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomBriefing* Find();

    // Drops the queued portrait actions and, while visible, queues a 0.5 s transition and the
    // idle portrait.
    void ResetPortrait();

private:
    void CreateWidgets();

};
