/*
 * Decides when a path search has arrived and estimates how far a cell still is from its goal. The
 * Make functions gather the inputs into a spec, which the reached tests and heuristics then read
 * for each cell. Goals with an entity compare oriented boxes by distance, while the other goals
 * compare cells or query clearance, reservations and the sparse grid. Specs hold the cell maps and
 * cost functor by pointer, so both must outlive the search.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathgoal.h"

#include <algorithm>
#include <cstdlib>

#include "engine/corvane/entity/entity.h"
#include "engine/math/scalar.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsuccessors.h"

namespace
{

// The corners go round the box in order, so each one and the next, wrapping at the end, bound an
// edge; CornersToEdgesSq relies on this. Extents are half sizes.
void Corners(const Math::OBB2f& box, Math::Vector2f (&out)[4])
{
    const Math::Vector2f u{box.axes[0].x * box.extents[0], box.axes[0].y * box.extents[0]};
    const Math::Vector2f v{box.axes[1].x * box.extents[1], box.axes[1].y * box.extents[1]};
    out[0] = {box.centre.x - u.x - v.x, box.centre.y - u.y - v.y};
    out[1] = {box.centre.x + u.x - v.x, box.centre.y + u.y - v.y};
    out[2] = {box.centre.x + u.x + v.x, box.centre.y + u.y + v.y};
    out[3] = {box.centre.x - u.x + v.x, box.centre.y - u.y + v.y};
}

// The boxes are apart along one of the four axes.
bool Separated(const Math::OBB2f& a, const Math::OBB2f& b)
{
    // Two boxes in the plane are apart exactly when one of their own axes shows a gap, so four
    // axes settle it.
    const Math::OBB2f* boxes[2] = {&a, &b};
    const Math::Vector2f d{b.centre.x - a.centre.x, b.centre.y - a.centre.y};
    for (const Math::OBB2f* box : boxes)
    {
        for (const Math::Vector2f& axis : box->axes)
        {
            // This is half the length of the box's shadow on the axis; the absolute values make
            // the direction of its own axes irrelevant.
            const float ra = Math::FabsF(a.extents[0] * Math::Dot(a.axes[0], axis)) +
                             Math::FabsF(a.extents[1] * Math::Dot(a.axes[1], axis));
            const float rb = Math::FabsF(b.extents[0] * Math::Dot(b.axes[0], axis)) +
                             Math::FabsF(b.extents[1] * Math::Dot(b.axes[1], axis));
            // The comparison is strict, so touching boxes count as meeting: half lengths 1 and 2
            // with centres 3 apart show no gap.
            if (Math::FabsF(Math::Dot(d, axis)) > ra + rb)
            {
                return true;
            }
        }
    }
    return false;
}

float PointSegmentDistanceSq(const Math::Vector2f& p, const Math::Vector2f& a,
                             const Math::Vector2f& b)
{
    const Math::Vector2f ab{b.x - a.x, b.y - a.y};
    const Math::Vector2f ap{p.x - a.x, p.y - a.y};
    const float length = Math::Dot(ab, ab);
    // A segment of no length would divide by zero, so t is 0 and the distance is taken to its
    // first end.
    float t = length > 0.0f ? Math::Dot(ap, ab) / length : 0.0f;
    // Clamping keeps the nearest point on the segment, so a point past an end measures to that
    // end.
    t = Math::ClampF(t, 0.0f, 1.0f);
    const float dx = ap.x - ab.x * t;
    const float dy = ap.y - ab.y * t;
    return dx * dx + dy * dy;
}

// Covers one direction only: corners of one box against edges of the other. OBB2fDistanceSq calls
// it both ways, because the nearest corner may belong to either box.
float CornersToEdgesSq(const Math::OBB2f& from, const Math::OBB2f& to)
{
    Math::Vector2f points[4];
    Math::Vector2f edges[4];
    Corners(from, points);
    Corners(to, edges);
    float best = Math::kMaxFloat;
    for (const Math::Vector2f& p : points)
    {
        for (int32_t i = 0; i < 4; ++i)
        {
            best = std::min(best, PointSegmentDistanceSq(p, edges[i], edges[(i + 1) % 4]));
        }
    }
    return best;
}

bool IsSparseFree(const IPathCells& cells, const PathingParams& params, const PathCell& cell)
{
    return cells.TestSparseCell(cell, params.size, params.movementClass, params.blockMask, 0) ==
           IPathCells::kFree;
}

// The three tests of a reserved or bounded cell.
bool IsAcceptableCell(const IPathCells& cells, const PathingParams& params, uint32_t entityId,
                      const PathCell& cell)
{
    // Clearance is tested with size, but reservation and occupancy with clearedSize. Unlike
    // IsSparseFree, a cell answering kUnitsOnly still passes.
    return cells.GetClearance(params.layer, cell) >= params.size &&
           cells.IsCellFreeOfReservation(cell, params.clearedSize, entityId) &&
           cells.TestSparseCell(cell, params.clearedSize, params.movementClass, params.blockMask,
                                1) != IPathCells::kBlocked;
}
}  // namespace

namespace PathHeuristics
{
float Sqrt2Minus1()
{
    // Taken from the step costs of the successors, so the estimate prices a diagonal as the search
    // does.
    static const float value = PathSuccessors::kDiagonalCost - PathSuccessors::kStraightCost;
    return value;
}

float Octile(const PathCell& a, const PathCell& b)
{
    // Widening before the subtraction keeps cells at opposite ends of the integer range from
    // overflowing.
    const int64_t dx = std::llabs(int64_t{a.x} - b.x);
    const int64_t dy = std::llabs(int64_t{a.y} - b.y);
    // A gap of 3 by 5 costs 5 straight steps plus 3 times the extra price of a diagonal.
    return static_cast<float>(std::max(dx, dy)) * 1.0f +
           static_cast<float>(std::min(dx, dy)) * Sqrt2Minus1();
}

float Scale(const pathmap::GetPathCost& cost, float h)
{
    // The functor adjusts the estimate first and the common scale is applied to its result.
    return cost.AdjustEstimate(h) * kScale;
}

// Both bounds belong to the rectangle, and a cell inside gets 0. With columns 2 to 5, column 0
// gives 2, column 3 gives 0 and column 7 gives 2.
void RectCellDistance(const PathCell& cell, const PathCell& low, const PathCell& high, int32_t& dx,
                      int32_t& dy)
{
    dx = cell.x < low.x ? low.x - cell.x : (cell.x > high.x ? cell.x - high.x : 0);
    dy = cell.y < low.y ? low.y - cell.y : (cell.y > high.y ? cell.y - high.y : 0);
}

float AreaHeuristic(const pathmap::GetPathCost& cost, const PathCell& cell, const PathCell& low,
                    const PathCell& high, const PathCell& toward)
{
    int32_t dx = 0;
    int32_t dy = 0;
    RectCellDistance(cell, low, high, dx, dy);
    const float ex = static_cast<float>(std::llabs(int64_t{cell.x} - toward.x));
    const float ey = static_cast<float>(std::llabs(int64_t{cell.y} - toward.y));
    const int64_t squares = int64_t{dx} * dx + int64_t{dy} * dy;
    // The straight distance to the rectangle counts in full, so gaps 3 and 4 add 5. The octile
    // distance to the toward cell adds 0.4 of itself, and inside the rectangle it is the only part
    // left, which still ranks the cells there.
    const float h = (std::min(ex, ey) * Sqrt2Minus1() + std::max(ex, ey)) * 0.4f +
                    Math::SqrtF(static_cast<float>(squares));
    return Scale(cost, h);
}

Math::Vector2f CellCentre(const IPathCells& cells, const PathCell& cell)
{
    // Half a cell moves from the corner to the centre: cell 10 with offset 8 lies at 2.5.
    return {static_cast<float>(cell.x) + 0.5f - cells.GetOffsetX(),
            static_cast<float>(cell.y) + 0.5f - cells.GetOffsetY()};
}
}  // namespace PathHeuristics

float OBB2fDistanceSq(const Math::OBB2f& a, const Math::OBB2f& b)
{
    // The edge distances hold only for boxes that are apart; a small box wholly inside a large one
    // would otherwise get a positive distance.
    if (!Separated(a, b))
    {
        return 0.0f;
    }
    return std::min(CornersToEdgesSq(a, b), CornersToEdgesSq(b, a));
}

float PointOBB2fDistanceSq(const Math::Vector2f& point, const Math::OBB2f& box)
{
    const Math::Vector2f d{point.x - box.centre.x, point.y - box.centre.y};
    float sum = 0.0f;
    for (int32_t i = 0; i < 2; ++i)
    {
        // Works in the box's own axes: a point 5 along an axis with half size 2 is 3 outside, and
        // within the half size it adds nothing. This needs axes of unit length at right angles.
        const float along = Math::Dot(d, box.axes[i]);
        const float extent = Math::FabsF(box.extents[i]);
        const float outside = Math::FabsF(along) > extent ? Math::FabsF(along) - extent : 0.0f;
        sum += outside * outside;
    }
    return sum;
}

bool IsOBB2fWithinDist(const Math::Vector2f& p, const Math::OBB2f& target,
                       const Math::OBB2f& searcher, float range)
{
    // A cheap circle test before the exact one. Half sizes 3 and 4 reach at most 5 from the
    // centre, less than their sum 7, so with non-negative sizes and range no box within range is
    // dropped.
    const float reach =
        searcher.extents[0] + searcher.extents[1] + target.extents[0] + target.extents[1] + range;
    const float dx = p.x - target.centre.x;
    const float dy = p.y - target.centre.y;
    if (dx * dx + dy * dy > reach * reach)
    {
        return false;
    }
    // The searcher keeps its orientation and size; only its centre moves to the tested point.
    Math::OBB2f moved = searcher;
    moved.centre = p;
    return OBB2fDistanceSq(moved, target) <= range * range;
}

TargetPathGoal MakeTargetPathGoal(const Math::OBB2f& searcherBox, const IPathCells& cells,
                                  const PathingParams& params, const pathmap::GetPathCost& cost,
                                  const Target& target, float range, const PathCell& start,
                                  const PathCell& goal, bool ignoreClearance)
{
    TargetPathGoal spec;
    spec.target = target;
    spec.searcherBox = searcherBox;
    spec.targetBox = Math::OBB2f{};
    spec.range = range;
    spec.start = start;
    spec.goal = goal;
    spec.params = params;
    spec.cost = &cost;
    spec.ignoreClearance = ignoreClearance;
    spec.width = cells.GetWidth();
    spec.height = cells.GetHeight();
    spec.cells = &cells;
    if (spec.target.GetKind() == Target::TK_Invalid)
    {
        // The position is read before Reset and put back afterwards, so an invalid target becomes
        // a plain position goal.
        const Math::Vector3f position = spec.target.GetPosition();
        spec.target.Reset();
        spec.target.SetPosition(position);
    }
    if (spec.target.GetKind() != Target::TK_Position)
    {
        if (const Entity* entity = spec.target.GetEntity())
        {
            // The footprint is taken once, so a target that moves later is not followed by this
            // spec.
            spec.targetBox = entity->GetFootprint();
        }
        else
        {
            // With no entity to measure against, the goal falls back to the position; a goal of
            // another kind therefore leaves here with a footprint.
            const Math::Vector3f position = spec.target.GetPosition();
            spec.target.Reset();
            spec.target.SetPosition(position);
        }
    }
    return spec;
}

bool TargetPathGoalReached(const TargetPathGoal& spec, const PathCell& cell)
{
    if (spec.target.GetKind() == Target::TK_Position)
    {
        // A position goal needs the exact goal cell; the range and both boxes play no part.
        return cell == spec.goal;
    }
    const Math::Vector2f p = PathHeuristics::CellCentre(*spec.cells, cell);
    return IsOBB2fWithinDist(p, spec.targetBox, spec.searcherBox, spec.range);
}

float TargetPathHeuristic(const TargetPathGoal& spec, const PathCell& cell, const PathCell& goal)
{
    float h = PathHeuristics::Octile(cell, goal);
    const int64_t sx = int64_t{cell.x} - spec.start.x;
    const int64_t sy = int64_t{cell.y} - spec.start.y;
    const int64_t gx = int64_t{cell.x} - goal.x;
    const int64_t gy = int64_t{cell.y} - goal.y;
    // The extra 3 applies within 7 cells of the start, more than 3 cells from the goal, on cells
    // the sparse grid does not call free. An offset of 3 and 4 from the start gives 25, below 49.
    // The distance tests come first, so the grid is queried only near the start.
    if (static_cast<float>(sx * sx + sy * sy) < 49.0f &&
        static_cast<float>(gx * gx + gy * gy) > 9.0f &&
        !IsSparseFree(*spec.cells, spec.params, cell))
    {
        // Added before scaling, so the functor and the common scale act on it too.
        h += 3.0f;
    }
    return PathHeuristics::Scale(*spec.cost, h);
}

bool IsFreeCell(const FreeCellGoal& spec, const PathCell& cell)
{
    const IPathCells& cells = *spec.cells;
    // A missing map waives its own test, so with neither map each cell counts as free.
    if (cells.HasPreciseMap() && cells.GetClearance(spec.params.layer, cell) < spec.params.size)
    {
        return false;
    }
    // Passing self keeps the searching entity from blocking the cells it stands on.
    return !cells.HasSparseGrid() ||
           cells.TestSparseCellFor(cell, spec.params.size, spec.params.movementClass,
                                   spec.params.blockMask, 0, spec.self) == IPathCells::kFree;
}

float FreeCellHeuristic(const PathCell& cell, const FreeCellGoal& spec)
{
    return PathHeuristics::AreaHeuristic(*spec.cost, cell, spec.low, spec.high, spec.toward);
}

bool IsRegionCellAcceptable(const RegionCellGoal& spec, const PathCell& cell)
{
    return IsAcceptableCell(*spec.cells, spec.params, spec.entityId, cell);
}

float RegionCellHeuristic(const PathCell& cell, const RegionCellGoal& spec)
{
    return PathHeuristics::AreaHeuristic(*spec.cost, cell, spec.low, spec.high, spec.toward);
}

RegionPathGoal MakeRegionPathGoal(const IPathCells& cells, const PathCell& goal,
                                  const PathingParams& params, uint32_t entityId)
{
    // The values fill the struct by position, so they must follow the order of its fields.
    return RegionPathGoal{&cells, goal, params, entityId, cells.GetWidth(), cells.GetHeight()};
}

bool IsRegionPathCellAcceptable(const RegionPathGoal& spec, const PathCell& cell)
{
    return IsAcceptableCell(*spec.cells, spec.params, spec.entityId, cell);
}

bool RegionPathGoalReached(const RegionPathGoal& spec, const PathCell& cell, const PathCell& goal)
{
    // Comparing cells first means the map queries run only on the goal itself; a goal that fails
    // them is not reached, even when the search stands on it.
    return cell == goal && IsRegionPathCellAcceptable(spec, cell);
}

float BoundedHeuristic(const PathCell& cell, const PathCell& goal)
{
    // No cost functor takes part, so the estimate ignores cover costs, unlike CellPathHeuristic.
    return PathHeuristics::Octile(cell, goal) * PathHeuristics::kScale;
}

float CellPathHeuristic(const pathmap::GetPathCost& cost, const PathCell& cell,
                        const PathCell& goal)
{
    return PathHeuristics::Scale(cost, PathHeuristics::Octile(cell, goal));
}
