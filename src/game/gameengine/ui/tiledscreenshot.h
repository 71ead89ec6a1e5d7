#pragma once

// Two drawing operations of the engine layer's frame glue: the tiled screenshot, which renders
// the world N x N times, each time through one tile of the camera's view, and saves the tiles
// as files of their own or assembled into one picture N times the screen's size; and the
// screen rectangle overlay (the UI's selection rectangle over the finished frame). Main thread.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/math/camera.h"
#include "engine/math/frustum.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"

// The options the console and the engine's Lua library set.
struct TiledScreenshotOptions
{
    static constexpr int32_t kMinTiles = 1;
    static constexpr int32_t kMaxTiles = 16;

    int32_t tiles = 4;  // per side; clamped to kMinTiles..kMaxTiles when used
    bool individualTiles = true;
    int32_t intervalMilliseconds = 0;

    static TiledScreenshotOptions& Get();
};

// Renders one tile: the camera shows that tile's part of the view; `visibility` is the volume
// (the tile enlarged by 1.2 about its centre) whose visuals should be drawn.
using TileRenderer =
    std::function<void(const Math::Camera& tileCamera, const Math::Frustum& visibility)>;

// Renders and saves the tiles (file name empty: the next numbered screenshot name). With
// individual tiles each tile goes to "<base>_Row%02d_Col%02d<extension>", else the tiles make
// one picture with tile (row r, column c) at x = width c, y = height (N - 1 - r). Every tile
// must be read back from the device, all of one size, and every file written: otherwise the
// screenshot fails (false, traced) and no picture is written; tiles already written stay.
bool TakeTiledScreenshot(const TileRenderer& render, int32_t tiles, const std::string& fileName);
// The name of one tile's file.
std::string TiledScreenshotTileName(const std::string& fileName, int32_t row, int32_t column);

// The screen rectangle in screen fractions: left, right, top, bottom.
struct ScreenRectangle
{
    float left;
    float right;
    float top;
    float bottom;

    static ScreenRectangle Empty();
    bool IsEmpty() const;
};

// The five clip-space corners (depth 1) going round the rectangle and back to the first; false
// for the empty rectangle, which draws nothing.
bool BuildScreenRectangle(const ScreenRectangle& rectangle, Math::Vector3f (&out)[5]);
// Draws the rectangle, filled and then edged; the number of draws made (0 or 2).
int32_t DrawScreenRectangle(const ScreenRectangle& rectangle, uint32_t edgeColour,
                            uint32_t fillColour);
