#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroombuttonspanel.h"

#include "game/scaleform/panelmovieids.h"

WarRoomButtonsPanel::WarRoomButtonsPanel() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomButtonsPanel::WarRoomButtonsPanel(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomButtonsPanel::~WarRoomButtonsPanel()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomButtonsPanel* WarRoomButtonsPanel::Find()
{
    return dynamic_cast<WarRoomButtonsPanel*>(FindPanelMovie(kPanelSlot));
}

void WarRoomButtonsPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

void WarRoomButtonsPanel::StartLaunch(bool /*automatic*/)
{
}

void WarRoomButtonsPanel::CancelLaunch()
{
}

bool WarRoomButtonsPanel::IsLaunchRunning() const
{
    return false;
}

int32_t WarRoomButtonsPanel::GetLaunchCountdown() const
{
    return -1;
}

void WarRoomButtonsPanel::CreateLaunchArbiter()
{
}

void WarRoomButtonsPanel::OnLaunchButton()
{
}
