/*
 * Answers route and safe-position queries for AI squads in stages: a query asks whether its
 * thinking turn allows a long search, looks for passable ground near its endpoints, counts the
 * search and hands it to the world's search or the owned sector search. The threat-aware queries
 * run a node search first and then walk its nodes against a predicate or a list of defend targets.
 * The turn slot and search count are shared by the queries, so AdvanceTurn has to run each turn
 * for deferred requests to get their chance. Results come back through out parameters.
 */
#include "game/gamemod/ai/aipathplanner.h"

#include <atomic>
#include <cmath>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/debug/content.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisectorpath.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aistatssquad.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/ai/aithreatqueries.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/pathfinder.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensions/movetypeext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/movetypebag.h"
#include "game/gamemod/simulation/propertybags/pathfindinginfo.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/modpathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathhigh.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"

namespace
{
// The pass type of the tuning's default movement.
constexpr int32_t kDefaultPassType = 0;

Pathfinder* WorldPathfinder()
{
    ModWorld* world = ModWorld::Instance();
    return world != nullptr ? world->GetPathfinder() : nullptr;
}

// A point on an open cell near `position` for a mover of `footprint` cells on pass type
// `passType` that occupants of the kinds in `blockMask` stand in the way of, searched from the
// point toward itself.
bool OpenCellNear(const Math::Vector2f& position, int32_t passType, int32_t footprint,
                  Math::Vector2f& found, int32_t blockMask = 0)
{
    Pathfinder* pathfinder = WorldPathfinder();
    PathPrecise* precise = pathfinder != nullptr ? pathfinder->GetPathPrecise() : nullptr;
    if (precise == nullptr || passType < 0)
    {
        return false;
    }
    // The mover is a square centred on the point, with extents of half its size: a footprint of 3
    // cells gives 1.5 each way. The one pass type fills both layer and passType.
    PathRequest request;
    request.params.size = footprint;
    request.params.clearedSize = footprint;
    request.params.layer = passType;
    request.params.passType = passType;
    request.params.blockMask = blockMask;
    request.footprint.centre = position;
    request.footprint.extents[0] = static_cast<float>(footprint) * 0.5f;
    request.footprint.extents[1] = static_cast<float>(footprint) * 0.5f;
    request.cost = &BasicPathCost::Get();
    return PathQueries::FindNearestPassablePoint(*precise, position, position, request, found);
}

// The cell of a world position: floor(x + half the grid).
PathCell CellOf(const PathSectorMap& map, const Math::Vector2f& position)
{
    // The world origin lies at the grid's middle, so adding half the grid counts from its corner:
    // with a width of 512, x = -3.2 gives 252.8 and so cell 252. A plain cast would round toward
    // zero and pull a point just off the low edge into cell 0, where floor gives -1.
    return {
        static_cast<int32_t>(std::floor(position.x + static_cast<float>(map.GetWidth()) * 0.5f)),
        static_cast<int32_t>(std::floor(position.y + static_cast<float>(map.GetHeight()) * 0.5f))};
}

// The width of the formation a squad of `members` walks in.
int32_t FormationWidth(size_t members)
{
    // Up to one member gives 1, two give 3, three or four give 5 and more give 7. FindSquadPath
    // uses it as the preferred size, beside the leader's own footprint as the hard minimum.
    return members <= 1 ? 1 : members == 2 ? 3 : members <= 4 ? 5 : 7;
}

// The entity a route may end in: a structure target is reached as it stands.
const Entity* StructureOf(const Target& target)
{
    // Null for a position target, for an entity without a blueprint and for one whose blueprint
    // has no structure info; FindSquadPath then snaps the goal to passable ground.
    const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
    return blueprint != nullptr && QueryStructureExtInfo(*blueprint) != nullptr ? entity : nullptr;
}

// The points of the squad registry's defend targets (or of their overflow), null for a dead
// handle, in list order.
std::vector<AIStatsMilitaryPoint*> DefendTargetPoints(const AIPlayer& host, bool overflow)
{
    std::vector<AIStatsMilitaryPoint*> points;
    const AISquadRegistry* squads = host.GetSquadRegistry();
    if (squads == nullptr)
    {
        return points;
    }
    const uint32_t kind = AISquadRegistry::MTARGET_Defend;
    for (const MilitaryTarget& target :
         overflow ? squads->GetOverflow(kind) : squads->GetTargets(kind))
    {
        // Null entries are kept, so FindTargetAlongPath has to test each one. The pointers are raw
        // and meant for immediate use, as this list does not keep the records alive.
        points.push_back(target.GetPoint());
    }
    return points;
}
}  // namespace

