#include "engine/corvane/collision/worldtocell.h"

GridCell WorldToCell(float coordinate, float inverseCellSize, int32_t half, int32_t cellCount)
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
    // entity asks this four times, so it is kept free of calls.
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
