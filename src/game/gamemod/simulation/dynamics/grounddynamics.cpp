/*
 * Moves a ground unit along searched paths, one simulation step at a time. Move, stop and facing
 * requests are stored in m_request and raise m_newRequest; the next Simulate takes them up in
 * ProcessRequest, and RunSubStates then searches, drives, waits or arrives until the step's time
 * is used. During that the unit and its overlapping neighbours are out of the occupancy grid, and
 * they go back before the step ends. m_status holds the outcome, m_subState the phase. Saving,
 * restoring and sync logging cover the same state, and the last methods let GroundLookAhead drive
 * a copy of the path ahead of time.
 */
#include "game/gamemod/simulation/dynamics/grounddynamics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simmanager.h"
#include "engine/corvane/world.h"
#include "engine/math/vector2helpers.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/dynamics/driveloop.h"
#include "game/gamemod/simulation/dynamics/drivestate.h"
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"
#include "game/gamemod/simulation/dynamics/simpathsynclog.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/reservationmap.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"
#include "game/gamemod/simulation/states/dynamicsoverride.h"
#include "game/gamemod/simulation/states/overridesynctoken.h"

namespace
{
// The occupancy layers the entries are created with.
constexpr uint32_t kGroundPassLayer = 2;
constexpr uint32_t kFlightPassLayer = 4;

// Indexed directly by m_subState in AppendSubStateName, so the order has to follow the SS_ values.
// The entry at index 3 is empty and adds nothing to the text.
constexpr const char* kSubStateNames[9] = {
    "SS_WaitingForPath", "SS_WaitBlocked", "SS_FollowingPath", "",           "SS_ReachedGoal",
    "SS_NextSector",     "SS_CantReach",   "SS_Stop",          "SS_Override"};

bool IsEmptyTarget(const Target& target)
{
    return target.GetKind() == Target::TK_None || target.GetKind() == Target::TK_Invalid;
}

// Without a world the tick reads as 0, so callers can compare it with the next search tick without
// a check of their own.
int32_t Now()
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

float TerrainHeight(float x, float z)
{
    return g_World != nullptr ? g_World->GetCollisionSystem().QueryTerrainHeight(x, z, 3) : 0.0f;
}

// The target is cleared before the source is read, so the two must be different paths. The current
// waypoint is copied once the points are in, and the copy goes on from the same place as the
// original.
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

// The reservation square of a cell for a footprint size (clipped to the map).
struct Square
{
    PathCell from;
    PathCell to;
    // Both corners are inclusive. Around cell (5, 5) a size of 3 gives half = 1 and the cells 4 to
    // 6 on each axis; a size of 4 gives half = 2 and the cells 3 to 7, one more per axis than the
    // size.
    Square(const ReservationMap& map, const PathCell& cell, int32_t size)
    {
        const int32_t half = size / 2;
        from = {std::max(cell.x - half, 0), std::max(cell.y - half, 0)};
        to = {std::min(cell.x + half, map.GetWidth() - 1),
              std::min(cell.y + half, map.GetHeight() - 1)};
    }
    // Stops at the first cell for which f returns false. It serves as a test over the square and,
    // with a function that returns true throughout, as a plain loop that writes to it.
    template <class F>
    bool All(F f) const
    {
        for (int32_t y = from.y; y <= to.y; ++y)
        {
            for (int32_t x = from.x; x <= to.x; ++x)
            {
                if (!f(PathCell{x, y}))
                {
                    return false;
                }
            }
        }
        return true;
    }
};

// Takes the square for id, or changes nothing and returns false. A size below 2 needs its one cell
// to be wholly unreserved, while a larger square also accepts cells that already carry the same
// id.
bool Reserve(ReservationMap& map, const PathCell& cell, int32_t size, uint32_t id)
{
    if (!map.Contains(cell))
    {
        return false;
    }
    if (size < 2)
    {
        if (map.Get(cell) != 0)
        {
            return false;
        }
        map.Set(cell, id);
        return true;
    }
    const Square square(map, cell, size);
    // The whole square is tested before the first cell is written, so a refusal cannot leave half
    // a reservation behind.
    if (!square.All([&](const PathCell& c) { return map.Get(c) == 0 || map.Get(c) == id; }))
    {
        return false;
    }
    square.All(
        [&](const PathCell& c)
        {
            map.Set(c, id);
            return true;
        });
    return true;
}

// Writes 0 without looking at who holds the cells, so the caller must pass exactly the cell and
// size it reserved; anything else would wipe another unit's reservation.
void ClearReservation(ReservationMap& map, const PathCell& cell, int32_t size)
{
    if (size < 2)
    {
        map.Set(cell, 0);
        return;
    }
    Square(map, cell, size)
        .All(
            [&](const PathCell& c)
            {
                map.Set(c, 0);
                return true;
            });
}

// Moves a reservation, or leaves the old one in place and returns false. The target is tested
// while the old square is still held, which works for overlapping squares because the unit's own
// id counts as free there.
bool MoveReservation(ReservationMap& map, const PathCell& from, const PathCell& to, int32_t size,
                     uint32_t id)
{
    if (!map.Contains(to))
    {
        return false;
    }
    if (size < 2)
    {
        // The unit's own id is not accepted here, so from and to must differ; ReserveCell answers
        // the case of the same cell before it gets this far.
        if (map.Get(to) != 0)
        {
            return false;
        }
        map.Set(from, 0);
        map.Set(to, id);
        return true;
    }
    const Square square(map, to, size);
    if (!square.All([&](const PathCell& c) { return map.Get(c) == 0 || map.Get(c) == id; }))
    {
        return false;
    }
    // Clearing has to come before reserving. For size 3 moving from (5, 5) to (6, 5), the columns
    // 5 and 6 belong to both squares, and clearing afterwards would erase them from the new one.
    ClearReservation(map, from, size);
    return Reserve(map, to, size, id);
}
// The entities with entries in the unit's footprint rectangle (from, to) on the cells of the
// layers of its first layer-0 entry, in a lent vector (this runs for moving units every step).
ScratchVector<Entity*> CollectInFootprint(const GroundDynamics& unit, PathCell& from, PathCell& to)
{
    ScratchVector<Entity*> group;
    // The rectangle is filled in even when there is no occupancy grid; only the list is empty
    // then.
    unit.GetFootprintRect(from, to);
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    if (maps != nullptr && maps->occupancy != nullptr)
    {
        maps->occupancy->CollectCoreEntitiesInRect(
            from, to, -1, unit.GetLayer(0).GetEntry(0).layerMask, group.Get());
    }
    return group;
}
}  // namespace

GroundDynamics::GroundDynamics(Entity& entity, int32_t type, float speed, float rotationRate,
                               float acceleration, float deceleration,
                               std::unique_ptr<DriverModuleChain> driver, bool expandedDestination)
    : StraightLineDynamics(entity, type, speed, rotationRate, deceleration),
      m_acceleration(acceleration),
      m_driver(std::move(driver)),
      m_path(*this),
      m_expandedDestination(expandedDestination)
{
    // An empty chain stands in for a missing one, because MotionStep and StepPathCopy dereference
    // m_driver without a test.
    if (m_driver == nullptr)
    {
        m_driver = std::make_unique<DriverModuleChain>();
    }
    m_footprintSize = GroundDynamicsUtils::GetBlueprintPathSize(entity.GetBlueprint());
    m_priority = GroundDynamicsUtils::GetBlueprintMovementClass(entity.GetBlueprint());
    // Length minus width of the blueprint's box (sim box half extents along x and z).
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const EntityExtInfo* box = blueprint != nullptr && blueprint->IsLoadComplete()
                                   ? Query<EntityExtInfo>(*blueprint)
                                   : nullptr;
    // Half extents of 1 along x and 2.5 along z give 2 * (2.5 - 1) = 3. A box wider than it is
    // long gives a negative value, and it falls to 0 in the next line like every excess below 1.
    const float extra = box != nullptr ? 2.0f * (box->simBoxZ - box->simBoxX) : 0.0f;
    m_extraLength = extra >= 1.0f ? extra : 0.0f;
    // Only units of at least this size and movement class get a look-ahead. For the others
    // m_avoidance stays null, which is why its uses test it, and RestoreState refuses a record
    // that disagrees on this.
    if (m_footprintSize >= 3 && m_priority >= 3)
    {
        IGroundLookAheadHost& host = *this;
        m_avoidance = std::make_unique<GroundLookAhead>(host);
    }
    m_goal = Target();
}

// Reads m_extraLength and the dynamics type, so both must be settled before it is called. An extra
// length above 0 asks for the elongated form of the footprint in each layer.
void GroundDynamics::CreateFootprintEntries(Entity& entity)
{
    const int32_t size = GroundDynamicsUtils::GetBlueprintPathSize(entity.GetBlueprint());
    const int32_t priority = GroundDynamicsUtils::GetBlueprintMovementClass(entity.GetBlueprint());
    const uint32_t mask = GetDynamicsType() == DT_Flight ? kFlightPassLayer : kGroundPassLayer;
    for (GroundFootprintLayer& layer : m_layers)
    {
        layer.Create(entity, size, priority, m_extraLength > 0.0f);
        layer.SetPassLayerMask(mask);
    }
}

// A ground unit takes the mask from its first layer-0 entry, so changes made through
// SetPassLayerMask and the bit methods reach the occupancy tests. A flying unit answers with its
// fixed layer whatever the entries say.
uint32_t GroundDynamics::GetOwnPassLayer() const
{
    return GetDynamicsType() == DT_Flight ? kFlightPassLayer : m_layers[0].GetEntry(0).layerMask;
}

// The reservation map holds only the entity's id, so a cell that was not released here would stay
// barred after the unit is gone.
GroundDynamics::~GroundDynamics()
{
    ReleaseCell();
}

// Null for a controller whose dynamics are of another kind or absent. Flying units are found too,
// as FlightDynamics derives from this class.
GroundDynamics* GroundDynamics::Of(const EntityController& controller)
{
    return dynamic_cast<GroundDynamics*>(controller.GetDynamics());
}

// World x and z become the vector's x and y. Throughout this code the y of a two-dimensional point
// is therefore world z, not height.
Math::Vector2f GroundDynamics::Position2D() const
{
    const Math::Vector3f& p = GetEntity().GetPosition();
    return {p.x, p.z};
}

// The vertical part of the heading is dropped, and the rest is normalised again because it is then
// shorter than 1.
Math::Vector2f GroundDynamics::Heading2D() const
{
    Math::Vector2f heading;
    Math::Vector2NormalizeSafe({GetEntity().GetHeading().x, GetEntity().GetHeading().z}, heading);
    return heading;
}

// ---- requests ----

