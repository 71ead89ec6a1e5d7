/*
 * Makes units step aside for a mover or a building site. DoRightOfWay sends ground units to
 * RightOfWayStep and buildings to ClearBuildingSite. The step samples the route and its stops, and
 * CheckPathAhead collects the units found there, picks a destination for each and passes it to
 * IssueMoveAside, which redirects a unit that is already evacuating or issues an evacuate command.
 * The mover is out of the pathfinding grid while units are collected and is put back afterwards.
 * Enemies among those units can make the mover slow down.
 */
#include "game/gamemod/simulation/dynamics/rightofway.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/buildingfootprint.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/crushext.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/datafilepath.h"
#include "game/gamemod/simulation/propertybags/pathfindinginfo.h"
#include "game/gamemod/simulation/queries/meleerecord.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"
#include "game/gamemod/simulation/states/stateability.h"
#include "game/gamemod/simulation/states/stateevacuate.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace RightOfWay
{
namespace
{
// These two values apply when no pathfinding tuning is loaded.
constexpr float kDefaultLookAheadSeconds = 2.0f;
constexpr int32_t kDefaultEvacuatePriority = 5;

GroundDynamics* GroundOf(const Entity& entity)
{
    // Null for an entity whose dynamics are not GroundDynamics; callers use this to tell ground
    // units from the rest.
    return dynamic_cast<GroundDynamics*>(GroundDynamicsUtils::GetEntityGroundDynamics(&entity));
}

float HalfDiagonal(const Entity& entity)
{
    // The length from the centre to a corner on the ground plane, leaving height out: half sizes
    // of 3 and 4 give 5.
    const Math::Vector3f& half = entity.GetSize();
    return std::sqrt(half.x * half.x + half.z * half.z);
}

bool HasMeleeData(const Entity& entity)
{
    return QueryEntityMeleeExtInfo(&entity) != nullptr;
}

const Entity* MeleeTargetOf(const Entity& entity)
{
    const MeleeRecord* record = MeleeRecord::Of(entity);
    return record != nullptr ? record->GetMeleeTarget() : nullptr;
}

bool IsCrusher(const Entity& entity)
{
    const CrushExt* crush = CrushExt::Of(entity);
    return crush != nullptr && crush->GetCrushMode() != CrushExt::Crush_Off;
}

Math::Vector3f KeptInsideWorld(const Math::Vector2f& point, const Entity& entity)
{
    // The second coordinate of a ground point is the world's z. The clamp uses the unit's own path
    // size.
    Math::Vector3f position{point.x, 0.0f, point.y};
    GroundDynamicsUtils::ClampPositionInsideWorldCells(
        position, GroundDynamicsUtils::GetEntityPathSize(&entity));
    return position;
}

void AddOnce(std::vector<Entity*>& group, Entity* entity)
{
    // A linear search keeps the order in which units were met, and each unit gets a single order
    // even if it covers several cells.
    if (std::find(group.begin(), group.end(), entity) == group.end())
    {
        group.push_back(entity);
    }
}

// The precise cells a leg crosses, from its start cell to its end cell: each step goes to the
// column or row whose boundary the leg meets first, ties to the row.
template <typename Visit>
void WalkLeg(const GroundMovementMaps& maps, const Math::Vector2f& from, const Math::Vector2f& to,
             Visit&& visit)
{
    PathCell cell = maps.CellOf(from);
    const PathCell end = maps.CellOf(to);
    visit(cell);
    const float dx = to.x - from.x;
    const float dz = to.y - from.y;
    if (dx == 0.0f && dz == 0.0f)
    {
        return;
    }
    // On an axis without movement the step is arbitrary, since its infinite boundary parameter
    // below keeps that axis from being chosen.
    const int32_t stepX = dx > 0.0f ? 1 : -1;
    const int32_t stepZ = dz > 0.0f ? 1 : -1;
    const Math::Vector2f centre = maps.CentreOf(cell);
    // Parameters along the leg at which the next column and row boundaries are met.
    const float inf = std::numeric_limits<float>::infinity();
    // A leg from x 2.25 to 5.25 in a cell centred on 2.5 meets the boundary at 3.0 after 0.25 of
    // its length, and the following ones every third of it.
    float nextX = dx != 0.0f ? (centre.x + 0.5f * static_cast<float>(stepX) - from.x) / dx : inf;
    float nextZ = dz != 0.0f ? (centre.y + 0.5f * static_cast<float>(stepZ) - from.y) / dz : inf;
    const float deltaX = dx != 0.0f ? std::fabs(1.0f / dx) : inf;
    const float deltaZ = dz != 0.0f ? std::fabs(1.0f / dz) : inf;
    const int32_t width = GroundDynamicsUtils::GetGridWidth();
    const int32_t height = GroundDynamicsUtils::GetGridHeight();
    // The number of column and row changes between the two cells. It bounds the loop if rounding
    // makes the walk miss the end cell.
    const int32_t limit = std::abs(end.x - cell.x) + std::abs(end.y - cell.y);
    for (int32_t steps = 0; steps < limit && !(cell == end); ++steps)
    {
        if (nextX < nextZ)
        {
            cell.x += stepX;
            nextX += deltaX;
        }
        else
        {
            cell.y += stepZ;
            nextZ += deltaZ;
        }
        if (cell.x < 0 || cell.y < 0 || cell.x >= width || cell.y >= height)
        {
            return;
        }
        visit(cell);
    }
}

// Drops the mover's squad mates and its melee target (and, for the stop group, those fighting
// the mover in melee); the rest keep the order the route met them in.
void FilterGroup(const Entity& mover, std::vector<Entity*>& group, bool stops)
{
    const Entity* meleeTarget = MeleeTargetOf(mover);
    const uint32_t squad = mover.GetSquadID();
    std::erase_if(group,
                  [&](const Entity* other)
                  {
                      // The test for an invalid squad keeps units without a squad from counting as
                      // mates of each other. A unit fighting the mover is still pushed off the
                      // route and is spared only at the stops.
                      return other == &mover || other == meleeTarget ||
                             (squad != Squad::InvalidID && other->GetSquadID() == squad) ||
                             (stops && MeleeTargetOf(*other) == &mover);
                  });
}

bool IsEnemyOfOwner(const Entity& mover, const Entity& other)
{
    if (g_World == nullptr)
    {
        return false;
    }
    const Player* owner = g_World->GetPlayerFromID(mover.GetOwnerID());
    const Player* theirs = g_World->GetPlayerFromID(other.GetOwnerID());
    // The relationship is asked from the mover's owner towards the other's. If either player is
    // missing the answer is not an enemy.
    return owner != nullptr && theirs != nullptr &&
           g_World->QueryRelationship(*owner, *theirs) == WorldBase::REL_Enemy;
}
}  // namespace

int32_t GetRightOfWayPriority(const Entity& entity)
{
    if (const GroundDynamics* ground = GroundOf(entity))
    {
        // A negative override means none is set, so an override of 0 still replaces the unit's own
        // priority.
        const int32_t override = ground->GetRightOfWayPriorityOverride();
        return override >= 0 ? override : ground->GetPriority();
    }
    return GroundDynamicsUtils::GetBlueprintMovementClass(entity.GetBlueprint());
}

void DoRightOfWay(Entity& entity)
{
    if (GroundOf(entity) != nullptr)
    {
        RightOfWayStep(entity);
        return;
    }
    const EntityDynamics* dynamics =
        entity.GetController() != nullptr ? entity.GetController()->GetDynamics() : nullptr;
    // Without ground dynamics only a building makes room, and it needs a blueprint to give its
    // footprint.
    if (dynamics == nullptr || dynamics->GetDynamicsType() != EntityDynamics::DT_Building ||
        entity.GetBlueprint() == nullptr || g_World == nullptr)
    {
        return;
    }
    ClearBuildingSite(
        *entity.GetBlueprint(),
        BuildingFootprint::StandingTransform(entity.GetPosition(), entity.GetHeading()),
        g_World->GetPlayerFromID(entity.GetOwnerID()));
}

SiteResult ClearBuildingSite(const PropertyBagGroup& blueprint, const Math::Matrix43f& transform,
                             const Player* player)
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    // With no occupancy to ask, the site counts as clear.
    if (maps == nullptr || maps->occupancy == nullptr)
    {
        return kSiteClear;
    }
    std::vector<Entity*> standing;
    PathQueries::CollectFootprintEntities(blueprint, *maps->occupancy, transform, standing);
    if (standing.empty())
    {
        return kSiteClear;
    }
    // The whole list is checked before anyone is told to move. One unit that cannot move, or is
    // hostile to the player, blocks the site and leaves the others undisturbed.
    for (const Entity* entity : standing)
    {
        const EntityController* controller = entity->GetController();
        const MovingExt* moving =
            controller != nullptr ? ExtensionCast<const MovingExt*>(controller->QI(EXTID_Moving))
                                  : nullptr;
        // QI answers only an enabled extension.
        if (moving == nullptr || GroundDynamicsUtils::GetEntityGroundDynamics(entity) == nullptr ||
            IsEntityHostileToPlayer(entity, player))
        {
            return kSiteBlocked;
        }
    }
    const EntityExtInfo* info = FindLoadedBag<EntityExtInfo>(blueprint);
    const Math::Vector2f half = BuildingFootprint::BuildingHalfExtents(
        info != nullptr ? Math::Vector2f{info->simBoxX, info->simBoxZ}
                        : Math::Vector2f{0.0f, 0.0f});
    // Half extents of 4 and 3 give a half diagonal of 5 and a radius of 8. PointOutsideCircle adds
    // each unit's own half diagonal to that.
    const float radius = std::sqrt(half.x * half.x + half.y * half.y) + 3.0f;
    // The matrix keeps its translation in row 3, from which the x and z parts are taken.
    const Math::Vector2f centre{transform.m[3][0], transform.m[3][2]};
    for (Entity* entity : standing)
    {
        // No pusher is passed, so these moves raise no pushed event.
        IssueMoveAside(PointOutsideCircle(*entity, centre, radius), *entity, kBuildingSitePriority,
                       nullptr);
    }
    // Unlike kSiteClear, this tells the caller that units stood on the site and were asked to
    // leave.
    return kSiteCleared;
}

