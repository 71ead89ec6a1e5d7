#pragma once

// The goal tests and heuristics of the precise searches, written once (the other names these
// pieces carry are listed in docs/design/pathfinding.md). Cells are integer (x, y); a cell's
// world centre is (x + 0.5 - offsetX, y + 0.5 - offsetY) of the map. The octile distance is
// max(|dx|, |dy|) x 1.0 + min(|dx|, |dy|) x (sqrt(2) - 1) with the single-precision sqrt(2) - 1
// computed from the two step costs; every heuristic but the bounded one ends by passing its
// value through the cost functor's AdjustEstimate and multiplying by the float 1.0001, so of two
// cells with the same f the one with the smaller estimate comes first.
//
// PathingParams fields as the searches read them: size (footprint size), clearedSize
// (destination size), layer (pass type: the precise-map layer), movementClass (priority) and
// blockMask (pass layer) of the sparse-grid test. The cost functor is carried beside them.

#include <cstdint>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/math/shapes.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

class IPathCells;
namespace pathmap
{
class GetPathCost;
}

namespace PathHeuristics
{
// sqrt(2) - 1 of the two float step costs.
float Sqrt2Minus1();
inline constexpr float kScale = 1.0001f;
float Octile(const PathCell& a, const PathCell& b);
// AdjustEstimate(h) x 1.0001.
float Scale(const pathmap::GetPathCost& cost, float h);
// Per axis: low - c below the range, c - high above it, else 0.
void RectCellDistance(const PathCell& cell, const PathCell& low, const PathCell& high, int32_t& dx,
                      int32_t& dy);
// (min(ex, ey) x (sqrt(2) - 1) + max(ex, ey)) x 0.4 + |RectCellDistance|, ex, ey the offsets from
// the toward cell; scaled.
float AreaHeuristic(const pathmap::GetPathCost& cost, const PathCell& cell, const PathCell& low,
                    const PathCell& high, const PathCell& toward);
// The world centre of a cell of the map.
Math::Vector2f CellCentre(const IPathCells& cells, const PathCell& cell);
}  // namespace PathHeuristics

// The squared distance between two oriented boxes (0 when they overlap).
float OBB2fDistanceSq(const Math::OBB2f& a, const Math::OBB2f& b);
// The squared distance from a point to an oriented box (0 inside).
float PointOBB2fDistanceSq(const Math::Vector2f& point, const Math::OBB2f& box);
// The searcher box, its centre moved to p, lies within range of the target box: false at once
// when |p - target centre|^2 exceeds (the four half extents + range)^2.
bool IsOBB2fWithinDist(const Math::Vector2f& p, const Math::OBB2f& target,
                       const Math::OBB2f& searcher, float range);

// The goal of a search to a target or position.
struct TargetPathGoal
{
    Target target;
    Math::OBB2f searcherBox;
    Math::OBB2f targetBox;
    float range = 0.0f;
    PathCell start;
    PathCell goal;
    PathingParams params;
    const pathmap::GetPathCost* cost = nullptr;
    bool ignoreClearance = false;
    int32_t width = 0;
    int32_t height = 0;
    const IPathCells* cells = nullptr;
};
// Copies the target; an invalid target becomes a position target at its position; any other
// than a position contributes its entity's footprint box, or becomes a position target when it
// has no entity.
TargetPathGoal MakeTargetPathGoal(const Math::OBB2f& searcherBox, const IPathCells& cells,
                                  const PathingParams& params, const pathmap::GetPathCost& cost,
                                  const Target& target, float range, const PathCell& start,
                                  const PathCell& goal, bool ignoreClearance);
// A position target: exactly the goal cell. Otherwise the searcher box on the cell's centre is
// within range of the target box.
bool TargetPathGoalReached(const TargetPathGoal& spec, const PathCell& cell);
// Octile to the goal, +3 for a cell closer than 7 cells to the start, farther than 3 from the
// goal and not free in the sparse grid; scaled.
float TargetPathHeuristic(const TargetPathGoal& spec, const PathCell& cell, const PathCell& goal);

// The goal of the nearest-cell search (filled by its caller).
struct FreeCellGoal
{
    const IPathCells* cells = nullptr;  // the world pathfinder's maps
    PathingParams params;
    const pathmap::GetPathCost* cost = nullptr;
    PathCell low;
    PathCell high;
    PathCell toward;
    const Entity* self = nullptr;  // never in its own way
};
// Clearance at least the footprint size (with a precise map) and a free sparse cell (with a
// sparse grid); a missing map imposes nothing.
bool IsFreeCell(const FreeCellGoal& spec, const PathCell& cell);
float FreeCellHeuristic(const PathCell& cell, const FreeCellGoal& spec);

// The goal of the nearest fitting, unreserved cell.
struct RegionCellGoal
{
    const IPathCells* cells = nullptr;
    uint32_t entityId = 0;  // the caller's own reservations are allowed
    PathingParams params;
    const pathmap::GetPathCost* cost = nullptr;
    PathCell low;
    PathCell high;
    PathCell toward;
};
// Clearance at least the footprint size, free of others' reservations for the destination
// size, and the sparse test (destination size, flags 1) not hard-blocked.
bool IsRegionCellAcceptable(const RegionCellGoal& spec, const PathCell& cell);
float RegionCellHeuristic(const PathCell& cell, const RegionCellGoal& spec);

// The goal of the short bounded search to a cell.
struct RegionPathGoal
{
    const IPathCells* cells = nullptr;
    PathCell goal;
    PathingParams params;
    uint32_t entityId = 0;
    int32_t width = 0;
    int32_t height = 0;
};
RegionPathGoal MakeRegionPathGoal(const IPathCells& cells, const PathCell& goal,
                                  const PathingParams& params, uint32_t entityId);
bool IsRegionPathCellAcceptable(const RegionPathGoal& spec, const PathCell& cell);
bool RegionPathGoalReached(const RegionPathGoal& spec, const PathCell& cell, const PathCell& goal);
// Octile x 1.0001, without a cost functor.
float BoundedHeuristic(const PathCell& cell, const PathCell& goal);

// Octile to the target sector's reference cell, scaled.
float CellPathHeuristic(const pathmap::GetPathCost& cost, const PathCell& cell,
                        const PathCell& goal);