bool GroundDynamics::RequestMoveFull(const Target& target, float approach, uint32_t style,
                                     float groupMultiplier, int32_t highwaySize,
                                     const Math::Vector2f& optimalDirection, int32_t blockedLimit,
                                     bool ignoreSquad)
{
    // All the refusals come before the first write, so a false result leaves the earlier request
    // and the current move as they were.
    if (IsEmptyTarget(target))
    {
        return false;
    }
    // A direction is not a place, so the tests for finite coordinates and for lying inside the
    // world apply to positions and entities only. A unit cannot be sent to itself.
    if (target.GetKind() != Target::TK_Direction)
    {
        if (target.GetKind() == Target::TK_Entity && target.GetEntity() == &GetEntity())
        {
            return false;
        }
        const Math::Vector3f at = target.GetPosition();
        if (!std::isfinite(at.x) || !std::isfinite(at.z) ||
            !GroundDynamicsUtils::IsPointInsideWorld2D({at.x, at.z}))
        {
            return false;
        }
    }
    // Drops a ready-made path left by an earlier RequestFollowPath; AcceptMove would otherwise
    // follow it instead of searching for the new target.
    m_request.path.Clear();
    m_request.kind = 0;
    m_request.target = target;
    // Negative, infinite and not-a-number values all become 0. The group multiplier below gets the
    // same treatment with 1 as its fallback, so it can never stop the unit by being 0.
    m_request.approach = std::isfinite(approach) && approach > 0.0f ? approach : 0.0f;
    m_request.style = style;
    m_request.groupMultiplier =
        std::isfinite(groupMultiplier) && groupMultiplier > 0.0f ? groupMultiplier : 1.0f;
    m_request.highwaySize = highwaySize;
    m_request.optimalDirection = optimalDirection;
    // Any negative limit selects the default, while 0 is a real limit that gives up after a single
    // blocked pass.
    m_request.blockedLimit = blockedLimit < 0 ? kDefaultBlockedLimit : blockedLimit;
    m_request.ignoreSquad = ignoreSquad;
    m_newRequest = true;
    SetMovingMarks(true);
    SetFailReason(FR_None, false);
    SyncMoveState();
    return true;
}

// A plain move: no approach distance, a group multiplier of 1 and, through the -1, the default
// blocked limit.
void GroundDynamics::RequestMove(const Target& target)
{
    RequestMoveFull(target, 0.0f, kStyleMove, 1.0f, 0, {0.0f, 0.0f}, -1, false);
}

void GroundDynamics::RequestGroundPath(const Target& target, float approach, uint32_t flags,
                                       float speedMultiplier, int32_t highwaySize,
                                       const Math::Vector2f& finalDirection, int32_t blockedLimit,
                                       bool ignoreSquad)
{
    const uint32_t style = flags != 0 ? flags : kStyleMove;
    // A finite point outside the world (from a command or a script) is taken at the nearest
    // point inside it where the footprint fits.
    Target goal = target;
    if (goal.GetKind() == Target::TK_Position)
    {
        const Math::Vector3f at = goal.GetPosition();
        Math::Vector2f point{at.x, at.z};
        // A point that is not finite is not clamped; it goes on unchanged and is refused by
        // RequestMoveFull, which ends in the failed state below.
        if (std::isfinite(point.x) && std::isfinite(point.y) &&
            !GroundDynamicsUtils::IsPointInsideWorld2D(point))
        {
            // The margin grows with the footprint: a size of 3 passes 3 / 2 + 1 = 2 cells.
            GroundDynamicsUtils::ClampPointInsideWorld2DCells(point, m_footprintSize / 2 + 1);
            goal.SetPosition({point.x, at.y, point.y});
        }
    }
    if (!RequestMoveFull(goal, approach, style, speedMultiplier, highwaySize, finalDirection,
                         blockedLimit, ignoreSquad))
    {
        // Refused: reads as failed at once, the unit stands.
        ResetMovement();
        // ResetMovement has just raised a stop request. Left standing, it would be taken up in the
        // next step and AcceptStop would turn the failed status into done, so the caller would not
        // see the refusal.
        m_newRequest = false;
        m_status = ST_Failed;
        m_cantGetThere = CGT_NoPath;
        SetFailReason(FR_Terrain, true);
        SyncMoveState();
    }
}

// Makes the last point of a given path the goal and stores a copy of the path with the request, so
// the caller's path need not live on. AcceptMove then starts to follow it without a search. An
// empty path is ignored and the current move continues.
void GroundDynamics::RequestFollowPath(const SimPath& path, int32_t blockedLimit)
{
    if (path.IsEmpty())
    {
        return;
    }
    const SimPathPoint& last = path[path.GetSize() - 1];
    Target target;
    target.SetPosition({last.position.x, 0.0f, last.position.y});
    m_request.kind = 0;
    m_request.target = target;
    m_request.approach = 0.0f;
    m_request.style = kStyleMove;
    m_request.groupMultiplier = 1.0f;
    m_request.highwaySize = 0;
    m_request.optimalDirection = {0.0f, 0.0f};
    m_request.blockedLimit = blockedLimit < 0 ? kDefaultBlockedLimit : blockedLimit;
    m_request.ignoreSquad = false;
    CopyPath(m_request.path, path);
    m_newRequest = true;
    SetMovingMarks(true);
    SyncMoveState();
}

// Stores a stop request (kind 1); the unit itself halts when the next step processes it. m_status
// is not touched here, so until then GetMoveResult looks at the waiting request to report the unit
// as arrived.
void GroundDynamics::ResetMovement()
{
    m_request.kind = 1;
    m_request.target = Target();
    m_request.approach = 0.0f;
    m_request.style = kStyleStop;
    m_request.groupMultiplier = 1.0f;
    m_request.highwaySize = 0;
    m_request.path.Clear();
    m_request.optimalDirection = {0.0f, 0.0f};
    m_request.blockedLimit = kDefaultBlockedLimit;
    m_request.ignoreSquad = false;
    m_newRequest = true;
    SetMovingMarks(false);
    SyncMoveState();
}

// Facing is a move whose target is a direction, and it runs through the same request, search and
// arrival steps. StepReachedGoal accepts such a goal without any distance test.
void GroundDynamics::RequestEntityFacing(const Math::Vector2f& direction)
{
    Math::Vector2f normalised;
    Math::Vector2NormalizeSafe(direction, normalised);
    Target target;
    target.SetDirection({normalised.x, 0.0f, normalised.y});
    RequestMoveFull(target, 0.0f, kStyleFace, 1.0f, 0, {0.0f, 0.0f}, -1, false);
}

void GroundDynamics::RequestFacing(const Math::Vector2f& direction)
{
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // Written as a negation so that a length that is not a number is refused along with zero. A
    // zero vector has no direction to turn to.
    if (!(length > 0.0f) || !std::isfinite(length))
    {
        return;
    }
    RequestEntityFacing(direction);
}

void GroundDynamics::RequestTeleport(const Math::Vector2f& position, bool snap)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.y))
    {
        return;
    }
    Math::Vector2f point;
    // The destination is the nearest passable point, not the one asked for. When there is none the
    // unit stays where it is, still in the grid, because nothing has been removed yet.
    if (!GroundDynamicsUtils::FindNearestPassablePointForEntity(GetEntity(), position, point))
    {
        return;
    }
    if (DynamicsOverride* installed = GetInstalledOverride(); installed != nullptr)
    {
        // An installed override keeps the entity where it puts it.
        return;
    }
    // Remembered before the removal, which ends the placement. A unit that was out of the grid,
    // for instance while its footprint is lifted, is not entered by a teleport.
    const bool wasPlaced = m_layers[0].IsPlaced();
    // The footprint leaves the old cells before the position changes and is placed anew from the
    // new position afterwards.
    RemPathfinding();
    if (snap)
    {
        GroundDynamicsUtils::TeleportEntityTo(point, GetEntity());
    }
    else
    {
        GetEntity().SetPosition({point.x, GetEntity().GetPosition().y, point.y});
    }
    if (wasPlaced)
    {
        AddPathfinding();
    }
}

// ---- world and grid ----

void GroundDynamics::SnapPosition()
{
    if (!m_snap)
    {
        return;
    }
    const Math::Vector3f p = GetEntity().GetPosition();
    GetEntity().SetPosition({p.x, TerrainHeight(p.x, p.z), p.z});
}

// Places layer 0, the footprint where the unit stands. Layer 1 holds the predicted footprint in
// the prediction grid, and layer 2 is lent to other units as a blocker in the occupancy grid, so
// each of them has its own place and removal.
void GroundDynamics::AddPathfinding()
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    if (maps == nullptr || maps->occupancy == nullptr)
    {
        return;
    }
    m_layers[0].Place(*maps->occupancy, *maps, Position2D(), Heading2D(), m_extraLength);
}

void GroundDynamics::RemPathfinding()
{
    m_layers[0].Remove();
}

// The position is snapped first, so the footprint and the tilt are both taken at the place where
// the unit ends up.
void GroundDynamics::EnterGrid()
{
    SnapPosition();
    AddPathfinding();
    OrientEntity();
}

void GroundDynamics::OrientEntity()
{
    Math::Vector3f up{0.0f, 1.0f, 0.0f};
    if (m_lean)
    {
        const Math::Vector3f& p = GetEntity().GetPosition();
        float height = 0.0f;
        GroundDynamicsUtils::QueryTerrainHeightAndUp(p.x, p.z, height, up);
    }
    GetEntity().SetUp(up);
}

void GroundDynamics::SetLeanFlag(bool lean)
{
    // An unchanged flag returns at once and saves the terrain query in OrientEntity.
    if (lean == m_lean)
    {
        return;
    }
    m_lean = lean;
    OrientEntity();
}

// Takes out the standing and the predicted footprint. A reserved cell is kept; only ReleaseCell
// gives that back.
void GroundDynamics::LeaveGrid()
{
    RemPathfinding();
    m_layers[1].Remove();
}

bool GroundDynamics::IsInPathfinding() const
{
    // Without movement maps every unit counts as being in, so that SimulateGround still processes
    // its requests instead of ending them as done.
    return m_inPathfinding || GroundMovementMaps::Instance() == nullptr;
}

void GroundDynamics::OnAddWorld()
{
    m_inPathfinding = true;
    EnterGrid();
}

// From here on SimulateGround only releases the cell, drops the waiting request and reports the
// unit as done, until OnAddWorld puts it back.
void GroundDynamics::OnRemWorld()
{
    m_inPathfinding = false;
    LeaveGrid();
}

// The corners are inclusive and span exactly the footprint size: around cell (10, 10), size 3
// gives 9 to 11 and size 4 gives 8 to 11. Unlike a reservation square, the rectangle is not
// clipped to the map.
void GroundDynamics::GetFootprintRect(PathCell& from, PathCell& to) const
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    const Math::Vector2f p = Position2D();
    const PathCell centre =
        maps != nullptr ? maps->CellOf(p) : GroundDynamicsUtils::WorldToCell(p.x, p.y);
    from = {centre.x - m_footprintSize / 2, centre.y - m_footprintSize / 2};
    to = {from.x + m_footprintSize - 1, from.y + m_footprintSize - 1};
}

GroundDynamics* GroundDynamics::GroundOf(const Entity& entity)
{
    return entity.GetController() != nullptr ? Of(*entity.GetController()) : nullptr;
}

// An id whose entity no longer exists gives null. That is why lifted goals and blockers are
// remembered by id and looked up again, not held by pointer.
GroundDynamics* GroundDynamics::GroundOf(uint32_t id)
{
    const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
    return entity != nullptr ? GroundOf(*entity) : nullptr;
}

