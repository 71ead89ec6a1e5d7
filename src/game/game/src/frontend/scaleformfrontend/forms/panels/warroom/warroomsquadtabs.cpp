#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquadtabs.h"

#include "game/scaleform/panelmovieids.h"

WarRoomSquadTabs::WarRoomSquadTabs() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomSquadTabs::WarRoomSquadTabs(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomSquadTabs::~WarRoomSquadTabs()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomSquadTabs* WarRoomSquadTabs::Find()
{
    return dynamic_cast<WarRoomSquadTabs*>(FindPanelMovie(kPanelSlot));
}

void WarRoomSquadTabs::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

void WarRoomSquadTabs::Refresh()
{
}

void WarRoomSquadTabs::SetSelectedSquad(int32_t /*index*/)
{
}

void WarRoomSquadTabs::ShowTabs(bool /*show*/)
{
}

void WarRoomSquadTabs::SetTabsEnabled(bool /*enabled*/)
{
}

void WarRoomSquadTabs::SetSquadTabsFlag(bool /*on*/)
{
}

void WarRoomSquadTabs::SetSquadOwner(int32_t /*squad*/, int32_t /*owner*/, int32_t /*slot*/)
{
}
