#pragma once

// The world's ground occupancy grid as the placement code reads it: a row-major rectangle of
// cells, each 0 when free or the 32-bit mark of what occupies it, and the queries that find
// cells an entity may take. A cell holding the asking mark counts as free; a cell outside the
// grid counts as occupied, so nothing is ever placed off the map. Simulation thread.

#include <cstdint>
#include <span>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

struct OccupancyGrid
{
    std::span<const uint32_t> cells;  // width x height, row by row
    int32_t width = 0;
    int32_t height = 0;

    // True when the grid's size matches its cells.
    bool IsConsistent() const;
    bool Contains(const PathCell& cell) const;
    // The cell's value; only for a cell the grid contains.
    uint32_t At(const PathCell& cell) const;
};

// The two float offsets that map world x to a column and world z to a row.
struct GridPlacement
{
    float xOffset = 0.0f;
    float zOffset = 0.0f;
};

// Inclusive column and row bounds; empty when a first bound lies past its last.
struct GridRange
{
    int32_t firstColumn = 0;
    int32_t lastColumn = -1;
    int32_t firstRow = 0;
    int32_t lastRow = -1;

    bool IsEmpty() const { return firstColumn > lastColumn || firstRow > lastRow; }
};

// (floor(x + x offset), floor(z + z offset)): rounded down, so -0.5 gives -1. Huge values and
// NaN are clamped far outside any grid before the conversion (GroundDynamicsUtils).
PathCell WorldToGridCell(const Math::Vector3f& position, const GridPlacement& placement);

// Whether the square of `size` cells around the centre is free for `mark`. Size 0 and 1 test
// the centre alone (occupied when outside the grid); an even size covers size + 1 cells a side.
// A square clipped to nothing (wholly off the grid) is not free.
bool IsGridAreaFree(const OccupancyGrid& grid, uint32_t mark, const PathCell& centre,
                    uint32_t size);

// The square of `size` (half size size / 2, rounded down) around the centre, clipped to the
// grid; empty when the square lies wholly outside it.
GridRange GetGridSquareBounds(const PathCell& centre, uint32_t size, const OccupancyGrid& grid);

// True when every cell of the range, row by row, is 0 or `mark`; also for an empty range.
// The range is clipped to the grid first.
bool IsGridRangeFree(const OccupancyGrid& grid, uint32_t mark, const GridRange& range);
