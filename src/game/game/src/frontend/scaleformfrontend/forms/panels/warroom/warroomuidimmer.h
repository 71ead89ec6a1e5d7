#pragma once

// The War Room's dimmer under its modal panels.
// Panel slot 49, movie layer 4; created once by the front end, hidden. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFWidget;

class WarRoomUIDimmer : public SFMovie
{
public:
    static constexpr const char* kMovieName = "ui\\movies\\war_room\\dimmer";
    static constexpr int32_t kPanelSlot = 49;
    static constexpr int32_t kLayer = 4;

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomUIDimmer();
    explicit WarRoomUIDimmer(GFxMovieView* view);
    ~WarRoomUIDimmer() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomUIDimmer* Find();

    // SFMovie: the whole area.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};
