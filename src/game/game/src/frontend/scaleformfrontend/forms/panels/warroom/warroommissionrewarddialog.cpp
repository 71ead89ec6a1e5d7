#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroommissionrewarddialog.h"

#include "game/scaleform/panelmovieids.h"

WarRoomMissionRewardDialog::WarRoomMissionRewardDialog() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomMissionRewardDialog::WarRoomMissionRewardDialog(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomMissionRewardDialog::~WarRoomMissionRewardDialog()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomMissionRewardDialog* WarRoomMissionRewardDialog::Find()
{
    return dynamic_cast<WarRoomMissionRewardDialog*>(FindPanelMovie(kPanelSlot));
}

void WarRoomMissionRewardDialog::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

void WarRoomMissionRewardDialog::PlayOpening()
{
}

void WarRoomMissionRewardDialog::OnContinueClicked()
{
}
