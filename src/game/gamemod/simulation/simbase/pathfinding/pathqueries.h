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
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathhigh.h"

namespace pathmap
{
class IsPassable;
}
class CellMarkGrid;
class Entity;
class IPathCells;
class PathPlan;
class PathPrecise;
class PathSectorMap;
class PropertyBagGroup;
class SimPath;
class SparseGrid;
class Target;
class PreciseMap;
struct PathRequest;
struct PathSearchResult;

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
// The goal cell of a precise search to a target: the nearest cell to the target's cell (budget
// 2048, searched from it towards the unit's cell) where the unit fits and nobody else has a
// reservation (the search of ResolveHighPathGoal). `status` 0: the unit reaches the target from
// the cell (for a target entity: the unit's box on the cell's centre lies within `range` of the
// entity's footprint box, the test the precise search ends on; for a position: the cell is the
// target's own); 1: a cell from which it does not; 2: none found, and `cell` stays the
// target's cell. False when no cell was found or there is no precise map.
struct BoundedGoalCell
{
    bool found = false;
    PathCell cell;
    int32_t status = 2;
};
BoundedGoalCell FindBoundedGoalCell(PathPrecise& precise, const Entity& entity,
                                    const Target& target, const PathRequest& unit, float range);
// How RequestPrecisePath searches: into `range` of the target, from the start position and
// heading; `ignoreClearance` (budget 64, no goal-cell search), a melee approach (the ring of the
// entity being fought, no goal-cell search) and a wide clearance (the wide engine for
// wideClearance of 1 or more).
struct PreciseRequest
{
    float range = 0.0f;
    bool ignoreClearance = false;
    bool meleeApproach = false;
    int32_t wideClearance = 0;
    Math::Vector2f startPosition{0.0f, 0.0f};
    Math::Vector2f startDirection{0.0f, 1.0f};
};
constexpr int32_t kPrecisePathBudget = 4096;
constexpr int32_t kIgnoreClearanceBudget = 64;
// The precise path of an entity to a target. Unless clearance is ignored or the unit closes in
// melee, the goal is first moved to FindBoundedGoalCell's cell (none found: false, nothing
// searched); when the unit does not reach the target from there, the search heads for that
// cell's centre as a position, and a complete path to it is reported as partial (pathType 2).
// `unit` carries the cost the unit walks with (the melee approach reads the entity's own).
bool RequestPrecisePath(PathPrecise& precise, const Entity& entity, const PathRequest& unit,
                        const Target& target, const PreciseRequest& how, SimPath& path,
                        PathSearchResult& result);
// The short bounded searches (FindBoundedCell) from a cell towards a goal position: towards a
// point for a unit described by `unit` (budget factor 3; with a marking only marked cells, or
// with `avoidMarked` only cells not marked), and
// towards a point for an entity (its id, pathing parameters and footprint; budget factor 1.5).
// On success the found cell's centre.
constexpr float kBoundedTowardsFactor = 3.0f;
constexpr float kBoundedReachableFactor = 1.5f;
bool FindBoundedCellTowards(PathPrecise& precise, const PathCell& startCell,
                            const Math::Vector2f& goal, const CellMarkGrid* marking,
                            const PathRequest& unit, Math::Vector2f& point,
                            bool avoidMarked = false);
bool FindBoundedReachableCell(PathPrecise& precise, const Entity& entity,
                              const Math::Vector2f& goal, Math::Vector2f& point);

// The sector route for a blueprint that is not yet an entity, standing at `position`: as
// FindHighPathForEntity with range 0, the caller's pathing parameters and budget, no desired
// width and no goal-cell search. False for a blueprint without entity data.
bool FindHighPathForBlueprint(PathHigh& high, const PathSectorMap& map, PathPrecise* precise,
                              const PropertyBagGroup& blueprint, const Target& target,
                              const PathingParams& params, int32_t budget,
                              const Math::Vector3f& position, PathPlan& plan,
                              std::vector<uint16_t>& route, PathHigh::Result& result);
// The centre of the nearest cell to `from` (searched towards `toward`, budget 2048) where the
// unit fits: clearance of its size in the layer of its pass type and no occupant but `self` in
// the way; `from` and `toward` are clamped into the world first. False for a unit without a
// pass type (layer -1) or when no cell is found within the budget.
constexpr int32_t kNearestPassableBudget = 2048;
bool FindNearestPassablePoint(PathPrecise& precise, const Math::Vector2f& from,
                              const Math::Vector2f& toward, const PathRequest& request,
                              Math::Vector2f& point, const Entity* self = nullptr);
// The same for an entity searched from `position` towards itself, with the pass type of its
// ground or flight dynamics (none for other entities: false) and the world's footprint size
// for its extents; the entity is never in its own way.
bool FindNearestPassablePointForEntity(PathPrecise& precise, const Entity& entity,
                                       const Math::Vector2f& position, Math::Vector2f& point);

// Whether a structure may stand on a footprint: the building box of the transform and the half
// extents (BuildingFootprint::BuildingOBB) must lie inside the world; with `checkCells`, every
// cell wholly inside it must also pass `canBuild`, or lie under a building (the first of its
// sector's) that `buildingBlocks` lets stand there. `stopAtFirst` ends the scan at the first
// refused cell. A grid without a sector map knows no buildings.
using BuildingBlocks = std::function<bool(uint32_t entityId)>;
bool CanBuildOnFootprint(const Math::Matrix43f& transform, const Math::Vector2f& halfExtents,
                         const pathmap::IsPassable& canBuild, const PathSectorMap* sectors,
                         bool checkCells, const BuildingBlocks& buildingBlocks, bool stopAtFirst);
// No entity the filter accepts stands on the footprint: the building box as above must lie
// inside the world, and no entity the occupancy grid holds on its ground layer covers a cell
// wholly inside the box (the scan ends at the first one accepted).
using EntityFilter = std::function<bool(const Entity& entity)>;
bool IsFootprintFreeOfEntities(const Math::Vector2f& halfExtents, const SparseGrid& occupancy,
                               const Math::Matrix43f& transform, const EntityFilter& filter);
// The entities whose footprint cells on the ground layer (mask 2) cover a cell wholly inside the
// building box of the blueprint's simulation box at the transform, each once, into `group` (in
// the order the rows from the top are met). Nothing for a blueprint without entity data.
void CollectFootprintEntities(const PropertyBagGroup& blueprint, const SparseGrid& occupancy,
                              const Math::Matrix43f& transform, std::vector<Entity*>& group);
}  // namespace PathQueries