// Takes the neighbours in this unit's footprint rectangle out of the occupancy grid and returns
// what RestoreNeighbours needs to undo it. The caller must hand the result back within the same
// step.
GroundDynamics::LiftedNeighbours GroundDynamics::LiftNeighbours()
{
    LiftedNeighbours lifted;
    PathCell from;
    PathCell to;
    ScratchVector<Entity*> group = CollectInFootprint(*this, from, to);
    // In id order, so that the grid changes alike on every machine (each entity is there once,
    // so no two compare equal).
    std::sort(group.begin(), group.end(),
              [](const Entity* a, const Entity* b) { return a->GetID() < b->GetID(); });
    for (Entity* other : group)
    {
        // Skipped are the unit itself, entities without these dynamics, and units that are out of
        // pathfinding, whose footprint must not be put back later.
        GroundDynamics* dynamics = other != &GetEntity() ? GroundOf(*other) : nullptr;
        if (dynamics == nullptr || !dynamics->IsInPathfinding())
        {
            continue;
        }
        const bool ground = dynamics->GetDynamicsType() == DT_Ground;
        // The kind is kept with the entity because the two are undone differently: a ground unit
        // loses only the parts that overlap the rectangle, any other is removed whole and placed
        // again.
        lifted.push_back({other, ground});
        if (ground)
        {
            dynamics->m_layers[0].LiftOverlapping(from, to);
        }
        else
        {
            dynamics->RemPathfinding();
        }
    }
    return lifted;
}

void GroundDynamics::RestoreNeighbours(const LiftedNeighbours& lifted)
{
    for (const auto& [other, ground] : lifted)
    {
        // Looked up afresh, so an entity that no longer has these dynamics is passed over.
        GroundDynamics* dynamics = GroundOf(*other);
        if (dynamics == nullptr)
        {
            continue;
        }
        if (ground)
        {
            dynamics->m_layers[0].Restore();
        }
        else
        {
            dynamics->AddPathfinding();
        }
    }
}

// Uses the same filter as LiftNeighbours but changes nothing; PlaceBlockerFootprint returns its
// answer.
bool GroundDynamics::AnyPathfindingEntityInFootprint() const
{
    PathCell from;
    PathCell to;
    const ScratchVector<Entity*> group = CollectInFootprint(*this, from, to);
    return std::any_of(group.begin(), group.end(),
                       [&](const Entity* other)
                       {
                           const GroundDynamics* dynamics =
                               other != &GetEntity() ? GroundOf(*other) : nullptr;
                           return dynamics != nullptr && dynamics->IsInPathfinding();
                       });
}

// Prepares the grid for a path search; AfterPathSearch must follow with the same kind to undo it.
// On a full search towards an entity, that entity's footprint is lifted so that it does not itself
// stand in the way of the goal.
void GroundDynamics::BeforePathSearch(int32_t searchKind)
{
    // 0 stands for nothing lifted and is what AfterPathSearch tests, so an id from an earlier
    // search must not remain.
    m_liftedGoalId = 0;
    if (searchKind == GroundLookAhead::kSearchFull && m_goal.GetKind() == Target::TK_Entity &&
        m_goal.GetEntity() != nullptr && m_goal.GetEntity() != &GetEntity())
    {
        GroundDynamics* goal = GroundOf(*m_goal.GetEntity());
        // Only a footprint that is in the grid is lifted, so only that one goes back.
        if (goal != nullptr && goal->IsInPathfinding() && goal->m_layers[0].IsPlaced())
        {
            goal->RemPathfinding();
            m_liftedGoalId = m_goal.GetEntity()->GetID();
        }
    }
    if (m_avoidance != nullptr)
    {
        m_avoidance->PlaceBlocker(searchKind);
    }
}

void GroundDynamics::AfterPathSearch(int32_t searchKind)
{
    if (m_liftedGoalId != 0)
    {
        // If the goal entity is gone by now there is nothing to put back, but the id is cleared
        // all the same.
        if (GroundDynamics* goal = GroundOf(m_liftedGoalId); goal != nullptr)
        {
            goal->AddPathfinding();
        }
        m_liftedGoalId = 0;
    }
    if (m_avoidance != nullptr)
    {
        m_avoidance->RemoveBlocker(searchKind);
    }
}

// GetOwnPassLayer reads a single entry for the whole unit, so the layers are changed together,
// here and in the two methods for single bits.
void GroundDynamics::SetPassLayerMask(uint32_t mask)
{
    for (GroundFootprintLayer& layer : m_layers)
    {
        layer.SetPassLayerMask(mask);
    }
}

void GroundDynamics::AddPassLayerBits(uint32_t bits)
{
    for (GroundFootprintLayer& layer : m_layers)
    {
        layer.AddPassLayerBits(bits);
    }
}

void GroundDynamics::RemovePassLayerBits(uint32_t bits)
{
    for (GroundFootprintLayer& layer : m_layers)
    {
        layer.RemovePassLayerBits(bits);
    }
}

void GroundDynamics::SetRightOfWayPriorityOverride(int32_t priority)
{
    if (priority == m_rowOverride)
    {
        return;
    }
    m_rowOverride = priority;
    // A negative override means none and brings back the unit's own priority: with m_priority 3,
    // an override of 5 sets 5 and a later -1 sets 3 again. FillDriveState applies the same rule.
    m_layers[0].SetPriority(priority < 0 ? m_priority : priority);
}

// ---- reservation ----

bool GroundDynamics::ReserveCell(const PathCell& cell)
{
    // A unit holds at most one reservation; asking for another cell moves it. When the move is
    // refused, the old cell stays reserved and the result is false.
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    if (maps == nullptr || maps->reservation == nullptr)
    {
        return false;
    }
    ReservationMap& map = *maps->reservation;
    const uint32_t id = GetEntity().GetID();
    if (m_cellReserved)
    {
        if (cell == m_reservedCell)
        {
            return true;
        }
        if (!MoveReservation(map, m_reservedCell, cell, m_footprintSize, id))
        {
            return false;
        }
        m_reservedCell = cell;
        return true;
    }
    m_cellReserved = Reserve(map, cell, m_footprintSize, id);
    // The cell is noted even when the reservation was refused. m_reservedCell says something about
    // the map only while m_cellReserved is true.
    m_reservedCell = cell;
    return m_cellReserved;
}

// Clears the square with the footprint size it was reserved with, so m_footprintSize must not
// change while a cell is held. The flag is reset even when the maps are already gone.
void GroundDynamics::ReleaseCell()
{
    if (!m_cellReserved)
    {
        return;
    }
    if (const GroundMovementMaps* maps = GroundMovementMaps::Instance();
        maps != nullptr && maps->reservation != nullptr)
    {
        ClearReservation(*maps->reservation, m_reservedCell, m_footprintSize);
    }
    m_cellReserved = false;
}

// Tells whether the unit may stay where it stands: nothing else may occupy the footprint and no
// reservation may bar it. Without an occupancy grid the answer is yes, so ProcessRequest does not
// send the unit looking for another place.
bool GroundDynamics::IsOwnCellFree() const
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    if (maps == nullptr || maps->occupancy == nullptr)
    {
        return true;
    }
    const PathCell cell = maps->CellOf(Position2D());
    if (maps->occupancy->TestCell(cell, m_footprintSize, 2147483647, GetOwnPassLayer(), 0,
                                  &GetEntity(), nullptr) != SparseGrid::kFree)
    {
        return false;
    }
    return maps->reservation == nullptr ||
           maps->reservation->IsCellFreeOfReservation(cell, m_footprintSize, GetEntity().GetID());
}

// Walks outwards from the given point and takes the first cell that has enough clearance, is
// unoccupied and can be reserved. found is written only on success. A true result also means the
// movement maps exist, which callers rely on when they ask for the cell's centre.
bool GroundDynamics::FindAndReserveFreeCell(const Math::Vector2f& near, PathCell& found)
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    if (maps == nullptr || maps->occupancy == nullptr || maps->cells == nullptr)
    {
        return false;
    }
    const PathCell start = maps->CellOf(near);
    const uint32_t id = GetEntity().GetID();
    const int32_t layer = 0;
    // Built on the first call and shared by all units from then on, as the offsets depend only on
    // the fixed number of rings.
    static const std::vector<PathCell> s_spiral =
        GroundDynamicsUtils::SpiralOffsets(kFreeCellRings);
    for (const PathCell& offset : s_spiral)
    {
        const PathCell cell{start.x + offset.x, start.y + offset.y};
        // A clearance of 2 is too little for a footprint of 3. Without a precise map this test is
        // left out and the occupancy alone decides.
        if (maps->cells->HasPreciseMap() &&
            maps->cells->GetClearance(layer, cell) < m_footprintSize)
        {
            continue;
        }
        if (maps->occupancy->TestCell(cell, m_footprintSize, 2147483647, GetOwnPassLayer(), 0,
                                      &GetEntity(), nullptr) != SparseGrid::kFree)
        {
            continue;
        }
        if (maps->reservation != nullptr &&
            !maps->reservation->IsCellFreeOfReservation(cell, m_footprintSize, id))
        {
            continue;
        }
        // This can move a reservation the unit already holds. Without a reservation map the cell
        // is accepted with no reservation made.
        if (maps->reservation != nullptr && !ReserveCell(cell))
        {
            continue;
        }
        found = cell;
        return true;
    }
    return false;
}

// ---- the step ----

void GroundDynamics::Simulate()
{
    // SimulateGround returns from many places, so the move state is worked out here, after it, and
    // covers every one of them.
    SimulateGround();
    SyncMoveState();
}

void GroundDynamics::SimulateGround()
{
    DynamicsOverride* installed = GetInstalledOverride();
    if (installed != nullptr)
    {
        // The first step under an override drops the path and leaves the grid. m_overrideActive
        // keeps this from being repeated in later steps and tells that EndOverride still has to
        // run.
        if (!m_overrideActive)
        {
            m_path.ResetPath();
            LeaveGrid();
            m_subState = SS_Override;
            m_overrideActive = true;
        }
        // While this is set, SetDynamicsOverride(nullptr) only marks the release. Advance may lead
        // to such a call, and the override must not be let go while its own method is still
        // running.
        m_inOverrideStep = true;
        installed->Advance();
        // An override that was taken away during Advance no longer gets to place the entity.
        if (!m_overrideReleasePending)
        {
            installed->ApplyToEntity();
        }
        const bool finished = m_overrideReleasePending || installed->IsFinished();
        m_inOverrideStep = false;
        if (m_overrideReleasePending)
        {
            // Taken away while it ran: let go of it now the step is over.
            m_overrideReleasePending = false;
            StraightLineDynamics::SetDynamicsOverride(nullptr);
            EndOverride();
        }
        else if (finished)
        {
            EndOverride();
        }
        return;
    }
    // The override was removed between two steps, so the return to normal movement is made up for
    // here.
    if (m_overrideActive)
    {
        EndOverride();
    }
    // Outside the grid no movement runs. A request that came in meanwhile is dropped, not kept for
    // later.
    if (!IsInPathfinding())
    {
        ReleaseCell();
        m_newRequest = false;
        m_status = ST_Done;
        m_subState = SS_ReachedGoal;
        m_currentSpeed = 0.0f;
        GetMovement() = MovementData();
        return;
    }
    // Comes before the status test because it can turn a standing unit into a moving one, or the
    // other way round, within this step.
    ProcessRequest();
    if (m_status != ST_Moving)
    {
        SetMovingMarks(false);
        return;
    }
    if (!GetEntity().IsAliveAndSpawned())
    {
        return;
    }
    if (IsEmptyTarget(m_goal))
    {
        Finish(ST_Done);
        return;
    }
    if (IsEmptyTarget(m_path.GetPlanGoal()))
    {
        SetPathGoal();
        m_subState = SS_WaitingForPath;
    }
    // The entity being followed no longer exists, so there is nothing left to plan towards and the
    // unit stops.
    if ((m_style & kStyleFollowEntity) != 0 && m_goal.GetEntity() == nullptr)
    {
        AcceptStop();
    }
    else if (m_path.ShouldRepath())
    {
        GroundDynamicsPath::CountRepath();
        SetPathGoal();
        m_subState = SS_WaitingForPath;
    }
    // From here to AddPathfinding the grid lacks this unit and what was lifted of its neighbours.
    // A return added in between would leave them out of it, and other units would plan straight
    // through them.
    RemPathfinding();
    const LiftedNeighbours lifted = LiftNeighbours();
    RunSubStates();
    RestoreNeighbours(lifted);
    if (m_avoidance != nullptr)
    {
        m_avoidance->Tick();
    }
    // Last, since the position has changed: the footprint goes in where the unit stands now.
    AddPathfinding();
}

