/*
 * Plans the path of one ground unit and answers questions about it. A request ends in a two-point
 * path, a precise search to the goal, or a route over sectors of which one leg at a time is
 * searched. The path state tells which of these holds, and the result codes become the owner's
 * next sub-state in HandleSearchResult. A found path runs through the manipulators and may then be
 * joined to the halting end of the previous path. The plan points at the goal kept beside it, so
 * goal and plan must be changed together. Saving, loading and the sync token each follow a fixed
 * field order.
 */
#include "game/gamemod/simulation/dynamics/grounddynamicspath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/simmanager.h"
#include "engine/corvane/world.h"
#include "engine/math/vector2helpers.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"
#include "game/gamemod/simulation/dynamics/simpathmanipulator.h"
#include "game/gamemod/simulation/dynamics/simpathsynclog.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/simbase/pathfinding/meleeapproach.h"
#include "game/gamemod/simulation/simbase/pathfinding/modhaltprocessor.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathfindingregistry.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsector.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"
#include "game/gamemod/simulation/states/overridesynctoken.h"

namespace
{
// The largest int32, standing for the start and goal cells of a plan that has no goal.
constexpr int32_t kNoCell = 2147483647;
// The four counters are shared by all units and serve as statistics: no decision here reads them,
// and they are neither saved nor written to the sync token.
uint64_t g_searches = 0;
uint64_t g_repaths = 0;
uint64_t g_failedLegs = 0;
uint64_t g_roundStatics = 0;

// The current tick, or 0 without a world, so that the timers below can still be computed.
int32_t Now()
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

// Drops the height: the world's z becomes the y of the 2D vector, which is why later code pairs
// position.y with z.
Math::Vector2f Ground(const Math::Vector3f& v)
{
    return {v.x, v.z};
}

// Both kinds mean there is nothing to head for; the searches test this before they use the goal's
// position.
bool IsEmptyGoal(const Target& target)
{
    return target.GetKind() == Target::TK_None || target.GetKind() == Target::TK_Invalid;
}

// Falls back to the plain conversion without maps, so the same-cell test of RequestPath also works
// on open land.
PathCell CellOf(const Math::Vector2f& point)
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    return maps != nullptr ? maps->CellOf(point)
                           : GroundDynamicsUtils::WorldToCell(point.x, point.y);
}

}  // namespace

// Names, nesting and order are all part of the token, so moving or renaming a value here changes
// it for the same path.
void AddSimPathToSyncLog(CRCBlock& block, const SimPath& path)
{
    static const Dictionary::Key s_position = keyedCRCEntry::s_dictionary.GetKey("position");
    static const Dictionary::Key s_direction = keyedCRCEntry::s_dictionary.GetKey("direction");
    OverrideSyncToken token(block, "SimPath");
    token.Value("currentWaypoint", path.GetCurrentWaypoint());
    token.Value("path size", static_cast<uint32_t>(path.GetSize()));
    for (size_t i = 0; i < path.GetSize(); ++i)
    {
        // Three characters, up to 11 for an int and the terminator need 15 bytes, so 16 hold any
        // index. Index 7 gives "WP     7".
        char name[16];
        std::snprintf(name, sizeof(name), "WP %5d", static_cast<int>(i));
        OverrideSyncToken point(block, name);
        AddCRCVector(block, s_position, path[i].position);
        AddCRCVector(block, s_direction, path[i].direction);
        point.Value("flags", path[i].flags);
        point.Value("delay", path[i].delay);
        point.Value("userData", path[i].extra);
    }
}

// Writes the route in a section with the same name as a point path's. The count goes in twice,
// under two keys, and both entries belong to the token.
void AddHighPathToSyncLog(CRCBlock& block, const std::vector<uint16_t>& waypoints,
                          uint32_t currentWaypoint)
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("SimPath");
    static const Dictionary::Key s_current = keyedCRCEntry::s_dictionary.GetKey("currentWaypoint");
    static const Dictionary::Key s_size = keyedCRCEntry::s_dictionary.GetKey("path size");
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("WaypointCount");
    static const Dictionary::Key s_waypoint = keyedCRCEntry::s_dictionary.GetKey("WP");
    const auto count = static_cast<uint32_t>(waypoints.size());
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_current, currentWaypoint);
    AddCRCValue(block, s_size, count);
    AddCRCValue(block, s_count, count);
    for (const uint16_t waypoint : waypoints)
    {
        AddCRCValue(block, s_waypoint, static_cast<unsigned short>(waypoint));
    }
    // No scope object closes this section, so a return added above would have to pop it too.
    PopCRCSection(block);
}

namespace
{
// The maps a sector route needs: the precise searches over their cells, the sector map and the
// high-level search.
bool HasSectorRoutes(const GroundMovementMaps* maps)
{
    // The search must work on the same sector map as the route, because a sector id has a meaning
    // only within the map that issued it.
    return maps != nullptr && maps->search != nullptr && maps->cells != nullptr &&
           maps->sectors != nullptr && maps->high != nullptr &&
           maps->search->GetSectorMap() == maps->sectors;
}

// An id may outlive its sector, so a route is checked again on its way: the id must be in the
// valid range, known to the map and still active.
bool SectorIsAlive(const PathSectorMap& sectors, uint16_t id)
{
    const PathSector* sector = sectors.GetSector(id);
    return id >= PathSectorMap::kFirstId && sector != nullptr && sector->active;
}

// Copies the points and the current waypoint. The two paths must be different objects, since
// clearing the target first would empty the source as well.
void CopyPath(SimPath& to, const SimPath& from)
{
    to.Clear();
    to.Reserve(from.GetSize());
    for (const SimPathPoint& point : from)
    {
        to.Append(point);
    }
    to.SetCurrentWaypoint(from.GetCurrentWaypoint());
}
}  // namespace

GroundDynamicsPath::GroundDynamicsPath(GroundDynamics& owner) : m_owner(owner)
{
    // The owner is still being built: the fields start as ResetPath leaves them.
    m_context.params.layer = 2;
    m_plan.startCellX = m_plan.startCellY = kNoCell;
    m_plan.goalCellX = m_plan.goalCellY = kNoCell;
    // The plan keeps a pointer to the goal in this object. That is why it is aimed again after
    // loading and why TakeSavedState hands over its own goal.
    m_plan.PointTargets(&m_planGoal, false);
    m_sectorPath.reserve(kReservedRouteSectors);
}

GroundDynamicsPath::~GroundDynamicsPath() = default;

