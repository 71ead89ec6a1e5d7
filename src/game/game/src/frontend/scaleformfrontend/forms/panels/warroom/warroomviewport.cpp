/*
 * Works out how large a panel's movie is drawn and where it sits in the window. The plain fit
 * derives one scale from the window's height and applies it to both sides of the movie; the placed
 * fit calls it and then sets the position, and the centred fit is the placed one with its side
 * fixed. Nothing is kept between calls.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomviewport.h"

#include <cmath>

WarRoomFit FitWarRoomPanel(int32_t windowWidth, int32_t windowHeight, float factor,
                           int32_t movieWidth, int32_t movieHeight)
{
    WarRoomFit fit;
    fit.width = movieWidth;
    fit.height = movieHeight;
    if (movieWidth <= 0 || movieHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
    {
        return fit;
    }
    const float aspect = static_cast<float>(windowWidth) / static_cast<float>(windowHeight);
    // At 4:3 the product 4/3 x 0.75 is 1, so the scale does not jump at the limit. With factor 1,
    // a 1024x768 movie becomes 1440x1080 in a 1920x1080 window (scale 1.40625) and stays 1024x768
    // in a 1024x1024 one (1024 x 0.75 / 768 = 1).
    const float narrow = aspect < 1.3333334f ? aspect * 0.75f : 1.0f;
    fit.scale =
        static_cast<float>(windowHeight) * narrow * factor / static_cast<float>(movieHeight);
    fit.width = static_cast<int32_t>(std::lround(static_cast<float>(movieWidth) * fit.scale));
    fit.height = static_cast<int32_t>(std::lround(static_cast<float>(movieHeight) * fit.scale));
    return fit;
}

WarRoomFit FitWarRoomPanelPlaced(WarRoomPanelSide side, int32_t width, int32_t height, float factor,
                                 int32_t& left, int32_t& top, int32_t& movieWidth,
                                 int32_t& movieHeight)
{
    // Reads the native size from the parameters that are overwritten next, so a caller passing the
    // fitted size back in would scale it twice.
    const WarRoomFit fit = FitWarRoomPanel(width, height, factor, movieWidth, movieHeight);
    movieWidth = fit.width;
    movieHeight = fit.height;
    switch (side)
    {
        case WarRoomPanelSide::Left:
            left = 0;
            break;
        case WarRoomPanelSide::Centre:
            left = (width - fit.width) / 2;
            break;
        case WarRoomPanelSide::Right:
            left = width - fit.width;
            break;
    }
    top = (height - fit.height) / 2;
    return fit;
}

void FitWarRoomPanelCentred(int32_t width, int32_t height, float factor, int32_t& left,
                            int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    FitWarRoomPanelPlaced(WarRoomPanelSide::Centre, width, height, factor, left, top, movieWidth,
                          movieHeight);
}