float LookAheadDistance(const Entity& entity)
{
    const GroundDynamics* ground = GroundOf(entity);
    const MovingExt* moving =
        entity.GetController() != nullptr
            ? ExtensionCast<const MovingExt*>(entity.GetController()->QI(EXTID_Moving))
            : nullptr;
    const float speed = ground != nullptr ? ground->GetCurrentSpeed() : 0.0f;
    const float maxSpeed = moving != nullptr ? moving->GetMaxSpeed() : 0.0f;
    const ModTuning::PathfindingInfo* tuning = GetPathfindingTuning();
    const float seconds =
        tuning != nullptr ? tuning->rightOfWayLookaheadSeconds : kDefaultLookAheadSeconds;
    // Using the larger of current and maximum speed lets a standing unit look ahead as well. A
    // maximum of 6 over 2 seconds gives 12, while a half diagonal of 2 sets a floor of 5.
    return std::max(HalfDiagonal(entity) + 3.0f, seconds * std::max(speed, maxSpeed));
}

bool SampleRouteAhead(const Entity& entity, RouteAhead& out)
{
    // Both lists are emptied first, so a reused record carries nothing over, even when the answer
    // is false.
    out.route.clear();
    out.stops.clear();
    const GroundDynamics* ground = GroundOf(entity);
    if (ground == nullptr)
    {
        return false;
    }
    const Math::Vector2f position = entity.GetPosition2D();
    // The route starts at the unit itself, so the loop below has a previous point to measure from.
    out.route.push_back(position);
    // A unit that is not moving also needs room where it stands, so its own position counts as a
    // stop.
    if (!(ground->GetCurrentSpeed() > 0.0f))
    {
        out.stops.push_back(position);
    }
    const float lookAhead = LookAheadDistance(entity);
    const SimPath& path = ground->GetPathState().GetPath();
    float walked = 0.0f;
    bool usedUp = true;
    for (size_t i = path.GetCurrentWaypoint(); i < path.GetSize(); ++i)
    {
        const Math::Vector2f& point = path[i].position;
        const Math::Vector2f leg = point - out.route.back();
        const float d = std::sqrt(Math::Dot(leg, leg));
        // The leg that passes the look-ahead is cut there: with 10 to look, 7 walked and a leg of
        // 6, half of the leg is added. Its end point lies beyond the range and adds no stop.
        if (walked + d > lookAhead)
        {
            const float part = d > 0.0f ? (lookAhead - walked) / d : 0.0f;
            out.route.push_back(out.route.back() + leg * part);
            usedUp = false;
            break;
        }
        out.route.push_back(point);
        if ((path[i].flags & (SimPath::kStopPoint | SimPath::kHoldPoint)) != 0)
        {
            out.stops.push_back(point);
        }
        walked += d;
    }
    // The path ends within the look-ahead, so its last point is where the unit will stand. It is
    // added unless its own stop flag already put it at the back of the list.
    if (usedUp && !path.IsEmpty())
    {
        const Math::Vector2f& last = path[path.GetSize() - 1].position;
        if (out.stops.empty() || !(out.stops.back() == last))
        {
            out.stops.push_back(last);
        }
    }
    return true;
}