// The order of adding is the order of running: each manipulator works on the path the one before
// it left.
void GroundDynamicsPath::AddManipulator(std::shared_ptr<SimPathManipulator> manipulator)
{
    m_manipulators.push_back(std::move(manipulator));
}

void GroundDynamicsPath::ClearRetries()
{
    m_retryCount = 0;
    m_nextPathfind = 0;
    m_loadDelayTicks = 0;
}

// Forgets the path for a new request but keeps a copy of one that was in use, which JoinSmoothHalt
// needs to bring a moving unit to a halt. The sector route is left as it is.
void GroundDynamicsPath::ResetPath()
{
    ClearRetries();
    m_lastNewPath = 0;
    // Must be decided before the state and the path are cleared below. With no path in use the
    // copy is emptied, so that an older path cannot be joined later.
    if (m_pathState == kPartial || m_pathState == kFull)
    {
        CopyPath(m_previousPath, m_path);
    }
    else
    {
        m_previousPath.Clear();
    }
    m_pathStyle = 1;
    m_pathState = kNone;
    m_path.Clear();
    // Drops the mark of an earlier partial path, which would otherwise make ShouldRepath wait
    // three intervals for a melee opponent.
    m_plan.endAct = PathPlan::kEndActNone;
    m_owner.ReleaseCell();
}

// Takes a ready path as it is, without search or manipulators. The route is dropped and the state
// is full, so CheckSectorProgress reports no sector route while it is followed.
void GroundDynamicsPath::SetPath(const SimPath& path)
{
    m_sectorPath.clear();
    m_sectorIndex = 0;
    CopyPath(m_path, path);
    m_lastNewPath = Now();
    m_pathState = kFull;
}

// Shortens the current path to where the unit can stop at its present speed and deceleration.
// Returns false when there is no path or no halt could be made; the sector route is gone in either
// case.
bool GroundDynamicsPath::HaltPath()
{
    m_sectorPath.clear();
    m_sectorIndex = 0;
    if (m_path.IsEmpty())
    {
        return false;
    }
    static ModHaltProcessor s_halt;
    const Entity& entity = m_owner.GetEntity();
    const Math::Vector2f heading = Ground(entity.GetHeading());
    const bool halted =
        s_halt.TruncateToHalt(m_path, Ground(entity.GetPosition()), heading,
                              m_owner.GetCurrentSpeed(), m_owner.GetDecelerationRate());
    m_pathState = halted ? kFull : kNone;
    return halted;
}

// Builds a path from the unit's position and heading to the given point and direction, without
// asking the grid. Equal positions make a turn on the spot.
void GroundDynamicsPath::BuildTwoPointPath(const Math::Vector2f& to,
                                           const Math::Vector2f& direction)
{
    const Entity& entity = m_owner.GetEntity();
    m_path.Clear();
    SimPathPoint first;
    first.position = Ground(entity.GetPosition());
    Math::Vector2NormalizeSafe(Ground(entity.GetHeading()), first.direction);
    // Both flag values contain bits that IsStop tests (0x3 & 0x5 = 1, 0x7 & 0x5 = 5), so each
    // point of this path counts as a stop.
    first.flags = 0x3;
    SimPathPoint second;
    second.position = to;
    second.direction = direction;
    second.flags = 0x7;
    m_path.Append(first);
    m_path.Append(second);
    m_path.SetCurrentWaypoint(0);
    m_pathState = kFull;
}

// Searches the way to the goal itself and puts it into the path. An empty goal gives kNoPath,
// which ends the move; a failed search gives kRetry, which may be tried again later. The path
// state is left to the callers, which set it before and take it back on failure.
int32_t GroundDynamicsPath::FullSearch(PathSearchResult& result)
{
    const Target& requested = m_owner.GetGoal();
    if (IsEmptyGoal(requested))
    {
        m_owner.ReleaseCell();
        return kNoPath;
    }
    // A melee approach closes with the opponent itself; other searches head for the plan's goal.
    const bool melee = IsCurrentMeleeTarget(requested, m_owner.GetEntity());
    const Target& goal = melee ? requested : GetHeadingGoal();
    // Goal and range belong together: origAP goes with the goal as requested, adjAP with the
    // plan's own, possibly substituted goal.
    const float range = melee ? m_plan.origAP : m_plan.adjAP;
    if (!m_sectorPath.empty())
    {
        // This path leads to the goal, so the route counts as travelled up to its last sector. A
        // route of 5 sectors gets index 4.
        m_sectorIndex = static_cast<uint32_t>(m_sectorPath.size() - 1);
    }
    m_path.Clear();
    m_owner.ReleaseCell();
    ++g_searches;
    const Entity& entity = m_owner.GetEntity();
    const Math::Vector2f from = Ground(entity.GetPosition());
    Math::Vector2f heading;
    Math::Vector2NormalizeSafe(Ground(entity.GetHeading()), heading);
    const Math::Vector2f to = Ground(goal.GetPosition());
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    if (maps == nullptr || maps->search == nullptr || maps->cells == nullptr)
    {
        // Open land: the straight leg.
        Math::Vector2f direction{to.x - from.x, to.y - from.y};
        Math::Vector2f normalised;
        Math::Vector2NormalizeSafe(direction, normalised);
        BuildTwoPointPath(to, normalised);
        // Zero searched cells mean that ShouldRepath adds no penalty for this path.
        result = PathSearchResult{PathSearchResult::kComplete, 0, false};
        RunManipulators(false);
        return kFound;
    }
    PathRequest request = PathRequest::ForEntity(entity);
    // Without a cost of its own the unit keeps the one the request was built with.
    if (m_owner.GetPathCost() != nullptr)
    {
        request.cost = m_owner.GetPathCost();
    }
    result = PathSearchResult{};
    // A unit closing with the entity it fights in melee approaches a free spot on the ring.
    m_owner.BeforePathSearch(GroundLookAhead::kSearchFull);
    PathQueries::PreciseRequest how;
    how.range = range;
    how.meleeApproach = melee;
    how.startPosition = from;
    how.startDirection = heading;
    const bool found =
        PathQueries::RequestPrecisePath(*maps->search, entity, request, goal, how, m_path, result);
    // Comes before the result is looked at, so that a goal footprint lifted for the search is put
    // back after a failed one too.
    m_owner.AfterPathSearch(GroundLookAhead::kSearchFull);
    // A search that reports success without any point is treated as a failure, since later code
    // relies on a found path having points.
    if (!found || m_path.IsEmpty())
    {
        m_path.Clear();
        return kRetry;
    }
    // Remembered in the plan because ShouldRepath holds back a new melee approach after a partial
    // path.
    if (result.pathType == PathSearchResult::kPartial)
    {
        m_plan.endAct = kEndActPartial;
    }
    // Counts the paths whose straight line would have crossed a static obstacle; the path itself
    // is not affected.
    if (maps->statics != nullptr && maps->statics->LineCrossesStaticObstacle(from, to))
    {
        ++g_roundStatics;
    }
    m_path.SetCurrentWaypoint(0);
    RunManipulators(false);
    return kFound;
}

