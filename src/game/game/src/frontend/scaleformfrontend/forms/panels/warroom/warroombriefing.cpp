#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroombriefing.h"

#include "game/scaleform/panelmovieids.h"

WarRoomBriefing::WarRoomBriefing() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomBriefing::WarRoomBriefing(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomBriefing::~WarRoomBriefing()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomBriefing* WarRoomBriefing::Find()
{
    return dynamic_cast<WarRoomBriefing*>(FindPanelMovie(kPanelSlot));
}

void WarRoomBriefing::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

void WarRoomBriefing::ResetPortrait()
{
}