void RightOfWayStep(Entity& entity)
{
    GroundDynamics* ground = GroundOf(entity);
    if (ground == nullptr)
    {
        return;
    }
    const ModTuning::PathfindingInfo* tuning = GetPathfindingTuning();
    // Missing tuning counts as the setting being on, so a retreating unit then pushes nobody.
    if (ground->IsRetreating() && (tuning == nullptr || tuning->retreatingUnitsDontPushOthers))
    {
        return;
    }
    // The cell tests pass no entity to ignore, so the mover would otherwise meet its own
    // occupancy. Remembering the state keeps a unit that was not in the grid from being added to
    // it below.
    const bool inGrid = GroundMovementMaps::Instance() != nullptr && ground->IsInPathfinding();
    if (inGrid)
    {
        ground->RemPathfinding();
    }
    RouteAhead ahead;
    SampleRouteAhead(entity, ahead);
    const bool blocked = CheckPathAhead(entity, ahead);
    // The mover goes back in whatever the check answered. A return added between the removal and
    // this line would leave it out of the grid.
    if (inGrid)
    {
        ground->AddPathfinding();
    }
    if (blocked && entity.GetController() != nullptr)
    {
        if (auto* moving = ExtensionCast<MovingExt*>(entity.GetController()->QI(EXTID_Moving)))
        {
            moving->SlowForRightOfWay();
        }
    }
}

