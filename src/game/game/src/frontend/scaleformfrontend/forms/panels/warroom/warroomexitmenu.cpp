#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomexitmenu.h"

#include "game/scaleform/panelmovieids.h"

WarRoomExitMenu::WarRoomExitMenu() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomExitMenu::WarRoomExitMenu(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomExitMenu::~WarRoomExitMenu()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomExitMenu* WarRoomExitMenu::Find()
{
    return dynamic_cast<WarRoomExitMenu*>(FindPanelMovie(kPanelSlot));
}

void WarRoomExitMenu::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

