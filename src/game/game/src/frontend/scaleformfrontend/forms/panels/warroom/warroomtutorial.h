#pragma once

// The War Room's tutorial: pages of texts and pictures read from the campaign's tutorial data.
// Panel slot 48, movie layer 5; created once by the front end, hidden. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFWidget;

class WarRoomTutorial : public SFMovie
{
public:
    static constexpr const char* kMovieName = "UI\\movies\\war_room\\tutorial";
    static constexpr int32_t kPanelSlot = 48;
    static constexpr int32_t kLayer = 5;

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomTutorial();
    explicit WarRoomTutorial(GFxMovieView* view);
    ~WarRoomTutorial() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomTutorial* Find();

    void LoadPages(const char* campaign);
    void ReleasePages();
    bool HasPages() const;

private:
    void CreateWidgets();

};