bool CheckPathAhead(Entity& entity, const RouteAhead& ahead)
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    const GroundDynamics* ground = GroundOf(entity);
    // Without maps, ground dynamics or a sampled route nobody is moved and the mover is not
    // slowed.
    if (maps == nullptr || maps->occupancy == nullptr || maps->cells == nullptr ||
        ground == nullptr || ahead.route.empty())
    {
        return false;
    }
    const bool melee = HasMeleeData(entity);
    const bool crusher = IsCrusher(entity);
    int32_t size = ground->GetFootprintSize();
    // A crusher without melee data clears a lane two cells wider, up to the largest path size. The
    // wider size also sets how far units are sent from the line.
    if (crusher && !melee)
    {
        size = std::min(size + 2, GroundDynamicsUtils::kPathfindingSizeMax);
    }
    const int32_t priority = GetRightOfWayPriority(entity);
    const uint32_t layers = ground->GetOwnPassLayerMask();

    std::vector<Entity*> routeGroup;
    std::vector<Entity*> stopGroup;
    PathCell lastTested{0, 0};
    SparseGrid::EntityList blockers;
    auto test = [&](const PathCell& cell)
    {
        // One leg ends in the cell where the next begins, so a repeat of the cell just tested is
        // passed over.
        if (cell == lastTested)
        {
            return;
        }
        lastTested = cell;
        // The list is reused for each cell and has to be emptied, or earlier blockers would be
        // gone through again.
        blockers.clear();
        maps->occupancy->TestCell(cell, size, priority, layers, 0, nullptr, &blockers);
        for (Entity* blocker : blockers)
        {
            AddOnce(routeGroup, blocker);
        }
    };
    for (size_t i = 0; i + 1 < ahead.route.size(); ++i)
    {
        WalkLeg(*maps, ahead.route[i], ahead.route[i + 1], test);
    }

    const int32_t stopSize = melee ? ground->GetFootprintSize() : EntityFootprintCells(entity);
    // The half is rounded down and applied on both sides of the stop's cell, so sizes 4 and 5 both
    // cover five cells across.
    const int32_t half = stopSize / 2;
    const int32_t width = GroundDynamicsUtils::GetGridWidth();
    const int32_t height = GroundDynamicsUtils::GetGridHeight();
    for (const Math::Vector2f& stop : ahead.stops)
    {
        const PathCell cell = maps->CellOf(stop);
        // Corners outside the map are pulled to its edge. The inner maximum keeps the clamp's
        // range valid if the grid has no width or height.
        const PathCell from{std::clamp(cell.x - half, 0, std::max(width - 1, 0)),
                            std::clamp(cell.y - half, 0, std::max(height - 1, 0))};
        const PathCell to{std::clamp(cell.x + half, 0, std::max(width - 1, 0)),
                          std::clamp(cell.y + half, 0, std::max(height - 1, 0))};
        SparseGrid::EntityList found;
        maps->occupancy->CollectCoreEntitiesInRect(from, to, priority, layers, found);
        for (Entity* other : found)
        {
            // A unit already on the route is handled there and must not get a second, different
            // destination from a stop.
            if (std::find(routeGroup.begin(), routeGroup.end(), other) == routeGroup.end())
            {
                AddOnce(stopGroup, other);
            }
        }
    }
    // Filtering waits until both lists are complete, because the check above needs every unit the
    // route met.
    FilterGroup(entity, routeGroup, false);
    FilterGroup(entity, stopGroup, true);

    const Math::Vector2f first = ahead.route.front();
    // The straight line from the first to the last sample stands in for the whole route, bends
    // included.
    Math::Vector2f direction = ahead.route.back() - first;
    const float length = std::sqrt(Math::Dot(direction, direction));
    // A route with almost no length keeps its tiny direction, which makes PointBesideLine push
    // straight away from the start instead.
    if (length >= 1e-6f)
    {
        direction = direction * (1.0f / length);
    }
    for (Entity* other : routeGroup)
    {
        IssueMoveAside(PointBesideLine(first, *other, direction, static_cast<float>(size)), *other,
                       priority, &entity);
    }
    for (Entity* other : stopGroup)
    {
        const Math::Vector2f at = other->GetPosition2D();
        // A unit in the stop group came from some stop, so the list of stops is not empty here.
        const Math::Vector2f* nearest = &ahead.stops.front();
        float best = std::numeric_limits<float>::max();
        for (const Math::Vector2f& stop : ahead.stops)
        {
            const Math::Vector2f offset = at - stop;
            // Squared distances are enough for finding the nearest stop.
            const float d = Math::Dot(offset, offset);
            if (d < best)
            {
                best = d;
                nearest = &stop;
            }
        }
        IssueMoveAside(PointOutsideCircle(*other, *nearest, static_cast<float>(stopSize) + 1.0f),
                       *other, priority, &entity);
    }
    const ModTuning::PathfindingInfo* tuning = GetPathfindingTuning();
    // The move orders are already out; this only decides about slowing. A crusher slows only if
    // loaded tuning asks for it.
    if (crusher && (tuning == nullptr || !tuning->rightOfWaySlowdownForCrushers))
    {
        return false;
    }
    // Units that are not enemies are asked to move but do not slow the mover.
    for (const std::vector<Entity*>* group : {&routeGroup, &stopGroup})
    {
        for (const Entity* other : *group)
        {
            if (IsEnemyOfOwner(entity, *other))
            {
                return true;
            }
        }
    }
    return false;
}