void GroundDynamics::ProcessRequest()
{
    // Without a new request an idle unit looks after its own place: if something else occupies or
    // reserves its cell, it reserves the nearest free one and moves there. A unit that is moving
    // or already holds a reservation is left alone.
    if (!m_newRequest)
    {
        if (m_status == ST_Moving || m_cellReserved)
        {
            return;
        }
        if (!IsOwnCellFree())
        {
            PathCell cell;
            if (FindAndReserveFreeCell(Position2D(), cell))
            {
                // The instance needs no test, as the search for a free cell succeeds only when the
                // maps exist.
                const Math::Vector2f centre = GroundMovementMaps::Instance()->CentreOf(cell);
                m_goal.SetPosition({centre.x, 0.0f, centre.y});
                m_approach = 0.0f;
                m_status = ST_Moving;
                SetPathGoal();
                m_subState = SS_WaitingForPath;
                // Raises the flag for the request still stored in m_request, so the next step
                // processes that one again.
                m_newRequest = true;
            }
        }
        return;
    }
    m_path.ClearRetries();
    if (m_request.kind == 0)
    {
        AcceptMove();
    }
    else if (m_request.kind == 1)
    {
        const GroundMovementMaps* maps = GroundMovementMaps::Instance();
        const PathCell here =
            maps != nullptr ? maps->CellOf(Position2D())
                            : GroundDynamicsUtils::WorldToCell(Position2D().x, Position2D().y);
        // A cell reserved elsewhere was meant for a destination the unit no longer goes to. One
        // reserved right here is kept and spares the unit the search for a free place below.
        if (m_cellReserved && !(m_reservedCell == here))
        {
            ReleaseCell();
        }
        bool moved = false;
        // A unit told to stop on occupied ground goes to the nearest free cell instead of standing
        // inside another. With m_smoothHalt set it stops where it is.
        if (!m_smoothHalt && !m_cellReserved && !IsOwnCellFree())
        {
            PathCell cell;
            // If the nearest free cell is the unit's own, it stays reserved and the unit simply
            // stops.
            if (FindAndReserveFreeCell(Position2D(), cell) && !(cell == here))
            {
                const Math::Vector2f centre = maps->CentreOf(cell);
                m_goal.SetPosition({centre.x, 0.0f, centre.y});
                m_approach = 0.0f;
                m_status = ST_Moving;
                SetPathGoal();
                m_subState = SS_WaitingForPath;
                moved = true;
            }
        }
        // A unit that is already done has nothing to stop, and one that was just sent to a free
        // cell must keep that move.
        if (!moved && m_status != ST_Done)
        {
            AcceptStop();
        }
    }
    m_newRequest = false;
}

// Copies the stored request into the running move and starts it. A failure of the last move and
// its count of blocked passes are wiped, so each request starts with the full limit.
void GroundDynamics::AcceptMove()
{
    if (IsEmptyTarget(m_request.target))
    {
        return;
    }
    m_status = ST_Moving;
    // A request that brings its own path skips the search and is followed at once.
    m_subState = m_request.path.IsEmpty() ? SS_WaitingForPath : SS_FollowingPath;
    m_goal = m_request.target;
    // Has to be set before SetPathGoal below, which works out the planning distance from it.
    m_approach = m_request.approach;
    m_path.ResetPath();
    m_style = m_request.style;
    m_path.SetPathStyle(m_style);
    m_groupMultiplier = m_request.groupMultiplier;
    m_highwaySize = m_request.highwaySize;
    m_optimalDirection = m_request.optimalDirection;
    m_blockedLimit = m_request.blockedLimit;
    m_ignoreSquad = m_request.ignoreSquad;
    m_blockedPasses = 0;
    m_cantGetThere = CGT_None;
    SetFailReason(FR_None, false);
    SetPathGoal();
    if (!m_request.path.IsEmpty())
    {
        // The ready path goes in last, after ResetPath and the new plan goal.
        m_path.SetPath(m_request.path);
    }
}

// Stops either gradually or on the spot. When HaltPath accepts, the unit stays in ST_Moving with
// SS_Halting and brakes along its path until RunSubStates ends it; otherwise speed, path and
// movement data are cleared right here.
void GroundDynamics::AcceptStop()
{
    m_highwaySize = 0;
    m_optimalDirection = {0.0f, 0.0f};
    m_ignoreSquad = false;
    if (m_status == ST_Moving && m_path.HaltPath())
    {
        m_status = ST_Moving;
        m_subState = SS_Halting;
        return;
    }
    m_status = ST_Done;
    // The goal becomes the unit's own place, so nothing later steers towards the old one.
    m_goal.SetPosition(GetEntity().GetPosition());
    m_path.ResetPath();
    m_subState = SS_Stop;
    m_currentSpeed = 0.0f;
    m_groupMultiplier = 1.0f;
    GetMovement() = MovementData();
}

// Ends a move as done or failed. A waiting request is not touched, so one that arrived during the
// step is still taken up in the next.
void GroundDynamics::Finish(int32_t status)
{
    // The reason comes from the path's last search and end act, so it has to be worked out before
    // ResetPath below. A partial search takes precedence over the end act, and the kind of goal
    // decides only when neither applies.
    if (status == ST_Failed)
    {
        const PathSearchResult& last = m_path.GetLastSearch();
        const uint32_t endAct = m_path.GetEndAct();
        if (last.pathType == PathSearchResult::kPartial)
        {
            m_cantGetThere = CGT_Partial;
        }
        else if (endAct == PathPlan::kEndActTooTight)
        {
            // Stopped at a substitute goal short of the goal: the goal cell too tight, or only
            // part of the sector route.
            m_cantGetThere = CGT_NoPath;
        }
        else if (endAct == PathPlan::kEndActAtEntity)
        {
            m_cantGetThere = m_path.GetHeadingGoal().GetKind() == Target::TK_Entity ? CGT_GoalEntity
                                                                                    : CGT_NoPath;
        }
        else if (m_goal.GetKind() == Target::TK_Entity)
        {
            m_cantGetThere = CGT_GoalEntity;
        }
        else
        {
            m_cantGetThere = CGT_NoPath;
        }
        SetFailReason(m_cantGetThere == CGT_GoalEntity ? FR_Entity : FR_Terrain, true);
    }
    m_status = status;
    m_path.ResetPath();
    m_goal.SetPosition(GetEntity().GetPosition());
    m_currentSpeed = 0.0f;
    GetMovement() = MovementData();
    if (m_avoidance != nullptr)
    {
        m_avoidance->Reset();
    }
    // The predicted footprint would otherwise go on warning other units of a move that is over.
    m_layers[1].Remove();
}

void GroundDynamics::SetPathGoal()
{
    // The path is planned to end closer than the approach distance by the footprint size: an
    // approach of 5 with size 3 plans for 2, an approach of 2 for 0. The unit thus comes within
    // its approach before the path runs out.
    const float distance = std::max(0.0f, m_approach - static_cast<float>(m_footprintSize));
    m_path.SetPlanGoal(Position2D(), m_goal, distance);
}

float GroundDynamics::StepMaxSpeed() const
{
    // A negative cap means there is none: a speed of 6 with a cap of 4 gives 4, with a cap of -1
    // it gives 6. A cap of 0 holds the unit in place.
    const float speed = GetSpeedCap() >= 0.0f ? std::min(GetSpeed(), GetSpeedCap()) : GetSpeed();
    return speed;
}

// Compares squared distances, which saves the root, and counts the edge as inside. A direction or
// an empty goal has no place to be near, so the answer is false.
bool GroundDynamics::IsWithinGoal(const Math::Vector2f& position, float distance) const
{
    if (IsEmptyTarget(m_goal) || m_goal.GetKind() == Target::TK_Direction)
    {
        return false;
    }
    const Math::Vector3f at = m_goal.GetPosition();
    const float dx = at.x - position.x;
    const float dz = at.z - position.y;
    return dx * dx + dz * dz <= distance * distance;
}

// Runs sub-states until the step's time is used, so a unit can finish a search and drive, or
// arrive and stop, within one step. The result is true when the move ended or was asked for again;
// a negative speed does nothing.
bool GroundDynamics::RunSubStates()
{
    if (GetSpeed() < 0.0f)
    {
        return false;
    }
    StepContext context;
    context.position = Position2D();
    context.heading = Heading2D();
    context.maxSpeed = StepMaxSpeed();
    context.speed = m_currentSpeed;
    // The unit may already be close enough, for instance because the goal entity came nearer. The
    // states that handle the arrival are excluded so that they are not started over.
    if (m_subState != SS_ReachedGoal && m_subState != SS_Stop && m_approach > 0.0f &&
        IsWithinGoal(context.position, m_approach))
    {
        SetPathGoal();
        m_subState = SS_ReachedGoal;
    }
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    for (int32_t pass = 0;; ++pass)
    {
        // Where the unit stands: statically barred (terrain) or in another's footprint.
        bool isStatic = false;
        bool isDynamic = false;
        if (maps != nullptr && maps->cells != nullptr)
        {
            const PathCell cell = maps->CellOf(context.position);
            // A footprint of 3 on a cell with clearance 2 does not fit the terrain, so the unit
            // counts as statically barred.
            isStatic = maps->cells->HasPreciseMap() &&
                       maps->cells->GetClearance(0, cell) < m_footprintSize;
            isDynamic =
                maps->occupancy != nullptr &&
                maps->occupancy->TestCell(cell, m_footprintSize, m_priority, GetOwnPassLayer(), 0,
                                          &GetEntity(), nullptr) != SparseGrid::kFree;
        }
        // A unit that already stands in a barred place must be able to leave it. FillDriveState
        // skips the clearance test for staticOnly and the occupancy test for dynamic; when both
        // apply only dynamic is set, so the terrain still counts.
        context.blocked = isStatic || isDynamic;
        context.staticOnly = context.blocked && !isDynamic;
        context.dynamic = context.blocked && isDynamic;
        SetMovingMarks(true);
        // With a limit of 2 the unit waits through the passes counted 0, 1 and 2; the count is
        // then 3 and it gives up. Searching for and following a path do not reset the count, so
        // alternating between driving and being blocked also uses it up.
        if (m_subState == SS_WaitBlocked && m_blockedPasses > m_blockedLimit)
        {
            m_subState = SS_CantReach;
            m_blockedPasses = 0;
        }
        int32_t next = m_subState;
        switch (m_subState)
        {
            case SS_WaitingForPath:
                SetMovingMarks(false);
                next = StepWaitingForPath(context);
                break;
            case SS_WaitBlocked:
                SetMovingMarks(false);
                next = StepWaitBlocked(context);
                ++m_blockedPasses;
                break;
            case SS_FollowingPath:
                next = StepFollowingPath(context);
                break;
            case SS_Halting:
                // Braking goes on while the driver uses up the time. Any other result means the
                // path or the speed has run out, and the stop follows in the next pass.
                if (context.timeLeft > 0.0f)
                {
                    const int32_t result = MotionStep(context);
                    if (result != DriverModule::kTimeUsed)
                    {
                        context.speed = 0.0f;
                        m_currentSpeed = 0.0f;
                        next = SS_Stop;
                    }
                }
                m_blockedPasses = 0;
                break;
            case SS_ReachedGoal:
                SetMovingMarks(false);
                next = StepReachedGoal(context);
                m_blockedPasses = 0;
                break;
            case SS_NextSector:
                next = m_path.ContinueToNextSector(m_subState);
                m_blockedPasses = 0;
                break;
            case SS_CantReach:
                // Disabling the avoidance first means a second failure finds no cooldown to excuse
                // it and ends the move, so this cannot repeat without end.
                if (m_avoidance != nullptr && m_avoidance->IsCoolingDown())
                {
                    // Perhaps only the avoidance's detour failed: the request once more, and no
                    // avoidance until the move finishes.
                    m_avoidance->Disable();
                    m_layers[1].Remove();
                    const MoveRequest& request = m_request;
                    // Copied out because RequestMoveFull writes to the very request it is read
                    // from.
                    const Target target = request.target;
                    RequestMoveFull(target, request.approach, request.style,
                                    request.groupMultiplier, request.highwaySize,
                                    request.optimalDirection, request.blockedLimit,
                                    request.ignoreSquad);
                    // The repeated request is only stored so far; the next step accepts it, which
                    // also replaces the sub-state left here.
                    return true;
                }
                SetMovingMarks(false);
                Finish(ST_Failed);
                return true;
            case SS_Stop:
                m_currentSpeed = 0.0f;
                m_blockedPasses = 0;
                SetMovingMarks(false);
                Finish(ST_Done);
                return true;
            default:
                break;
        }
        m_subState = next;
        // A state that waits for its path gives up the rest of the step through yield. The flag
        // counts only in these two states, so others have to set the time to 0 to end the loop.
        if (context.timeLeft <= 0.0f ||
            (context.yield && (m_subState == SS_WaitingForPath || m_subState == SS_NextSector)))
        {
            break;
        }
        // Passes 0 to 65 can run, 66 in all.
        if (pass > 64)
        {
            // Sub-states that hand over without spending time cannot loop for ever.
            break;
        }
    }
    return false;
}

