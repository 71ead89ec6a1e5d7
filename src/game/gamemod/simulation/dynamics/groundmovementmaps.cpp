/*
 * Holds the one installed map record and converts between ground points and precise cells, with
 * the cell map's offsets or, without a cell map, the world's own grid.
 */
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"

#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"

namespace
{
// Borrowed: nothing here copies or frees the record, so it must outlive its installation.
const GroundMovementMaps* g_maps = nullptr;
}  // namespace

const GroundMovementMaps* GroundMovementMaps::Instance()
{
    return g_maps;
}

void GroundMovementMaps::SetInstance(const GroundMovementMaps* maps)
{
    g_maps = maps;
}

PathCell GroundMovementMaps::CellOf(const Math::Vector2f& point) const
{
    if (cells == nullptr)
    {
        return GroundDynamicsUtils::WorldToCell(point.x, point.y);
    }
    return GroundDynamicsUtils::WorldToCell(point.x, point.y, cells->GetOffsetX(),
                                            cells->GetOffsetY());
}

// With an offset of 64, cell 10 has its centre at 10 + 0.5 - 64 = -53.5, and CellOf takes that
// point back to floor(-53.5 + 64) = 10.
Math::Vector2f GroundMovementMaps::CentreOf(const PathCell& cell) const
{
    const float offsetX = cells != nullptr
                              ? cells->GetOffsetX()
                              : static_cast<float>(GroundDynamicsUtils::GetGridWidth()) * 0.5f;
    const float offsetY = cells != nullptr
                              ? cells->GetOffsetY()
                              : static_cast<float>(GroundDynamicsUtils::GetGridHeight()) * 0.5f;
    return {static_cast<float>(cell.x) + 0.5f - offsetX,
            static_cast<float>(cell.y) + 0.5f - offsetY};
}
