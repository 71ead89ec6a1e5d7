#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomtalkinghead.h"

#include "game/scaleform/panelmovieids.h"

WarRoomTalkingHead::WarRoomTalkingHead() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomTalkingHead::WarRoomTalkingHead(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomTalkingHead::~WarRoomTalkingHead()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomTalkingHead* WarRoomTalkingHead::Find()
{
    return dynamic_cast<WarRoomTalkingHead*>(FindPanelMovie(kPanelSlot));
}

void WarRoomTalkingHead::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

void WarRoomTalkingHead::Enlarge(bool /*animate*/)
{
}

void WarRoomTalkingHead::Shrink(bool /*animate*/)
{
}
