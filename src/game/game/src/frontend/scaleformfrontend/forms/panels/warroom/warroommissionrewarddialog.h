#pragma once

// The War Room's mission-reward dialog: after a won mission the player chooses one of its
// rewards; continue gives it.
// Panel slot 41, movie layer 5; created once by the front end, hidden. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFWidget;

class WarRoomMissionRewardDialog : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\war_room\\mission_reward_dialog";
    static constexpr int32_t kPanelSlot = 41;
    static constexpr int32_t kLayer = 5;

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomMissionRewardDialog();
    explicit WarRoomMissionRewardDialog(GFxMovieView* view);
    ~WarRoomMissionRewardDialog() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomMissionRewardDialog* Find();

    // "opening" on "/intro".
    void PlayOpening();
    void OnContinueClicked();

private:
    void CreateWidgets();

};
