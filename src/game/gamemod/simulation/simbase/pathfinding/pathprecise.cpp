/*
 * Answers path and cell queries by running a grid A* engine with a policy built for that one
 * query. An Init call must come first, as it sets the cell source, sizes the shared tables and
 * creates the engines. A path query builds goal, context and policy, runs the engine, extracts the
 * corner cells and turns them into path points; a melee approach first tries a straight walk. A
 * cell query hands back one cell. Queries share the node table, the blocked-cell memo and the
 * corner list, so they must run one after another.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/queries/meleerecord.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/target/target.h"
#include "engine/math/scalar.h"
#include "game/gamemod/simulation/simbase/pathfinding/meleeapproach.h"
#include "game/gamemod/simulation/simbase/pathfinding/meleegoal.h"
#include "game/gamemod/simulation/simbase/pathfinding/meleereach.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathgoal.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathpolicies.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsector.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsuccessors.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

namespace
{
// Lengths up to this count as zero, so that no direction comes from dividing by a length of zero
// or nearly zero.
constexpr float kDegenerateLength = 1e-6f;

// Contexts and goals keep the address of this cost, so a cost object given by the caller has to
// live through the whole search.
const pathmap::GetPathCost& CostOf(const PathRequest& request)
{
    return request.cost != nullptr ? *request.cost : BasicPathCost::Get();
}

// A context starts a search: the memo of blocked cells forgets the last one's answers.
SuccessorContext ContextOf(const IPathCells& cells, const PathRequest& request,
                           BlockedCellMemo& memo)
{
    SuccessorContext context;
    // The context points at the cells, the cost and the memo without owning them; all three must
    // outlive it.
    context.cells = &cells;
    context.params = request.params;
    context.cost = &CostOf(request);
    // All searches of a PathPrecise share one memo, so building a second context while the first
    // is still in use would drop the first one's answers.
    memo.Begin();
    context.memo = &memo;
    return context;
}

// With wideClearance of 1 or more the search prefers cells that clear max(wideClearance, the
// unit's size).
SuccessorContext SearchContext(const IPathCells& cells, const PathRequest& request,
                               int32_t wideClearance, BlockedCellMemo& memo)
{
    SuccessorContext context = ContextOf(cells, request, memo);
    if (wideClearance >= 1)
    {
        // A unit of size 3 gets 3 for a wideClearance of 2, and 5 for a wideClearance of 5. At 0
        // or below the field keeps its default.
        context.wideClearance = std::max(wideClearance, request.params.size);
    }
    return context;
}

// Runs the engine from the start cell and reports it in the result record.
GridAStar::Result RunSearch(GridAStar& engine, const PathCell& startCell, const PathCell& goalCell,
                            IAStarPolicy& policy, int32_t budget, PathSearchResult& result)
{
    const GridAStar::Result found = engine.Run({startCell}, goalCell, policy, budget);
    // The engine's value is stored unconverted, so the values of GridAStar::Result have to agree
    // with the constants of PathSearchResult.
    result.pathType = found;
    result.numSearched = engine.GetClosedCount();
    // With a budget of 500, 500 closed nodes set the flag and 499 do not. It tells nothing about
    // whether a path was found; pathType does that.
    result.bFullSearch = engine.GetClosedCount() == budget;
    return found;
}

// Does not test the length itself: callers compare it with kDegenerateLength first. They pass it
// in because they have already computed it.
Math::Vector2f Unit(const Math::Vector2f& v, float length)
{
    return {v.x / length, v.y / length};
}

// The start direction as a unit vector; a zero direction faces +z, the heading of a new entity.
Math::Vector2f StartUnit(const Math::Vector2f& direction)
{
    const float length = Math::Length(direction);
    // For example (3, 4) has length 5 and becomes (0.6, 0.8).
    return length > kDegenerateLength ? Unit(direction, length) : Math::Vector2f{0.0f, 1.0f};
}

// Appends a stop point at p facing along its leg; a leg too short for a direction (p on the last
// point) takes the start direction.
void AppendStop(SimPath& path, const Math::Vector2f& p, const Math::Vector2f& startUnit)
{
    // The path must already hold a point here; ConvertCellsToPath appends the start point before
    // its first call.
    const Math::Vector2f previous = path.Back().position;
    const Math::Vector2f step = p - previous;
    const float length = Math::Length(step);
    SimPathPoint point;
    point.position = p;
    // The direction is that of the leg arriving at p, not of the one leaving it: from (2, 2) to
    // (2, 6) it is (0, 1).
    point.direction = length > kDegenerateLength ? Unit(step, length) : startUnit;
    point.flags = SimPath::kStopPoint;
    path.Append(point);
}
}  // namespace

PathRequest PathRequest::ForEntity(const Entity& entity)
{
    PathRequest request;
    request.footprint = GetEntityFootprintBox(entity);
    GroundDynamicsUtils::GetEntityPathingParams(&entity, request.params);
    request.cost = &BasicPathCost::Get();
    return request;
}

PathPrecise::PathPrecise() : m_workspace("SIM-PreciseAstar")
{
    // Room for usual queries, not a limit: the lists can still grow, and clearing the corner list
    // keeps its capacity for the next query.
    m_cornerCells.reserve(kReservedCells);
    m_meleeObstacles.reserve(kReservedMeleeObstacles);
}

PathPrecise::~PathPrecise()
{
    for (std::unique_ptr<GridAStar>& engine : m_engines)
    {
        // The engines were built on m_workspace, so they are released while it still exists.
        engine.reset();
    }
}

void PathPrecise::Init(const SparseGrid* sparseGrid, const ReservationMap* reservationMap,
                       const PreciseMap* preciseMap)
{
    // The adapter is a member, so the m_cells pointer set by the next call stays valid as long as
    // this object does.
    m_ownCells = PreciseMapCells(preciseMap, sparseGrid, reservationMap);
    Init(m_ownCells);
}

void PathPrecise::Init(const IPathCells& cells)
{
    // Only the address is kept. Calling Init again replaces the engines, so references obtained
    // from GetEngine do not survive it.
    m_cells = &cells;
    m_workspace.GetTable().Resize(cells.GetHeight(), cells.GetWidth());
    m_blockedMemo.Resize(cells.GetWidth(), cells.GetHeight());
    CreateEngines();
}

void PathPrecise::CreateEngines()
{
    for (uint32_t i = 0; i < kEngineCount; ++i)
    {
        // These two are the engines that FindPathToSector runs with the constant kSectorBudget;
        // the others get their budget from a query's arguments.
        const bool fixedBudget = i == kSector || i == kSectorWide;
        // The old engine goes before its successor is built, so that two engines for one slot
        // never exist on the workspace together.
        m_engines[i].reset();
        m_engines[i] = std::make_unique<GridAStar>(m_workspace, fixedBudget);
    }
}

bool PathPrecise::Refuses(const PathCell& cell) const
{
    // Reads m_cells without a null test, so each query checks m_cells first; in the combined
    // conditions that check has to stay on the left.
    return !m_cells->Contains(cell);
}

bool PathPrecise::FindPathToTarget(const Entity& entity, SimPath& path, PathSearchResult& result,
                                   const PathCell& startCell, const PathCell& goalCell,
                                   const Target& target, float range, bool ignoreClearance,
                                   bool meleeApproach, int32_t budget, int32_t wideClearance,
                                   const Math::Vector2f& startPosition,
                                   const Math::Vector2f& startDirection)
{
    const PathRequest unit = PathRequest::ForEntity(entity);
    const Entity* victim = target.GetEntity();
    // The melee branch needs the caller's wish, a target that is an entity, and that entity being
    // the attacker's current melee target. If one is lacking, the ordinary search runs. The null
    // test comes before the victim is dereferenced below.
    if (!meleeApproach || victim == nullptr || !IsCurrentMeleeTarget(target, entity))
    {
        return FindPathToTarget(unit, path, result, startCell, goalCell, target, range,
                                ignoreClearance, budget, wideClearance, startPosition,
                                startDirection);
    }
    // Range and wideClearance are not passed on: the melee radii decide how near the path must
    // come.
    return FindMeleeApproach(entity, *victim, unit, path, result, startCell, goalCell, target,
                             ignoreClearance, budget, startPosition, startDirection);
}

bool PathPrecise::FindMeleeApproach(const Entity& attacker, const Entity& victim,
                                    const PathRequest& unit, SimPath& path,
                                    PathSearchResult& result, const PathCell& startCell,
                                    const PathCell& goalCell, const Target& target,
                                    bool ignoreClearance, int32_t budget,
                                    const Math::Vector2f& startPosition,
                                    const Math::Vector2f& startDirection)
{
    if (m_cells == nullptr || !m_cells->HasPreciseMap())
    {
        return false;
    }
    // Cleared before the straight walk is tried, so that after a direct approach GetCells is empty
    // instead of showing an earlier query's corners.
    m_cornerCells.clear();
    const MeleeRadii radii = GetMeleeRadii(attacker, victim);
    const Math::OBB2f box = GetEntityFootprintBox(victim);
    // A negative target radius cannot serve as a gathering distance, so the length of the box
    // extents takes its place: extents of 3 and 4 give 5. The direct approach below still receives
    // the negative value.
    const float gatherRadius =
        radii.target >= 0.0f
            ? radii.target
            : std::sqrt(box.extents[0] * box.extents[0] + box.extents[1] * box.extents[1]);
    GatherMeleeObstacles(attacker, victim, radii.attacker, gatherRadius, m_meleeFighters,
                         m_meleeObstacles);
    // Tried before the cell checks and the search: a successful straight walk closes no nodes, is
    // reported as complete with 0 searched, and does not depend on the start or goal cell being on
    // the map.
    if (TryDirectApproach(victim, path, attacker, unit.params, startPosition, startDirection,
                          radii.attacker, radii.target, m_meleeObstacles))
    {
        result = PathSearchResult{PathSearchResult::kComplete, 0, false};
        return true;
    }
    if (Refuses(startCell) || Refuses(goalCell))
    {
        result = PathSearchResult{};
        return false;
    }
    // A victim with a melee record is approached around its position, one without around its
    // footprint box. The same flag picks the goal set-up, the engine and the way the end is
    // snapped, so these three must stay in step.
    const bool ring = MeleeRecord::Of(victim) != nullptr;
    const TargetPathGoal base =
        MakeTargetPathGoal(unit.footprint, *m_cells, unit.params, CostOf(unit), target, 0.0f,
                           startCell, goalCell, ignoreClearance);
    MeleeGoal goal;
    if (ring)
    {
        SetUpMeleeApproachSearch(goal, base, victim.GetPosition2D(), radii.approach, radii.attacker,
                                 m_meleeObstacles);
    }
    else
    {
        SetUpEntityApproachSearch(goal, base, box, radii.approach, radii.attacker,
                                  m_meleeObstacles);
    }
    SuccessorContext context = ContextOf(*m_cells, unit, m_blockedMemo);
    // Set after the goal's set-up, so that the steps are priced with the cost the goal holds.
    context.cost = goal.base.cost;
    context.ignoreClearance = ignoreClearance;
    // The goal is handed over as a mutable reference, since its may-be-best flag changes during
    // the search; it must not be shared with another search.
    MeleePathPolicy policy(goal, context);
    GridAStar& engine = GetEngine(ring ? kMelee : kMeleeOther);
    // A caller's budget of 400 gives this engine 100 steps.
    const GridAStar::Result found = engine.Run({startCell}, goalCell, policy, MeleeBudget(budget));
    result.pathType = found;
    result.numSearched = engine.GetClosedCount();
    // Compared with the caller's budget, not the quarter the engine ran with.
    result.bFullSearch = engine.GetClosedCount() == budget;
    if (found == GridAStar::kNoPath)
    {
        return false;
    }
    engine.ExtractCorners(m_cornerCells);
    // The victim's position becomes the last point only if the last corner is the victim's own
    // cell; otherwise the path ends at a cell centre.
    ConvertCellsToPath(path, m_cornerCells, victim.GetPosition2D(), startPosition, startDirection,
                       false, *m_cells);
    // Only a path that reached the goal is snapped. A partial one ends short of it and keeps its
    // last cell.
    if (found == GridAStar::kReached)
    {
        SnapPathEndToTarget(box, path, radii.approach, !ring, victim.GetPosition2D());
    }
    return true;
}

bool PathPrecise::FindPathToTarget(const PathRequest& unit, SimPath& path, PathSearchResult& result,
                                   const PathCell& startCell, const PathCell& goalCell,
                                   const Target& target, float range, bool ignoreClearance,
                                   int32_t budget, int32_t wideClearance,
                                   const Math::Vector2f& startPosition,
                                   const Math::Vector2f& startDirection)
{
    if (m_cells == nullptr || !m_cells->HasPreciseMap())
    {
        return false;
    }
    m_cornerCells.clear();
    if (Refuses(startCell) || Refuses(goalCell))
    {
        result = PathSearchResult{};
        return false;
    }
    const TargetPathGoal goal =
        MakeTargetPathGoal(unit.footprint, *m_cells, unit.params, CostOf(unit), target, range,
                           startCell, goalCell, ignoreClearance);
    SuccessorContext context = SearchContext(*m_cells, unit, wideClearance, m_blockedMemo);
    context.ignoreClearance = ignoreClearance;
    // The same threshold as in SearchContext, so the wide engine and successors always go with a
    // context whose clearance was set there.
    const bool wide = wideClearance >= 1;
    TargetPathPolicy policy(goal, context, wide);
    GridAStar& engine = GetEngine(wide ? kTargetWide : kTarget);
    // Only kNoPath fails, and then the path is left as it was. A partial result goes on and
    // returns true, so a caller that needs the goal itself has to look at pathType.
    if (RunSearch(engine, startCell, goalCell, policy, budget, result) == GridAStar::kNoPath)
    {
        return false;
    }
    engine.ExtractCorners(m_cornerCells);
    const Math::Vector3f goalPosition = target.GetPosition();
    // Ground positions are two-dimensional, with world z in the second component.
    ConvertCellsToPath(path, m_cornerCells, {goalPosition.x, goalPosition.z}, startPosition,
                       startDirection, false, *m_cells);
    return true;
}

// Several parameters share the type PathCell and areaMax comes before areaMin, so the compiler
// cannot catch a swapped pair. The start cell must lie on the map, while towardCell is not
// checked.
bool PathPrecise::FindNearestCell(const PathRequest& request, const PathCell& towardCell,
                                  const PathCell& areaMax, PathCell& foundCell,
                                  const PathCell& startCell, const PathCell& areaMin,
                                  int32_t budget, const Entity* self)
{
    if (m_cells == nullptr || !m_cells->HasPreciseMap() || Refuses(startCell))
    {
        return false;
    }
    FreeCellGoal spec;
    spec.cells = m_cells;
    spec.params = request.params;
    spec.cost = &CostOf(request);
    spec.low = areaMin;
    spec.high = areaMax;
    spec.toward = towardCell;
    spec.self = self;
    const SuccessorContext context = ContextOf(*m_cells, request, m_blockedMemo);
    NearestCellPolicy policy(spec, context);
    GridAStar& engine = GetEngine(kNearest);
    // On failure foundCell keeps the value the caller gave it.
    if (!engine.FindCell({startCell}, towardCell, policy, budget))
    {
        return false;
    }
    foundCell = engine.GetFoundCell();
    return true;
}

bool PathPrecise::FindNearestReservedCell(uint32_t callerId, const PathRequest& request,
                                          const PathCell& startCell, const PathCell& goalCell,
                                          int32_t budget, const CellMarkGrid* marking,
                                          PathCell& foundCell)
{
    if (m_cells == nullptr || !m_cells->HasPreciseMap() || Refuses(startCell))
    {
        return false;
    }
    RegionCellGoal spec;
    spec.cells = m_cells;
    spec.entityId = callerId;
    spec.params = request.params;
    spec.cost = &CostOf(request);
    // The caller passes no area here; both corners take the start cell.
    spec.low = startCell;
    spec.high = startCell;
    spec.toward = goalCell;
    const SuccessorContext context = ContextOf(*m_cells, request, m_blockedMemo);
    ReservedCellPolicy policy(spec, context, marking);
    // The marking itself is tested by the policy; this only picks which engine runs, so an
    // unmarked and a marked query use different ones.
    GridAStar& engine = GetEngine(marking != nullptr ? kNearestReservedInArea : kNearestReserved);
    if (!engine.FindCell({startCell}, goalCell, policy, budget))
    {
        return false;
    }
    foundCell = engine.GetFoundCell();
    return true;
}

int32_t PathPrecise::BoundedBudget(const PathCell& startCell, const PathCell& goalCell,
                                   float budgetFactor)
{
    // Widened to 64 bits before subtracting, so that cells far apart cannot overflow a 32-bit
    // difference.
    const int64_t dx = std::llabs(int64_t{goalCell.x} - startCell.x);
    const int64_t dy = std::llabs(int64_t{goalCell.y} - startCell.y);
    const float distance =
        static_cast<float>(std::min(dx, dy)) * 1.4142135f + static_cast<float>(std::max(dx, dy));
    // Clamped as a float first: a large or non-finite product never reaches the int conversion.
    const float steps = Math::TruncF(distance * budgetFactor);
    // Written as a negated test so that NaN, which fails each comparison, also ends up at the
    // minimum instead of passing on to the conversion.
    if (!(steps > static_cast<float>(kBoundedMinBudget)))
    {
        return kBoundedMinBudget;
    }
    // An infinite product fails this test and gives the maximum.
    return steps < static_cast<float>(kBoundedMaxBudget) ? static_cast<int32_t>(steps)
                                                         : kBoundedMaxBudget;
}

bool PathPrecise::FindBoundedCell(const PathCell& startCell, const PathCell& goalCell,
                                  uint32_t callerId, const PathRequest& request,
                                  PathCell& foundCell, const CellMarkGrid* marking,
                                  float budgetFactor, bool avoidMarked)
{
    if (m_cells == nullptr || !m_cells->HasPreciseMap() || Refuses(startCell) || Refuses(goalCell))
    {
        return false;
    }
    const int32_t budget = BoundedBudget(startCell, goalCell, budgetFactor);
    const RegionPathGoal spec = MakeRegionPathGoal(*m_cells, goalCell, request.params, callerId);
    const SuccessorContext context = ContextOf(*m_cells, request, m_blockedMemo);
    // The policy applies the marking to the goal test and to the fallback gate, so a partial
    // result obeys it as well.
    BoundedPathPolicy policy(spec, context, marking, avoidMarked);
    GridAStar& engine = GetEngine(marking != nullptr ? kBoundedInArea : kBounded);
    const GridAStar::Result found = engine.Run({startCell}, goalCell, policy, budget);
    // The empty test protects the front() call below. In both cases foundCell stays untouched.
    if (found == GridAStar::kNoPath || engine.GetPath().empty())
    {
        return false;
    }
    // A reached search answers with the goal cell itself. For a partial one the first node of the
    // engine's path is the cell where the path ends, not the start.
    foundCell = found == GridAStar::kReached ? goalCell : engine.GetPath().front()->cell;
    return true;
}

bool FindSectorInHighPath(const HighPathView& highPath, uint16_t sectorId)
{
    if (highPath.sectors == nullptr)
    {
        return false;
    }
    const std::vector<uint16_t>& sectors = *highPath.sectors;
    // Sectors already passed do not count: in the route 5, 8, 9 with current 1, 8 and 9 are found
    // and 5 is not. An index past the end gives false.
    for (size_t j = highPath.current; j < sectors.size(); ++j)
    {
        if (sectors[j] == sectorId)
        {
            return true;
        }
    }
    return false;
}

uint16_t LookAheadSector(const HighPathView& highPath, float distance, const IPathCells& cells,
                         const std::function<PathCell(uint16_t)>& referenceCell)
{
    // The index is checked here because the code below reads the current sector without a further
    // test.
    if (highPath.sectors == nullptr || highPath.current >= highPath.sectors->size())
    {
        return 0;
    }
    const std::vector<uint16_t>& sectors = *highPath.sectors;
    const size_t i = highPath.current;
    if (i + 1 == sectors.size())
    {
        return sectors[i];
    }
    // With two sectors left the distance plays no part, and referenceCell is not called.
    if (i + 2 == sectors.size())
    {
        return sectors[i + 1];
    }
    const auto point = [&](uint16_t sector)
    { return PathHeuristics::CellCentre(cells, referenceCell(sector)); };
    // With four sectors 10 apart, current 0 and a distance of 15, the sum is 10 at index 1 and 20
    // at index 2, so index 2 is chosen. A distance of 0 or less keeps the next sector.
    size_t k = i + 1;
    if (distance > 0.0f)
    {
        Math::Vector2f previous = point(sectors[i]);
        float sum = 0.0f;
        for (size_t j = i + 1; j < sectors.size(); ++j)
        {
            const Math::Vector2f next = point(sectors[j]);
            sum += Math::Length(next - previous);
            previous = next;
            // Set before the test below, so a distance longer than the rest of the route ends at
            // the last sector.
            k = j;
            if (!(distance > sum))
            {
                break;
            }
        }
    }
    return sectors[k > i + 1 ? k : i + 1];
}

void ConvertCellsToPath(SimPath& path, const std::vector<PathCell>& cells,
                        const Math::Vector2f& goalPosition, const Math::Vector2f& startPosition,
                        const Math::Vector2f& startDirection, bool markSectorEnd,
                        const IPathCells& map)
{
    // Whatever the path held is dropped. With no cells the result is the start point alone.
    path.Clear();
    size_t count = cells.size();
    const PathCell goalCell = GroundDynamicsUtils::WorldToCell(goalPosition.x, goalPosition.y,
                                                               map.GetOffsetX(), map.GetOffsetY());
    // If the last corner is the goal's cell, it is taken out of the loop and the exact goal
    // position is written in its place; writing both would add a detour through the cell centre.
    const bool endsAtGoal = count > 0 && cells[count - 1] == goalCell;
    if (endsAtGoal)
    {
        --count;
    }
    SimPathPoint first;
    first.position = startPosition;
    first.direction = StartUnit(startDirection);
    first.flags = SimPath::kStopPoint | SimPath::kLegEnd;
    path.Append(first);
    // Starts at 1 because the start position already stands for cell 0. A single corner that is
    // the goal's cell still gives two points, start and goal.
    for (size_t i = 1; i < count; ++i)
    {
        AppendStop(path, PathHeuristics::CellCentre(map, cells[i]), first.direction);
    }
    if (endsAtGoal)
    {
        AppendStop(path, goalPosition, first.direction);
    }
    if (markSectorEnd)
    {
        SimPathPoint& last = path.Back();
        // Replaces the stop flag and leaves the other bits alone. The start point was appended
        // above, so there is a last point even without cells.
        last.flags = (last.flags & ~SimPath::kStopPoint) | SimPath::kSectorEnd;
    }
}

PathCell SectorReferenceCell(const PathSectorMap& sectors, uint16_t id)
{
    const PathSector* sector = sectors.GetSector(id);
    return sector != nullptr ? PathCell{sector->centreX, sector->centreY} : PathCell{0, 0};
}

bool PathPrecise::FindPathToSector(const PathCell& startCell, SimPath& path,
                                   PathSearchResult& result, const HighPathView& highPath,
                                   const PathRequest& unit, float lookAhead,
                                   const Math::Vector2f& startPosition,
                                   const Math::Vector2f& startDirection, uint16_t sectorId,
                                   int32_t wideClearance)
{
    if (m_cells == nullptr || !m_cells->HasPreciseMap() || m_sectors == nullptr)
    {
        return false;
    }
    m_cornerCells.clear();
    // Only the start comes from the caller as a cell; the goal cell is looked up in the sector map
    // below.
    if (Refuses(startCell))
    {
        result = PathSearchResult{};
        return false;
    }
    const PathSectorMap& sectors = *m_sectors;
    // An explicit sector id overrides the look-ahead. As 0 is the request to choose, sector 0
    // cannot be asked for by id.
    const uint16_t target =
        sectorId != 0
            ? sectorId
            : LookAheadSector(highPath, lookAhead, *m_cells,
                              [&sectors](uint16_t id) { return SectorReferenceCell(sectors, id); });
    const PathCell goalCell = SectorReferenceCell(sectors, target);
    const SuccessorContext context = SearchContext(*m_cells, unit, wideClearance, m_blockedMemo);
    const bool wide = wideClearance >= 1;
    SectorPathPolicy policy(sectors, target, context, wide);
    GridAStar& engine = GetEngine(wide ? kSectorWide : kSector);
    // A partial result passes on to the route check below, which decides whether its end is of
    // use.
    if (RunSearch(engine, startCell, goalCell, policy, kSectorBudget, result) == GridAStar::kNoPath)
    {
        return false;
    }
    engine.ExtractCorners(m_cornerCells);
    if (m_cornerCells.empty())
    {
        return false;
    }
    const PathCell end = m_cornerCells.back();
    // The end may lie in another sector than the target, as long as the route still has that
    // sector at or after its current index. Otherwise the corners are cleared and the path stays
    // unwritten, but the result record keeps the search's figures.
    if (!FindSectorInHighPath(highPath, sectors.GetCell(end.x, end.y)))
    {
        m_cornerCells.clear();
        return false;
    }
    // The centre of the end cell serves as goal position, so the last corner matches the goal's
    // cell and the path closes there with the sector-end mark.
    ConvertCellsToPath(path, m_cornerCells, PathHeuristics::CellCentre(*m_cells, end),
                       startPosition, startDirection, true, *m_cells);
    return true;
}
