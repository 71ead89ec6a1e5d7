#include "game/gamemod/simulation/simbase/pathfinding/canbuildfunctor.h"

#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"

CanBuildFunctor::CanBuildFunctor(const ByteGrid& canBuildMap) : m_canBuildMap(canBuildMap, 1) {}

bool CanBuildFunctor::Passable(int32_t x, int32_t y) const
{
    const PathCell cell{x, y};
    return m_canBuildMap.Contains(cell) && m_canBuildMap.GetCellByte(cell) == 0 &&
           NoMovableOccupant(cell);
}

bool CanBuildFunctor::NoMovableOccupant(const PathCell& cell) const
{
    if (m_occupancyGrid == nullptr)
    {
        return false;
    }
    SparseGrid::EntityList group;
    m_occupancyGrid->TestCell(cell, 1, 0, 2, 0, nullptr, &group);
    // A cell blocked only by entries at or above the priority limit still counts as free.
    return group.empty();
}