// Each search is counted in the step's context, and the waiting states read that count to keep to
// one ordinary search per step. HandleSearchResult turns the outcome into the next sub-state.
int32_t GroundDynamics::SearchPath(StepContext& context)
{
    ++context.searches;
    const int32_t result = m_path.RequestPath(context.staticOnly);
    return m_path.HandleSearchResult(result, m_subState);
}

int32_t GroundDynamics::StepWaitingForPath(StepContext& context)
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    const auto cellOf = [&](const Math::Vector2f& p)
    { return maps != nullptr ? maps->CellOf(p) : GroundDynamicsUtils::WorldToCell(p.x, p.y); };
    const Math::Vector3f goal = m_goal.GetPosition();
    // A turn on the spot or a goal in the unit's own cell is searched at once; other goals have to
    // wait for their tick and for a step without an earlier search.
    const bool trivial = m_goal.GetKind() == Target::TK_Direction ||
                         cellOf(context.position) == cellOf({goal.x, goal.z});
    if (trivial || (Now() >= m_path.GetNextPathfind() && context.searches == 0))
    {
        return SearchPath(context);
    }
    // Without this the loop would come back here at once with unspent time and nothing changed.
    context.yield = true;
    return SS_WaitingForPath;
}

// Waits behind an obstacle. Once the search tick is reached it plans a new path from the present
// place; until then it keeps trying the old path, in case the obstacle has moved on.
int32_t GroundDynamics::StepWaitBlocked(StepContext& context)
{
    if (Now() >= m_path.GetNextPathfind())
    {
        if (context.searches > 0)
        {
            context.yield = true;
            // The time has to be cleared here, as the loop in RunSubStates does not honour yield
            // in SS_WaitBlocked.
            context.timeLeft = 0.0f;
            return SS_WaitBlocked;
        }
        // Sets the goal again first, so the plan starts from where the unit stands now.
        SetPathGoal();
        const int32_t next = SearchPath(context);
        return next == SS_FollowingPath ? SS_FollowingPath : next;
    }
    int32_t advance = SS_WaitBlocked;
    if (SectorAdvance(advance))
    {
        return advance;
    }
    const int32_t result = MotionStep(context);
    switch (result)
    {
        case DriverModule::kPathEnd:
            return SectorAdvance(advance) ? advance : SS_ReachedGoal;
        case DriverModule::kBlocked:
            context.timeLeft = 0.0f;
            return SS_WaitBlocked;
        // The driver got through the whole step, so the way is open again and normal following
        // resumes.
        case DriverModule::kTimeUsed:
            return SS_FollowingPath;
        default:
            return SS_WaitBlocked;
    }
}

int32_t GroundDynamics::StepFollowingPath(StepContext& context)
{
    if (context.timeLeft <= 0.0f)
    {
        return SS_FollowingPath;
    }
    int32_t advance = SS_FollowingPath;
    // Checked before driving: a lost sector route needs a new search, and an entered sector needs
    // its next stretch of path before the unit moves further.
    if (SectorAdvance(advance))
    {
        return advance;
    }
    const int32_t result = MotionStep(context);
    switch (result)
    {
        case DriverModule::kPathEnd:
            if (SectorAdvance(advance))
            {
                return advance;
            }
            // The next pass judges the arrival, and should that lead to a new search, the unit
            // starts again from standstill.
            context.speed = 0.0f;
            m_currentSpeed = 0.0f;
            return SS_ReachedGoal;
        case DriverModule::kBlocked:
            // Blocked at tick 100, the unit searches again at tick 104 at the earliest. In the
            // steps between, StepWaitBlocked tries the same path again, which spares a search for
            // obstacles that pass quickly.
            m_path.SetNextPathfind(Now() + 4);
            context.timeLeft = 0.0f;
            return SS_WaitBlocked;
        default:
            return SS_FollowingPath;
    }
}

// next is written only when the result is true, so callers can pass a variable holding their own
// state and ignore it otherwise.
bool GroundDynamics::SectorAdvance(int32_t& next)
{
    switch (m_path.CheckSectorProgress())
    {
        case GroundDynamicsPath::kSectorLost:
            next = SS_WaitingForPath;
            return true;
        case GroundDynamicsPath::kSectorEntered:
            next = SS_NextSector;
            return true;
        default:
            return false;
    }
}

// Decides what the end of a path means: a stop at the goal, a new search when the unit is not
// there yet, or a failure when the path only led to a substitute or part of the way.
int32_t GroundDynamics::StepReachedGoal(StepContext& context)
{
    const PathSearchResult& last = m_path.GetLastSearch();
    if (m_goal.GetKind() == Target::TK_Direction)
    {
        return SS_Stop;
    }
    // The path led to a substitute goal (too tight, a building on the route, blocked) or only
    // part of the way.
    const uint32_t endAct = m_path.GetEndAct();
    const bool partial = last.pathType == PathSearchResult::kPartial ||
                         endAct == PathPlan::kEndActTooTight ||
                         endAct == PathPlan::kEndActAtEntity || endAct == PathPlan::kEndActBlocked;
    if (!partial)
    {
        // Reached when within the approach distance, or on the goal's point.
        const float reach = std::max(m_approach, 0.01f);
        if (IsWithinGoal(context.position, reach))
        {
            return SS_Stop;
        }
        SetPathGoal();
        return SS_WaitingForPath;
    }
    // After such a path only a request with an approach of 1 or less can still count as arrived,
    // and only when the unit stands within it. With a larger approach the move fails here.
    if (m_approach <= 1.0f && IsWithinGoal(context.position, std::max(m_approach, 0.01f)))
    {
        return SS_Stop;
    }
    return SS_CantReach;
}

// Used by the real step and by BeginPathCopy alike, so a prediction runs under the same limits as
// the movement it foretells. A setting that affects driving belongs here, not in MotionStep.
void GroundDynamics::FillDriveState(DriveState& state, SimPath& path, const StepContext& context)
{
    state.entity = &GetEntity();
    state.path = &path;
    GroundDynamicsUtils::GetEntityPathingParams(&GetEntity(), state.params);
    // Written after the helper has filled the parameters, so that the size used here is the one
    // the footprint and the reservation are made with.
    state.params.size = m_footprintSize;
    state.skipClearance = context.staticOnly;
    state.skipOccupancy = context.dynamic;
    state.skipAll = m_clip;
    state.priority = m_rowOverride >= 0 ? m_rowOverride : m_priority;
    state.passLayer = GetOwnPassLayer();
    state.maps = GroundMovementMaps::Instance();
    state.position = context.position;
    state.heading = context.heading;
    state.speed = context.speed;
    // The group multiplier scales speed and rotation but neither acceleration nor deceleration:
    // with 0.5, a limit of 6 becomes 3 while the unit gains speed at its usual rate.
    state.maxSpeed = context.maxSpeed * m_groupMultiplier;
    state.rotationRate = GetRotationRate() * m_groupMultiplier;
    state.acceleration = m_acceleration;
    state.deceleration = GetDeceleration();
    state.timeLeft = context.timeLeft;
}

// Drives the unit once along its path and writes the result to the entity, the movement data and
// the context. Several calls can follow each other in a step, each starting from the context the
// last one left.
int32_t GroundDynamics::MotionStep(StepContext& context)
{
    SimPath& path = m_path.GetPath();
    if (path.IsEmpty())
    {
        return DriverModule::kPathEnd;
    }
    DriveState state;
    FillDriveState(state, path, context);
    const int32_t result = DriveLoop::RunDriverModules(state, *m_driver);

    Entity& entity = GetEntity();
    // A copy, because the velocity below needs the old position after the entity has moved.
    const Math::Vector3f before = entity.GetPosition();
    // The height and tilt at the new place: one terrain query gives both.
    float height = before.y;
    Math::Vector3f up{0.0f, 1.0f, 0.0f};
    // A unit that is barred by terrain alone keeps its present height and is not pulled to the
    // ground there.
    const bool snap = m_snap && !context.staticOnly;
    if (m_lean)
    {
        float terrain = 0.0f;
        GroundDynamicsUtils::QueryTerrainHeightAndUp(state.position.x, state.position.y, terrain,
                                                     up);
        height = snap ? terrain : height;
    }
    else if (snap)
    {
        height = TerrainHeight(state.position.x, state.position.y);
    }
    Math::Vector2f heading;
    Math::Vector2NormalizeSafe(state.heading, heading);
    entity.SetHeading({heading.x, 0.0f, heading.y});
    entity.SetUp(up);
    entity.SetPosition({state.position.x, height, state.position.y});
    MovementData& movement = GetMovement();
    // The velocity is the way covered by this call, not a rate per second: from (10, 5) to (10.3,
    // 5.4) it is (0.3, 0.4) with a speed of 0.5.
    movement.velocity = {state.position.x - before.x, state.position.y - before.z};
    movement.speed = std::sqrt(movement.velocity.x * movement.velocity.x +
                               movement.velocity.y * movement.velocity.y);
    context.heading = heading;
    context.position = state.position;
    context.timeLeft = state.timeLeft;
    context.speed = state.speed;
    m_currentSpeed = state.speed;
    // Coming within the approach distance ends the path whatever the driver returned, so a unit
    // that is blocked but close enough has arrived.
    if (m_approach > 0.0f && IsWithinGoal(state.position, m_approach))
    {
        return DriverModule::kPathEnd;
    }
    return result;
}

