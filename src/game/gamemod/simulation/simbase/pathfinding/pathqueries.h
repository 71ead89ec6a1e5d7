#pragma once

// Path queries over the sector map and the precise searches that need no entity: the nearest
// cell of a sector where a unit fits, the cost and length of the rest of a high route, whether
// a route exists within a distance, and the nearest passable point for a unit (any position:
// one outside the world, or not finite, is clamped into it first). Cells convert by the
// world's one rule (floor(x + half size)); a cell's centre is cell + 0.5 - half size.
// Simulation thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/grounddynamicsutils.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathhigh.h"

namespace pathmap
{
class IsPassable;
}
class Entity;
class IPathCells;
class PathPlan;
class PathPrecise;
class PathSectorMap;
class Target;
class PreciseMap;
struct PathRequest;

namespace PathQueries
{
// The sector exists, is alive and belongs to no building.
bool IsSectorUsable(const PathSectorMap& map, uint16_t id);
// The cell of the sector nearest (squared cell distance) to `position`'s cell whose clearance
// in the layer is at least `minClearance`; of equally near cells the first in rows from the
// sector's lowest row and column. False for an unusable sector or no such cell.
bool FindNearestCellInSector(const PathSectorMap& map, const IPathCells& cells,
                             const Math::Vector2f& position, uint16_t id, size_t layer,
                             int32_t minClearance, Math::Vector2f& centre);
// (10 + the straight distances between the centre cells from `index` to the route's end)^2
// x 0.5; 0 from the last sector on.
float EstimateHighPathCost(const std::vector<uint16_t>& route, const PathSectorMap& map,
                           size_t index);
// From `start` through the centres of the inner sectors to `end`; 0 for a route of fewer than
// two sectors or one that ends where it starts.
float HighPathLength(const std::vector<uint16_t>& route, const Math::Vector2f& start,
                     const PathSectorMap& map, const Math::Vector2f& end);
// A complete high route from `start` to `goal` whose length is at most `maxDistance` (the
// largest float: any length). False when the goal cell is not passable for the pass type or
// the route is partial. With a building's id as `targetEntity` the route may end in its
// sectors and its cells are no pass test.
bool CanReachWithin(PathHigh& high, const PathSectorMap& map, const PreciseMap& precise,
                    const Math::Vector2f& start, const Math::Vector2f& goal, int32_t footprint,
                    size_t passType, float maxDistance, int32_t budget, uint32_t targetEntity = 0);
// Whether a unit fits a cell: blocked when the occupancy grid holds something in the way of its
// destination square, too tight when the precise clearance in its layer is below its size.
struct CellFit
{
    bool blocked = false;
    bool tooTight = false;
};
CellFit TestCellForUnit(const IPathCells& cells, const PathingParams& params, const PathCell& cell);
// Before a sector route to a position (range at most 1): the nearest cell to the goal (budget
// 2048, searched towards the unit) where the unit fits and nobody else has a reservation. A
// found cell other than the goal's becomes the plan's substitute goal, with end action 1 when
// the target is within the range of its centre, else 3 (goal cell too tight) or 5 (blocked).
// `status`: 0 the goal cell itself, 1 another cell, 2 none (then the end action records why).
// False for a target without a position or one outside the world; true without change for an
// entity target or a range above 1.
bool ResolveHighPathGoal(float range, PathPrecise& precise, const Entity& entity,
                         const Target& target, const PathingParams& params, PathPlan& plan,
                         int32_t& status);
// CanReachWithin for an entity (its position, footprint and pass type) and a target: a building
// entity may be entered. True for an entity that does not walk (nothing to search for); false
// for a target without a position (none, gone, a direction).
bool CanReachTargetWithin(PathHigh& high, const PathSectorMap& map, const PreciseMap& precise,
                          const Entity& entity, const Target& target, float maxDistance,
                          int32_t budget);
// The sector route of an entity to a target (budget 8192), planned into `plan` (set afresh for
// the entity, the target and the range): from the entity's cell to the plan's goal cell, for
// the entity's footprint and pass type; a building target may be entered (the route may end in
// its sectors). With the precise searches a position goal is first moved off a cell the unit
// cannot take (ResolveHighPathGoal). A partial route (result.pathType 4) moves the plan's goal
// to the nearest cell of its last sector with end action 3; with a range of 1 or more the goal
// becomes the cell the search chose inside its last sector, approach 0, end action 1. False for
// an entity without a pathing layer, a target without a position and when no route is found
// (end action 3); result.pathType 1 is a complete route.
constexpr int32_t kHighPathBudget = 8192;
bool FindHighPathForEntity(PathHigh& high, const PathSectorMap& map, PathPrecise* precise,
                           const Entity& entity, const Target& target, float range,
                           int32_t desiredWidth, PathPlan& plan, std::vector<uint16_t>& route,
                           PathHigh::Result& result);
// The centre of the nearest cell to `from` (searched towards `toward`, budget 2048) where the
// unit fits; `from` is clamped into the world first.
bool FindNearestPassablePoint(PathPrecise& precise, const PreciseMap& map,
                              const Math::Vector2f& from, const Math::Vector2f& toward,
                              const PathRequest& request, Math::Vector2f& point);

// Whether a structure may stand on a footprint: the building box of the transform and the half
// extents (BuildingFootprint::BuildingOBB) must lie inside the world; with `checkCells`, every
// cell wholly inside it must also pass `canBuild`, or lie under a building (the first of its
// sector's) that `buildingBlocks` lets stand there. `stopAtFirst` ends the scan at the first
// refused cell. A grid without a sector map knows no buildings.
using BuildingBlocks = std::function<bool(uint32_t entityId)>;
bool CanBuildOnFootprint(const Math::Matrix43f& transform, const Math::Vector2f& halfExtents,
                         const pathmap::IsPassable& canBuild, const PathSectorMap* sectors,
                         bool checkCells, const BuildingBlocks& buildingBlocks, bool stopAtFirst);
}  // namespace PathQueries
