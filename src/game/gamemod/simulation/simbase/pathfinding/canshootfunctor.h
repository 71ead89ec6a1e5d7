#pragma once

// Where shots pass: a cell whose can-shoot count is 0 (nothing there blocks a shot); a cell
// outside the map blocks. Simulation thread.

#include "game/gamemod/simulation/simbase/pathfinding/cellbytes.h"
#include "game/gamemod/simulation/simbase/pathfinding/ispassable.h"

class CanShootFunctor final : public pathmap::IsPassable
{
public:
    // The map must outlive the functor.
    explicit CanShootFunctor(const ByteGrid& canShootMap) : m_canShootMap(canShootMap, 1) {}
    bool Passable(int32_t x, int32_t y) const override
    {
        return m_canShootMap.GetCellByte(PathCell{x, y}) == 0;
    }

private:
    ByteGridCells m_canShootMap;
};
