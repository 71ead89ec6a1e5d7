/*
 * Runs a repair engineer by switching between idling, walking and repairing. CheckRepairStation is
 * the shared decision: while the extension's station is valid it picks a damaged vehicle first,
 * then looks for an idle point if none is set, and failing that it deletes the engineer. The
 * repair extension holds the current vehicle; this state holds the idle point as an entity id.
 * Setting that id to 0 and going idle starts the walk back, since the next idle update then looks
 * for a station and moves there. Once deletion is requested, m_deleted stops every later run of
 * the check.
 */
#include "game/gamemod/simulation/states/staterepairengineer.h"

#include <algorithm>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/repairengineerext.h"
#include "game/gamemod/simulation/extensions/repairstationext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/repairengineerextinfo.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/states/statemove.h"

namespace
{
// The engineer's repair rate modifier.
constexpr uint32_t kEntityModifierRepairRate = 44;

// An id of 0 means no entity and is answered with null without asking the world; a missing world
// gives null too. Callers therefore need only one null test.
Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr && id != 0 ? g_World->GetEntityFromID(id) : nullptr;
}

// A station an engineer of `player` may idle at.
bool IsRepairStationFor(const Entity* candidate, uint32_t player)
{
    const Player* owner = g_World != nullptr ? g_World->GetPlayerFromID(player) : nullptr;
    return candidate != nullptr && candidate->IsAliveAndSpawned() &&
           RepairStationExt::Of(*candidate) != nullptr && owner != nullptr &&
           IsEntityOwnedOrAllied(owner, candidate);
}

// Null when the entity has no controller or no health extension. The repair step treats such a
// vehicle like one out of reach: nothing is healed and a new decision is made.
HealthExt* HealthOf(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<HealthExt*>(controller->QI(EXTID_Health))
                                 : nullptr;
}
}  // namespace