// Refreshes the whole context before each run, because speeds, cost and style may have changed
// since the last search. The context is also saved and written to the sync token, so it stays
// meaningful after the run.
void GroundDynamicsPath::RunManipulators(bool partial)
{
    GroundDynamicsUtils::GetEntityPathingParams(&m_owner.GetEntity(), m_context.params);
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    m_context.cells = maps != nullptr ? maps->cells : nullptr;
    m_context.entity = &m_owner.GetEntity();
    m_context.pathCost = m_owner.GetPathCost();
    m_context.maxSpeed = m_owner.GetSpeed();
    m_context.currentSpeed = m_owner.GetCurrentSpeed();
    m_context.rotationRate = m_owner.GetRotationRate();
    m_context.style = m_pathStyle;
    // A leg ends somewhere on the route and not at the goal, so it gets a zero vector in place of
    // the ordered final direction.
    m_context.finalDirection = partial ? Math::Vector2f{0.0f, 0.0f} : m_owner.GetOptimalDirection();
    for (const auto& manipulator : m_manipulators)
    {
        if (manipulator->RunsFor(m_pathStyle))
        {
            manipulator->Manipulate(m_path, m_context);
            // A manipulator may add or remove points, so the next one starts from the first point
            // again.
            m_path.SetCurrentWaypoint(0);
        }
    }
}

// Chooses the cheapest way that fits: a turn or a straight leg without search, then a whole
// search, else a sector route with a precise leg. fullSearchOnly skips both the route and the
// joining with the previous path. Returns a code for HandleSearchResult.
int32_t GroundDynamicsPath::RequestPath(bool fullSearchOnly)
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    // Lives until the function returns and so covers each of the ways out below.
    const PathfindingRegistry::RequestScope timed(maps != nullptr ? maps->registry : nullptr);
    // Set before the outcome is known, so a failed request also starts the interval that
    // ShouldRepath measures.
    m_lastNewPath = Now();
    const Target& goal = m_owner.GetGoal();
    const Entity& entity = m_owner.GetEntity();
    const Math::Vector2f position = Ground(entity.GetPosition());
    // The position of a direction target holds the direction itself, so both path points lie at
    // the unit and differ in direction alone.
    if (goal.GetKind() == Target::TK_Direction)
    {
        Math::Vector2f direction;
        Math::Vector2NormalizeSafe(Ground(goal.GetPosition()), direction);
        BuildTwoPointPath(position, direction);
        RunManipulators(false);
        return kFound;
    }
    // Within one cell there is nothing to search. A unit following an entity is excepted and goes
    // on to the searches.
    if (!IsEmptyGoal(goal) && (m_pathStyle & kFollowEntityStyle) == 0 &&
        CellOf(position) == CellOf(Ground(goal.GetPosition())))
    {
        const Math::Vector2f to = Ground(goal.GetPosition());
        Math::Vector2f direction{to.x - position.x, to.y - position.y};
        // The unit stands exactly on the goal and the offset has no direction, so it keeps its
        // heading.
        if (direction.x == 0.0f && direction.y == 0.0f)
        {
            direction = Ground(entity.GetHeading());
        }
        Math::Vector2f normalised;
        Math::Vector2NormalizeSafe(direction, normalised);
        BuildTwoPointPath(to, normalised);
        RunManipulators(false);
        return kFound;
    }
    const auto searchWhole = [&]
    {
        m_pathState = kFull;
        // The -1 remains when FullSearch returns before writing a result; SearchPenalty treats it
        // like any small count and gives 0.
        m_llr = PathSearchResult{0, -1, true};
        const int32_t result = FullSearch(m_llr);
        if (result != kFound)
        {
            m_pathState = kNone;
            return result;
        }
        // Joining puts the rest of the old path in front, which a caller asking for the plain
        // search does not get.
        if (!fullSearchOnly)
        {
            JoinSmoothHalt();
        }
        return result;
    };
    if (fullSearchOnly || !HasSectorRoutes(maps) || IsEmptyGoal(goal))
    {
        // Searched whole: asked so, or no sector map to route over.
        return searchWhole();
    }
    // The route plans the goal afresh (a substitute cell, perhaps) for the goal the order asked.
    const Target& requested = IsEmptyGoal(m_planGoal) ? goal : m_planGoal;
    // The route is planned from the goal as asked, so it takes the range as asked; adjAP would
    // belong to a goal substituted earlier.
    const float range = m_plan.origAP;
    PathHigh::Result high;
    const bool routed = PathQueries::FindHighPathForEntity(
        *maps->high, *maps->sectors, maps->search, entity, requested, range,
        m_owner.GetHighwaySize(), m_plan, m_sectorPath, high);
    // Recorded even when no route was found, since the sync token contains it.
    m_hlr = PathSearchResult{high.pathType, high.numSearched, high.fullSearch};
    if (!routed || m_sectorPath.empty())
    {
        // No route over the sectors (the unit stands in no sector, say, on a cell it cannot
        // pass): the precise search may still lead it out, to the goal as asked.
        m_plan.Set(entity.GetPosition(), &requested, range);
        // Route and index are reset together: an index beyond the route's size would be refused
        // when a saved state is loaded.
        m_sectorPath.clear();
        m_sectorIndex = 0;
        return searchWhole();
    }
    // The first sector is where the route begins, so the unit heads for the second. A route of 5
    // gives index 1, a route of 1 gives min(1, 0) = 0.
    m_sectorIndex = std::min<uint32_t>(1, static_cast<uint32_t>(m_sectorPath.size() - 1));
    const uint16_t aim = LookAheadSectorOfRoute();
    int32_t result = kRetry;
    // Near the end of the route a leg would gain nothing over the search to the goal itself, so
    // that is made at once.
    if (SectorPathIsShort() || aim == m_sectorPath.back())
    {
        m_pathState = kFull;
        m_llr = PathSearchResult{0, -1, true};
        result = FullSearch(m_llr);
    }
    else
    {
        // Has to be set before the call, because PathToNextSector refuses to work in another
        // state.
        m_pathState = kPartial;
        result = PathToNextSector(aim);
    }
    if (result != kFound)
    {
        m_pathState = kNone;
        return result;
    }
    JoinSmoothHalt();
    return kFound;
}