// Takes the unit back from an override. If it is alive and in pathfinding it re-enters the grid at
// its present place and its movement is settled; otherwise it is left detached with nothing
// waiting.
void GroundDynamics::EndOverride()
{
    if (DynamicsOverride* installed = GetInstalledOverride())
    {
        // Told before the slot is emptied, while the override is still the installed one.
        installed->OnDetach();
        SetOverrideSlot(nullptr);
    }
    m_overrideActive = false;
    if (IsInPathfinding() && GetEntity().HasEntityFlag(Entity::EF_Alive))
    {
        EnterGrid();
        // A request that came in during the override wins over the interrupted move; the next step
        // takes it up.
        if (m_newRequest)
        {
            m_status = ST_Done;
            m_subState = SS_ReachedGoal;
        }
        else if (m_status == ST_Moving && !IsEmptyTarget(m_goal))
        {
            SetPathGoal();
            m_subState = SS_WaitingForPath;
            // The interrupted move is asked for again as a plain move to the same goal, without
            // its approach distance, style or group multiplier. The path has to be searched anew,
            // since the override dropped it.
            const Target goal = m_goal;
            RequestMove(goal);
        }
        else
        {
            m_status = ST_Done;
            m_subState = SS_Stop;
            ResetMovement();
        }
        return;
    }
    m_newRequest = false;
    m_status = ST_Detached;
    m_subState = SS_ReachedGoal;
}

void GroundDynamics::SetDynamicsOverride(DynamicsOverride* override)
{
    // Only removal is put off. Installing another override goes straight to the base class, even
    // during the step.
    if (override == nullptr && m_inOverrideStep)
    {
        // Its owner takes it away while it runs (the owner died in this step): marked, and let
        // go of once the step is over.
        m_overrideReleasePending = true;
        return;
    }
    StraightLineDynamics::SetDynamicsOverride(override);
}

// ---- queries ----

int32_t GroundDynamics::GetMoveResult() const
{
    // A waiting request is reported as if it were already taken up: a failed or finished unit with
    // a new move reads as moving, and a moving unit with a waiting stop reads as arrived. Callers
    // thus see no stale result in the step between.
    const bool moveWaits = m_newRequest && m_request.kind == 0;
    const bool stopWaits = m_newRequest && m_request.kind == 1;
    switch (m_status)
    {
        case ST_Failed:
            return moveWaits ? MR_Moving : MR_CannotReach;
        case ST_Done:
            return moveWaits ? MR_Moving : MR_Arrived;
        case ST_Moving:
            return stopWaits ? MR_Arrived : MR_Moving;
        default:
            return MR_Moving;
    }
}

void GroundDynamics::GetPredictedPose(float seconds, Math::Vector2f& position,
                                      Math::Vector2f& direction) const
{
    // Walks the path from the current waypoint at the present speed, with no regard to
    // acceleration or obstacles. A unit without a path answers with its own place and heading.
    const SimPath& path = m_path.GetPath();
    position = Position2D();
    direction = Heading2D();
    if (path.IsEmpty())
    {
        return;
    }
    // At speed 2 for 3 seconds the budget is 6. With points 4 and then 5 further on, the first
    // uses 4, and the remaining 2 place the pose 2 / 5 = 0.4 of the way to the second.
    float budget = std::max(m_currentSpeed * seconds, 0.0f);
    bool placed = false;
    for (size_t i = path.GetCurrentWaypoint(); i < path.GetSize(); ++i)
    {
        const float dx = path[i].position.x - position.x;
        const float dy = path[i].position.y - position.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        direction = path[i].direction;
        if (d > budget)
        {
            const float f = d > 0.0f ? budget / d : 0.0f;
            position = {position.x + dx * f, position.y + dy * f};
            placed = true;
            break;
        }
        budget -= d;
        position = path[i].position;
    }
    // The budget reaches past the end, or the current waypoint already lies beyond it; either way
    // the last point is the answer.
    if (!placed)
    {
        position = path[path.GetSize() - 1].position;
        direction = path[path.GetSize() - 1].direction;
    }
    GroundDynamicsUtils::ClampPointInsideWorld2DCells(position, m_footprintSize);
}

bool GroundDynamics::GetPredictedPosition(float seconds, Math::Vector2f& out) const
{
    Math::Vector2f direction;
    GetPredictedPose(seconds, out, direction);
    // There is a prediction in every case, since a unit without a path gives its own position.
    return true;
}

Math::OBB2f GroundDynamics::GetOBB() const
{
    Math::OBB2f box;
    const Math::Vector2f p = Position2D();
    // The box is centred on the unit's cell, not on the unit: at (10.7, 3.2) the centre is (10.5,
    // 3.5). It therefore moves in whole cells, and a size of 3 gives extents of 1.5.
    box.centre = {std::floor(p.x) + 0.5f, std::floor(p.y) + 0.5f};
    box.extents[0] = static_cast<float>(m_footprintSize) * 0.5f;
    box.extents[1] = static_cast<float>(m_footprintSize) * 0.5f;
    return box;
}

// SS_WaitBlocked is not included although the unit still has a path then, so the path queries
// below treat a blocked unit as one that is not following any.
bool GroundDynamics::IsFollowingPath() const
{
    return m_subState == SS_FollowingPath || m_subState == SS_Halting ||
           m_subState == SS_NextSector;
}

bool GroundDynamics::GetFacingGoal(Math::Vector2f& direction) const
{
    // A waiting move takes the place of the current one. If its target is a place and not a
    // direction, there is no path to it yet and the result is false.
    const bool pending = m_newRequest && m_request.kind == 0;
    const Target& goal = pending ? m_request.target : m_goal;
    Math::Vector2f way{0.0f, 0.0f};
    if ((pending || m_status == ST_Moving) && goal.GetKind() == Target::TK_Direction)
    {
        way = {goal.GetPosition().x, goal.GetPosition().z};
    }
    else if (!pending && IsFollowingPath())
    {
        const SimPath& path = m_path.GetPath();
        const size_t waypoint = path.GetCurrentWaypoint();
        if (waypoint >= path.GetSize())
        {
            return false;
        }
        const Math::Vector2f at = Position2D();
        way = {path[waypoint].position.x - at.x, path[waypoint].position.y - at.y};
    }
    Math::Vector2f normalised;
    // No way to go, or a value that is not a number, leaves the caller's direction untouched.
    if (!(way.x * way.x + way.y * way.y > 0.0f))
    {
        return false;
    }
    Math::Vector2NormalizeSafe(way, normalised);
    direction = normalised;
    return true;
}

Math::Vector2f GroundDynamics::GetPathEndOrPosition() const
{
    const SimPath& path = m_path.GetPath();
    if (IsFollowingPath() && !path.IsEmpty())
    {
        return path[path.GetSize() - 1].position;
    }
    return Position2D();
}

bool GroundDynamics::IsRemainingPathStraight() const
{
    const SimPath& path = m_path.GetPath();
    // Only the last point left: straight at once.
    if (!IsFollowingPath() || path.GetCurrentWaypoint() >= path.GetSize())
    {
        return false;
    }
    // 0.025 in single precision, as its bit pattern.
    constexpr uint32_t kSlackBits = 0x3CCCCCD0u;
    float slack = 0.0f;
    // Copying the bytes is the permitted way to read a bit pattern as a float; a pointer cast
    // would break the aliasing rules.
    std::memcpy(&slack, &kSlackBits, sizeof(slack));
    const Math::Vector2f p = Position2D();
    const Math::Vector2f l = path[path.GetSize() - 1].position;
    const float dx = l.x - p.x;
    const float dy = l.y - p.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (!(d > 0.0f))
    {
        return true;
    }
    // Points a and b lie on the line, moved in by e from the unit and from the path's end. A point
    // passes when its distances to both add up to no more than d, so the allowed area is an
    // ellipse. For d = 10, e is about 0.25 and a point halfway may lie about 1.56 to the side.
    const float e = d * slack;
    const Math::Vector2f a{p.x + dx / d * e, p.y + dy / d * e};
    const Math::Vector2f b{l.x - dx / d * e, l.y - dy / d * e};
    const auto length = [](float x, float y) { return std::sqrt(x * x + y * y); };
    // The last point is left out, as it is the end of the line itself.
    for (size_t i = path.GetCurrentWaypoint(); i + 1 < path.GetSize(); ++i)
    {
        const Math::Vector2f q = path[i].position;
        if (length(q.x - b.x, q.y - b.y) + length(q.x - a.x, q.y - a.y) > d)
        {
            return false;
        }
    }
    return true;
}

// Adds up the remaining stretches and stops as soon as the sum exceeds the distance: stretches of
// 3 and 4 against a distance of 6 give 7 and false. A unit that follows no path has nothing left
// to go, so the answer is true.
bool GroundDynamics::IsRemainingPathWithin(float distance) const
{
    const SimPath& path = m_path.GetPath();
    if (!IsFollowingPath() || path.GetCurrentWaypoint() >= path.GetSize())
    {
        return true;
    }
    float rest = 0.0f;
    Math::Vector2f from = Position2D();
    for (size_t i = path.GetCurrentWaypoint(); i < path.GetSize(); ++i)
    {
        const Math::Vector2f to = path[i].position;
        const float dx = to.x - from.x;
        const float dy = to.y - from.y;
        rest += std::sqrt(dx * dx + dy * dy);
        if (rest > distance)
        {
            return false;
        }
        from = to;
    }
    return true;
}

void GroundDynamics::ClearPathPointMarks()
{
    if (!IsFollowingPath())
    {
        return;
    }
    SimPath& path = m_path.GetPath();
    for (size_t i = 0; i < path.GetSize(); ++i)
    {
        // Clears two bits and keeps the others: flags of 0x7 become 0x2.
        path[i].flags &= ~(0x1u | 0x4u);
    }
}

void GroundDynamics::SyncMoveState()
{
    int32_t state = MS_Idle;
    // A unit under an override does not count as moving by its status, but a waiting move request
    // counts at once, before any step has taken it up.
    const bool moving = (m_status == ST_Moving && m_subState != SS_Override) ||
                        (m_newRequest && m_request.kind == 0);
    if (moving)
    {
        const Target& goal = m_newRequest ? m_request.target : m_goal;
        if (goal.GetKind() == Target::TK_Direction)
        {
            state = MS_Turning;
        }
        else if (m_subState == SS_Halting)
        {
            state = MS_Braking;
        }
        else
        {
            state = MS_Moving;
        }
    }
    SetMoveState(state);
}

// ---- debug and sync ----