// The walking states nest the shared move state and learn of its progress through SEV_News, where
// event.done marks the end of the walk. The plain ones do their work on SEV_Update instead, so a
// handler must listen for the event that fits its kind.
StateRepairEngineer::StateRepairEngineer(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateRepairEngineer")
{
    AddInternalState(
        STATE_WAIT_FOR_DEATH, 0, IK_Plain, [this](const Event& e) { return OnWaitForDeath(e); },
        "STATE_WAIT_FOR_DEATH");
    AddInternalState(
        STATE_MOVE_TO_IDLEPOINT, ESID_Move, IK_Nested,
        [this](const Event& e) { return OnMoveToIdlePoint(e); }, "STATE_MOVE_TO_IDLEPOINT");
    AddInternalState(
        STATE_IDLING, 0, IK_Plain, [this](const Event& e) { return OnIdling(e); }, "STATE_IDLING");
    AddInternalState(
        STATE_MOVE_TO_VEHICLE, ESID_Move, IK_Nested,
        [this](const Event& e) { return OnMoveToVehicle(e); }, "STATE_MOVE_TO_VEHICLE");
    AddInternalState(
        STATE_REPAIR_VEHICLE, 0, IK_Plain, [this](const Event& e) { return OnRepairVehicle(e); },
        "STATE_REPAIR_VEHICLE");
    AddInternalState(
        STATE_RETURN_TO_REPAIR_STATION, ESID_Move, IK_Nested,
        [this](const Event& e) { return OnReturnToRepairStation(e); },
        "STATE_RETURN_TO_REPAIR_STATION");
}

std::unique_ptr<BaseState> StateRepairEngineer::Create(EntityController& controller)
{
    return std::make_unique<StateRepairEngineer>(controller);
}

Entity* StateRepairEngineer::GetIdlePoint() const
{
    return FindEntity(m_idlePoint);
}

// Collects the entities in the circle, puts them in a fixed order and returns the first that
// passes the station test. It does not look for the nearest one.
Entity* StateRepairEngineer::FindRepairStation(const Entity& engineer)
{
    if (g_World == nullptr)
    {
        return nullptr;
    }
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    g_World->GetCollisionSystem().QueryEntities(
        Math::Circlef{engineer.GetPosition2D(), kStationSearchRadius}, kStationSearchMask, hits,
        nullptr);
    // Sorting by id makes the choice independent of the order in which the collision query reports
    // its hits, so the same situation gives the same station. With stations 31 and 12 in range, 12
    // is chosen even if 31 is closer.
    std::sort(hits.begin(), hits.end(),
              [](const CollisionSystem::Hit& a, const CollisionSystem::Hit& b)
              { return a.entity->GetID() < b.entity->GetID(); });
    for (const CollisionSystem::Hit& hit : hits)
    {
        if (IsRepairStationFor(hit.entity, engineer.GetOwnerID()))
        {
            return hit.entity;
        }
    }
    return nullptr;
}

// Only sets up the owner and a first idle point. It may go idle with no station found, because the
// first idle update runs the full check and decides what follows.
int32_t StateRepairEngineer::Begin(const WorldCommand*)
{
    m_deleted = false;
    Entity& entity = GetEntity();
    if (!entity.HasEntityFlag(Entity::EF_Spawned))
    {
        // Returned before the owner and idle point are set, so for an unspawned engineer both keep
        // their earlier values.
        return STATE_WAIT_FOR_DEATH;
    }
    m_ownerPlayer = entity.GetOwnerID();
    const Entity* station = FindRepairStation(entity);
    m_idlePoint = station != nullptr ? station->GetID() : 0;
    return STATE_IDLING;
}

// Starts the nested move state by hand. The command built here is not issued to the world; it only
// carries the packed target into the move state's Enter. If the move state is missing or the
// target cannot be packed, no walk starts.
void StateRepairEngineer::MoveToPosition(const Math::Vector3f& position)
{
    auto* move = ExtensionCast<StateMove*>(QIState(ESID_Move));
    if (move == nullptr)
    {
        return;
    }
    Target destination;
    destination.SetPosition(position);
    WorldCommand order(CMD_Move, WorldCommand::PT_Immediate, GetEntity().GetOwnerID());
    order.AddReceiver(WorldCommandReceiver::RT_Entity, GetEntity().GetID());
    if (PackMoveTarget(order, InitMoveTarget(destination)))
    {
        move->Enter(&order);
    }
}

void StateRepairEngineer::MoveToIdlePoint()
{
    if (const Entity* station = GetIdlePoint())
    {
        MoveToPosition(station->GetPosition());
    }
}

// Lets the extension search first and then reads the result back from it, so the vehicle is
// already stored there when STATE_MOVE_TO_VEHICLE is entered. Without the extension there is
// nothing to seek.
int32_t StateRepairEngineer::SeekDamagedVehicle()
{
    RepairEngineerExt* ext = RepairEngineerExt::Of(GetEntity());
    if (ext == nullptr)
    {
        return kNothing;
    }
    ext->FindRepairTarget();
    return ext->GetRepairObject() != nullptr ? STATE_MOVE_TO_VEHICLE : kNothing;
}

// Overwrites the idle point even when the search fails, so afterwards 0 reliably means that no
// station was found.
int32_t StateRepairEngineer::SeekRepairStation()
{
    const Entity* station = FindRepairStation(GetEntity());
    m_idlePoint = station != nullptr ? station->GetID() : 0;
    return station != nullptr ? STATE_MOVE_TO_IDLEPOINT : kNothing;
}

// Tests the station recorded in the repair extension, not m_idlePoint. The two can differ, because
// the idle point comes from this state's own search.
bool StateRepairEngineer::HasValidRepairStation() const
{
    const RepairEngineerExt* ext = RepairEngineerExt::Of(GetEntity());
    const Entity* station = ext != nullptr ? ext->GetRepairStation() : nullptr;
    return station != nullptr && RepairStationExt::Of(*station) != nullptr;
}

// Has three kinds of result. A state id means go there, kNothing means carry on as before, and
// NO_TRANSITION means the engineer was given up. The last differs from kNothing, so callers pass
// it straight on and stay where they are until the entity is removed.
int32_t StateRepairEngineer::CheckRepairStation()
{
    if (HasValidRepairStation())
    {
        const int32_t vehicle = SeekDamagedVehicle();
        if (vehicle != kNothing)
        {
            return vehicle;
        }
        // With an idle point set and no vehicle to repair, there is nothing to change. Only an
        // idle point of 0 leads on to the station search and, if that fails, to the deletion.
        if (m_idlePoint != 0)
        {
            return kNothing;
        }
        const int32_t station = SeekRepairStation();
        if (station != kNothing)
        {
            return station;
        }
    }
    DeleteSelf();
    return NO_TRANSITION;
}

void StateRepairEngineer::DeleteSelf()
{
    // Deferred inside the step: the entity and its states live until the step's walk is over.
    if (m_deleted || g_World == nullptr)
    {
        return;
    }
    // Set before the request, so the world is asked only once and handlers that still run
    // afterwards see the flag.
    m_deleted = true;
    g_World->DeleteEntity(GetEntity().GetID());
}

void StateRepairEngineer::SetBlowtorch(bool active) const
{
    AnimatorDispatch::Instance().SetState(GetEntity().GetID(), dca::GetKey("Blowtorch_State"),
                                          dca::GetKey(active ? "Active" : "Inactive"), 0.0f);
}

int32_t StateRepairEngineer::OnWaitForDeath(const Event&)
{
    return NO_TRANSITION;
}

int32_t StateRepairEngineer::OnMoveToIdlePoint(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            MoveToIdlePoint();
            return NO_TRANSITION;
        case SEV_News:
        {
            // This check must come first: CheckRepairStation could otherwise pick a new target for
            // an engineer that is about to be removed.
            if (m_deleted)
            {
                return NO_TRANSITION;
            }
            // Runs on each news event, not only on arrival, so the engineer breaks off its walk as
            // soon as a damaged vehicle turns up.
            const int32_t next = CheckRepairStation();
            if (next != kNothing)
            {
                return next;
            }
            return event.done ? STATE_IDLING : NO_TRANSITION;
        }
        default:
            return NO_TRANSITION;
    }
}

