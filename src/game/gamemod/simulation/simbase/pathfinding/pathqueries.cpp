/*
 * Answers movement and placement questions on two levels: routes over map sectors, and searches
 * over single cells. A sector query turns world positions into cells, runs the sector search and
 * writes the outcome into a PathPlan, whose end action tells why the unit will stop where it does.
 * A precise query first settles on a goal cell the unit can hold, then asks for a path to it.
 * Footprint queries instead walk the cells under a building's rotated box. No state is kept here
 * between calls: results go into the caller's output arguments, and the plan must be set before a
 * route is searched, since the search takes its goal from it.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/dynamics/buildingfootprint.h"
#include "game/gamemod/simulation/propertybags/datafilepath.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/boxcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/ispassable.h"
#include "game/gamemod/simulation/simbase/pathfinding/meleereach.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathgoal.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathplan.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsector.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"

namespace
{
// Both goal cell searches reach this through NearestUnreservedCell, so a change affects the sector
// plan's goal and the precise path's goal alike.
constexpr int32_t kNearestBudget = 2048;

// World coordinates have their origin in the middle of the map while cells count from a corner;
// this is the shift between the two. The multiplication is done in float so that an odd width
// keeps its half: 5 cells give 2.5.
float HalfWidth(const PathSectorMap& map)
{
    return static_cast<float>(map.GetWidth()) * 0.5f;
}

float HalfHeight(const PathSectorMap& map)
{
    return static_cast<float>(map.GetHeight()) * 0.5f;
}

// The second component of the vector is the world's z, not its height; callers build it as {x, z}.
PathCell CellOf(const PathSectorMap& map, const Math::Vector2f& p)
{
    return GroundDynamicsUtils::WorldToCell(p.x, p.y, HalfWidth(map), HalfHeight(map));
}

// The world position of a sector's centre cell.
Math::Vector2f CentreOf(const PathSectorMap& map, const PathSector& sector)
{
    // The added 0.5 moves from the cell's low corner to its middle. With a map 512 wide, centreX
    // 300 gives 300 + 0.5 - 256 = 44.5.
    return {static_cast<float>(sector.centreX) + 0.5f - HalfWidth(map),
            static_cast<float>(sector.centreY) + 0.5f - HalfHeight(map)};
}

// Used on world positions and on cell coordinates alike; a cell is one world unit wide, so both
// give lengths in the same unit.
float Distance(const Math::Vector2f& a, const Math::Vector2f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The id of a target entity with building dynamics, else 0.
uint32_t BuildingTargetId(const Target& target)
{
    const Entity* goalEntity = target.GetEntity();
    // Each link is tested before the next is followed, so a target without an entity, or an entity
    // without a controller or dynamics, ends in the result 0.
    const EntityDynamics* goalDynamics =
        goalEntity != nullptr && goalEntity->GetController() != nullptr
            ? goalEntity->GetController()->GetDynamics()
            : nullptr;
    return goalDynamics != nullptr && goalDynamics->GetDynamicsType() == EntityDynamics::DT_Building
               ? goalEntity->GetID()
               : 0;
}

// A target the route queries can head for: one with a position.
bool HasPosition(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    // This lists the kinds to refuse, so a kind added later is accepted unless it is named here.
    // It says nothing about the coordinates; callers test those for being finite themselves.
    return kind != Target::TK_None && kind != Target::TK_Invalid && kind != Target::TK_Direction;
}

// Counterpart of CellOf for the precise grid. It takes the offsets from the grid itself instead of
// deriving them from the sector map's size.
PathCell CellOfCells(const IPathCells& cells, const Math::Vector2f& p)
{
    return GroundDynamicsUtils::WorldToCell(p.x, p.y, cells.GetOffsetX(), cells.GetOffsetY());
}

Math::Vector2f CentreOfCells(const IPathCells& cells, const PathCell& cell)
{
    return {static_cast<float>(cell.x) + 0.5f - cells.GetOffsetX(),
            static_cast<float>(cell.y) + 0.5f - cells.GetOffsetY()};
}

// The nearest cell to the goal cell where the unit fits and nobody else holds a reservation,
// searched from the goal cell towards the unit's (budget 2048).
bool NearestUnreservedCell(PathPrecise& precise, const Entity& entity, const PathRequest& request,
                           const PathCell& unitCell, const PathCell& goalCell, PathCell& found)
{
    // Preset to the goal cell before the search. Callers must still go by the returned flag, since
    // the cell alone does not tell success from failure.
    found = goalCell;
    return precise.FindNearestReservedCell(entity.GetID(), request, goalCell, unitCell,
                                           kNearestBudget, nullptr, found);
}

// Walks the route from its first sector (ids without a record are skipped): at the first sector
// that belongs to a building the route is cut after it, and the plan heads for that building
// with end action 4.
void CutRouteAtBuilding(const PathSectorMap& map, std::vector<uint16_t>& route, PathPlan& plan)
{
    for (size_t i = 0; i < route.size(); ++i)
    {
        const PathSector* sector = map.GetSector(route[i]);
        // Ids without a record and sectors free of buildings leave route and plan as they are;
        // when no sector has a building, the whole call changes nothing.
        if (sector == nullptr || sector->buildings.empty())
        {
            continue;
        }
        // The building's own sector stays as the last one. If sector 12 holds a building, the
        // route 5, 9, 12, 7 becomes 5, 9, 12.
        route.resize(i + 1);
        // The first building listed stands for the sector, even when several share it.
        const Entity* building =
            g_World != nullptr ? g_World->GetEntityFromID(sector->buildings.front()) : nullptr;
        if (building != nullptr)
        {
            plan.SetSubstituteEntity(*building, PathPlan::kEndActAtEntity);
        }
        else
        {
            // With no world, or an id that no longer leads to an entity, there is nothing to head
            // for, so the plan keeps its goal and just the end action changes.
            plan.endAct = PathPlan::kEndActAtEntity;
        }
        return;
    }
}

// The cell of a position clamped into the map; a coordinate that is not a number counts as 0
// (the world's middle).
PathCell ClampedCell(const Math::Vector2f& p, const IPathCells& cells)
{
    // A value that is not a number is unequal to itself, which is what this comparison detects. It
    // has to happen before the conversion, as such a value has no defined integer form.
    const float x = p.x == p.x ? p.x : 0.0f;
    const float y = p.y == p.y ? p.y : 0.0f;
    PathCell cell = GroundDynamicsUtils::WorldToCell(x, y, cells.GetOffsetX(), cells.GetOffsetY());
    // The inner max keeps the upper bound from dropping to -1 on an empty grid; std::clamp is
    // undefined when its upper bound lies below the lower one.
    cell.x = std::clamp(cell.x, 0, std::max(cells.GetWidth() - 1, 0));
    cell.y = std::clamp(cell.y, 0, std::max(cells.GetHeight() - 1, 0));
    return cell;
}

// The sector route from `from` to the plan's goal cell, and what it makes of the plan: a failed
// search sets end action 3; a route through a building's sector (result kinds 2 and 3) is cut
// there; a partial route (kind 4) heads for the nearest cell of its last sector where the unit
// fits, approach 0, end action 3; with `useRange` the goal becomes the cell the search chose,
// approach 0, end action 1; end action 1 when none was set.
bool PlanHighPath(PathHigh& high, const PathSectorMap& map, PathPrecise* precise,
                  const Math::Vector2f& from, const Target& target, float range, bool useRange,
                  const PathingParams& params, int32_t desiredWidth, int32_t budget, PathPlan& plan,
                  std::vector<uint16_t>& route, PathHigh::Result& result)
{
    // The goal comes from the plan's adjusted target, not from `target`, so that a goal replaced
    // earlier is the one searched for. This requires that plan.Set has already run.
    const Math::Vector3f goal = plan.adjTarget->GetPosition();
    PathHigh::Request request;
    request.start = CellOf(map, from);
    request.goal = CellOf(map, {goal.x, goal.z});
    request.range = range;
    request.footprint = params.size;
    request.passType = static_cast<size_t>(params.layer);
    request.desiredWidth = desiredWidth;
    request.budget = budget;
    request.wantGoalCell = useRange;
    // The building id is taken from the original target, even if the plan now heads for another
    // cell.
    request.targetEntity = BuildingTargetId(target);
    // Starts as the requested cell, so it holds a usable value even if the search does not write
    // it. The search gets its address just when `useRange` is set.
    PathCell goalCell = request.goal;
    route.clear();
    if (!high.FindPath(request, route, result, useRange ? &goalCell : nullptr))
    {
        // A reason recorded earlier, such as a blocked goal found by ResolveHighPathGoal, is more
        // specific and is kept.
        if (plan.endAct == PathPlan::kEndActNone)
        {
            plan.endAct = PathPlan::kEndActTooTight;
        }
        return false;
    }
    if ((result.pathType == 2 || result.pathType == 3) && !route.empty())
    {
        CutRouteAtBuilding(map, route, plan);
    }
    if (result.pathType == 4 && !route.empty())
    {
        // A partial route: stop in its last sector, as near the target as the unit fits.
        const Math::Vector3f to = target.GetPosition();
        // Measured from the original target rather than the plan's goal, so the unit stops as near
        // as it can to what it was sent to.
        Math::Vector2f end{to.x, to.z};
        if (precise != nullptr && precise->GetPathCells() != nullptr)
        {
            Math::Vector2f nearest;
            // This fails when the last sector is inactive, holds a building or has no cell with
            // enough clearance. `end` then remains the target's own position.
            if (PathQueries::FindNearestCellInSector(map, *precise->GetPathCells(), end,
                                                     route.back(), request.passType, params.size,
                                                     nearest))
            {
                end = nearest;
            }
        }
        plan.adjAP = 0.0f;
        plan.SetSubstituteGoal(CellOf(map, end), PathPlan::kEndActTooTight);
        // Leaving here keeps the range step below from replacing the goal and the end action just
        // set.
        return true;
    }
    if (useRange)
    {
        // The range was already handed to the search that chose this cell, so the approach
        // distance drops to 0; keeping it would let the unit stop a further range short of the
        // chosen cell.
        plan.adjAP = 0.0f;
        plan.SetSubstituteGoal(goalCell, PathPlan::kEndActAsPlanned);
    }
    if (plan.endAct == PathPlan::kEndActNone)
    {
        plan.endAct = PathPlan::kEndActAsPlanned;
    }
    return true;
}
}  // namespace

namespace PathQueries
{
// The pointer test has to precede the reads of the sector's fields. Ids below kFirstId are refused
// whether or not the map has a record for them.
bool IsSectorUsable(const PathSectorMap& map, uint16_t id)
{
    const PathSector* sector = map.GetSector(id);
    return id >= PathSectorMap::kFirstId && sector != nullptr && sector->active &&
           sector->buildings.empty();
}

bool FindNearestCellInSector(const PathSectorMap& map, const IPathCells& cells,
                             const Math::Vector2f& position, uint16_t id, size_t layer,
                             int32_t minClearance, Math::Vector2f& centre)
{
    // Also guards the dereference that follows: a usable id is known to have a record.
    if (!IsSectorUsable(map, id))
    {
        return false;
    }
    const PathSector& sector = *map.GetSector(id);
    // The position may lie outside the sector; it merely serves as the point from which distances
    // are counted, in whole cells.
    const PathCell from = CellOf(map, position);
    bool found = false;
    int64_t best = 0;
    PathCell chosen;
    for (int32_t y = sector.y; y < sector.y + sector.height; ++y)
    {
        for (int32_t x = sector.x; x < sector.x + sector.width; ++x)
        {
            // The sector's rectangle can include cells that belong to other sectors, so each
            // cell's own id is compared before its clearance counts.
            if (map.GetCell(x, y) != id ||
                cells.GetClearance(static_cast<int32_t>(layer), {x, y}) < minClearance)
            {
                continue;
            }
            // Widened to 64 bits before squaring: a difference of 50000 cells squares to
            // 2,500,000,000, which is beyond the 32-bit maximum of 2,147,483,647.
            const int64_t dx = static_cast<int64_t>(x) - from.x;
            const int64_t dy = static_cast<int64_t>(y) - from.y;
            const int64_t d = dx * dx + dy * dy;
            // The strict comparison keeps the first of equally near cells in scan order, lowest y
            // and then lowest x. From cell (10, 10), the neighbour (10, 9) wins over (9, 10) and
            // (11, 10), all at squared distance 1.
            if (!found || d < best)
            {
                found = true;
                best = d;
                chosen = {x, y};
            }
        }
    }
    // Without a match `centre` keeps the caller's value, so it is valid only when true is
    // returned.
    if (found)
    {
        centre = {static_cast<float>(chosen.x) + 0.5f - HalfWidth(map),
                  static_cast<float>(chosen.y) + 0.5f - HalfHeight(map)};
    }
    return found;
}

// Sums the distances between sector centres from `index` to the end of the route, adds 10 and
// returns half the square. Legs of 30 and 40 cells give d = 80 and a cost of 3200. As the cost
// grows with the square, the costs of two parts of a route do not add up to that of the whole. At
// the last sector or past it the cost is 0.
float EstimateHighPathCost(const std::vector<uint16_t>& route, const PathSectorMap& map,
                           size_t index)
{
    if (route.empty() || index + 1 >= route.size())
    {
        return 0.0f;
    }
    // This base gives a route with at least one step left a cost of no less than 10 * 10 * 0.5 =
    // 50, even when its sectors have no records.
    float d = 10.0f;
    for (size_t i = index; i + 1 < route.size(); ++i)
    {
        const PathSector* a = map.GetSector(route[i]);
        const PathSector* b = map.GetSector(route[i + 1]);
        // A sector without a record drops both legs that touch it, unlike HighPathLength, which
        // bridges the gap with a straight line.
        if (a != nullptr && b != nullptr)
        {
            d += Distance({static_cast<float>(a->centreX), static_cast<float>(a->centreY)},
                          {static_cast<float>(b->centreX), static_cast<float>(b->centreY)});
        }
    }
    return d * d * 0.5f;
}

// Measures start, the centres of the sectors in between, then end; the centres of the first and
// last sectors are left out because the true end points stand in for them. From (0, 0) over a
// centre at (3, 4) to (3, 10) the length is 5 + 6 = 11.
float HighPathLength(const std::vector<uint16_t>& route, const Math::Vector2f& start,
                     const PathSectorMap& map, const Math::Vector2f& end)
{
    // A trip within one sector counts as length 0, however far apart the two points are, and so
    // meets any limit that is not negative.
    if (route.size() < 2 || route.front() == route.back())
    {
        return 0.0f;
    }
    float length = 0.0f;
    Math::Vector2f at = start;
    for (size_t i = 1; i + 1 < route.size(); ++i)
    {
        // `at` moves on just for sectors with a record, so the next leg runs straight from the
        // last known centre.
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
                    size_t passType, float maxDistance, int32_t budget, uint32_t targetEntity)
{
    PathHigh::Request request;
    request.start = CellOf(map, start);
    request.goal = CellOf(map, goal);
    request.footprint = footprint;
    request.passType = passType;
    request.budget = budget;
    request.targetEntity = targetEntity;
    // A zero in the precise map at the goal refuses the request before the costlier sector search.
    // A building target skips this test, so a zero at the building's own cell does not rule it
    // out.
    if (targetEntity == 0 && precise.GetCell(passType, request.goal.x, request.goal.y) == 0)
    {
        return false;
    }
    std::vector<uint16_t> route;
    PathHigh::Result result;
    // Only result kind 1 counts as reaching the goal. Kinds 2 and 3, which lead through a
    // building's sector, and the partial kind 4 also yield a route but are answered with false.
    if (!high.FindPath(request, route, result, nullptr) || result.pathType != 1)
    {
        return false;
    }
    // The largest float stands for no limit and saves measuring the route.
    return maxDistance == std::numeric_limits<float>::max() ||
           HighPathLength(route, start, map, goal) <= maxDistance;
}

bool CanReachTargetWithin(PathHigh& high, const PathSectorMap& map, const PreciseMap& precise,
                          const Entity& entity, const Target& target, float maxDistance,
                          int32_t budget)
{
    PathingParams params;
    // An entity without pathing parameters or with a negative layer is taken to reach everything,
    // even a target without a position, because this test comes first. FindHighPathForEntity
    // answers false in the same case. The negative layer must be sorted out before the cast to
    // size_t below.
    if (!GroundDynamicsUtils::GetEntityPathingParams(&entity, params) || params.layer < 0)
    {
        return true;
    }
    const Math::Vector3f point = target.GetPosition();
    if (!HasPosition(target) || !std::isfinite(point.x) || !std::isfinite(point.z))
    {
        return false;
    }
    const Math::Vector3f& from = entity.GetPosition();
    return CanReachWithin(high, map, precise, {from.x, from.z}, {point.x, point.z}, params.size,
                          static_cast<size_t>(params.layer), maxDistance, budget,
                          BuildingTargetId(target));
}

// The two flags are independent and can both be set. A grid that is absent raises no flag, so a
// result with neither set can also mean that nothing was there to test.
CellFit TestCellForUnit(const IPathCells& cells, const PathingParams& params, const PathCell& cell)
{
    CellFit fit;
    fit.blocked = cells.HasSparseGrid() &&
                  cells.TestSparseCell(cell, params.clearedSize, params.movementClass,
                                       params.blockMask, 0) != IPathCells::kFree;
    // Clearance is compared with `size`, whereas the occupancy test above uses `clearedSize`.
    fit.tooTight = cells.HasPreciseMap() && cells.GetClearance(params.layer, cell) < params.size;
    return fit;
}

// Settles the goal cell before the sector search and records in the plan why it differs from the
// target. False means that the target was unusable or that the cell search failed; `status` is
// written just when the search was run.
bool ResolveHighPathGoal(float range, PathPrecise& precise, const Entity& entity,
                         const Target& target, const PathingParams& params, PathPlan& plan,
                         int32_t& status)
{
    if (!HasPosition(target))
    {
        return false;
    }
    // With a larger range, or an entity as target, no single cell has to be held, so plan and
    // `status` stay as they are and true is returned.
    if (range > 1.0f || target.GetKind() == Target::TK_Entity)
    {
        return true;
    }
    const IPathCells* cells = precise.GetPathCells();
    const Math::Vector3f to = target.GetPosition();
    Math::Vector2f goal{to.x, to.z};
    if (cells == nullptr || !std::isfinite(goal.x) || !std::isfinite(goal.y) ||
        !GroundDynamicsUtils::IsPointInsideWorld2D(goal))
    {
        return false;
    }
    // Adjusts the goal for the unit's size before it becomes a cell; `to` keeps the target's
    // original position.
    GroundDynamicsUtils::ClampPointInsideWorld2DCells(goal, params.size);
    const Math::Vector3f from = entity.GetPosition();
    const PathCell startCell = CellOfCells(*cells, {from.x, from.z});
    const PathCell goalCell = CellOfCells(*cells, goal);
    PathRequest request = PathRequest::ForEntity(entity);
    // The caller's parameters replace those filled in from the entity, so the search and the fit
    // test below judge the same unit.
    request.params = params;
    PathCell found;
    const bool searched =
        NearestUnreservedCell(precise, entity, request, startCell, goalCell, found);
    status = !searched ? GS_NotSearched : found == goalCell ? GS_GoalFree : GS_Substitute;
    // Tests the goal cell that was asked for, not the one found: the flags explain why the goal
    // itself could not be used.
    const CellFit fit = TestCellForUnit(*cells, params, goalCell);
    switch (status)
    {
        case GS_GoalFree:
            if (plan.endAct == PathPlan::kEndActNone)
            {
                plan.endAct = PathPlan::kEndActAsPlanned;
            }
            break;
        case GS_Substitute:
        {
            const Math::Vector2f centre = CentreOfCells(*cells, found);
            // A substitute still within range of the target counts as arriving as planned. The
            // unit's own height is used for the point, as cells carry none.
            if (IsWithinDistShifted(entity, {centre.x, from.y, centre.y}, target, range))
            {
                plan.SetSubstituteGoal(found, PathPlan::kEndActAsPlanned);
            }
            else
            {
                // Too tight takes precedence here. Blocked is also the answer when neither flag is
                // set, for example when another unit has reserved the goal cell.
                plan.SetSubstituteGoal(
                    found, fit.tooTight ? PathPlan::kEndActTooTight : PathPlan::kEndActBlocked);
            }
            break;
        }
        default:
            // After a failed search blocked is preferred over too tight, the reverse of the order
            // above. With neither flag the end action stays unset, and PlanHighPath fills it in.
            if (plan.endAct == PathPlan::kEndActNone && fit.blocked)
            {
                plan.endAct = PathPlan::kEndActBlocked;
            }
            else if (plan.endAct == PathPlan::kEndActNone && fit.tooTight)
            {
                plan.endAct = PathPlan::kEndActTooTight;
            }
            break;
    }
    return searched;
}

bool FindHighPathForEntity(PathHigh& high, const PathSectorMap& map, PathPrecise* precise,
                           const Entity& entity, const Target& target, float range,
                           int32_t desiredWidth, PathPlan& plan, std::vector<uint16_t>& route,
                           PathHigh::Result& result)
{
    if (!HasPosition(target))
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
    // Must come before the goal is resolved, since that step writes its substitute goal and end
    // action into this plan.
    plan.Set(from, &target, range);
    if (precise != nullptr)
    {
        int32_t status = 0;
        // The result is ignored on purpose: the sector search runs even when no goal cell was
        // found, and what was learned is already in the plan.
        ResolveHighPathGoal(range, *precise, entity, target, params, plan, status);
    }
    // From a range of 1.0 the sector search picks the goal cell itself; below that the plan's goal
    // stands.
    return PlanHighPath(high, map, precise, {from.x, from.z}, target, range, range >= 1.0f, params,
                        desiredWidth, kHighPathBudget, plan, route, result);
}

// Plans for a unit that does not exist yet: `position` takes the place of the entity's, and the
// caller supplies the parameters and budget. With no entity to hold a reservation, the goal cell
// is not resolved beforehand, and range and desired width are 0.
bool FindHighPathForBlueprint(PathHigh& high, const PathSectorMap& map, PathPrecise* precise,
                              const PropertyBagGroup& blueprint, const Target& target,
                              const PathingParams& params, int32_t budget,
                              const Math::Vector3f& position, PathPlan& plan,
                              std::vector<uint16_t>& route, PathHigh::Result& result)
{
    const Math::Vector3f to = target.GetPosition();
    // Just the presence of the bag is required; none of its values are read here.
    if (FindLoadedBag<EntityExtInfo>(blueprint) == nullptr || !HasPosition(target) ||
        params.layer < 0 || !std::isfinite(to.x) || !std::isfinite(to.z) ||
        !std::isfinite(position.x) || !std::isfinite(position.z))
    {
        return false;
    }
    plan.Set(position, &target, 0.0f);
    return PlanHighPath(high, map, precise, {position.x, position.z}, target, 0.0f, false, params,
                        0, budget, plan, route, result);
}

BoundedGoalCell FindBoundedGoalCell(PathPrecise& precise, const Entity& entity,
                                    const Target& target, const PathRequest& unit, float range)
{
    BoundedGoalCell goal;
    const IPathCells* cells = precise.GetPathCells();
    const Math::Vector3f to = target.GetPosition();
    if (cells == nullptr || !HasPosition(target) || !std::isfinite(to.x) || !std::isfinite(to.z))
    {
        return goal;
    }
    const Math::Vector3f from = entity.GetPosition();
    const PathCell goalCell = CellOfCells(*cells, {to.x, to.z});
    goal.found = NearestUnreservedCell(precise, entity, unit, CellOfCells(*cells, {from.x, from.z}),
                                       goalCell, goal.cell);
    if (!goal.found)
    {
        // The caller gets the target's own cell back even on failure, but `found` stays false and
        // `status` is not set.
        goal.cell = goalCell;
        return goal;
    }
    const Entity* targetEntity = target.GetEntity();
    const bool hasDynamics = targetEntity != nullptr && targetEntity->GetController() != nullptr &&
                             targetEntity->GetController()->GetDynamics() != nullptr;
    if (hasDynamics)
    {
        // For a target with dynamics the found cell is measured against its footprint box, because
        // the target's own cell is often taken by the target itself. Status 0 means near enough; a
        // negative range counts as 0.
        goal.status = IsOBB2fWithinDist(CentreOfCells(*cells, goal.cell),
                                        GetEntityFootprintBox(*targetEntity), unit.footprint,
                                        std::max(range, 0.0f))
                          ? 0
                          : 1;
    }
    else
    {
        // Without a footprint the range plays no part: any cell other than the goal cell gives
        // status 1.
        goal.status = goal.cell == goalCell ? 0 : 1;
    }
    return goal;
}

bool RequestPrecisePath(PathPrecise& precise, const Entity& entity, const PathRequest& unit,
                        const Target& target, const PreciseRequest& how, SimPath& path,
                        PathSearchResult& result)
{
    const IPathCells* cells = precise.GetPathCells();
    const Math::Vector3f to = target.GetPosition();
    if (cells == nullptr || !HasPosition(target) || !std::isfinite(to.x) || !std::isfinite(to.z))
    {
        return false;
    }
    // The path starts at the requested position, which may differ from where the entity stands
    // now.
    const PathCell startCell = CellOfCells(*cells, how.startPosition);
    PathCell goalCell = CellOfCells(*cells, {to.x, to.z});
    // Declared out here because `heading` may point to it until the path search below has
    // finished.
    Target substitute;
    const Target* heading = &target;
    // When clearance is ignored or the approach is for melee, the search heads straight for the
    // target's own cell; otherwise a cell the unit can hold is required, and without one the
    // request fails before any path is searched.
    if (!how.ignoreClearance && !how.meleeApproach)
    {
        const BoundedGoalCell goal = FindBoundedGoalCell(precise, entity, target, unit, how.range);
        if (!goal.found)
        {
            return false;
        }
        goalCell = goal.cell;
        if (goal.status != 0)
        {
            const Math::Vector2f centre = CentreOfCells(*cells, goal.cell);
            // The substitute takes the found cell's centre but keeps the target's height.
            substitute.SetPosition({centre.x, to.y, centre.y});
            heading = &substitute;
        }
    }
    const int32_t budget = how.ignoreClearance ? kIgnoreClearanceBudget : kPrecisePathBudget;
    // The melee form takes the entity itself and is used just when no wide clearance is asked for.
    // A wideClearance of 1 or more selects the general form, even for a melee approach.
    const bool found =
        how.wideClearance < 1 && how.meleeApproach
            ? precise.FindPathToTarget(entity, path, result, startCell, goalCell, *heading,
                                       how.range, how.ignoreClearance, true, budget, 0,
                                       how.startPosition, how.startDirection)
            : precise.FindPathToTarget(unit, path, result, startCell, goalCell, *heading, how.range,
                                       how.ignoreClearance, budget, how.wideClearance,
                                       how.startPosition, how.startDirection);
    // A path that fully reaches the substitute has still not reached the real target, so it is
    // reported as partial. Other result kinds pass through unchanged.
    if (found && heading == &substitute && result.pathType == PathSearchResult::kComplete)
    {
        result.pathType = PathSearchResult::kPartial;
    }
    return found;
}

namespace
{
// Common part of the two bounded searches below, which differ in caller id, marking and budget
// factor. `point` is written on success alone.
bool BoundedCellCentre(PathPrecise& precise, const PathCell& startCell, const Math::Vector2f& goal,
                       uint32_t callerId, const PathRequest& unit, const CellMarkGrid* marking,
                       float budgetFactor, Math::Vector2f& point, bool avoidMarked = false)
{
    const IPathCells* cells = precise.GetPathCells();
    if (cells == nullptr || !std::isfinite(goal.x) || !std::isfinite(goal.y))
    {
        return false;
    }
    PathCell found;
    if (!precise.FindBoundedCell(startCell, CellOfCells(*cells, goal), callerId, unit, found,
                                 marking, budgetFactor, avoidMarked))
    {
        return false;
    }
    point = CentreOfCells(*cells, found);
    return true;
}
}  // namespace

bool FindBoundedCellTowards(PathPrecise& precise, const PathCell& startCell,
                            const Math::Vector2f& goal, const CellMarkGrid* marking,
                            const PathRequest& unit, Math::Vector2f& point, bool avoidMarked)
{
    // There is no entity in this query, so 0 is passed as the caller id.
    return BoundedCellCentre(precise, startCell, goal, 0, unit, marking, kBoundedTowardsFactor,
                             point, avoidMarked);
}

bool FindBoundedReachableCell(PathPrecise& precise, const Entity& entity,
                              const Math::Vector2f& goal, Math::Vector2f& point)
{
    const IPathCells* cells = precise.GetPathCells();
    // Needed although BoundedCellCentre tests the same pointer: the start cell is computed from
    // `cells` before that call is made.
    if (cells == nullptr)
    {
        return false;
    }
    const Math::Vector3f from = entity.GetPosition();
    return BoundedCellCentre(precise, CellOfCells(*cells, {from.x, from.z}), goal, entity.GetID(),
                             PathRequest::ForEntity(entity), nullptr, kBoundedReachableFactor,
                             point);
}

bool FindNearestPassablePoint(PathPrecise& precise, const Math::Vector2f& from,
                              const Math::Vector2f& toward, const PathRequest& request,
                              Math::Vector2f& point, const Entity* self)
{
    const IPathCells* cells = precise.GetPathCells();
    if (cells == nullptr || request.params.layer < 0)
    {
        return false;
    }
    // Both points are clamped into the map, so a position beyond the edge still starts the search
    // at a border cell, where the other cell queries refuse or leave it to the search.
    const PathCell start = ClampedCell(from, *cells);
    PathCell found;
    if (!precise.FindNearestCell(request, ClampedCell(toward, *cells), start, found, start, start,
                                 kNearestPassableBudget, self))
    {
        return false;
    }
    point = CentreOfCells(*cells, found);
    return true;
}

bool FindNearestPassablePointForEntity(PathPrecise& precise, const Entity& entity,
                                       const Math::Vector2f& position, Math::Vector2f& point)
{
    // Passing the position as both origin and direction makes this a search around that one spot,
    // and the entity goes along as `self`.
    return FindNearestPassablePoint(precise, position, position, PathRequest::ForEntity(entity),
                                    point, &entity);
}

namespace
{
// The building box of the transform and half extents, when its bounding corners lie inside the
// world.
bool BuildingBoxInsideWorld(const Math::Matrix43f& transform, const Math::Vector2f& halfExtents,
                            Math::OBB2f& box)
{
    // `box` is filled in even when the result is false, so callers must not use it without
    // checking the result.
    box = BuildingFootprint::BuildingOBB(transform, halfExtents);
    float reachX = 0.0f;
    float reachZ = 0.0f;
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        // Adds up how far the rotated box extends along each world axis; the y of an axis is world
        // z. Extents 4 and 2 with axes (0.8, 0.6) and (-0.6, 0.8) reach 3.2 + 1.2 = 4.4 in x and
        // 2.4 + 1.6 = 4.0 in z.
        reachX += std::fabs(box.axes[axis].x) * box.extents[axis];
        reachZ += std::fabs(box.axes[axis].y) * box.extents[axis];
    }
    const Math::Vector2f low{box.centre.x - reachX, box.centre.y - reachZ};
    const Math::Vector2f high{box.centre.x + reachX, box.centre.y + reachZ};
    // The finite tests stand first so that the world test sees real coordinates only.
    return std::isfinite(low.x) && std::isfinite(low.y) && std::isfinite(high.x) &&
           std::isfinite(high.y) && GroundDynamicsUtils::IsPointInsideWorld2D(low) &&
           GroundDynamicsUtils::IsPointInsideWorld2D(high);
}

// The rows of the occupancy grid's cells wholly inside the box.
void ForEachGridRowInBox(const Math::OBB2f& box, const SparseGrid& grid, const BoxRowVisitor& row)
{
    ForEachCellRowInBox(box, static_cast<float>(grid.GetWidth()) * 0.5f,
                        static_cast<float>(grid.GetHeight()) * 0.5f, grid.GetWidth(),
                        grid.GetHeight(), row);
}
}  // namespace

bool IsFootprintFreeOfEntities(const Math::Vector2f& halfExtents, const SparseGrid& occupancy,
                               const Math::Matrix43f& transform, const EntityFilter& filter)
{
    Math::OBB2f box;
    // A box that reaches outside the world is reported as not free, without looking at any entity.
    if (!BuildingBoxInsideWorld(transform, halfExtents, box))
    {
        return false;
    }
    bool free = true;
    SparseGrid::EntityList standing;
    ForEachGridRowInBox(box, occupancy,
                        [&](int32_t y, int32_t first, int32_t last)
                        {
                            // Once an entity is found, the remaining rows are still visited but
                            // end at once on this condition. If no cell lies wholly inside the
                            // box, the answer stays true.
                            for (int32_t x = first; x <= last && free; ++x)
                            {
                                // The list is reused from cell to cell, so it must be emptied or
                                // entities of earlier cells would be tested again.
                                standing.clear();
                                occupancy.CollectPredictedEntitiesInRect({x, y}, {x, y}, standing);
                                for (const Entity* entity : standing)
                                {
                                    // The filter decides who counts: an entity for which it
                                    // returns false may stand on the footprint.
                                    if (entity != nullptr && filter(*entity))
                                    {
                                        free = false;
                                        break;
                                    }
                                }
                            }
                        });
    return free;
}

void CollectFootprintEntities(const PropertyBagGroup& blueprint, const SparseGrid& occupancy,
                              const Math::Matrix43f& transform, std::vector<Entity*>& group)
{
    const EntityExtInfo* info = FindLoadedBag<EntityExtInfo>(blueprint);
    // Without the bag there is no box size, and `group` is left as it was.
    if (info == nullptr)
    {
        return;
    }
    const Math::OBB2f box =
        BuildingFootprint::BuildingOBB(transform, {info->simBoxX, info->simBoxZ});
    constexpr uint32_t kGroundLayer = 2;
    SparseGrid::EntityList found;
    ForEachGridRowInBox(
        box, occupancy,
        [&](int32_t y, int32_t first, int32_t last)
        {
            for (int32_t x = first; x <= last; ++x)
            {
                found.clear();
                occupancy.CollectCoreEntitiesInRect({x, y}, {x, y}, -1, kGroundLayer, found);
                for (Entity* entity : found)
                {
                    // An entity can turn up in several cells, and `group` is appended to rather
                    // than cleared. The search therefore also keeps out entities the caller had
                    // already put there.
                    if (std::find(group.begin(), group.end(), entity) == group.end())
                    {
                        group.push_back(entity);
                    }
                }
            }
        });
}

bool CanBuildOnFootprint(const Math::Matrix43f& transform, const Math::Vector2f& halfExtents,
                         const pathmap::IsPassable& canBuild, const PathSectorMap* sectors,
                         bool checkCells, const BuildingBlocks& buildingBlocks, bool stopAtFirst)
{
    Math::OBB2f box;
    if (!BuildingBoxInsideWorld(transform, halfExtents, box))
    {
        return false;
    }
    // With the cell checks off, lying inside the world is all that is required.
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
                            // `stopAtFirst` changes how many cells are examined, not the answer:
                            // `result` does not return to true once it is false. Without it,
                            // `buildingBlocks` is consulted for later cells as well.
                            for (int32_t x = first; x <= last && (result || !stopAtFirst); ++x)
                            {
                                if (canBuild.Passable(x, y))
                                {
                                    continue;
                                }
                                const PathSector* sector =
                                    sectors != nullptr ? sectors->GetSectorAt(x, y) : nullptr;
                                // An impassable cell is forgiven just when its sector has a
                                // building and the callback says that this building does not
                                // block. Without sectors or a callback, each impassable cell
                                // refuses the site. The first building listed is the one asked
                                // about.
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