void GroundDynamics::AppendSubStateName(std::string& text) const
{
    // The range test guards the table, which ends with the name for SS_Override.
    if (m_subState >= 0 && m_subState <= SS_Override)
    {
        text += kSubStateNames[m_subState];
    }
    if (m_rowOverride >= 0)
    {
        text += " - RoW Pri Ovr";
    }
    // Long enough for a 64-bit address: 8 characters of text, 16 digits, the line break and the
    // terminator make 26.
    char address[32];
    std::snprintf(address, sizeof(address), ", ptr:0x%llx\n",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
    text += address;
}

void GroundDynamics::GetDebugSubStateLine(char* buffer, size_t size) const
{
    const SimPath& path = m_path.GetPath();
    if (path.IsEmpty())
    {
        std::snprintf(buffer, size, "\tGD subState = %d", static_cast<int>(m_subState));
        return;
    }
    std::snprintf(buffer, size, "\tGD subState = %d, path.size() = %d, path.index = %d",
                  static_cast<int>(m_subState), static_cast<int>(path.GetSize()),
                  static_cast<int>(path.GetCurrentWaypoint()));
}

void GroundDynamics::AppendDebugString(std::string& text) const
{
    StraightLineDynamics::AppendDebugString(text);
    char line[96];
    std::snprintf(line, sizeof(line), " sub(%d) status(%d) cgt(%d)", static_cast<int>(m_subState),
                  static_cast<int>(m_status), static_cast<int>(m_cantGetThere));
    text += line;
}

namespace
{
// Version 2: saved targets keep their positions. Version 3: the path keeps its sector route.
// Version 4: the predicted footprint (layer 1) and the avoidance record. Version 5: the plan's
// approach distances and its substitute goal.
constexpr uint8_t kSavedGroundVersion = 5;
}  // namespace

// The order of these transfers is the format. RestoreState reads the same fields in the same order
// and accepts only the current version, so any change here needs the matching change there and a
// new version number.
std::vector<uint8_t> GroundDynamics::SaveState() const
{
    WorldCommandWriteStream stream{WorldCommandWriteStream::SavedRecord{}};
    GroundDynamicsPath::SavedPath requestPath;
    requestPath.Capture(m_request.path);
    const MovementData& movement = GetMovementData();
    stream.Transfer(
        kSavedGroundVersion, movement.velocity, movement.speed, m_status, m_goal, m_approach,
        m_currentSpeed, m_priority, requestPath, m_request.kind, m_request.target,
        m_request.approach, m_request.style, m_request.groupMultiplier, m_request.highwaySize,
        m_request.optimalDirection, m_request.blockedLimit, m_request.ignoreSquad, m_newRequest,
        m_subState, m_cantGetThere, m_blockedPasses, m_blockedLimit, m_highwaySize,
        m_groupMultiplier, m_style, m_optimalDirection, m_ignoreSquad, m_clip, m_snap, m_lean,
        m_smoothHalt, m_rowOverride, m_cellReserved, m_reservedCell.x, m_reservedCell.y,
        m_inPathfinding, m_layers[0].GetPlacedMask(), m_layers[0].GetCells()[0].x,
        m_layers[0].GetCells()[0].y, m_layers[0].GetCells()[1].x, m_layers[0].GetCells()[1].y,
        m_layers[0].GetCells()[2].x, m_layers[0].GetCells()[2].y);
    // The entries' marks (priority, moving, pass layers), which searches of others read.
    for (const GroundFootprintLayer& layer : m_layers)
    {
        // The marks of all layers are saved, but cells only for layers 0 and 1.
        for (int32_t i = 0; i < 3; ++i)
        {
            const SparseGridEntry& entry = layer.GetEntry(i);
            stream.Transfer(entry.priority, entry.skippable, entry.layerMask);
        }
    }
    const GroundFootprintLayer& predicted = m_layers[1];
    stream.Transfer(predicted.GetPlacedMask(), predicted.GetCells()[0].x, predicted.GetCells()[0].y,
                    predicted.GetCells()[1].x, predicted.GetCells()[1].y, predicted.GetCells()[2].x,
                    predicted.GetCells()[2].y, m_avoidance != nullptr);
    if (m_avoidance != nullptr)
    {
        m_avoidance->Save(stream);
    }
    m_path.Save(stream);
    const WorldCommand::CustomDataBytes& bytes = stream.GetBytes();
    return {bytes.begin(), bytes.end()};
}

// Reads the whole record into locals and scratch objects first and changes the unit only after
// Finish has accepted it, so a refused record leaves the unit as it was. A new field needs a local
// here and an assignment below.
bool GroundDynamics::RestoreState(std::span<const uint8_t> bytes)
{
    WorldCommandReadStream stream(bytes);
    uint8_t version = 0;
    MovementData movement;
    int32_t status = 0;
    Target goal;
    float approach = 0.0f;
    float currentSpeed = 0.0f;
    int32_t priority = 0;
    GroundDynamicsPath::SavedPath requestPath;
    MoveRequest request;
    bool newRequest = false;
    int32_t subState = 0;
    int32_t cantGetThere = 0;
    int32_t blockedPasses = 0;
    int32_t blockedLimit = 0;
    int32_t highwaySize = 0;
    float groupMultiplier = 1.0f;
    uint32_t style = 0;
    Math::Vector2f optimalDirection;
    bool ignoreSquad = false;
    bool clip = false;
    bool snap = false;
    bool lean = false;
    bool smoothHalt = false;
    int32_t rowOverride = 0;
    bool cellReserved = false;
    PathCell reservedCell;
    bool inPathfinding = false;
    uint32_t placedMask = 0;
    std::array<PathCell, 3> placedCells;
    stream.Transfer(version, movement.velocity, movement.speed, status, goal, approach,
                    currentSpeed, priority, requestPath, request.kind, request.target,
                    request.approach, request.style, request.groupMultiplier, request.highwaySize,
                    request.optimalDirection, request.blockedLimit, request.ignoreSquad, newRequest,
                    subState, cantGetThere, blockedPasses, blockedLimit, highwaySize,
                    groupMultiplier, style, optimalDirection, ignoreSquad, clip, snap, lean,
                    smoothHalt, rowOverride, cellReserved, reservedCell.x, reservedCell.y,
                    inPathfinding, placedMask, placedCells[0].x, placedCells[0].y, placedCells[1].x,
                    placedCells[1].y, placedCells[2].x, placedCells[2].y);
    struct Marks
    {
        int32_t priority = 0;
        bool skippable = false;
        uint32_t layerMask = 0;
    };
    std::array<std::array<Marks, 3>, 3> marks{};
    for (std::array<Marks, 3>& layer : marks)
    {
        for (Marks& entry : layer)
        {
            stream.Transfer(entry.priority, entry.skippable, entry.layerMask);
        }
    }
    uint32_t predictedMask = 0;
    std::array<PathCell, 3> predictedCells;
    bool hasAvoidance = false;
    stream.Transfer(predictedMask, predictedCells[0].x, predictedCells[0].y, predictedCells[1].x,
                    predictedCells[1].y, predictedCells[2].x, predictedCells[2].y, hasAvoidance);
    // Read into a scratch record: nothing changes unless all of it reads.
    GroundLookAhead avoidance(*this);
    // The avoidance depends on the unit's size and movement class. A record that disagrees was
    // made for a different kind of unit and cannot be applied.
    if (!stream.HasFailed() && hasAvoidance != (m_avoidance != nullptr))
    {
        stream.Fail();
    }
    if (!stream.HasFailed() && hasAvoidance)
    {
        avoidance.Load(stream);
    }
    // Checked before the path is loaded, so a record of another version is not read any further.
    // The sub-state is held to its valid range because it steers RunSubStates after the restore.
    if (stream.HasFailed() || version != kSavedGroundVersion || !requestPath.IsValid() ||
        subState < SS_WaitingForPath || subState > SS_Override)
    {
        stream.Fail();
    }
    // The path reads last, into a scratch copy: nothing changes unless all of it reads.
    GroundDynamicsPath path(*this);
    if (!stream.HasFailed())
    {
        path.Load(stream);
    }
    if (!stream.Finish("ground movement"))
    {
        return false;
    }
    // Nothing from here on turns the record down; every check has to stand above this line.
    m_path.TakeSavedState(path);
    GetMovement() = movement;
    m_status = status;
    m_goal = goal;
    m_approach = approach;
    m_currentSpeed = currentSpeed;
    m_priority = priority;
    requestPath.ApplyTo(m_request.path);
    m_request.kind = request.kind;
    m_request.target = request.target;
    m_request.approach = request.approach;
    m_request.style = request.style;
    m_request.groupMultiplier = request.groupMultiplier;
    m_request.highwaySize = request.highwaySize;
    m_request.optimalDirection = request.optimalDirection;
    m_request.blockedLimit = request.blockedLimit;
    m_request.ignoreSquad = request.ignoreSquad;
    m_newRequest = newRequest;
    m_subState = subState;
    // An override under way at the save is taken up as it ran (its owner puts it back before
    // the first step): its start, leaving the grid and the path, is behind it.
    m_overrideActive = subState == SS_Override;
    m_cantGetThere = cantGetThere;
    m_blockedPasses = blockedPasses;
    m_blockedLimit = blockedLimit;
    m_highwaySize = highwaySize;
    m_groupMultiplier = groupMultiplier;
    m_style = style;
    m_optimalDirection = optimalDirection;
    m_ignoreSquad = ignoreSquad;
    m_clip = clip;
    m_snap = snap;
    m_lean = lean;
    m_smoothHalt = smoothHalt;
    m_rowOverride = rowOverride;
    // The occupancy grid is never saved and loaded maps take a unit over without entering it
    // again: the footprint goes back in here.
    for (size_t l = 0; l < m_layers.size(); ++l)
    {
        // The marks are set before the footprints are placed again below, so the entries go into
        // the grid with the saved priority and layers.
        for (int32_t i = 0; i < 3; ++i)
        {
            SparseGridEntry& entry = m_layers[l].GetEntry(i);
            entry.priority = marks[l][static_cast<size_t>(i)].priority;
            entry.skippable = marks[l][static_cast<size_t>(i)].skippable;
            entry.layerMask = marks[l][static_cast<size_t>(i)].layerMask;
        }
    }
    // In the maps or out of them as saved: a death, a hold or the unconscious state takes a
    // unit out while the loaded world made it and entered it again.
    m_inPathfinding = inPathfinding;
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    if (maps != nullptr && maps->occupancy != nullptr)
    {
        // At the cells it held, which need not be the cell under it now (none when it was out).
        m_layers[0].Remove();
        m_layers[0].PlaceSaved(*maps->occupancy, placedCells, placedMask);
    }
    // Whatever the freshly made unit predicted is removed even when there is no prediction grid to
    // place the saved cells in.
    m_layers[1].Remove();
    if (maps != nullptr && maps->prediction != nullptr)
    {
        m_layers[1].PlaceSaved(*maps->prediction, predictedCells, predictedMask);
    }
    if (m_avoidance != nullptr)
    {
        m_avoidance->TakeSavedState(avoidance);
    }
    // Has to run before m_reservedCell is overwritten, as it clears the square around the cell
    // noted there.
    ReleaseCell();
    // The last cell stays noted even when it is no longer reserved, as it was saved.
    m_reservedCell = reservedCell;
    if (cellReserved)
    {
        // The reservation flag is already down, so this takes a fresh reservation and sets the
        // flag according to whether the map granted it.
        ReserveCell(reservedCell);
    }
    return true;
}

void GroundDynamics::GetSyncToken(CRCBlock& block) const
{
    // The engine's entries only: the installed override goes into this token's own block.
    EntityDynamics::GetSyncToken(block);  // NOLINT(bugprone-parent-virtual-call)
    OverrideSyncToken token(block, "GroundDynamics");
    // Without a world the normal level applies, which writes just the speed and the requested
    // target.
    const int32_t level =
        g_World != nullptr ? g_World->SyncCheckingLevel() : SimManager::SCL_Normal;
    if (level == SimManager::SCL_Normal || level == SimManager::SCL_High)
    {
        token.Value("Current Speed", m_currentSpeed);
        const Target& target = m_request.target;
        if (target.GetKind() == Target::TK_Direction)
        {
            token.Vector("Req Dir", target.GetPosition());
        }
        else if (!IsEmptyTarget(target))
        {
            token.Vector("Req Pos", target.GetPosition());
        }
    }
    // The high level adds the unit's settings, the request, the footprints, the reservation and
    // the override. It extends the normal values, so a difference can be traced to a single field.
    if (level == SimManager::SCL_High)
    {
        token.Value("Data Speed", GetSpeed());
        token.Value("Rot. Rate", GetRotationRate());
        token.Value("Accel", m_acceleration);
        token.Value("Decel", GetDeceleration());
        token.Value("SnapFlag", m_snap);
        token.Value("LeanFlag", m_lean);
        token.Value("SmoothHalt", m_smoothHalt);
        token.Value("PassType", static_cast<uint32_t>(GetPassType()));
        token.Value("Prec. Size", m_footprintSize);
        token.Value("Priority", m_priority);
        token.Value("OvrROWPri", m_rowOverride);
        token.Value("bNewReq.", m_newRequest);
        token.Value("Req State", m_request.kind);
        token.Value("Req TargetType", static_cast<int32_t>(m_request.target.GetKind()));
        token.Value("Req AP", m_request.approach);
        token.Value("Req Style", m_request.style);
        token.Value("Req SubState", m_subState);
        token.Value("CantGetThereType", m_cantGetThere);
        token.Value("Hwy Size", m_highwaySize);
        token.Value("Grp Move Mult", m_groupMultiplier);
        AddCRCVector(block, keyedCRCEntry::s_dictionary.GetKey("OptDir"), m_optimalDirection);
        token.Value("Ignore Squad", m_ignoreSquad);
        token.Value("Exp Dest Size", m_expandedDestination);
        token.Value("Clip", m_clip);
        for (const GroundFootprintLayer& layer : m_layers)
        {
            layer.GetSyncToken(block);
        }
        {
            // The braces end each token's life before the next block is opened.
            OverrideSyncToken reservations(block, "Reservations");
            reservations.Value("IsCellReserved", m_cellReserved);
            if (m_cellReserved)
            {
                reservations.Value("ReservedCell.X", m_reservedCell.x);
                reservations.Value("ReservedCellY", m_reservedCell.y);
            }
        }
        {
            OverrideSyncToken requested(block, "Req Path");
            AddSimPathToSyncLog(block, m_request.path);
        }
        if (const DynamicsOverride* installed = GetInstalledOverride())
        {
            OverrideSyncToken overrideToken(block, "Dynamics Override");
            installed->GetSyncToken(block);
        }
    }
    // The path is written at every level.
    m_path.WriteSyncToken(block);
}

// ---- predictive avoidance: the host of the unit's GroundLookAhead ----

void GroundDynamics::SetSpeedLimit(float speed)
{
    // A yielding unit gets a tenth of the limit, so 6 becomes 0.6. The factor is applied only when
    // a limit is set, and Yield therefore sets it again once the state has changed.
    StraightLineDynamics::SetSpeedLimit(
        m_avoidance != nullptr && m_avoidance->IsYielding() ? speed * 0.1f : speed);
}

uint32_t GroundDynamics::GetOwnerId() const
{
    return GetEntity().GetID();
}

bool GroundDynamics::IsAvoidancePaused() const
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    // No prediction is made for a unit that stands, has a request waiting that will replace its
    // path, or has no prediction grid to work in.
    return m_subState == SS_Stop || m_newRequest || maps == nullptr || maps->prediction == nullptr;
}