// The sector that the look-ahead from the current index picks. Ids, cells and reference cells come
// from the same maps, and without sector routes the result is 0.
uint16_t GroundDynamicsPath::LookAheadSectorOfRoute() const
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    if (!HasSectorRoutes(maps))
    {
        return 0;
    }
    const PathSectorMap& sectors = *maps->sectors;
    return LookAheadSector({&m_sectorPath, m_sectorIndex}, kLookAhead, *maps->cells,
                           [&sectors](uint16_t id) { return SectorReferenceCell(sectors, id); });
}

bool GroundDynamicsPath::LookAheadReachesLastSector() const
{
    // The emptiness test must stay first, as back() on an empty vector is undefined.
    return !m_sectorPath.empty() && LookAheadSectorOfRoute() == m_sectorPath.back();
}

// Without a sector map a route counts as short, which leads the callers to the whole search.
bool GroundDynamicsPath::SectorPathIsShort() const
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    return maps == nullptr || maps->sectors == nullptr ||
           SectorPathIsShort(m_sectorPath, m_sectorIndex, *maps->sectors);
}

bool GroundDynamicsPath::SectorPathIsShort(const std::vector<uint16_t>& route, size_t index,
                                           const PathSectorMap& sectors)
{
    // True with at most two sectors after the current one: of 6 sectors, index 3 gives 6 >= 6,
    // while index 2 gives 5 and leaves the decision to the cost estimate. Adding to the index
    // avoids the unsigned wrap that size - 3 would have on a tiny route.
    return index + 3 >= route.size() ||
           PathQueries::EstimateHighPathCost(route, sectors, index) < kShortRouteCost;
}

// Searches one leg of the route. Returns kNoPath when no leg is being followed, kRetry when the
// next sector has vanished or the search failed, and kFound when a leg was found or the index has
// already passed the route's end.
int32_t GroundDynamicsPath::PathToNextSector(uint16_t sector)
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    if (m_pathState != kPartial || !HasSectorRoutes(maps))
    {
        return kNoPath;
    }
    if (m_sectorIndex >= m_sectorPath.size())
    {
        // Nothing of the route is left to search, so the path stays untouched.
        return kFound;
    }
    if (!SectorIsAlive(*maps->sectors, m_sectorPath[m_sectorIndex]))
    {
        return kRetry;
    }
    const Entity& entity = m_owner.GetEntity();
    const Math::Vector2f position = Ground(entity.GetPosition());
    Math::Vector2f heading;
    Math::Vector2NormalizeSafe(Ground(entity.GetHeading()), heading);
    PathRequest request = PathRequest::ForEntity(entity);
    if (m_owner.GetPathCost() != nullptr)
    {
        request.cost = m_owner.GetPathCost();
    }
    m_path.Clear();
    ++g_searches;
    PathSearchResult result;
    m_owner.BeforePathSearch(GroundLookAhead::kSearchLeg);
    const bool found = maps->search->FindPathToSector(maps->CellOf(position), m_path, result,
                                                      {&m_sectorPath, m_sectorIndex}, request,
                                                      kLookAhead, position, heading, sector);
    m_owner.AfterPathSearch(GroundLookAhead::kSearchLeg);
    // Kept for failed legs too, so that the number of cells searched still counts in ShouldRepath.
    m_llr = result;
    if (!found || m_path.IsEmpty())
    {
        ++g_failedLegs;
        m_path.Clear();
        return kRetry;
    }
    m_path.SetCurrentWaypoint(0);
    RunManipulators(true);
    return kFound;
}

namespace
{
float Distance(const Math::Vector2f& a, const Math::Vector2f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Either of two bits makes a stop: 0x3 and 0x7 are stops, 0x2 is not. JoinSmoothHalt clears the
// same mask to let a unit drive through a point.
bool IsStop(const SimPathPoint& point)
{
    return (point.flags & 0x5u) != 0;
}

// 1 when the path's first point ahead of the unit (from its index, at a distance, before any
// stop point) lies in front of it, 2 behind, 0 when there is none.
int32_t PathSideOfUnit(const SimPath& path, const Math::Vector2f& position,
                       const Math::Vector2f& heading)
{
    for (size_t i = path.GetCurrentWaypoint(); i < path.GetSize(); ++i)
    {
        const Math::Vector2f offset = path[i].position - position;
        // A point exactly at the unit gives no direction, so the next one is asked, unless this
        // one is a stop.
        if (offset.x != 0.0f || offset.y != 0.0f)
        {
            Math::Vector2f direction;
            Math::Vector2NormalizeSafe(offset, direction);
            // A right angle still counts as in front. With heading (1, 0), an offset of (3, 4)
            // becomes (0.6, 0.8) and gives 0.6, so 1; (-2, 0) gives -1, so 2.
            return direction.x * heading.x + direction.y * heading.y >= 0.0f ? 1 : 2;
        }
        if (IsStop(path[i]))
        {
            break;
        }
    }
    return 0;
}

// The old path's last heading and the new one's first run the same way (and the new path does
// not begin with a stop).
bool DirectionsJoin(const SimPath& previous, const SimPath& spare)
{
    if (previous.GetSize() < 2 || spare.GetSize() < 2 || IsStop(spare[0]))
    {
        return false;
    }
    const Math::Vector2f end = previous[previous.GetSize() - 1].position;
    Math::Vector2f in{0.0f, 0.0f};
    // Walks back from the last point but one, past points that share the end's position, because
    // those give no heading. With 3 points it looks at 1, then 0.
    for (size_t i = previous.GetSize() - 1; i-- > 0;)
    {
        if (Distance(previous[i].position, end) != 0.0f)
        {
            in = end - previous[i].position;
            break;
        }
    }
    const Math::Vector2f start = spare[0].position;
    Math::Vector2f out{0.0f, 0.0f};
    for (size_t i = 1; i < spare.GetSize(); ++i)
    {
        if (Distance(spare[i].position, start) != 0.0f)
        {
            out = spare[i].position - start;
            break;
        }
        if (IsStop(spare[i]))
        {
            break;
        }
    }
    // One of the paths has no heading at all, so nothing shows that they run on, and the stop
    // between them is kept.
    if ((in.x == 0.0f && in.y == 0.0f) || (out.x == 0.0f && out.y == 0.0f))
    {
        return false;
    }
    // Up to a right angle counts as the same way: (1, 0) and (0, 1) give 0 and join, (1, 0) and
    // (-1, 1) give -1 and do not.
    return in.x * out.x + in.y * out.y >= 0.0f;
}
}  // namespace

// The search of a path that begins at a given point and direction instead of at the unit. It
// writes into another path, so the current one survives a failure. Returns false without a usable
// map or goal, or when nothing was found.
bool GroundDynamicsPath::SearchFrom(const SimPathPoint& from, bool partial, SimPath& into,
                                    PathSearchResult& result) const
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    const Target& goal = GetHeadingGoal();
    if (maps == nullptr || maps->search == nullptr || maps->cells == nullptr ||
        IsEmptyGoal(m_owner.GetGoal()) || IsEmptyGoal(goal))
    {
        return false;
    }
    PathRequest request = PathRequest::ForEntity(m_owner.GetEntity());
    if (m_owner.GetPathCost() != nullptr)
    {
        request.cost = m_owner.GetPathCost();
    }
    result = PathSearchResult{};
    ++g_searches;
    if (partial)
    {
        if (!HasSectorRoutes(maps) || m_path.IsEmpty())
        {
            return false;
        }
        // Aims at the sector where the current leg ends, so that the replacement arrives at the
        // same place. The current path must therefore still be whole here.
        const PathCell end = maps->CellOf(m_path[m_path.GetSize() - 1].position);
        const uint16_t sector = maps->sectors->GetCell(end.x, end.y);
        m_owner.BeforePathSearch(GroundLookAhead::kSearchLeg);
        const bool found = maps->search->FindPathToSector(
            maps->CellOf(from.position), into, result, {&m_sectorPath, m_sectorIndex}, request,
            kLookAhead, from.position, from.direction, sector);
        m_owner.AfterPathSearch(GroundLookAhead::kSearchLeg);
        return found && !into.IsEmpty();
    }
    PathQueries::PreciseRequest how;
    how.range = m_plan.adjAP;
    how.startPosition = from.position;
    how.startDirection = from.direction;
    m_owner.BeforePathSearch(GroundLookAhead::kSearchFull);
    const bool found = PathQueries::RequestPrecisePath(*maps->search, m_owner.GetEntity(), request,
                                                       goal, how, into, result);
    m_owner.AfterPathSearch(GroundLookAhead::kSearchFull);
    return found && !into.IsEmpty();
}

