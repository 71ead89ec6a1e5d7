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
inline GridCell WorldToCell(float coordinate, float inverseCellSize, int32_t half,
                            int32_t cellCount)
{
    const float low = static_cast<float>(-half);
    const float high = static_cast<float>(cellCount - half);
    float u = inverseCellSize * coordinate;
    if (!(u > low))
    {
        u = low;
    }
    else if (u > high)
    {
        u = high;
    }
    // The floor of u, as Math::FloorF gives it (integral values, -0 among them, unchanged), by
    // truncation: u lies within +-2^24 here, so the conversion is exact. Every move of every
    // entity asks this four times, so it is kept free of calls and inline.
    float whole = static_cast<float>(static_cast<int32_t>(u));
    if (whole > u)
    {
        whole -= 1.0f;
    }
    else if (whole == u)
    {
        whole = u;
    }
    GridCell cell;
    cell.index = static_cast<int32_t>(whole) + half;
    cell.fraction = u - whole;
    if (cell.index >= cellCount)
    {
        // The far edge belongs to the last cell.
        cell.index = cellCount - 1;
        cell.fraction = u - static_cast<float>(cell.index - half);
    }
    return cell;
}
