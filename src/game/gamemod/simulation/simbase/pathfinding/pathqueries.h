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
bool FindNearestCellInSector(const PathSectorMap& map, const PreciseMap& precise,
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
// the route is partial.
bool CanReachWithin(PathHigh& high, const PathSectorMap& map, const PreciseMap& precise,
                    const Math::Vector2f& start, const Math::Vector2f& goal, int32_t footprint,
                    size_t passType, float maxDistance, int32_t budget);
// The sector route of an entity to a target (budget 8192): from the entity's cell to the
// target's, for the entity's footprint and pass type; a building target may be entered (the
// route may end in its sectors). The goal cell inside the last sector is asked for when the
// range is 1 or more. False for an entity without a pathing layer, a target without a position
// and when no route is found; result.pathType 1 is a complete route, 4 a partial one.
constexpr int32_t kHighPathBudget = 8192;
bool FindHighPathForEntity(PathHigh& high, const PathSectorMap& map, const Entity& entity,
                           const Target& target, float range, int32_t desiredWidth,
                           std::vector<uint16_t>& route, PathHigh::Result& result);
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
