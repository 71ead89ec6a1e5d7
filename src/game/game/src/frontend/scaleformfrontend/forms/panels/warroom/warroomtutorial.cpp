#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomtutorial.h"

#include "game/scaleform/panelmovieids.h"

WarRoomTutorial::WarRoomTutorial() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomTutorial::WarRoomTutorial(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomTutorial::~WarRoomTutorial()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomTutorial* WarRoomTutorial::Find()
{
    return dynamic_cast<WarRoomTutorial*>(FindPanelMovie(kPanelSlot));
}

void WarRoomTutorial::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

void WarRoomTutorial::LoadPages(const char* /*campaign*/)
{
}

void WarRoomTutorial::ReleasePages()
{
}

bool WarRoomTutorial::HasPages() const
{
    return false;
}
