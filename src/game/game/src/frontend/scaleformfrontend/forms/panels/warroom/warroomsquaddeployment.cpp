#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquaddeployment.h"

#include "game/scaleform/panelmovieids.h"

WarRoomSquadDeployment::WarRoomSquadDeployment() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomSquadDeployment::WarRoomSquadDeployment(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomSquadDeployment::~WarRoomSquadDeployment()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomSquadDeployment* WarRoomSquadDeployment::Find()
{
    return dynamic_cast<WarRoomSquadDeployment*>(FindPanelMovie(kPanelSlot));
}

void WarRoomSquadDeployment::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

void WarRoomSquadDeployment::ShowDeployButton(bool /*show*/)
{
}

bool WarRoomSquadDeployment::IsDeployButtonShown() const
{
    return false;
}

void WarRoomSquadDeployment::SetCheatView(bool /*cheat*/)
{
}

void WarRoomSquadDeployment::SetDeploymentMode(int32_t /*row*/, int32_t /*mode*/)
{
}

void WarRoomSquadDeployment::SetSquadOwner(int32_t /*row*/, int32_t /*owner*/, int32_t /*slot*/)
{
}
