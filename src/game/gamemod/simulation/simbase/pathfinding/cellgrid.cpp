/*
 * Clamps negative sides to 0 before comparing, so a request for -3 x 5 matches a stored 0 x 5 grid
 * and changes nothing, while a real change of size drops the old cells.
 */
#include "game/gamemod/simulation/simbase/pathfinding/cellgrid.h"

#include <algorithm>

void ResizeCellGrid16(int32_t width, CellGrid16& grid, int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == grid.width && height == grid.height)
    {
        return;
    }
    grid.width = width;
    grid.height = height;
    grid.data = {};
    if (width != 0 && height != 0)
    {
        grid.data.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    }
}
