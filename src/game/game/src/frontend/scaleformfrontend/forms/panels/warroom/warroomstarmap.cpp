#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomstarmap.h"

#include "game/scaleform/panelmovieids.h"

WarRoomStarmap::WarRoomStarmap() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomStarmap::WarRoomStarmap(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomStarmap::~WarRoomStarmap()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomStarmap* WarRoomStarmap::Find()
{
    return dynamic_cast<WarRoomStarmap*>(FindPanelMovie(kPanelSlot));
}

void WarRoomStarmap::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

void WarRoomStarmap::RefreshArmyBuilder()
{
}

void WarRoomStarmap::RefreshPlanets(bool /*playIntro*/)
{
}

void WarRoomStarmap::RefreshMissions()
{
}

void WarRoomStarmap::SetDimmed(bool /*dimmed*/)
{
}

void WarRoomStarmap::HidePlanetDetails()
{
}

WarRoomStarmap::BlipHit WarRoomStarmap::FindBlip(const SFWidget* /*widget*/) const
{
    return {};
}
