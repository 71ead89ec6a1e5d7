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

// ---- War Room: a fitted panel placed in the window
// Where a fitted panel sits across the window; each is centred from top to bottom.
enum class WarRoomPanelSide
{
    Left,
    Centre,
    Right,
};

// The fit of the movie's native size (`movieWidth` x `movieHeight` in, the fitted size out),
// placed on `side` of the `width` x `height` window and centred top to bottom.
WarRoomFit FitWarRoomPanelPlaced(WarRoomPanelSide side, int32_t width, int32_t height, float factor,
                                 int32_t& left, int32_t& top, int32_t& movieWidth,
                                 int32_t& movieHeight);

// The same, placed in the middle of the window both ways.
void FitWarRoomPanelCentred(int32_t width, int32_t height, float factor, int32_t& left,
                            int32_t& top, int32_t& movieWidth, int32_t& movieHeight);
