/*
 * Decides, cell by cell, whether a melee path search has arrived at the ring around its target. A
 * set-up function fills the MeleeGoal first, measuring either to a point or to a box, and the goal
 * test of the same variant must then be used with it. Both tests reduce the cell to a squared
 * distance and share Classify, which returns the verdict and leaves in mayBeBest whether the cell
 * may end a partial path.
 */
#include "game/gamemod/simulation/simbase/pathfinding/meleegoal.h"

#include <cstdlib>
#include <utility>

#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"

namespace
{
// The bounds are stored squared to match the squared distances of the tests. With radius 2.7 and
// size 2 the band is 0.98, so the ring runs from 1.72 to 3.68 and the far bound lies at 7.7.
void SetBands(MeleeGoal& goal, const TargetPathGoal& base, float radius, float attackerRadius,
              std::span<const Math::Circlef> obstacles)
{
    goal.base = base;
    goal.base.range = 0.0f;
    goal.radius = radius;
    goal.attackerRadius = attackerRadius;
    goal.obstacles = obstacles;
    const float band = 0.49f * static_cast<float>(base.params.size);
    goal.innerSq = (radius - band) * (radius - band);
    goal.outerSq = (radius + band) * (radius + band);
    goal.farSq = (radius + 5.0f) * (radius + 5.0f);
    goal.radiusSq = radius * radius;
    goal.mayBeBest = false;
}

// A ring cell around a position target must also see the target along a line of cells that
// keeps the unit's clearance; around a box (a building) the band alone decides.
bool Classify(MeleeGoal& goal, const PathCell& cell, float e, bool lineTest)
{
    // `e` is a squared distance. Cells beyond the far bound leave here, before the obstacles are
    // looked at; mayBeBest is written on each way out, so no value survives from the previous
    // cell.
    if (e > goal.farSq)
    {
        goal.mayBeBest = true;
        return false;
    }
    goal.mayBeBest = false;
    if (e < goal.innerSq)
    {
        return false;
    }
    const Math::Vector2f p = PathHeuristics::CellCentre(*goal.base.cells, cell);
    for (const Math::Circlef& circle : goal.obstacles)
    {
        const float dx = p.x - circle.centre.x;
        const float dy = p.y - circle.centre.y;
        const float reach = circle.radius + goal.attackerRadius;
        if (dx * dx + dy * dy < reach * reach)
        {
            return false;
        }
    }
    goal.mayBeBest = true;
    if (e > goal.outerSq)
    {
        return false;
    }
    // The line starts at the target's own cell, which therefore needs the clearance too. A blocked
    // line takes back the mayBeBest set above.
    if (lineTest && !LineTestCellsClearance(*goal.base.cells, goal.base.goal, cell,
                                            goal.base.params.layer, goal.base.params.size))
    {
        goal.mayBeBest = false;
        return false;
    }
    return true;
}
}  // namespace

bool LineTestCellsClearance(const IPathCells& cells, const PathCell& from, const PathCell& to,
                            int32_t layer, int32_t threshold)
{
    // Integer line between the two cells (Bresenham), both ends included.
    const int64_t dx = std::llabs(int64_t{to.x} - from.x);
    const int64_t dy = -std::llabs(int64_t{to.y} - from.y);
    const int32_t sx = from.x < to.x ? 1 : -1;
    const int32_t sy = from.y < to.y ? 1 : -1;
    int64_t error = dx + dy;
    PathCell cell = from;
    for (;;)
    {
        if (cells.GetClearance(layer, cell) < threshold)
        {
            return false;
        }
        if (cell == to)
        {
            return true;
        }
        // Both tests use the error from before either step, so one pass can move diagonally. From
        // (0, 0) to (3, 1) the cells are (0, 0), (1, 0), (2, 1), (3, 1).
        const int64_t twice = 2 * error;
        if (twice >= dy)
        {
            error += dy;
            cell.x += sx;
        }
        if (twice <= dx)
        {
            error += dx;
            cell.y += sy;
        }
    }
}

void SetUpMeleeApproachSearch(MeleeGoal& goal, const TargetPathGoal& base,
                              const Math::Vector2f& targetPosition, float radius,
                              float attackerRadius, std::span<const Math::Circlef> obstacles)
{
    SetBands(goal, base, radius, attackerRadius, obstacles);
    goal.targetPosition = targetPosition;
    goal.measureToBox = false;
    // Reads innerSq, so it must follow SetBands.
    goal.meleeCost.emplace(*base.cost, base.cells->GetOffsetX(), base.cells->GetOffsetY(),
                           targetPosition, goal.innerSq);
    goal.base.cost = &*goal.meleeCost;
}

void SetUpEntityApproachSearch(MeleeGoal& goal, const TargetPathGoal& base,
                               const Math::OBB2f& targetBox, float radius, float attackerRadius,
                               std::span<const Math::Circlef> obstacles)
{
    SetBands(goal, base, radius, attackerRadius, obstacles);
    goal.targetPosition = targetBox.centre;
    goal.targetFootprint = targetBox;
    goal.measureToBox = true;
    // SetBands has already put the caller's functor into base.cost, so dropping a wrapper left by
    // an earlier position set-up leaves no pointer to it there.
    goal.meleeCost.reset();
}

bool IsMeleeApproachGoal(MeleeGoal& goal, const PathCell& cell)
{
    const Math::Vector2f p = PathHeuristics::CellCentre(*goal.base.cells, cell);
    const float dx = p.x - goal.targetPosition.x;
    const float dy = p.y - goal.targetPosition.y;
    return Classify(goal, cell, dx * dx + dy * dy, true);
}

bool IsEntityApproachGoal(MeleeGoal& goal, const PathCell& cell)
{
    const Math::Vector2f p = PathHeuristics::CellCentre(*goal.base.cells, cell);
    return Classify(goal, cell, PointOBB2fDistanceSq(p, goal.targetFootprint), false);
}

float MeleeHeuristic(const MeleeGoal& goal, const PathCell& cell, const PathCell& goalCell)
{
    return PathHeuristics::Scale(*goal.base.cost, PathHeuristics::Octile(cell, goalCell));
}