// Lets a moving unit that has to turn round stop along its old path first: the old path is cut at
// the halting point, a new one is searched from there, and both are strung together. Each early
// return leaves the newly found path in use as it is.
void GroundDynamicsPath::JoinSmoothHalt()
{
    if (!m_owner.IsSmoothHalt() || m_owner.GetCurrentSpeed() == 0.0f || m_previousPath.IsEmpty())
    {
        return;
    }
    const Entity& entity = m_owner.GetEntity();
    const Math::Vector2f position = Ground(entity.GetPosition());
    Math::Vector2f heading;
    Math::Vector2NormalizeSafe(Ground(entity.GetHeading()), heading);
    const int32_t newSide = PathSideOfUnit(m_path, position, heading);
    const int32_t oldSide = PathSideOfUnit(m_previousPath, position, heading);
    // Both paths start on the same side, so the unit can change over without halting. When neither
    // shows a side, the halt is tried.
    if (newSide == oldSide && newSide != 0)
    {
        return;
    }
    static ModHaltProcessor s_halt;
    // Cuts the previous path in place, so it stays shortened even if the join is given up below.
    // The waypoint test ensures that at least one point is left to copy.
    if (!s_halt.TruncateToHalt(m_previousPath, position, heading, m_owner.GetCurrentSpeed(),
                               m_owner.GetDecelerationRate()) ||
        m_previousPath.GetCurrentWaypoint() >= m_previousPath.GetSize())
    {
        return;
    }
    const SimPathPoint haltPoint = m_previousPath[m_previousPath.GetSize() - 1];
    m_sparePath.Clear();
    PathSearchResult result;
    const bool partial = m_pathState == kPartial;
    if (!SearchFrom(haltPoint, partial, m_sparePath, result))
    {
        return;
    }
    // The search from the halting point replaces the first one's figures, as its path is the one
    // to be followed.
    m_llr = result;
    if (!partial && result.pathType == PathSearchResult::kPartial)
    {
        m_plan.endAct = kEndActPartial;
    }
    const bool joins = DirectionsJoin(m_previousPath, m_sparePath);
    // Cleared no earlier than here: SearchFrom still reads the end of this path for a leg.
    m_path.Clear();
    for (size_t i = m_previousPath.GetCurrentWaypoint(); i < m_previousPath.GetSize(); ++i)
    {
        m_path.Append(m_previousPath[i]);
    }
    // The index of the halting point. A cut path of 5 points at waypoint 2 hands over points 2, 3
    // and 4, so this is 2; the test above keeps the subtraction from wrapping.
    const size_t junction = m_path.GetSize() - 1;
    if (joins)
    {
        // The way goes on in about the same direction, so the unit need not stop at the join.
        m_path[junction].flags &= ~0x5u;
    }
    for (const SimPathPoint& point : m_sparePath)
    {
        m_path.Append(point);
    }
    m_path.SetCurrentWaypoint(0);
}

// Ticks to wait before the next try: a base growing with the retries already made, plus a draw
// bounded by 8. Retry counts 0 and 1 start from 12, 2 from 16, anything above from 24.
int32_t GroundDynamicsPath::RetryDelay(int32_t retryCount)
{
    constexpr int32_t kBase[5] = {12, 12, 16, 24, 24};
    const int32_t base = kBase[std::clamp(retryCount, 0, 4)];
    // With a world each call takes a draw from its generator, so an extra call can change the
    // draws that follow.
    const int32_t draw =
        g_World != nullptr ? static_cast<int32_t>(g_World->GetRandMax(8, FourLetterID("GRND"))) : 0;
    return base + draw;
}

// Turns a search result into the owner's next sub-state and schedules the retry. An unknown code
// leaves the choice to the caller's fallback.
int32_t GroundDynamicsPath::HandleSearchResult(int32_t result, int32_t fallbackSubState)
{
    switch (result)
    {
        case kFound:
            return GroundDynamics::SS_FollowingPath;
        case kNoPath:
            return GroundDynamics::SS_CantReach;
        case kRetry:
            // Once kMaxRetries tries are used up, another failure ends the move. A found path does
            // not clear the count here; ClearRetries does that.
            if (m_retryCount >= kMaxRetries)
            {
                return GroundDynamics::SS_CantReach;
            }
            // Uses the count before it is raised, so the first failure waits by entry 0 of the
            // table.
            m_nextPathfind = Now() + RetryDelay(m_retryCount);
            ++m_retryCount;
            return GroundDynamics::SS_WaitingForPath;
        default:
            return fallbackSubState;
    }
}

