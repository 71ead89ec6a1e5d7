/*
 * Answers whether a square of grid cells is free for a given mark. A world position becomes a
 * cell, the cell and a size become a range clipped to the grid, and the range is scanned row by
 * row until an occupied cell turns up. The queries check the grid's consistency themselves, which
 * is what lets At index the cells without a test of its own.
 */
#include "game/gamemod/mod/occupancygrid.h"

#include <algorithm>

namespace
{
// c - h and c + h without overflow for any centre and half size.
int64_t Lower(int32_t centre, int64_t half)
{
    return static_cast<int64_t>(centre) - half;
}

int64_t Upper(int32_t centre, int64_t half)
{
    return static_cast<int64_t>(centre) + half;
}

bool IsCellFree(uint32_t value, uint32_t mark)
{
    return value == 0 || value == mark;
}
}  // namespace

bool OccupancyGrid::IsConsistent() const
{
    // The signs are tested first because a negative size would turn into a huge unsigned one. Two
    // non-negative 32-bit sizes can't overflow the 64-bit product.
    return width >= 0 && height >= 0 &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) == cells.size();
}

bool OccupancyGrid::Contains(const PathCell& cell) const
{
    return IsConsistent() && cell.x >= 0 && cell.y >= 0 && cell.x < width && cell.y < height;
}

uint32_t OccupancyGrid::At(const PathCell& cell) const
{
    return cells[static_cast<size_t>(cell.y) * static_cast<size_t>(width) +
                 static_cast<size_t>(cell.x)];
}

PathCell WorldToGridCell(const Math::Vector3f& position, const GridPlacement& placement)
{
    // The offsets are added as the halves of a centred grid are.
    return GroundDynamicsUtils::WorldToCell(position.x, position.z, placement.xOffset,
                                            placement.zOffset);
}

GridRange GetGridSquareBounds(const PathCell& centre, uint32_t size, const OccupancyGrid& grid)
{
    // The half is rounded down, so sizes 4 and 5 both give 2 and cover five cells a side. With
    // size 4 around column 1 of a grid 10 wide, columns -1 to 3 are clipped to 0 to 3.
    const int64_t half = size / 2u;
    const int64_t lastColumn = static_cast<int64_t>(grid.width) - 1;
    const int64_t lastRow = static_cast<int64_t>(grid.height) - 1;
    const int64_t x0 = std::max<int64_t>(Lower(centre.x, half), 0);
    const int64_t y0 = std::max<int64_t>(Lower(centre.y, half), 0);
    const int64_t x1 = std::min<int64_t>(Upper(centre.x, half), lastColumn);
    const int64_t y1 = std::min<int64_t>(Upper(centre.y, half), lastRow);
    GridRange range;
    // A square beyond an edge leaves the bounds crossed: size 4 around column 12 of a grid 10 wide
    // gives first 10 and last 9.
    if (x0 > x1 || y0 > y1 || !grid.IsConsistent())
    {
        return range;  // empty
    }
    range.firstColumn = static_cast<int32_t>(x0);
    range.lastColumn = static_cast<int32_t>(x1);
    range.firstRow = static_cast<int32_t>(y0);
    range.lastRow = static_cast<int32_t>(y1);
    return range;
}

bool IsGridRangeFree(const OccupancyGrid& grid, uint32_t mark, const GridRange& range)
{
    if (!grid.IsConsistent())
    {
        return false;
    }
    // The clip keeps At within the cells for ranges a caller built by hand. If nothing remains,
    // the loops don't run and the answer is true.
    const int32_t x0 = std::max(range.firstColumn, 0);
    const int32_t y0 = std::max(range.firstRow, 0);
    const int32_t x1 = std::min(range.lastColumn, grid.width - 1);
    const int32_t y1 = std::min(range.lastRow, grid.height - 1);
    for (int32_t y = y0; y <= y1; ++y)
    {
        for (int32_t x = x0; x <= x1; ++x)
        {
            if (!IsCellFree(grid.At({x, y}), mark))
            {
                return false;
            }
        }
    }
    return true;
}

bool IsGridAreaFree(const OccupancyGrid& grid, uint32_t mark, const PathCell& centre, uint32_t size)
{
    // The centre is tested directly here, and Contains has to come first because At doesn't check
    // its cell.
    if (size <= 1u)
    {
        return grid.Contains(centre) && IsCellFree(grid.At(centre), mark);
    }
    const GridRange range = GetGridSquareBounds(centre, size, grid);
    // Emptiness needs its own test, since IsGridRangeFree calls an empty range free and would
    // allow a place off the map.
    return !range.IsEmpty() && IsGridRangeFree(grid, mark, range);
}