AIPathPlanner::AIPathPlanner(AIPlayer& host, AIThreatMap& threatMap)
    : m_host(host), m_threatMap(threatMap)
{
    // The search receives the addresses of the host and the threat map, so both must outlive it.
    // Without a pathfinder m_search stays null and FindSquadPath answers AIPR_Failed.
    if (Pathfinder* pathfinder = WorldPathfinder())
    {
        m_search = std::make_unique<AISectorPath>(*pathfinder, &m_threatMap, &m_host);
    }
}

// Defined here, where AISectorPath is complete: the header only forward declares it, and
// unique_ptr needs the full type to delete it.
AIPathPlanner::~AIPathPlanner() = default;

void AIPathPlanner::SetSectorPath(std::unique_ptr<AISectorPath> search)
{
    m_search = std::move(search);
}

bool AIPathPlanner::MaySearchNow(int64_t requestId, uint32_t steps) const
{
    // Three ways past the rota: spreading is off, the request has a negative id, or the search is
    // short (999 steps pass, 1000 do not).
    if (!m_spreadSearches || requestId < 0 || steps < kLongSearchNodes)
    {
        return true;
    }
    // The mask equals a modulo because kTurnSlots is a power of two: for request 6, 6 & 3 is 2, so
    // it runs in slot 2 and waits at most three turns for it. Another slot count would need a real
    // modulo here.
    return (static_cast<uint64_t>(requestId) & (kTurnSlots - 1)) == m_turnSlot;
}

void AIPathPlanner::CountSearch(uint32_t steps)
{
    if (steps >= kLongSearchNodes)
    {
        ++m_searchCount;
    }
}

void AIPathPlanner::AdvanceTurn()
{
    m_turnSlot = (m_turnSlot + 1) % kTurnSlots;
    m_searchCount = 0;
}

// Building blocks

void AIPathPlanner::FillPathRequest(const PropertyBagGroup& blueprint, AIPathRequest& request,
                                    const pathmap::GetPathCost* cost)
{
    // The names cross here: movementClass takes the blueprint's pathing layer, while its movement
    // class goes into searchMode. The cost is kept as a pointer, so the object behind it must
    // outlive the request.
    request.footprint = GroundDynamicsUtils::GetBlueprintPathSize(&blueprint);
    request.movementClass = GroundDynamicsUtils::GetBlueprintPathingLayer(&blueprint);
    request.ordinaryClass = request.movementClass;
    request.searchMode = GroundDynamicsUtils::GetBlueprintMovementClass(&blueprint);
    request.cost = cost;
}

bool AIPathPlanner::ApplyAIMoveType(ModPathCost& cost)
{
    const ModTuning::PathfindingInfo* tuning = GetPathfindingTuning();
    const int32_t id =
        tuning != nullptr ? tuning->moveTypes[ModTuning::PathfindingInfo::MT_Default] : -1;
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group = groups != nullptr && id >= 0
                                        ? groups->GetGroup(BGT_MoveType, static_cast<uint32_t>(id))
                                        : nullptr;
    // A group still loading counts as having no bag. The cost then keeps the values it was
    // constructed with, and a later call can still succeed.
    const MoveTypeBag* bag =
        group != nullptr && group->IsLoadComplete() ? Query<MoveTypeBag>(*group) : nullptr;
    if (bag == nullptr)
    {
        // The plain path cost serves; said once, not per search.
        static std::atomic<bool> s_told{false};
        if (!s_told.exchange(true))
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                  group != nullptr ? group->GetFilename().c_str() : nullptr,
                                  "AI path cost: the tuning's default move type has no '%s' bag",
                                  "move_type_bag");
        }
        return false;
    }
    cost.Init(bag->safetyMultiplier, bag->speedMultiplier);
    return true;
}

void AIPathPlanner::ClearNodePath(AINodePath& path)
{
    path.nodes.clear();
    path.value = 0;
}