Math::Vector3f PointBesideLine(const Math::Vector2f& lineStart, const Entity& entity,
                               const Math::Vector2f& direction, float extra)
{
    const float reach = HalfDiagonal(entity) + extra;
    const Math::Vector2f at = entity.GetPosition2D();
    const Math::Vector2f offset = at - lineStart;
    Math::Vector2f destination;
    if (Math::Dot(direction, direction) > 1e-6f)
    {
        Math::Vector2f normal{-direction.y, direction.x};
        // The signed distance from the line: the sign tells the side, and the unit is sent further
        // out on the side it already stands on.
        const float g = Math::Dot(offset, normal);
        // Only the missing distance is added. With a reach of 4, a unit 1 off the line moves 3
        // sideways; one that is 5 off moves none. Both also go 2 along the direction.
        const float k = std::max(reach - std::fabs(g), 0.0f);
        if (g < 0.0f)
        {
            normal = normal * -1.0f;
        }
        destination = at + normal * k + direction * 2.0f;
    }
    else
    {
        // Without a usable direction the unit is pushed away from the line's start, or along x if
        // it stands on that very point.
        const float d = std::sqrt(Math::Dot(offset, offset));
        const Math::Vector2f away = d >= 1e-6f ? offset * (1.0f / d) : Math::Vector2f{1.0f, 0.0f};
        destination = at + away * reach;
    }
    return KeptInsideWorld(destination, entity);
}

