/*
 * Tests and moves a unit's place on a followed path, and measures boxes and lengths from points.
 * IsAtTurnWaypoint and TryMoveToPosition work on the same PathDriveState: a successful step stores
 * exactly p, and the turn test compares positions with plain equality, so a unit counts as on a
 * waypoint only when it was put on those very coordinates.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathhelpers.h"

#include "engine/math/scalar.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"

namespace
{
bool SamePosition(const Math::Vector2f& a, const Math::Vector2f& b)
{
    return a.x == b.x && a.y == b.y;
}

// The cell under a world point; false outside the map (or for NaN).
bool CellOf(const IPathCells& cells, const Math::Vector2f& p, PathCell& cell)
{
    // The offset moves the world origin to the map's corner: with an offset of 64, p.x = -63.5
    // becomes 0.5, which is cell 0.
    const float x = p.x + cells.GetOffsetX();
    const float y = p.y + cells.GetOffsetY();
    // Checked before the cast, which truncates toward zero and would turn -0.5 into cell 0. The
    // negated form also rejects NaN, for which each comparison is false.
    if (!(x >= 0.0f && y >= 0.0f && x < static_cast<float>(cells.GetWidth()) &&
          y < static_cast<float>(cells.GetHeight())))
    {
        return false;
    }
    cell = PathCell{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    return cells.Contains(cell);
}
}  // namespace

bool IsAtTurnWaypoint(const PathDriveState& state)
{
    const size_t index = state.current;
    if (index < state.path.size())
    {
        const SimPathPoint& point = state.path[index];
        if (SamePosition(state.position, point.position) && (point.flags & 5u) != 0)
        {
            return true;
        }
    }
    // The index > 0 test keeps index - 1 from wrapping. With current one past the end, this still
    // looks at the last point.
    if (index > 0 && index - 1 < state.path.size())
    {
        const SimPathPoint& previous = state.path[index - 1];
        return (previous.flags & 1u) != 0 && SamePosition(state.position, previous.position);
    }
    return false;
}

bool TryMoveToPosition(PathDriveState& state, const Math::Vector2f& p, const IPathCells& cells)
{
    PathCell cell;
    if (!CellOf(cells, p, cell))
    {
        return false;
    }
    const bool skipClearance = state.ignoreClearance || state.passAll;
    if (!state.passAll)
    {
        if (!skipClearance && cells.GetClearance(state.params.layer, cell) < state.params.size)
        {
            return false;
        }
        if (!state.ignoreOccupants && cells.HasSparseGrid() &&
            cells.TestSparseCell(cell, state.params.size, state.params.movementClass,
                                 state.params.blockMask, 0) != IPathCells::kFree)
        {
            return false;
        }
    }
    state.position = p;
    return true;
}

Math::OBB2f MakeBoxFromPoints(const Math::Vector2f& a, const Math::Vector2f& b)
{
    Math::OBB2f box;
    box.centre = {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
    // For a = (0, 0) and b = (4, 2) the centre is (2, 1) and the half extents are (-2, -1).
    box.extents[0] = (a.x - b.x) / 2.0f;
    box.extents[1] = (a.y - b.y) / 2.0f;
    box.axes[0] = {1.0f, 0.0f};
    box.axes[1] = {0.0f, 1.0f};
    return box;
}

float GetPathLength(const std::vector<SimPathPoint>& path)
{
    float length = 0.0f;
    // Starting at 1 makes an empty or one-point path give 0.
    for (size_t i = 1; i < path.size(); ++i)
    {
        const float dx = path[i].position.x - path[i - 1].position.x;
        const float dy = path[i].position.y - path[i - 1].position.y;
        length += Math::SqrtF(dx * dx + dy * dy);
    }
    return length;
}
