#pragma once

// The fit the War Room's panels share: the movie's size scaled so that its height fills the
// window's height, times aspect x 0.75 when the window is narrower than 4:3, and the factor
// the movie manager passes. The caller places the fitted movie.

#include <cstdint>

struct WarRoomFit
{
    float scale = 1.0f;  // window units per movie unit
    int32_t width = 0;   // the fitted movie
    int32_t height = 0;
};

// `movieWidth` x `movieHeight` is the movie's native size; a non-positive size or window
// height gives the native size at scale 1.
WarRoomFit FitWarRoomPanel(int32_t windowWidth, int32_t windowHeight, float factor,
                           int32_t movieWidth, int32_t movieHeight);