int32_t StateRepairEngineer::OnIdling(const Event& event)
{
    if (event.type != SEV_Update || m_deleted)
    {
        return NO_TRANSITION;
    }
    if (IsExitRequested())
    {
        // Without a valid station the request is not heard: the engineer stays.
        return HasValidRepairStation() ? END_STATE : NO_TRANSITION;
    }
    // This is also where the walk back begins: after a repair the idle point is 0, so the check
    // finds a station and returns STATE_MOVE_TO_IDLEPOINT.
    const int32_t next = CheckRepairStation();
    // kNothing has the value of END_STATE and must be turned into NO_TRANSITION here. Returned as
    // it is, it would end the whole state.
    return next != kNothing ? next : NO_TRANSITION;
}

int32_t StateRepairEngineer::OnMoveToVehicle(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            const RepairEngineerExt* ext = RepairEngineerExt::Of(GetEntity());
            if (const Entity* vehicle = ext != nullptr ? ext->GetRepairObject() : nullptr)
            {
                // The position is read once, on entry, and the walk does not follow a moving
                // vehicle. If the vehicle has left by the time of arrival, the reach test in
                // OnRepairVehicle fails and the check there can send the engineer after it again.
                MoveToPosition(vehicle->GetPosition());
            }
            return NO_TRANSITION;
        }
        case SEV_News:
        {
            if (!event.done)
            {
                return NO_TRANSITION;
            }
            RepairEngineerExt* ext = RepairEngineerExt::Of(GetEntity());
            // The vehicle may have gone during the walk, so it is looked up again on arrival. If
            // it is gone, the idle point is cleared as well, which makes the idle state look for a
            // station.
            if (ext != nullptr && ext->GetRepairObject() != nullptr)
            {
                return STATE_REPAIR_VEHICLE;
            }
            if (ext != nullptr)
            {
                ext->SetRepairObject(nullptr);
            }
            m_idlePoint = 0;
            return STATE_IDLING;
        }
        default:
            return NO_TRANSITION;
    }
}

