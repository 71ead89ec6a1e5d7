/*
 * Keeps a movie stretched over the whole window: both constructors enter its id under the panel
 * slot, by which Find reaches it, and the viewport override ignores the scale and gives it the
 * full area.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomuidimmer.h"

#include "game/scaleform/panelmovieids.h"

WarRoomUIDimmer::WarRoomUIDimmer() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomUIDimmer::WarRoomUIDimmer(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomUIDimmer::~WarRoomUIDimmer()
{
    // Cleared only while the slot still holds this movie's id, so a movie registered there later
    // keeps its entry.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomUIDimmer* WarRoomUIDimmer::Find()
{
    return dynamic_cast<WarRoomUIDimmer*>(FindPanelMovie(kPanelSlot));
}

void WarRoomUIDimmer::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
}

void WarRoomUIDimmer::AdjustViewport(int32_t width, int32_t height, float /*scale*/, int32_t& left,
                                     int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    left = 0;
    top = 0;
    movieWidth = width;
    movieHeight = height;
}