Math::Vector3f PointOutsideCircle(const Entity& entity, const Math::Vector2f& centre, float radius)
{
    const Math::Vector2f offset = entity.GetPosition2D() - centre;
    const float d = std::sqrt(Math::Dot(offset, offset));
    // A unit almost at the centre has no clear way out, so a fixed direction is used and the
    // division by a tiny distance is avoided.
    const Math::Vector2f away = d >= 1e-3f ? offset * (1.0f / d) : Math::Vector2f{0.0f, 1.0f};
    // The distance is measured from the centre, not from the unit: a half diagonal of 2 and a
    // radius of 5 put it 7 away, before the clamp to the world.
    return KeptInsideWorld(centre + away * (HalfDiagonal(entity) + radius), entity);
}

void IssueMoveAside(const Math::Vector3f& destination, Entity& entity, int32_t priority,
                    const Entity* pusher)
{
    EntityController* controller = entity.GetController();
    if (controller == nullptr || g_World == nullptr)
    {
        return;
    }
    const BaseState* current = controller->GetStateProcessor().GetCurrentState();
    const int32_t state = current != nullptr ? current->GetStateID() : -1;
    // A unit already evacuating gets a new target instead of a second command, and only from an
    // equal or higher priority. This path raises no pushed event.
    if (state == ESID_Evacuate)
    {
        auto* evacuate = static_cast<StateEvacuate*>(controller->QIState(ESID_Evacuate));
        if (evacuate != nullptr && priority >= evacuate->GetPriority())
        {
            evacuate->SetEvacuationTarget(destination);
        }
        return;
    }
    // A jumping unit is left alone, and no order is kept for later.
    if (state == ESID_Jump)
    {
        return;
    }
    if (state == ESID_Ability)
    {
        const auto* ability = dynamic_cast<const StateAbility*>(current);
        // An ability that is not activated yet is not interrupted; once it is activated the
        // command goes through.
        if (ability != nullptr && !ability->IsAbilityActivated())
        {
            return;
        }
    }
    // The command is issued in the name of the moved unit's owner, not the pusher's.
    WorldCommand command(CMD_Evacuate, WorldCommand::PT_Immediate, entity.GetOwnerID());
    command.AddReceiver(WorldCommandReceiver::RT_Entity, entity.GetID());
    Target where;
    where.SetPosition(destination);
    // If the priority and target cannot be packed, neither the command nor the event is sent.
    if (!PackCommandFlagTarget(command, static_cast<uint32_t>(priority), where))
    {
        return;
    }
    g_World->DoCommand(command);
    // The event names the pusher's owner, the pusher and the pushed unit, so it is sent only when
    // there is a pusher.
    if (pusher != nullptr)
    {
        if (GameEventSys* events = GameEventSys::Instance())
        {
            events->SendEvent(EntityGameEvent(kGameEventEntityPushed,
                                              g_World->GetPlayerFromID(pusher->GetOwnerID()),
                                              pusher->GetID(), entity.GetID()));
        }
    }
}

void MoveAsideIfWithin(const Math::Vector2f& centre, Entity& entity, float radius)
{
    const Math::Vector2f offset = entity.GetPosition2D() - centre;
    // Squared values avoid the root. A unit exactly on the circle still counts as inside and is
    // moved.
    if (Math::Dot(offset, offset) > radius * radius)
    {
        return;
    }
    const ModTuning::PathfindingInfo* tuning = GetPathfindingTuning();
    IssueMoveAside(
        PointOutsideCircle(entity, centre, radius), entity,
        tuning != nullptr ? tuning->evacuateActionRightOfWayPriority : kDefaultEvacuatePriority,
        nullptr);
}

int32_t EntityFootprintCells(const Entity& entity)
{
    // A half diagonal of 2.6 is rounded to 3 and gives 4 cells; below 0.5 the minimum of 2
    // applies.
    return std::max(2, static_cast<int32_t>(HalfDiagonal(entity) + 0.5f) + 1);
}
}  // namespace RightOfWay
