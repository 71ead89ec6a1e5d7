#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/dynamics/buildingfootprint.h"
#include "game/gamemod/simulation/simbase/pathfinding/boxcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/ispassable.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsector.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"

namespace
{
constexpr int32_t kNearestBudget = 2048;

float HalfWidth(const PathSectorMap& map)
{
    return static_cast<float>(map.GetWidth()) * 0.5f;
}

float HalfHeight(const PathSectorMap& map)
{
    return static_cast<float>(map.GetHeight()) * 0.5f;
}

PathCell CellOf(const PathSectorMap& map, const Math::Vector2f& p)
{
    return GroundDynamicsUtils::WorldToCell(p.x, p.y, HalfWidth(map), HalfHeight(map));
}

// The world position of a sector's centre cell.
Math::Vector2f CentreOf(const PathSectorMap& map, const PathSector& sector)
{
    return {static_cast<float>(sector.centreX) + 0.5f - HalfWidth(map),
            static_cast<float>(sector.centreY) + 0.5f - HalfHeight(map)};
}

float Distance(const Math::Vector2f& a, const Math::Vector2f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The cell of a position clamped into a width x height map; a coordinate that is not a number
// counts as 0 (the world's middle).
PathCell ClampedCell(const Math::Vector2f& p, const PreciseMap& map)
{
    const float x = p.x == p.x ? p.x : 0.0f;
    const float y = p.y == p.y ? p.y : 0.0f;
    PathCell cell = GroundDynamicsUtils::WorldToCell(x, y, map.GetHalfWidth(), map.GetHalfHeight());
    cell.x = std::clamp(cell.x, 0, std::max(map.GetWidth() - 1, 0));
    cell.y = std::clamp(cell.y, 0, std::max(map.GetHeight() - 1, 0));
    return cell;
}
}  // namespace

namespace PathQueries
{
bool IsSectorUsable(const PathSectorMap& map, uint16_t id)
{
    const PathSector* sector = map.GetSector(id);
    return id >= PathSectorMap::kFirstId && sector != nullptr && sector->active &&
           sector->buildings.empty();
}

bool FindNearestCellInSector(const PathSectorMap& map, const PreciseMap& precise,
                             const Math::Vector2f& position, uint16_t id, size_t layer,
                             int32_t minClearance, Math::Vector2f& centre)
{
    if (!IsSectorUsable(map, id))
    {
        return false;
    }
    const PathSector& sector = *map.GetSector(id);
    const PathCell from = CellOf(map, position);
    bool found = false;
    int64_t best = 0;
    PathCell chosen;
    for (int32_t y = sector.y; y < sector.y + sector.height; ++y)
    {
        for (int32_t x = sector.x; x < sector.x + sector.width; ++x)
        {
            if (map.GetCell(x, y) != id || precise.GetCell(layer, x, y) < minClearance)
            {
                continue;
            }
            const int64_t dx = static_cast<int64_t>(x) - from.x;
            const int64_t dy = static_cast<int64_t>(y) - from.y;
            const int64_t d = dx * dx + dy * dy;
            if (!found || d < best)
            {
                found = true;
                best = d;
                chosen = {x, y};
            }
        }
    }
    if (found)
    {
        centre = {static_cast<float>(chosen.x) + 0.5f - HalfWidth(map),
                  static_cast<float>(chosen.y) + 0.5f - HalfHeight(map)};
    }
    return found;
}

float EstimateHighPathCost(const std::vector<uint16_t>& route, const PathSectorMap& map,
                           size_t index)
{
    if (route.empty() || index + 1 >= route.size())
    {
        return 0.0f;
    }
    float d = 10.0f;
    for (size_t i = index; i + 1 < route.size(); ++i)
    {
        const PathSector* a = map.GetSector(route[i]);
        const PathSector* b = map.GetSector(route[i + 1]);
        if (a != nullptr && b != nullptr)
        {
            d += Distance({static_cast<float>(a->centreX), static_cast<float>(a->centreY)},
                          {static_cast<float>(b->centreX), static_cast<float>(b->centreY)});
        }
    }
    return d * d * 0.5f;
}

float HighPathLength(const std::vector<uint16_t>& route, const Math::Vector2f& start,
                     const PathSectorMap& map, const Math::Vector2f& end)
{
    if (route.size() < 2 || route.front() == route.back())
    {
        return 0.0f;
    }
    float length = 0.0f;
    Math::Vector2f at = start;
    for (size_t i = 1; i + 1 < route.size(); ++i)
    {
        if (const PathSector* sector = map.GetSector(route[i]))
        {
            const Math::Vector2f next = CentreOf(map, *sector);
            length += Distance(at, next);
            at = next;
        }
    }
    return length + Distance(at, end);
}

bool CanReachWithin(PathHigh& high, const PathSectorMap& map, const PreciseMap& precise,
                    const Math::Vector2f& start, const Math::Vector2f& goal, int32_t footprint,
                    size_t passType, float maxDistance, int32_t budget)
{
    PathHigh::Request request;
    request.start = CellOf(map, start);
    request.goal = CellOf(map, goal);
    request.footprint = footprint;
    request.passType = passType;
    request.budget = budget;
    if (precise.GetCell(passType, request.goal.x, request.goal.y) == 0)
    {
        return false;
    }
    std::vector<uint16_t> route;
    PathHigh::Result result;
    if (!high.FindPath(request, route, result, nullptr) || result.pathType != 1)
    {
        return false;
    }
    return maxDistance == std::numeric_limits<float>::max() ||
           HighPathLength(route, start, map, goal) <= maxDistance;
}

bool FindHighPathForEntity(PathHigh& high, const PathSectorMap& map, const Entity& entity,
                           const Target& target, float range, int32_t desiredWidth,
                           std::vector<uint16_t>& route, PathHigh::Result& result)
{
    if (target.GetKind() == Target::TK_None || target.GetKind() == Target::TK_Invalid ||
        target.GetKind() == Target::TK_Direction)
    {
        return false;
    }
    PathingParams params;
    if (!GroundDynamicsUtils::GetEntityPathingParams(&entity, params) || params.layer < 0)
    {
        return false;
    }
    const Math::Vector3f from = entity.GetPosition();
    const Math::Vector3f to = target.GetPosition();
    if (!std::isfinite(to.x) || !std::isfinite(to.z))
    {
        return false;
    }
    PathHigh::Request request;
    request.start = CellOf(map, {from.x, from.z});
    request.goal = CellOf(map, {to.x, to.z});
    request.range = range;
    request.footprint = params.size;
    request.passType = static_cast<size_t>(params.layer);
    request.desiredWidth = desiredWidth;
    request.budget = kHighPathBudget;
    request.wantGoalCell = range >= 1.0f;
    const Entity* goalEntity = target.GetEntity();
    const EntityDynamics* goalDynamics =
        goalEntity != nullptr && goalEntity->GetController() != nullptr
            ? goalEntity->GetController()->GetDynamics()
            : nullptr;
    if (goalDynamics != nullptr && goalDynamics->GetDynamicsType() == EntityDynamics::DT_Building)
    {
        request.targetEntity = goalEntity->GetID();
    }
    PathCell goalCell;
    route.clear();
    return high.FindPath(request, route, result, request.wantGoalCell ? &goalCell : nullptr);
}

bool FindNearestPassablePoint(PathPrecise& precise, const PreciseMap& map,
                              const Math::Vector2f& from, const Math::Vector2f& toward,
                              const PathRequest& request, Math::Vector2f& point)
{
    const float halfW = map.GetHalfWidth();
    const float halfH = map.GetHalfHeight();
    const PathCell start = ClampedCell(from, map);
    const PathCell towardCell = ClampedCell(toward, map);
    PathCell found;
    if (!precise.FindNearestCell(request, towardCell, {map.GetWidth() - 1, map.GetHeight() - 1},
                                 found, start, {0, 0}, kNearestBudget))
    {
        return false;
    }
    point = {static_cast<float>(found.x) + 0.5f - halfW,
             static_cast<float>(found.y) + 0.5f - halfH};
    return true;
}

bool CanBuildOnFootprint(const Math::Matrix43f& transform, const Math::Vector2f& halfExtents,
                         const pathmap::IsPassable& canBuild, const PathSectorMap* sectors,
                         bool checkCells, const BuildingBlocks& buildingBlocks, bool stopAtFirst)
{
    const Math::OBB2f box = BuildingFootprint::BuildingOBB(transform, halfExtents);
    float reachX = 0.0f;
    float reachZ = 0.0f;
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        reachX += std::fabs(box.axes[axis].x) * box.extents[axis];
        reachZ += std::fabs(box.axes[axis].y) * box.extents[axis];
    }
    const Math::Vector2f low{box.centre.x - reachX, box.centre.y - reachZ};
    const Math::Vector2f high{box.centre.x + reachX, box.centre.y + reachZ};
    if (!std::isfinite(low.x) || !std::isfinite(low.y) || !std::isfinite(high.x) ||
        !std::isfinite(high.y) || !GroundDynamicsUtils::IsPointInsideWorld2D(low) ||
        !GroundDynamicsUtils::IsPointInsideWorld2D(high))
    {
        return false;
    }
    if (!checkCells)
    {
        return true;
    }
    const int32_t width = GroundDynamicsUtils::GetGridWidth();
    const int32_t height = GroundDynamicsUtils::GetGridHeight();
    bool result = true;
    ForEachCellRowInBox(box, static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f,
                        width, height,
                        [&](int32_t y, int32_t first, int32_t last)
                        {
                            for (int32_t x = first; x <= last && (result || !stopAtFirst); ++x)
                            {
                                if (canBuild.Passable(x, y))
                                {
                                    continue;
                                }
                                const PathSector* sector =
                                    sectors != nullptr ? sectors->GetSectorAt(x, y) : nullptr;
                                if (sector != nullptr && !sector->buildings.empty() &&
                                    buildingBlocks && !buildingBlocks(sector->buildings.front()))
                                {
                                    continue;
                                }
                                result = false;
                            }
                        });
    return result;
}
}  // namespace PathQueries