bool AIPathPlanner::GetNodePosition(const AINodePath& path, size_t index, Math::Vector3f& position)
{
    Pathfinder* pathfinder = WorldPathfinder();
    if (path.nodes.empty() || index >= path.nodes.size() || pathfinder == nullptr ||
        !pathfinder->HasSectorMap())
    {
        return false;
    }
    const PathSectorMap& map = pathfinder->GetSectorMap();
    const PathSector* sector = map.GetSector(path.nodes[index]);
    if (sector == nullptr)
    {
        return false;
    }
    const float size = map.GetCellSize();
    // Sector centres are cell indices counted from the grid's corner. Subtracting half the grid
    // moves the origin to the middle, and 0.5 picks the cell's centre: on a 512-wide map with cell
    // size 1, centreX 300 gives 300 - 256 + 0.5 = 44.5. The height is set to 0, not taken from the
    // terrain.
    position = Math::Vector3f{
        (static_cast<float>(sector->centreX - map.GetWidth() / 2) + 0.5f) * size, 0.0f,
        (static_cast<float>(sector->centreY - map.GetHeight() / 2) + 0.5f) * size};
    return true;
}

Math::Vector3f AIPathPlanner::GetWaypointAt(size_t index, const AIWaypointPath& path)
{
    if (index >= path.size())
    {
        return Math::Vector3f{0.0f, 0.0f, 0.0f};
    }
    return Math::Vector3f{path[index].x, 0.0f, path[index].y};
}

bool AIPathPlanner::FindOpenNearPos(const Math::Vector3f& position, int32_t kind,
                                    Math::Vector3f& found)
{
    Math::Vector2f point;
    // Searches for a one-cell mover, so the point found need not have room for a larger one. World
    // z travels as the 2D y and is turned back below.
    if (!OpenCellNear(Math::Vector2f{position.x, position.z}, kDefaultPassType, 1, point, kind))
    {
        return false;
    }
    found = Math::Vector3f{point.x, 0.0f, point.y};
    return true;
}

float AIPathPlanner::GetNodePathLength(size_t start, AINodePath&& path)
{
    AINodePath taken = std::move(path);
    // Moving the struct takes the nodes but leaves the plain integer `value` behind, so a fresh
    // path is assigned to reset both.
    path = AINodePath{};
    float length = 0.0f;
    Math::Vector3f previous;
    for (size_t i = start; i < taken.nodes.size(); ++i)
    {
        Math::Vector3f position;
        if (!GetNodePosition(taken, i, position))
        {
            continue;
        }
        if (i > start)
        {
            const float dx = position.x - previous.x;
            const float dz = position.z - previous.z;
            length += Numbrel::Sqrt(dx * dx + dz * dz);
        }
        previous = position;
    }
    return length;
}

float AIPathPlanner::GetWaypointPathLength(size_t start, AIWaypointPath&& path)
{
    AIWaypointPath taken = std::move(path);
    path.clear();
    float length = 0.0f;
    // Each step adds the leg that ends at waypoint i: for (0,0), (3,4), (3,10) a start of 0 gives
    // 5 + 6 = 11 and a start of 1 gives 6. Starting at the last waypoint gives 0.
    for (size_t i = start + 1; i < taken.size(); ++i)
    {
        const float dx = taken[i].x - taken[i - 1].x;
        const float dz = taken[i].y - taken[i - 1].y;
        length += Numbrel::Sqrt(dx * dx + dz * dz);
    }
    return length;
}

// Searches

void AIPathPlanner::FindNodePath(int64_t requestId, const PropertyBagGroup& blueprint,
                                 const Math::Vector2f& start, const Target& target,
                                 AIPathResult& result, AINodePath& path, int32_t steps)
{
    // A negative limit is clamped before the cast; -1 would otherwise turn into a huge unsigned
    // count and pass for a long search.
    const auto longSteps = static_cast<uint32_t>(std::max(steps, 0));
    // Checked before the path is cleared, so a deferred caller still has its former nodes.
    if (!MaySearchNow(requestId, longSteps))
    {
        result = AIPR_Deferred;
        return;
    }
    ClearNodePath(path);
    AIPathRequest request;
    FillPathRequest(blueprint, request, &BasicPathCost::Get());
    result = AIPR_Failed;
    const Math::Vector3f goal = target.GetPosition();
    Math::Vector2f openStart;
    Math::Vector2f openGoal;
    // Both ends are moved to ground that fits the blueprint's footprint. An unset target or a
    // failure at either end returns an empty path with the AIPR_Failed set above.
    if (!target.IsSet() ||
        !OpenCellNear(start, request.movementClass, request.footprint, openStart) ||
        !OpenCellNear(Math::Vector2f{goal.x, goal.z}, request.movementClass, request.footprint,
                      openGoal))
    {
        return;
    }
    CountSearch(longSteps);
    Pathfinder* pathfinder = WorldPathfinder();
    PathHigh* high = pathfinder != nullptr ? pathfinder->GetPathHigh() : nullptr;
    if (high == nullptr || !pathfinder->HasSectorMap())
    {
        return;
    }
    const PathSectorMap& map = pathfinder->GetSectorMap();
    PathHigh::Request search;
    search.start = CellOf(map, openStart);
    search.goal = CellOf(map, openGoal);
    search.footprint = request.footprint;
    // Cannot be negative here, since OpenCellNear refuses a negative pass type and the method
    // would have returned above.
    search.passType = static_cast<size_t>(request.movementClass);
    search.cost = request.cost;
    const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    search.targetEntity = entity != nullptr ? entity->GetID() : 0;
    search.budget = steps;
    PathHigh::Result found;
    if (!high->FindPath(search, path.nodes, found, nullptr))
    {
        path.nodes.clear();
        return;
    }
    path.value = found.pathType;
    // Path type 4 alone is reported as partial; the raw type stays in path.value for callers that
    // want it.
    result = found.pathType == 4 ? AIPR_Partial : AIPR_Found;
}