// Steps past the sector just entered and searches the next piece. Near the end of the route it
// changes from legs to the whole search, and that change is not taken back while the path lasts.
int32_t GroundDynamicsPath::ContinueToNextSector(int32_t currentSubState)
{
    ++m_sectorIndex;
    if (m_pathState != kFull && (SectorPathIsShort() || LookAheadReachesLastSector()))
    {
        m_pathState = kFull;
    }
    // Stays kRetry when there is no path state to continue from, so the unit waits and plans
    // again.
    int32_t result = kRetry;
    if (m_pathState == kPartial)
    {
        result = PathToNextSector(0);
    }
    else if (m_pathState == kFull)
    {
        result = FullSearch(m_llr);
    }
    if (result != kFound)
    {
        m_pathState = kNone;
    }
    return HandleSearchResult(result, currentSubState);
}

// Checks that the route ahead still exists, then finds the unit on it. A lost sector is reported
// before an entered one, because a leg into a vanished sector must not be continued.
int32_t GroundDynamicsPath::CheckSectorProgress()
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    if (m_pathState != kPartial || !HasSectorRoutes(maps))
    {
        return kNoSectorRoute;
    }
    const PathSectorMap& sectors = *maps->sectors;
    // The next sector always, then those within the look-ahead, must still be alive.
    float ahead = 0.0f;
    for (size_t i = m_sectorIndex; i < m_sectorPath.size(); ++i)
    {
        if (i > m_sectorIndex)
        {
            const Math::Vector2f from =
                maps->CentreOf(SectorReferenceCell(sectors, m_sectorPath[i - 1]));
            const Math::Vector2f to = maps->CentreOf(SectorReferenceCell(sectors, m_sectorPath[i]));
            ahead += Distance(from, to);
            // Written as a negation so that a distance that is not a number ends the check too.
            if (!(ahead < kLookAhead))
            {
                break;
            }
        }
        if (!SectorIsAlive(sectors, m_sectorPath[i]))
        {
            return kSectorLost;
        }
    }
    const PathCell cell = maps->CellOf(Ground(m_owner.GetEntity().GetPosition()));
    const uint16_t here = sectors.GetCell(cell.x, cell.y);
    // Looks from the current index onwards, so sectors may be skipped but not revisited. On the
    // route 4, 7, 9, 12 with index 1, a unit in 9 moves the index to 2; a unit back in 4 counts as
    // off the route.
    for (size_t i = m_sectorIndex; i < m_sectorPath.size(); ++i)
    {
        if (m_sectorPath[i] == here)
        {
            m_sectorIndex = static_cast<uint32_t>(i);
            return kSectorEntered;
        }
    }
    return kOffSectorRoute;
}

// Adds the centres from the current sector to the last one and does not clear the list it is
// given. Without a sector map nothing is added.
void GroundDynamicsPath::AppendSectorCenters(std::vector<Math::Vector2f>& centres) const
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    if (maps == nullptr || maps->sectors == nullptr)
    {
        return;
    }
    for (size_t i = m_sectorIndex; i < m_sectorPath.size(); ++i)
    {
        centres.push_back(maps->CentreOf(SectorReferenceCell(*maps->sectors, m_sectorPath[i])));
    }
}

// Ticks between path renewals, growing with the distance to the goal from 1 below 8 to 40 above
// 75. The negated comparison also gives 1 for a distance that is not a number.
int32_t GroundDynamicsPath::RepathInterval(float distance)
{
    if (!(distance >= 8.0f))
    {
        return 1;
    }
    if (distance > 75.0f)
    {
        return 40;
    }
    constexpr float k = 1.0f / 67.0f;
    // Linear between the two limits and cut to a whole number: for 41.5 it is 33.5 / 67 * 39 =
    // 19.5, cut to 19, plus 1, so 20.
    return static_cast<int32_t>((distance - 8.0f) * k * 39.0f) + 1;
}

// Extra ticks after an expensive search, so that costly paths are renewed less often. 256 cells
// give 0, 257 give 0 + 5 = 5, and 4096 give 10 + 5 = 15, each held to kMaxPenalty.
int32_t GroundDynamicsPath::SearchPenalty(int32_t numSearched)
{
    if (numSearched <= 256)
    {
        return 0;
    }
    // 64-bit so that any closed count gives a value; held to kMaxPenalty.
    const int64_t penalty = int64_t{numSearched} * 10 / 4096 + 5;
    return static_cast<int32_t>(std::min<int64_t>(penalty, kMaxPenalty));
}

// Tells whether the path is old enough and its goal has changed enough for a new search. It
// changes nothing and counts nothing; the caller reports a renewal through CountRepath.
bool GroundDynamicsPath::ShouldRepath() const
{
    const Target& goal = m_owner.GetGoal();
    if (goal.GetKind() == Target::TK_Direction || IsEmptyGoal(goal))
    {
        return false;
    }
    const Entity& entity = m_owner.GetEntity();
    const Math::Vector3f to = goal.GetPosition();
    const float dx = to.x - entity.GetPosition().x;
    const float dz = to.z - entity.GetPosition().z;
    const int32_t interval = RepathInterval(std::sqrt(dx * dx + dz * dz));
    const int32_t penalty = SearchPenalty(m_llr.numSearched);
    const int64_t elapsed = int64_t{Now()} - m_lastNewPath;
    // A goal 41.5 away whose last search closed 4096 cells waits 20 + 15 = 35 ticks, if the cap
    // allows the 15.
    if (elapsed < interval + penalty)
    {
        return false;
    }
    // The requested goal's cell, by the plan's own rule: a substitute goal never counts as a
    // move of the goal.
    const PathCell goalCell = GroundDynamicsUtils::WorldToCell(to.x, to.z);
    if (goalCell.x != m_plan.goalCellX || goalCell.y != m_plan.goalCellY)
    {
        return true;
    }
    // In the planned cell only a melee opponent gets a new approach; after a partial path, not
    // before three intervals.
    const Entity* opponent = goal.GetEntity();
    if (opponent == nullptr || MeleeExt::Of(*opponent) == nullptr ||
        !IsCurrentMeleeTarget(goal, entity))
    {
        return false;
    }
    // After a partial path the interval counts three times but the penalty once: 3 * 20 + 15 = 75
    // ticks for the same figures.
    return m_plan.endAct != kEndActPartial || elapsed >= int64_t{3} * interval + penalty;
}

