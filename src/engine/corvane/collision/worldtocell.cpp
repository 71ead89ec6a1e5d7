#include "engine/corvane/collision/worldtocell.h"

#include "engine/math/scalar.h"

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
    const float whole = Math::FloorF(u);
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