void AIPathPlanner::FindSquadPath(int64_t requestId, const AISquad& squad,
                                  const Math::Vector3f& start, const Target& target,
                                  const AIClassRating* rating, AIPathResult& result,
                                  AIWaypointPath& waypoints)
{
    // No step limit is given for a sector search, so it is entered with the long threshold itself
    // and takes part in spreading whatever its real length.
    if (!MaySearchNow(requestId, kLongSearchNodes))
    {
        result = AIPR_Deferred;
        return;
    }
    result = AIPR_Failed;
    waypoints.clear();
    const Squad* game = squad.IsValid() ? squad.GetSquad() : nullptr;
    const Entity* leader = game != nullptr ? GetSquadLeaderOrFirstEntity(*game) : nullptr;
    // The route is planned for one entity, the squad's leader, so a squad without one, or whose
    // leader has no ground dynamics, gets no route.
    if (game == nullptr || !target.IsSet() || leader == nullptr ||
        GroundDynamicsUtils::GetEntityGroundDynamics(leader) == nullptr || m_search == nullptr)
    {
        return;
    }
    const PropertyBagGroup* blueprint = leader->GetBlueprint();
    const CoverCostTable table = MoveTypeExt::CoverTableOf(*leader);
    // `table` and `cost` are locals handed on by address, so both must stay in scope until
    // FindPath returns. ApplyAIMoveType may fail without ending the request: the search then runs
    // on the cost as constructed.
    ModPathCost cost(&table, MoveTypeExt::WorldCoverMap(), MoveTypeExt::PathWeight());
    ApplyAIMoveType(cost);
    // The leader's own snapping: its pass type, its footprint, never in its own way.
    Pathfinder* pathfinder = WorldPathfinder();
    PathPrecise* precise = pathfinder != nullptr ? pathfinder->GetPathPrecise() : nullptr;
    const int32_t layer = PathRequest::ForEntity(*leader).params.layer;
    Math::Vector2f openStart;
    if (precise == nullptr || layer < 0 ||
        !PathQueries::FindNearestPassablePointForEntity(
            *precise, *leader, Math::Vector2f{start.x, start.z}, openStart))
    {
        return;
    }
    const Entity* destination = StructureOf(target);
    const Math::Vector3f goal = target.GetPosition();
    Math::Vector2f openGoal{goal.x, goal.z};
    // A structure keeps its own position as the goal and is named by id in the options. Other
    // goals, a unit's position included, must have passable ground for the leader or the request
    // fails.
    if (destination == nullptr && !PathQueries::FindNearestPassablePointForEntity(
                                      *precise, *leader, Math::Vector2f{goal.x, goal.z}, openGoal))
    {
        return;
    }
    CountSearch(kLongSearchNodes);
    const SquadCombatBehaviourExtInfo* behaviour =
        game->GetBlueprint() != nullptr ? QuerySquadCombatBehaviourExtInfo(*game->GetBlueprint())
                                        : nullptr;
    AISectorPath::Options options;
    options.entityId = destination != nullptr ? destination->GetID() : 0;
    options.hardMinimum =
        blueprint != nullptr ? GroundDynamicsUtils::GetBlueprintPathSize(blueprint) : 1;
    options.preferredSize = FormationWidth(game->GetMemberCount());
    options.mapIndex = static_cast<size_t>(layer);
    options.cost = &cost;
    options.squadRating = rating;
    options.avoidFireCones = behaviour != nullptr && behaviour->canBeSuppressed;
    if (m_search->FindPath(openGoal, openStart, waypoints, options))
    {
        result = AIPR_Found;
        return;
    }
    waypoints.clear();
}