// Estimates whether the way left is no longer than the distance, by whatever the sub-state offers:
// the straight line, the sector centres or the path's points.
bool GroundDynamicsPath::IsPathWithinDistance(float distance) const
{
    const Entity& entity = m_owner.GetEntity();
    const Math::Vector2f position = Ground(entity.GetPosition());
    const auto within = [&](const Target& target, float d)
    {
        if (IsEmptyGoal(target))
        {
            return false;
        }
        const Math::Vector3f at = target.GetPosition();
        const float dx = at.x - position.x;
        const float dz = at.z - position.y;
        // Compares squares, which saves the square root.
        return dx * dx + dz * dz <= d * d;
    };
    switch (m_owner.GetSubState())
    {
        case GroundDynamics::SS_WaitingForPath:
            // No path is known yet, so the straight line may take up half the distance at most,
            // leaving room for detours: for 20 the goal must be within 10.
            return within(GetHeadingGoal(), distance * 0.5f);
        case GroundDynamics::SS_WaitBlocked:
        case GroundDynamics::SS_FollowingPath:
        case GroundDynamics::SS_Halting:
        case GroundDynamics::SS_NextSector:
        {
            if (m_pathState == kPartial)
            {
                // Through the centres of the sectors left, starting at 10.
                if (distance < 10.0f)
                {
                    return false;
                }
                std::vector<Math::Vector2f> centres;
                AppendSectorCenters(centres);
                // The fixed 10 is added to the centre distances: with centres 12 and then 6
                // further on, the sum is 28, which is within 30 but not within 25.
                float sum = 10.0f;
                Math::Vector2f from = position;
                for (const Math::Vector2f& centre : centres)
                {
                    sum += Distance(from, centre);
                    from = centre;
                }
                return sum <= distance;
            }
            if (m_pathState != kFull)
            {
                return false;
            }
            // Measures from the unit to its current waypoint and on through the rest. With no
            // waypoint left the sum is 0.
            float sum = 0.0f;
            Math::Vector2f from = position;
            for (size_t i = m_path.GetCurrentWaypoint(); i < m_path.GetSize(); ++i)
            {
                const float ex = m_path[i].position.x - from.x;
                const float ey = m_path[i].position.y - from.y;
                sum += std::sqrt(ex * ex + ey * ey);
                from = m_path[i].position;
            }
            return sum <= distance;
        }
        case GroundDynamics::SS_CantReach:
            return false;
        case GroundDynamics::SS_Override:
            // The plan may have no goal while an override moves the unit; the owner's goal is then
            // measured instead.
            return IsEmptyGoal(GetHeadingGoal()) ? within(m_owner.GetGoal(), distance * 0.5f)
                                                 : within(GetHeadingGoal(), distance * 0.5f);
        // Left for a unit that has reached its goal or stopped: it has no way to go.
        default:
            return true;
    }
}

// Copies the goal first, because the plan keeps a pointer and must not refer to the caller's
// target.
void GroundDynamicsPath::SetPlanGoal(const Math::Vector2f& from, const Target& goal, float distance)
{
    m_planGoal = goal;
    m_plan.Set({from.x, 0.0f, from.y}, &m_planGoal, distance);
    if (IsEmptyGoal(goal))
    {
        // An empty goal has no cell, so whatever cells the plan worked out are replaced by the
        // marker.
        m_plan.startCellX = m_plan.startCellY = kNoCell;
        m_plan.goalCellX = m_plan.goalCellY = kNoCell;
    }
}

// The goal searches head for: the plan's adjusted one when there is one, else the requested goal.
// The reference points into this object's state, so it should not be kept across a new plan.
const Target& GroundDynamicsPath::GetHeadingGoal() const
{
    return m_plan.adjTarget != nullptr ? *m_plan.adjTarget : m_planGoal;
}

// Writes the path result and the manipulator context at each level, and the rest at the high level
// alone. The order of the entries is part of the token.
void GroundDynamicsPath::WriteSyncToken(CRCBlock& block) const
{
    OverrideSyncToken token(block, "GroundDynamicsPath");
    token.Value("gpr:pathResult", m_pathResult);
    m_context.GetSyncToken(block);
    if (g_World == nullptr || g_World->SyncCheckingLevel() != SimManager::SCL_High)
    {
        return;
    }
    token.Value("pathState", static_cast<uint32_t>(m_pathState));
    token.Value("pathStyle", m_pathStyle);
    token.Value("gpr:llr:bFullSearch", m_llr.bFullSearch);
    token.Value("gpr:llr:numSearched", static_cast<uint32_t>(m_llr.numSearched));
    token.Value("gpr:llr:pathType", static_cast<uint32_t>(m_llr.pathType));
    token.Value("gpr:hlr:bFullSearch", m_hlr.bFullSearch);
    token.Value("gpr:hlr:numSearched", static_cast<uint32_t>(m_hlr.numSearched));
    token.Value("gpr:hlr:pathType", static_cast<uint32_t>(m_hlr.pathType));
    token.Value("retryCount", m_retryCount);
    token.Value("nextPathfind", m_nextPathfind);
    token.Value("loadDelayTicks", m_loadDelayTicks);
    token.Value("lastNewPath", m_lastNewPath);
    m_plan.GetSyncToken(block);
    AddSimPathToSyncLog(block, m_path);
    AddHighPathToSyncLog(block, m_sectorPath, m_sectorIndex);
    OverrideSyncToken manipulators(block, "PathManipulators");
    manipulators.Value("ManipCount", static_cast<uint32_t>(m_manipulators.size()));
    for (const auto& manipulator : m_manipulators)
    {
        // Asks with the style of the last manipulator run, which can differ from the current path
        // style until the next run.
        manipulators.Value("ShouldRun", manipulator->RunsFor(m_context.style));
    }
}

void GroundDynamicsPath::SavedPath::Capture(const SimPath& path)
{
    points.assign(path.begin(), path.end());
    waypoint = path.GetCurrentWaypoint();
}

void GroundDynamicsPath::SavedPath::ApplyTo(SimPath& path) const
{
    path.Clear();
    path.Reserve(points.size());
    for (const SimPathPoint& point : points)
    {
        path.Append(point);
    }
    // Set after the points are in place, so that the index refers to the restored path.
    path.SetCurrentWaypoint(waypoint);
}

