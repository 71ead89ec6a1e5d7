#pragma once

// The one conversion from a world coordinate to a grid cell, shared by the collision grid and
// the height field. Both grids are centred: the cell of coordinate c is
// floor(c * inverseCellSize) + half. The coordinate is clamped to the grid first (a NaN to its
// low edge), so no out-of-range or NaN value ever reaches a float-to-int conversion.

#include <cstdint>

struct GridCell
{
    int32_t index = 0;      // 0 .. cellCount - 1
    float fraction = 0.0f;  // where in the cell, 0 .. 1
};

// cellCount at least 1 and below 2^24; 0 <= half <= cellCount.
GridCell WorldToCell(float coordinate, float inverseCellSize, int32_t half, int32_t cellCount);
