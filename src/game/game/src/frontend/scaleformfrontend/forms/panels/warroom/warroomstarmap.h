#pragma once

// The War Room's star map: the campaign's planets with their six mission-location slots, the
// mission blips, the army builder and the planet details.
// Panel slot 45, movie layer 1; created once by the front end, hidden. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFWidget;

class WarRoomStarmap : public SFMovie
{
public:
    static constexpr const char* kMovieName = "UI\\movies\\war_room\\starmap";
    static constexpr int32_t kPanelSlot = 45;
    static constexpr int32_t kLayer = 1;

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomStarmap();
    explicit WarRoomStarmap(GFxMovieView* view);
    ~WarRoomStarmap() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomStarmap* Find();

    // Rebuilds what the planets show; with `playIntro` the reveal animation plays.
    void RefreshArmyBuilder();
    void RefreshPlanets(bool playIntro);
    void RefreshMissions();
    // The star map's own dimmer (shown under a covering mode) and the planet details.
    void SetDimmed(bool dimmed);
    void HidePlanetDetails();
    // What a released mission blip stands for: the active-mission index of an available or
    // final blip whose slot is not locked, or the completed-mission record of a completed
    // blip; both -1 for any other widget.
    struct BlipHit
    {
        int32_t activeMission = -1;
        int32_t completedMission = -1;
    };
    BlipHit FindBlip(const SFWidget* widget) const;

private:
    void CreateWidgets();

};
