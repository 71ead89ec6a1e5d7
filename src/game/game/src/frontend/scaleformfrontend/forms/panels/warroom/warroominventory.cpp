#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroominventory.h"

#include "game/scaleform/panelmovieids.h"

WarRoomInventory::WarRoomInventory() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomInventory::WarRoomInventory(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomInventory::~WarRoomInventory()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomInventory* WarRoomInventory::Find()
{
    return dynamic_cast<WarRoomInventory*>(FindPanelMovie(kPanelSlot));
}

void WarRoomInventory::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

void WarRoomInventory::SelectSquad(int32_t /*index*/)
{
}

void WarRoomInventory::ClearRows()
{
}

void WarRoomInventory::OnCampaignFlagChanged(uint32_t /*mask*/, bool /*on*/)
{
}

void WarRoomInventory::PrecacheResources()
{
}
