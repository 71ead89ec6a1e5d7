#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomwaitingforpanel.h"

#include "game/scaleform/panelmovieids.h"

WarRoomWaitingForPanel::WarRoomWaitingForPanel() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomWaitingForPanel::WarRoomWaitingForPanel(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomWaitingForPanel::~WarRoomWaitingForPanel()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomWaitingForPanel* WarRoomWaitingForPanel::Find()
{
    return dynamic_cast<WarRoomWaitingForPanel*>(FindPanelMovie(kPanelSlot));
}

void WarRoomWaitingForPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

void WarRoomWaitingForPanel::SetText(const std::optional<std::u16string>& /*text*/)
{
}

void WarRoomWaitingForPanel::Close()
{
}
