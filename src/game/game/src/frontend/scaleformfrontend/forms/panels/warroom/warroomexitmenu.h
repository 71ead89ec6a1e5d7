#pragma once

// The War Room's exit menu: close, save, exit to the main menu, quit, the overlay button.
// Panel slot 39, movie layer 5; created once by the front end, hidden. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFWidget;

class WarRoomExitMenu : public SFMovie
{
public:
    static constexpr const char* kMovieName = "UI\\movies\\war_room\\menu_panel";
    static constexpr int32_t kPanelSlot = 39;
    static constexpr int32_t kLayer = 5;

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomExitMenu();
    explicit WarRoomExitMenu(GFxMovieView* view);
    ~WarRoomExitMenu() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomExitMenu* Find();

private:
    void CreateWidgets();

};
