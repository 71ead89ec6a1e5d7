/*
 * Centres a War Room panel: the fitted size replaces the movie's, and the leftover space is
 * halved. A 1600 wide fit in 1920 gives left = 160.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcentredpanel.h"

#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomviewport.h"

void PlaceCentredWarRoomPanel(int32_t width, int32_t height, float scale, int32_t& left,
                              int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    const WarRoomFit fit = FitWarRoomPanel(width, height, scale, movieWidth, movieHeight);
    movieWidth = fit.width;
    movieHeight = fit.height;
    left = (width - fit.width) / 2;
    top = (height - fit.height) / 2;
}