bool GroundDynamics::IsDrivingAlongPath() const
{
    // A blocked unit still counts as long as it has speed left.
    return (m_subState == SS_WaitBlocked || m_subState == SS_FollowingPath ||
            m_subState == SS_Halting) &&
           m_currentSpeed > 0.0f;
}

// Starts a prediction. The driver advances along the path it is given, so it works on a copy, and
// the real path keeps its waypoint. m_predictionDrive points to that copy, which must stay
// unchanged until the last StepPathCopy.
GroundLookAhead::Prediction GroundDynamics::BeginPathCopy()
{
    CopyPath(m_predictionPath, m_path.GetPath());
    StepContext context;
    context.position = Position2D();
    context.heading = Heading2D();
    context.maxSpeed = StepMaxSpeed();
    context.speed = m_currentSpeed;
    m_predictionDrive = DriveState{};
    FillDriveState(m_predictionDrive, m_predictionPath, context);
    // Marks the state for the driver modules as a trial run.
    m_predictionDrive.predicting = true;
    return {context.position, context.heading};
}

int32_t GroundDynamics::StepPathCopy(float seconds, GroundLookAhead::Prediction& pose)
{
    // Goes on from where the last call stopped, so BeginPathCopy must come first. Only the time is
    // set anew; position, heading and speed carry over, and neither the entity nor the grid is
    // touched.
    m_predictionDrive.timeLeft = seconds;
    const int32_t result = DriveLoop::RunDriverModules(m_predictionDrive, *m_driver);
    pose.position = m_predictionDrive.position;
    Math::Vector2NormalizeSafe(m_predictionDrive.heading, pose.heading);
    return result;
}

GroundLookAhead::Prediction GroundDynamics::PredictPoseAhead(float seconds) const
{
    GroundLookAhead::Prediction pose;
    GetPredictedPose(seconds, pose.position, pose.heading);
    return pose;
}

void GroundDynamics::ClampIntoWorld(Math::Vector2f& point) const
{
    GroundDynamicsUtils::ClampPointInsideWorld2DCells(point, m_footprintSize);
}

void GroundDynamics::PlacePredictedFootprint(const GroundLookAhead::Prediction& pose)
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    // The old prediction goes first, also when there is no grid for a new one, so that no outdated
    // footprint stays behind.
    m_layers[1].Remove();
    if (maps != nullptr && maps->prediction != nullptr)
    {
        m_layers[1].Place(*maps->prediction, *maps, pose.position, pose.heading, m_extraLength);
    }
}

bool GroundDynamics::RequestTargetsDirection() const
{
    return m_request.target.GetKind() == Target::TK_Direction;
}

uint32_t GroundDynamics::GetPredictedCellCount() const
{
    // Only an elongated unit spreads its footprint over several cells; the others are tested with
    // a single one.
    return m_extraLength > 0.0f ? static_cast<uint32_t>(m_layers[1].GetCount()) : 1u;
}

std::vector<GroundLookAhead::Neighbour> GroundDynamics::TestPredictedCell(uint32_t index) const
{
    std::vector<GroundLookAhead::Neighbour> found;
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    const int32_t i = static_cast<int32_t>(index);
    // An index past the placed cells, or an entry without a cell, has no neighbours.
    if (maps == nullptr || maps->prediction == nullptr || i >= m_layers[1].GetCount() ||
        m_layers[1].GetCell(i).x == GroundFootprintLayer::kNoCell)
    {
        return found;
    }
    SparseGrid::EntityList collected;
    // The list is used for a soft block only. A free cell has nothing to report, and any other
    // result gives an empty list as well.
    if (maps->prediction->TestCell(m_layers[1].GetCell(i), m_footprintSize, 2147483647,
                                   GetOwnPassLayer(), 0, &GetEntity(),
                                   &collected) != SparseGrid::kSoftBlocked)
    {
        return found;
    }
    // In id order, as the blocker list is.
    std::stable_sort(collected.begin(), collected.end(),
                     [](const Entity* a, const Entity* b) { return a->GetID() < b->GetID(); });
    const Math::Vector3f goal = m_goal.GetPosition();
    for (const Entity* other : collected)
    {
        const GroundDynamics* dynamics = GroundOf(*other);
        if (dynamics == nullptr)
        {
            continue;
        }
        GroundLookAhead::Neighbour neighbour;
        neighbour.id = other->GetID();
        neighbour.lookAhead = dynamics->GetAvoidance();
        neighbour.moving = dynamics->GetMoveResult() == MR_Moving;
        neighbour.sameOwner = other->GetOwnerID() == GetEntity().GetOwnerID();
        const float dx = other->GetPosition().x - goal.x;
        const float dz = other->GetPosition().z - goal.z;
        // Measured to this unit's goal, not the neighbour's own, so that it can be compared with
        // GetOwnDistanceToGoalSq. Both are squared and leave out the height.
        neighbour.distanceToGoalSq = dx * dx + dz * dz;
        found.push_back(neighbour);
    }
    return found;
}

float GroundDynamics::GetOwnDistanceToGoalSq() const
{
    const Math::Vector3f goal = m_goal.GetPosition();
    const Math::Vector3f& at = GetEntity().GetPosition();
    return (at.x - goal.x) * (at.x - goal.x) + (at.z - goal.z) * (at.z - goal.z);
}

void GroundDynamics::Yield()
{
    // Sets the unit's own speed as the limit again, so that SetSpeedLimit applies the reduction
    // according to the present yielding state. The avoidance has to change that state before it
    // calls this.
    SetSpeedLimit(GetSpeed());
}

void GroundDynamics::ReissueRequest()
{
    // Target and direction are copied out, as the request they come from is overwritten. The
    // blocked limit and the squad flag are not carried over: -1 brings the default limit back.
    const Target target = m_request.target;
    const Math::Vector2f direction = m_request.optimalDirection;
    RequestMoveFull(target, m_request.approach, m_request.style, m_request.groupMultiplier,
                    m_request.highwaySize, direction, -1, false);
}

bool GroundDynamics::HasGroundOrFlightDynamics(uint32_t id) const
{
    return GroundOf(id) != nullptr;
}

// Puts another unit's footprint into the occupancy grid at the given pose, in that unit's own
// layer 2, so its real footprint in layer 0 stays. RemoveBlockerFootprint must follow with the
// same id. The result tells whether some other unit now lies in this unit's footprint; false also
// covers the cases where nothing was placed.
bool GroundDynamics::PlaceBlockerFootprint(uint32_t id, const GroundLookAhead::Prediction& pose)
{
    GroundDynamics* blocker = GroundOf(id);
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    if (blocker == nullptr || blocker == this || maps == nullptr || maps->occupancy == nullptr)
    {
        return false;
    }
    blocker->m_layers[2].Place(*maps->occupancy, *maps, pose.position, pose.heading,
                               blocker->m_extraLength);
    return AnyPathfindingEntityInFootprint();
}

void GroundDynamics::RemoveBlockerFootprint(uint32_t id)
{
    // A blocker that has ceased to exist since it was placed is passed over.
    if (GroundDynamics* blocker = GroundOf(id); blocker != nullptr)
    {
        blocker->m_layers[2].Remove();
    }
}

GroundLookAhead::Prediction GroundDynamics::GetCurrentPose(uint32_t id) const
{
    const GroundDynamics* blocker = GroundOf(id);
    if (blocker == nullptr)
    {
        // A blocker that is gone gives a default pose, so the caller cannot tell it from a real
        // one by the result alone.
        return {};
    }
    return {blocker->Position2D(), blocker->Heading2D()};
}