AIPathResult AIPathPlanner::RequestSquadPath(AISquad& squad, const Target& target)
{
    const Squad* game = squad.GetSquad();
    // With -1 the request is never deferred and, lacking a simulation squad, fails inside
    // FindSquadPath, so the origin given as its start never reaches a search.
    const int64_t requestId = game != nullptr ? static_cast<int64_t>(game->GetID()) : -1;
    const AIStatsSquad* stats = squad.GetStats();
    const Math::Vector3f start =
        game != nullptr ? GetSquadPosition(*game) : Math::Vector3f{0.0f, 0.0f, 0.0f};
    AIPathResult result = AIPR_Failed;
    AIWaypointPath waypoints;
    FindSquadPath(requestId, squad, start, target, stats != nullptr ? &stats->GetRating() : nullptr,
                  result, waypoints);
    // A deferred request has no waypoints to offer, so the status alone is handed on. SetRoute is
    // kept for a decided request, which passes an empty list on failure.
    if (result == AIPR_Deferred)
    {
        squad.SetRouteStatus(result);
    }
    else
    {
        squad.SetRoute(result, waypoints);
    }
    return result;
}

bool AIPathPlanner::TestCornerToCornerPath(AIPathResult& result, AIWaypointPath& waypoints)
{
    const AISquadRegistry* squads = m_host.GetSquadRegistry();
    const ModWorld* world = ModWorld::Instance();
    if (squads == nullptr || world == nullptr || squads->GetSquads().GetObjects().empty())
    {
        return false;
    }
    const AISquad* squad = squads->GetSquads().GetObjects().front();
    const float width = world->GetPlayableWidth();
    const float height = world->GetPlayableLength();
    Target corner;
    // Both corners lie 5 units inside the playable area: with width and length 512 the route runs
    // from (-251, -251) to (251, 251).
    corner.SetPosition(Math::Vector3f{width * 0.5f - 5.0f, 0.0f, height * 0.5f - 5.0f});
    FindSquadPath(-1, *squad, Math::Vector3f{5.0f - width * 0.5f, 0.0f, 5.0f - height * 0.5f},
                  corner, nullptr, result, waypoints);
    // True says that a route was requested; whether one was found is in `result`.
    return true;
}

// Threat-aware queries

bool AIPathPlanner::FindLastSafeNode(const AINodePath& path, const AIPathUtil::PosPred& safe,
                                     Math::Vector3f& position)
{
    Math::Vector3f previous;
    // The first node must be readable and safe, as it becomes the answer when the next one fails.
    if (path.nodes.empty() || !GetNodePosition(path, 0, previous) || !safe(previous))
    {
        return false;
    }
    for (size_t i = 1; i < path.nodes.size(); ++i)
    {
        Math::Vector3f node;
        if (!GetNodePosition(path, i, node))
        {
            continue;
        }
        // Stops at the first unsafe node even if later ones are safe again: for safe, safe,
        // unsafe, safe the second is returned. Nodes whose position cannot be read are passed
        // over.
        if (!safe(node))
        {
            position = Math::Vector3f{previous.x, 0.0f, previous.z};
            return true;
        }
        previous = node;
    }
    // No unsafe node was met, so there is no border to report; FindSafePositionToward then answers
    // AIPR_Failed and keeps the start position.
    return false;
}

void AIPathPlanner::FindSafePositionToward(const Math::Vector3f& start, AIPathResult& result,
                                           int64_t requestId, const PropertyBagGroup& blueprint,
                                           const Target& target, const AIPathUtil::PosPred& safe,
                                           Math::Vector3f& position)
{
    // Set first, so that each early exit, deferral included, leaves the caller with the start
    // position.
    position = start;
    result = AIPR_Failed;
    if (!safe(start))
    {
        return;
    }
    AINodePath path;
    AIPathResult found = AIPR_Failed;
    FindNodePath(requestId, blueprint, Math::Vector2f{start.x, start.z}, target, found, path,
                 kSafePositionSteps);
    if (found == AIPR_Deferred)
    {
        result = AIPR_Deferred;
        return;
    }
    // A partial route will do, since the question is how far the mover can go safely, not whether
    // it arrives.
    if (found != AIPR_Found && found != AIPR_Partial)
    {
        return;
    }
    Math::Vector3f last;
    if (FindLastSafeNode(path, safe, last))
    {
        position = last;
        result = AIPR_Found;
    }
}