bool GroundDynamicsPath::SavedPath::IsValid() const
{
    // The index may equal the size, meaning that all points are passed: with 4 points, 0 to 4 are
    // accepted and 5 is not.
    return waypoint <= points.size();
}

// One field list serves saving and loading, with a const Self when saving, so the two cannot drift
// apart. Its order is the stored format: inserting or moving a field makes earlier saved states
// unreadable.
template <typename Self, typename Stream>
void GroundDynamicsPath::TransferSavedFields(Self& self, Stream& stream)
{
    auto& p = self.m_context.params;
    // Pointers cannot be stored, so a flag tells whether the plan heads for a substitute goal. It
    // travels with the plan's fields.
    bool substitute = self.m_plan.HasSubstituteGoal();
    stream.Transfer(self.m_pathState, self.m_pathStyle, self.m_planGoal);
    PathPlan::TransferSaved(self.m_plan, stream, substitute);
    if constexpr (!std::is_const_v<Self>)
    {
        // Aims the loaded plan's pointers at this object's goal, which has just been read.
        self.m_plan.PointTargets(&self.m_planGoal, substitute);
    }
    stream.Transfer(
        self.m_pathResult, self.m_hlr.pathType, self.m_hlr.numSearched, self.m_hlr.bFullSearch,
        self.m_llr.pathType, self.m_llr.numSearched, self.m_llr.bFullSearch, self.m_retryCount,
        self.m_nextPathfind, self.m_loadDelayTicks, self.m_lastNewPath, p.size, p.clearedSize,
        p.layer, p.passType, p.movementClass, p.blockMask, p.secondLayer, self.m_context.maxSpeed,
        self.m_context.currentSpeed, self.m_context.rotationRate, self.m_context.style,
        self.m_context.finalDirection);
}

void GroundDynamicsPath::SavedSectors::Capture(const std::vector<uint16_t>& sectors,
                                               uint32_t sectorIndex)
{
    ids.clear();
    ids.reserve(sectors.size());
    for (const uint16_t id : sectors)
    {
        ids.push_back(savedmembers::Id{id});
    }
    index = sectorIndex;
}

// Writes its two results only after the index and all ids have passed, so a refused record leaves
// route and index as they were.
bool GroundDynamicsPath::SavedSectors::ApplyTo(std::vector<uint16_t>& sectors,
                                               uint32_t& sectorIndex) const
{
    // The index may stand at the end (the route's last sector was left behind).
    if (index > ids.size())
    {
        return false;
    }
    std::vector<uint16_t> read;
    read.reserve(ids.size());
    for (const savedmembers::Id& id : ids)
    {
        // The stored ids are wider than the 16 bits of a sector id: 65535 passes, while 65536
        // would wrap to 0 and name another sector.
        if (id.value > 0xFFFFu)
        {
            return false;
        }
        read.push_back(static_cast<uint16_t>(id.value));
    }
    sectors = std::move(read);
    sectorIndex = index;
    return true;
}

// The order of paths, sectors and fields must match Load.
void GroundDynamicsPath::Save(WorldCommandWriteStream& stream) const
{
    SavedPath path;
    path.Capture(m_path);
    SavedPath previous;
    previous.Capture(m_previousPath);
    SavedSectors sectors;
    sectors.Capture(m_sectorPath, m_sectorIndex);
    stream.Transfer(path, previous, sectors);
    TransferSavedFields(*this, stream);
}

// Reads the fields straight into this object before checking them, so after a failure it is partly
// overwritten and must not be used. Both paths are held back in local records until everything has
// passed.
void GroundDynamicsPath::Load(WorldCommandReadStream& stream)
{
    SavedPath path;
    SavedPath previous;
    SavedSectors sectors;
    stream.Transfer(path, previous, sectors);
    TransferSavedFields(*this, stream);
    // The sectors come last in the condition because ApplyTo changes this object, and it runs only
    // once the other tests have passed.
    if (stream.HasFailed() || !path.IsValid() || !previous.IsValid() || m_pathState < kNone ||
        m_pathState > kFull || m_retryCount < 0 || !m_plan.HoldsValidSavedValues() ||
        !sectors.ApplyTo(m_sectorPath, m_sectorIndex))
    {
        stream.Fail();
        return;
    }
    path.ApplyTo(m_path);
    previous.ApplyTo(m_previousPath);
}

// Takes over a loaded state while keeping this object's owner and manipulators. The spare path is
// left out, being cleared before each use.
void GroundDynamicsPath::TakeSavedState(const GroundDynamicsPath& loaded)
{
    CopyPath(m_path, loaded.m_path);
    CopyPath(m_previousPath, loaded.m_previousPath);
    m_sectorPath = loaded.m_sectorPath;
    m_sectorIndex = loaded.m_sectorIndex;
    m_pathState = loaded.m_pathState;
    m_pathStyle = loaded.m_pathStyle;
    m_planGoal = loaded.m_planGoal;
    // Must be given this object's goal: a plain copy would leave pointers into the loaded object,
    // which may be gone soon after.
    m_plan.Assign(loaded.m_plan, &m_planGoal);
    m_pathResult = loaded.m_pathResult;
    m_hlr = loaded.m_hlr;
    m_llr = loaded.m_llr;
    m_retryCount = loaded.m_retryCount;
    m_nextPathfind = loaded.m_nextPathfind;
    m_loadDelayTicks = loaded.m_loadDelayTicks;
    m_lastNewPath = loaded.m_lastNewPath;
    // The context is copied field by field without its entity, cells and path cost pointers;
    // RunManipulators sets those again before they are used.
    m_context.params = loaded.m_context.params;
    m_context.maxSpeed = loaded.m_context.maxSpeed;
    m_context.currentSpeed = loaded.m_context.currentSpeed;
    m_context.rotationRate = loaded.m_context.rotationRate;
    m_context.style = loaded.m_context.style;
    m_context.finalDirection = loaded.m_context.finalDirection;
}

uint64_t GroundDynamicsPath::GetSearchCount()
{
    return g_searches;
}

uint64_t GroundDynamicsPath::GetRepathCount()
{
    return g_repaths;
}

uint64_t GroundDynamicsPath::GetFailedLegCount()
{
    return g_failedLegs;
}

uint64_t GroundDynamicsPath::GetRoundStaticCount()
{
    return g_roundStatics;
}

// Affects the figures of all units, since the counters are not kept per unit.
void GroundDynamicsPath::ResetCounts()
{
    g_searches = 0;
    g_repaths = 0;
    g_failedLegs = 0;
    g_roundStatics = 0;
}

void GroundDynamicsPath::CountRepath()
{
    ++g_repaths;
}
