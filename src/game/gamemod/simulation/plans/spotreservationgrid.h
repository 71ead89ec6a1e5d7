#pragma once

// The cells that members of one squad have been sent to in one update, so that no two of them
// pick the same spot: a fixed window of cells centred on a cell (the squad's), cleared and
// centred before each use. A footprint of size s marks the s x s square around its cell (sizes
// are odd; an even or smaller size counts as the next odd one, at least 1). Cells outside the
// window are never reserved, and marks there are dropped. Simulation thread.

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

class SpotReservationGrid
{
public:
    static constexpr int32_t kSize = 64;

    void Reset();
    void Centre(const PathCell& cell);
    void Mark(const PathCell& cell, int32_t footprintSize);
    bool IsReserved(const PathCell& cell) const;
    // Any cell of the s x s square around the cell.
    bool IsAnyReserved(const PathCell& cell, int32_t footprintSize) const;
    const PathCell& GetCentre() const { return m_centre; }

    // The cell of a world point (x, z): the grid rule of the pathfinding map.
    static PathCell CellOf(float x, float z);

private:
    bool ToIndex(const PathCell& cell, size_t& index) const;

    PathCell m_centre;
    std::array<uint8_t, static_cast<size_t>(kSize* kSize)> m_cells{};
};