// Heals the vehicle a little on each update and stays while it is within reach and below full
// health. Every other case falls through to the common decision at the end.
int32_t StateRepairEngineer::OnRepairVehicle(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            SetBlowtorch(true);
            return NO_TRANSITION;
        case SEV_Exit:
            // Switching the blowtorch off on exit covers all the ways out of the repair, so no
            // return below has to do it.
            SetBlowtorch(false);
            return NO_TRANSITION;
        case SEV_Update:
            break;
        default:
            return NO_TRANSITION;
    }
    if (m_deleted)
    {
        return NO_TRANSITION;
    }
    if (IsExitRequested())
    {
        CheckRepairStation();
        return END_STATE;
    }
    Entity& engineer = GetEntity();
    const RepairEngineerExt* ext = RepairEngineerExt::Of(engineer);
    const Entity* vehicle = ext != nullptr ? ext->GetRepairObject() : nullptr;
    HealthExt* health = vehicle != nullptr ? HealthOf(*vehicle) : nullptr;
    // Compares squared lengths to avoid a square root. An offset of (1.5, 0, 1) gives 3.25 and is
    // in reach; (2, 0, 1) gives 5 and is not.
    if (health != nullptr &&
        Math::LengthSq(engineer.GetPosition() - vehicle->GetPosition()) <= kReachSqr)
    {
        const PropertyBagGroup* blueprint = engineer.GetBlueprint();
        const RepairEngineerExtInfo* info =
            blueprint != nullptr ? QueryRepairEngineerExtInfo(*blueprint) : nullptr;
        // Without blueprint data the base rate is 0. The modifiers are still applied to it, for
        // this engineer.
        const float rate = info != nullptr ? info->repairRate : 0.0f;
        const float amount = BlueprintCostModifiers::Instance().ModifyEntityValue(
            rate, &engineer, kEntityModifierRepairRate);
        health->SetHealth(health->GetHealth() + amount);
        // With a maximum of 100, health 98 and an amount of 1.5, the first update reaches 99.5 and
        // stays. The next one reaches the maximum, the test fails and the engineer moves on.
        if (health->GetMaxHealth() > health->GetHealth())
        {
            return NO_TRANSITION;
        }
    }
    const int32_t next = CheckRepairStation();
    if (next != kNothing)
    {
        return next;
    }
    // Forgetting the idle point makes the next idle update search for a station and walk there.
    // With the old id kept, the engineer would idle beside the vehicle.
    m_idlePoint = 0;
    return STATE_IDLING;
}

int32_t StateRepairEngineer::OnReturnToRepairStation(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            MoveToIdlePoint();
            return NO_TRANSITION;
        case SEV_News:
        {
            if (m_deleted)
            {
                return NO_TRANSITION;
            }
            // A vanished station is replaced at once, even in the middle of the walk; the engineer
            // is deleted only when the search finds no other.
            if (GetIdlePoint() == nullptr)
            {
                const int32_t next = SeekRepairStation();
                if (next != kNothing)
                {
                    return next;
                }
                DeleteSelf();
                return NO_TRANSITION;
            }
            return event.done ? STATE_IDLING : NO_TRANSITION;
        }
        default:
            return NO_TRANSITION;
    }
}

// An inactive state saves an empty record, which RestoreMembers accepts as success and which
// leaves the members untouched.
std::vector<uint8_t> StateRepairEngineer::SaveMembers() const
{
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord([&](WorldCommandWriteStream& stream)
                                     { stream.Transfer(m_ownerPlayer, m_idlePoint); });
}

bool StateRepairEngineer::RestoreMembers(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
    {
        return true;
    }
    uint32_t owner = 0;
    uint32_t idlePoint = 0;
    // Reads into locals in the order in which SaveMembers wrote them; the members are assigned in
    // a separate step. A field added to one side must be added at the same place on the other.
    return savedmembers::ReadRecord(
        bytes, "repair engineer state",
        [&](WorldCommandReadStream& stream) { stream.Transfer(owner, idlePoint); },
        [&]
        {
            m_ownerPlayer = owner;
            m_idlePoint = idlePoint;
        });
}

void StateRepairEngineer::GetSyncToken(CRCBlock& block) const
{
    // Push and pop must stay paired around the core part, or the sections that follow would be
    // nested wrongly.
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    PopCRCSection(block);
}
