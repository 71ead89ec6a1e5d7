/*
 * Stores one byte per cell of a square window and turns map cells into array indices relative to
 * the centre. Marking and querying share that conversion and the same footprint radius. Moving the
 * centre does not shift existing marks, so a reset has to go with it.
 */
#include "game/gamemod/simulation/plans/spotreservationgrid.h"

#include <algorithm>

namespace
{
int32_t HalfOf(int32_t footprintSize)
{
    // Radius around the middle cell: 1 gives 0, 3 gives 1, and 4 gives 2, which covers 5 x 5
    // cells.
    return std::clamp(footprintSize, 1, SpotReservationGrid::kSize) / 2;
}
}  // namespace

void SpotReservationGrid::Reset()
{
    m_cells.fill(0);
}

void SpotReservationGrid::Centre(const PathCell& cell)
{
    m_centre = cell;
}

bool SpotReservationGrid::ToIndex(const PathCell& cell, size_t& index) const
{
    // 64-bit arithmetic: cells of points far outside the map must not overflow.
    const int64_t x = static_cast<int64_t>(cell.x) - m_centre.x + kSize / 2;
    const int64_t y = static_cast<int64_t>(cell.y) - m_centre.y + kSize / 2;
    if (x < 0 || y < 0 || x >= kSize || y >= kSize)
    {
        return false;
    }
    // Rows follow each other: the centre cell is at (32, 32), so index 32 * 64 + 32 = 2080. The
    // window spans offsets -32 to 31.
    index = static_cast<size_t>(y * kSize + x);
    return true;
}

void SpotReservationGrid::Mark(const PathCell& cell, int32_t footprintSize)
{
    const int32_t half = HalfOf(footprintSize);
    for (int32_t dy = -half; dy <= half; ++dy)
    {
        for (int32_t dx = -half; dx <= half; ++dx)
        {
            size_t index = 0;
            if (ToIndex(PathCell{cell.x + dx, cell.y + dy}, index))
            {
                m_cells[index] = 1;
            }
        }
    }
}

bool SpotReservationGrid::IsReserved(const PathCell& cell) const
{
    size_t index = 0;
    // The index is valid only when the conversion succeeds, so the order of this test matters.
    return ToIndex(cell, index) && m_cells[index] != 0;
}

bool SpotReservationGrid::IsAnyReserved(const PathCell& cell, int32_t footprintSize) const
{
    const int32_t half = HalfOf(footprintSize);
    for (int32_t dy = -half; dy <= half; ++dy)
    {
        for (int32_t dx = -half; dx <= half; ++dx)
        {
            if (IsReserved(PathCell{cell.x + dx, cell.y + dy}))
            {
                return true;
            }
        }
    }
    return false;
}

PathCell SpotReservationGrid::CellOf(float x, float z)
{
    return GroundDynamicsUtils::WorldToCell(x, z);
}
