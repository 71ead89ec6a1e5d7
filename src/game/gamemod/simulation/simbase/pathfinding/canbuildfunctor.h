#pragma once

// Where a structure may go: a cell whose can-build count is 0 (nothing bars building there) and
// on which no movable entity stands (the sparse grid's layer 2 at priority limit 0 collects
// none). Without an occupancy grid, and outside the map, nothing may be built. The game world
// gives the functor its occupancy grid at the start of each step. Simulation thread.

#include "game/gamemod/simulation/simbase/pathfinding/cellbytes.h"
#include "game/gamemod/simulation/simbase/pathfinding/ispassable.h"

class SparseGrid;

class CanBuildFunctor final : public pathmap::IsPassable
{
public:
    // The map must outlive the functor.
    explicit CanBuildFunctor(const ByteGrid& canBuildMap);
    void SetOccupancyGrid(const SparseGrid* grid) { m_occupancyGrid = grid; }

    bool Passable(int32_t x, int32_t y) const override;
    // No entity of layer 2 below priority 0 stands on the cell; false without a grid.
    bool NoMovableOccupant(const PathCell& cell) const;

private:
    ByteGridCells m_canBuildMap;
    const SparseGrid* m_occupancyGrid = nullptr;
};