void AIPathPlanner::FindSafePositionTowardTarget(const Math::Vector3f& start, AIPathResult& result,
                                                 int64_t requestId,
                                                 const PropertyBagGroup& blueprint,
                                                 const Target& target, const AIClassRating& rating,
                                                 Math::Vector3f& position)
{
    const PosPred_Safe safe(m_threatMap, rating);
    FindSafePositionToward(start, result, requestId, blueprint, target, safe, position);
}

AIStatsMilitaryPoint* AIPathPlanner::FindTargetAlongPath(
    const AINodePath& path, const std::vector<AIStatsMilitaryPoint*>& targets,
    const AIClassRating& rating, float radiusSq, bool reinforcement) const
{
    const Player* player = m_host.GetPlayer();
    // Runs from the route's end back to its start, so points near the destination win. `i-- > 0`
    // tests before it decrements, which lets the unsigned index stop after node 0 and copes with
    // an empty path.
    for (size_t i = path.nodes.size(); i-- > 0;)
    {
        Math::Vector3f node;
        if (!GetNodePosition(path, i, node))
        {
            continue;
        }
        // For one node the list order decides, not the distance: of two suitable points in range
        // the earlier entry is returned.
        for (AIStatsMilitaryPoint* point : targets)
        {
            if (point == nullptr || !point->IsValid())
            {
                continue;
            }
            const Math::Vector3f& at = point->GetPosition();
            const float dx = at.x - node.x;
            const float dy = at.y - node.y;
            const float dz = at.z - node.z;
            // Squares are compared to avoid a root, and the border counts as inside: offsets of 9
            // and 12 give 81 + 144 = 225, which still passes the defend radius. Threat is judged
            // at the point's own position, not at the node.
            if (dx * dx + dy * dy + dz * dz > radiusSq ||
                IsCellThreatening(m_threatMap.GetRatingCell(at), rating) ||
                (reinforcement && !AISquadRegistry::IsReinforcementPointFor(*point, player)))
            {
                continue;
            }
            return point;
        }
    }
    return nullptr;
}

void AIPathPlanner::FindDefendTargetOnPath(int64_t requestId, const PropertyBagGroup& blueprint,
                                           const Math::Vector2f& start, const Target& target,
                                           const AIClassRating& rating, AIPathResult& result,
                                           Math::Vector3f& position)
{
    FindTargetOnPath(requestId, blueprint, start, target, rating, false, result, position);
}

void AIPathPlanner::FindReinforceTargetOnPath(int64_t requestId, const PropertyBagGroup& blueprint,
                                              const Math::Vector2f& start, const Target& target,
                                              const AIClassRating& rating, AIPathResult& result,
                                              Math::Vector3f& position)
{
    FindTargetOnPath(requestId, blueprint, start, target, rating, true, result, position);
}

void AIPathPlanner::FindTargetOnPath(int64_t requestId, const PropertyBagGroup& blueprint,
                                     const Math::Vector2f& start, const Target& target,
                                     const AIClassRating& rating, bool reinforcement,
                                     AIPathResult& result, Math::Vector3f& position)
{
    AINodePath path;
    AIPathResult found = AIPR_Failed;
    // The step limit makes this a long search, so while searches are spread it is deferred outside
    // the request's slot. `position` is then left untouched, unlike in FindSafePositionToward.
    FindNodePath(requestId, blueprint, start, target, found, path, kTargetOnPathSteps);
    if (found == AIPR_Deferred)
    {
        result = AIPR_Deferred;
        return;
    }
    result = AIPR_Failed;
    if (found != AIPR_Found && found != AIPR_Partial)
    {
        return;
    }
    const float radiusSq = reinforcement ? kReinforceRadiusSq : kDefendRadiusSq;
    const AIStatsMilitaryPoint* point = FindTargetAlongPath(path, DefendTargetPoints(m_host, false),
                                                            rating, radiusSq, reinforcement);
    // The overflow is tried after the whole route has been checked against the main list, so a
    // main target near the start beats an overflow one at the destination.
    if (point == nullptr && reinforcement)
    {
        point = FindTargetAlongPath(path, DefendTargetPoints(m_host, true), rating, radiusSq, true);
    }
    // The answer is the point's own position, not that of the node that led to it; without a match
    // `position` keeps the caller's value.
    if (point != nullptr)
    {
        position = point->GetPosition();
        result = AIPR_Found;
    }
}
