/*
 * Turns a move or face order, or a start call from another state, into stored settings, then
 * carries the squad there through a small state machine. A command enters at Begin and a start
 * call at BeginStart; both paths end in ChooseNextState, which picks waiting, a weapon transition
 * or the move itself. PlanMove copies the stored settings into the parallel sub-states, so it has
 * to run after they change and before the processor is entered. UpdateMove then drives the
 * processor and decides when the move is over. The destination, the radii and the flags are the
 * state shared by all these steps.
 */
#include "game/gamemod/simulation/states/squadstatemove.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandtargetdata.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/extensions/squadmovetypeext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadstateweapontransition.h"

namespace
{
// The radii of an order whose distance is 1 or less, where the distance says nothing useful about
// how near to come.
constexpr float kFallbackOuterRadius = 30.0f;
constexpr float kFallbackInnerRadius = 20.0f;
// The inner radius is the distance less this gap, but not below 0: a distance of 20 gives 20 and
// 13, a distance of 5 gives 5 and 0. An inner radius of 0 also switches queued-move chaining off.
constexpr float kRadiusGap = 7.0f;
constexpr uint32_t kTicksToConsiderAttackers = 40;
// How far from the destination the facing point is placed when an order gives only a direction.
constexpr float kFacingTargetDistance = 10.0f;
// The payloads of a move order.
constexpr CustomDataKind kMoveOrderKinds[] = {
    CustomDataKind::SingleTargetData, CustomDataKind::DualTargetData,
    CustomDataKind::FlagTargetData, CustomDataKind::FlagDualTargetData,
    CustomDataKind::MoveTargetDistanceData};

// One NaN or infinite component fails the vector. A NaN must be caught here because comparisons
// with it are false, so it would pass the length test in PlanMove and end up in the heading.
bool IsFinite(const Math::Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// UpdateMove needs this although ReadMoveDestination has similar checks: the start entries take
// their target directly, without going through a command.
bool IsUsable(const Target& target)
{
    return target.IsSet() && IsFinite(target.GetPosition());
}
}  // namespace

SquadStateMove::SquadStateMove(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateMove"),
      m_formationMovement(controller.GetSquad()),
      m_destinationFormation(controller.GetSquad()),
      m_processor(false, false, controller)
{
    // The processor is given the addresses of members of this object. It is declared after them in
    // the class, so it is destroyed before the sub-states it points to.
    m_processor.AddState(&m_formationMovement);
    m_processor.AddState(&m_destinationFormation);
    m_processor.AddState(&m_faceTo);
    m_processor.AddState(&m_combat);
    // The handlers capture this, so the object has to stay at one address for as long as it is
    // registered.
    AddInternalState(
        STATE_RESTORE, 0, IK_Plain, [this](const Event& event) { return OnRestore(event); },
        "STATE_RESTORE");
    AddInternalState(
        STATE_MOVE, 0, IK_Plain, [this](const Event& event) { return OnMove(event); },
        "STATE_MOVE");
    AddInternalState(
        STATE_WEAPONTRANSITION, SSID_WeaponTransition, IK_Nested,
        [this](const Event& event) { return OnWeaponTransition(event); }, "STATE_WEAPONTRANSITION");
    AddInternalState(
        STATE_WAIT, 0, IK_Plain, [this](const Event& event) { return OnWait(event); },
        "STATE_WAIT");
}

std::unique_ptr<BaseState> SquadStateMove::Create(SquadController& controller)
{
    return std::make_unique<SquadStateMove>(controller);
}

// Works on a local copy and writes out only at the end, so a refused command leaves the caller's
// value as it was.
bool SquadStateMove::ReadMoveDestination(const WorldCommand& command, MoveDestination& out) const
{
    const CustomDataKind kind = command.GetCustomDataKind();
    MoveOrderPayload payload;
    const bool ok = DecodeMoveOrderPayload(command, kMoveOrderKinds, payload);
    MoveDestination read;
    read.destination = payload.destination;
    read.facing = payload.facing;
    read.distance = payload.approachDistance.value_or(0.0f);
    // The payload's flags field is used as the number of ticks to wait before moving.
    read.waitTicks = payload.flags;
    if (!ok)
    {
        dbTracef("MOD -- Squad %" PRIu32 " refuses move command %" PRIu32 " with payload kind %u",
                 GetSquad().GetID(), command.GetCommandID(), static_cast<unsigned>(kind));
        return false;
    }
    // An unset target passes here and is left to the callers: AcceptsCommand refuses it, while in
    // a started move UpdateMove ends at its first update.
    if (!std::isfinite(read.distance) ||
        (read.destination.IsSet() && !IsFinite(read.destination.GetPosition())) ||
        (read.facing.IsSet() && !IsFinite(read.facing.GetPosition())))
    {
        dbTracef("MOD -- Squad %" PRIu32 " refuses a move with a value that is not finite",
                 GetSquad().GetID());
        return false;
    }
    // Only payloads with a single target can become face-only, since the target then has to serve
    // as the facing. A direction qualifies even under SCMD_Move, because it names no place to walk
    // to.
    if (kind == CustomDataKind::SingleTargetData || kind == CustomDataKind::FlagTargetData)
    {
        read.faceOnly = read.destination.GetKind() == Target::TK_Direction ||
                        command.GetCommandID() == SCMD_Face;
    }
    if (read.faceOnly)
    {
        // The target becomes the facing, and the destination is replaced further down by the place
        // where the leader stands. A facing that is a place or an object is first reduced to a
        // unit vector as seen from the squad: with the squad at (0, 0, 0) and the target at (3, 0,
        // 4) the length is 5 and the direction (0.6, 0, 0.8).
        read.facing = read.destination;
        if (read.facing.GetKind() != Target::TK_Direction)
        {
            const Math::Vector3f from = GetSquadPosition(GetSquad());
            const Math::Vector3f to = read.facing.GetPosition();
            Math::Vector3f direction{to.x - from.x, to.y - from.y, to.z - from.z};
            const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                           direction.z * direction.z);
            // A squad standing exactly on the target has no direction to it; the x axis is used
            // instead of dividing by zero.
            direction = length > 0.0f ? Math::Vector3f{direction.x / length, direction.y / length,
                                                       direction.z / length}
                                      : Math::Vector3f{1.0f, 0.0f, 0.0f};
            read.facing.SetDirection(direction);
        }
        // Without a leader the squad's own position is the destination.
        const Entity* leader = FindLeaderEntityInGroup(GetSquad());
        read.destination.SetPosition(leader != nullptr ? leader->GetPosition()
                                                       : GetSquadPosition(GetSquad()));
    }
    // Also reached by orders with two targets whose facing is a direction. StartMoveFacing takes a
    // point, so the direction is projected from the destination: from (1, 0, 0) along (0.6, 0,
    // 0.8) the point is (7, 0, 8). For a direction target, GetPosition hands out the vector
    // itself.
    if (read.facing.GetKind() == Target::TK_Direction)
    {
        const Math::Vector3f at = read.destination.GetPosition();
        const Math::Vector3f direction = read.facing.GetPosition();
        read.facing.SetPosition({at.x + kFacingTargetDistance * direction.x,
                                 at.y + kFacingTargetDistance * direction.y,
                                 at.z + kFacingTargetDistance * direction.z});
    }
    out = read;
    return true;
}

// Changes nothing in the state, so it can be asked about a command that is only waiting:
// HandleCommand and IsQueuedMoveChaining both rely on that.
bool SquadStateMove::AcceptsCommand(const WorldCommand* command) const
{
    if (command == nullptr ||
        (command->GetCommandID() != SCMD_Move && command->GetCommandID() != SCMD_Face))
    {
        return false;
    }
    const Squad& squad = GetSquad();
    if (!IsSquadOrderFromOwnerOrCampaign(squad, *command) || !IsSquadMobile(&squad, true))
    {
        return false;
    }
    MoveDestination read;
    if (!ReadMoveDestination(*command, read) || !read.destination.IsSet())
    {
        return false;
    }
    const bool isThisSquad = read.destination.GetKind() == Target::TK_Squad &&
                             read.destination.GetObjectID() == squad.GetID();
    return read.faceOnly || !isThisSquad;
}

// The flag is also the guard against repeated planning: a second queued move finds it set and
// skips PlanMove, until BeginStart clears it for the next move. The false answer leaves the
// command in place to be run after this one.
bool SquadStateMove::HandleCommand(const WorldCommand& command, bool queued)
{
    if (queued && !m_exitOnLeaderFinish && AcceptsCommand(&command))
    {
        m_exitOnLeaderFinish = true;
        PlanMove();
    }
    return false;
}

// The answer depends on the squad alone, with 0 for no command. The capability test comes before
// the hunkering test, so a squad that passes it gets SCMD_Face even with a hunkering unconscious
// member.
uint32_t SquadStateMove::DefaultCommand(const Entity* /*target*/,
                                        const Math::Vector3f& /*position*/) const
{
    const Squad* squad = &GetSquad();
    if (!IsSquadMobile(squad))
    {
        return 0;
    }
    if (SquadHasDefaultCapabilityOne(squad))
    {
        return static_cast<uint32_t>(SCMD_Face);
    }
    return SquadHasHunkeringUnconsciousMember(squad) ? 0u : static_cast<uint32_t>(SCMD_Move);
}

// The current radii and facing are not packed. Read back without a facing, the distance of 0 leads
// to StartMoveDistance and so to the radii 30 and 20. The result is null when the payload can't be
// packed, so callers have to check it.
std::unique_ptr<WorldCommand> SquadStateMove::ReissueCommand() const
{
    const Squad& squad = GetSquad();
    auto command =
        std::make_unique<WorldCommand>(SCMD_Move, WorldCommand::PT_Queued, squad.GetOwnerID());
    command->AddReceiver(WorldCommandReceiver::RT_Squad, squad.GetID());
    MoveTargetDistanceData data;
    data.target = m_destination;
    data.approachDistance = 0.0f;
    if (!PackCustomData(*command, data))
    {
        return nullptr;
    }
    return command;
}

// Reached in two ways. During a start entry the settings are already stored and the command is
// null, so only the internal state is chosen. Otherwise the settings come from the command, and a
// null or unreadable one starts nothing.
int32_t SquadStateMove::Begin(const WorldCommand* command)
{
    if (m_starting)
    {
        return ChooseNextState();
    }
    MoveDestination read;
    if (command == nullptr || !ReadMoveDestination(*command, read))
    {
        return NO_TRANSITION;
    }
    StoreDestination(read);
    return ChooseNextState();
}

// Borrows the start entries to fill in the settings. Raising m_starting makes BeginStart return
// after its resets; without it the start entry would enter the state again from inside Begin. A
// facing takes precedence over the distance, and the earlier value of m_starting is put back at
// the end.
void SquadStateMove::StoreDestination(const MoveDestination& read)
{
    const bool starting = m_starting;
    m_starting = true;
    if (read.facing.IsSet())
    {
        StartMoveFacing(read.facing.GetPosition(), read.destination, read.distance, read.faceOnly,
                        read.waitTicks);
    }
    else if (read.distance < 1.0f)
    {
        // A distance below 1 always gets the fallback radii there, together with a destination
        // formation that faces enemies.
        StartMoveDistance(read.destination, read.distance, read.waitTicks);
    }
    else
    {
        // A distance of 25 gives the radii 25 and 18, a distance of 4 gives 4 and 0, and the move
        // runs without a destination formation.
        StartMoveRadii(read.destination, read.distance, std::max(read.distance - kRadiusGap, 0.0f),
                       read.waitTicks);
    }
    m_starting = starting;
}

// Does nothing when the destination was restored. The pending flag is raised after
// StoreDestination because BeginStart, called inside it, clears that flag.
void SquadStateMove::OnRestored()
{
    MoveDestination read;
    if (!m_destination.IsSet() && GetCommand() != nullptr &&
        ReadMoveDestination(*GetCommand(), read))
    {
        StoreDestination(read);
        m_replanPending = true;
    }
}

// Runs after the start entry has stored its values. The resets come first so that they also apply
// when the settings are stored from a command.
int32_t SquadStateMove::BeginStart()
{
    m_planCount = 0;
    m_needToRepassFormation = false;
    m_exitOnLeaderFinish = false;
    m_hasSquadFormation = false;
    m_replanPending = false;
    if (m_starting)
    {
        // Begin stores the values of a command and chooses the internal state itself.
        return NO_TRANSITION;
    }
    // A move under way is closed through its exit handler first, so the processor and the move
    // type's moving flag are shut down before the state is entered again.
    if (IsActive())
    {
        Exit();
    }
    // Held only for the duration of Enter: it tells Begin that the missing command is intended.
    // The state may end inside Enter, so IsActive is asked before the current state is read.
    m_starting = true;
    BaseState::Enter(nullptr);
    m_starting = false;
    return IsActive() ? GetCurrentState() : NO_TRANSITION;
}

int32_t SquadStateMove::StartMoveDistance(const Target& target, float distance, uint32_t waitTicks)
{
    m_destination = target;
    // The test is strict: a distance of exactly 1 still takes the fallback radii, while 1.5 gives
    // 1.5 and 0.
    m_outerRadius = distance > 1.0f ? distance : kFallbackOuterRadius;
    m_innerRadius = distance > 1.0f ? std::max(distance - kRadiusGap, 0.0f) : kFallbackInnerRadius;
    m_waitTicks = waitTicks;
    m_useDestForm = true;
    m_faceEnemiesAtDest = true;
    m_ignoreLeaderDestForm = false;
    m_useFacing = false;
    return BeginStart();
}

int32_t SquadStateMove::StartMoveRadii(const Target& target, float outerRadius, float innerRadius,
                                       uint32_t waitTicks)
{
    m_destination = target;
    m_outerRadius = outerRadius;
    m_innerRadius = innerRadius;
    m_waitTicks = waitTicks;
    // With this off, PlanMove disables the destination formation and face-to sub-states, and
    // OnSquadEvent ignores joins and formation changes.
    m_useDestForm = false;
    m_faceEnemiesAtDest = false;
    m_ignoreLeaderDestForm = false;
    m_useFacing = false;
    return BeginStart();
}

int32_t SquadStateMove::StartMoveFacing(const Math::Vector3f& facing, const Target& target,
                                        float distance, bool ignoreLeader, uint32_t waitTicks)
{
    m_destination = target;
    m_outerRadius = distance > 1.0f ? distance : kFallbackOuterRadius;
    m_innerRadius = distance > 1.0f ? std::max(distance - kRadiusGap, 0.0f) : kFallbackInnerRadius;
    m_waitTicks = waitTicks;
    m_useFacing = true;
    // Kept as a fixed point. PlanMove works out the direction from the destination to it anew each
    // time, so a replan after the destination has changed still faces the same place.
    m_facingPos = facing;
    m_useDestForm = true;
    m_faceEnemiesAtDest = false;
    m_ignoreLeaderDestForm = ignoreLeader;
    return BeginStart();
}

// Has side effects: it may cancel the wait and may order the members to stop. Call it only where
// the answer is returned as the next state. The wait is tested first, so weapons are not touched
// while it runs.
int32_t SquadStateMove::ChooseNextState()
{
    if (MustWait())
    {
        return STATE_WAIT;
    }
    if (!CanSquadFireWithoutSetup(&GetSquad(), false, true))
    {
        OrderEntityGroupStop(GetSquad().GetMemberIDs());
        return STATE_WEAPONTRANSITION;
    }
    // Entering STATE_MOVE plans the move.
    return STATE_MOVE;
}

// Cancelling sets the ticks to 0, so a wait given up for movement or combat does not resume when
// the next state is chosen again.
bool SquadStateMove::MustWait()
{
    if (m_waitTicks == 0)
    {
        return false;
    }
    if (AreAnyEntitiesMoving(GetSquadMembers(&GetSquad(), false)) ||
        IsSquadInCombatNearby(&GetSquad()))
    {
        m_waitTicks = 0;
        return false;
    }
    return true;
}

// Can run repeatedly during one move: on entry, on a pending replan, on an accepted queued move
// and on a formation change. It therefore writes both the enabled and the disabled case of each
// optional sub-state, since these keep their settings from the plan before.
void SquadStateMove::PlanMove()
{
    ++m_planCount;
    const Squad& squad = GetSquad();
    const Math::Vector3f from = GetSquadPosition(squad);
    const Math::Vector3f to = m_destination.GetPosition();
    // The heading lies in the ground plane, with the world's z in the vector's y; height is
    // ignored. From (0, 0, 0) to (6, 5, 8) the length is 10 and the heading (0.6, 0.8).
    Math::Vector2f heading{to.x - from.x, to.z - from.z};
    const float lengthSqr = heading.x * heading.x + heading.y * heading.y;
    // Closer than about 0.001 units there is no usable heading, and dividing by the length could
    // give NaN; the z axis is taken instead.
    if (lengthSqr < 1e-6f)
    {
        heading = {0.0f, 1.0f};
    }
    else
    {
        const float length = std::sqrt(lengthSqr);
        heading = {heading.x / length, heading.y / length};
    }
    SquadFormationExt* formation = SquadFormationExt::OfSquad(&squad);
    if (formation != nullptr)
    {
        formation->SetHeading(heading);
    }
    m_formationMovement.SetEnabled(true);
    m_formationMovement.SetTarget(m_destination, m_outerRadius, m_innerRadius);
    m_combat.SetEnabled(true);
    m_combat.SetUseFirstRangedWeapon(true);
    if (!m_useDestForm)
    {
        m_hasSquadFormation = false;
        m_destinationFormation.SetEnabled(false);
        m_faceTo.SetEnabled(false);
        return;
    }
    m_faceTo.SetEnabled(m_useFacing);
    // The squad's formation for the area at the destination.
    const Math::Vector3f destination = m_destination.GetPosition();
    // Null when the squad has no formation extension or the area yields no group. The destination
    // formation still runs then, but UpdateMove skips RefreshSpots.
    const PropertyBagGroup* destinationFormation =
        formation != nullptr ? formation->GetFormationGroupForArea({destination.x, destination.z})
                             : nullptr;
    m_hasSquadFormation = destinationFormation != nullptr;
    m_destinationFormation.SetFormation(destinationFormation);
    // The blueprint's radius is held between 0 and 10, and 3 applies when the blueprint has no
    // value.
    const float coverRadius =
        std::clamp(BlueprintAccess::Instance().GetValue(squad.GetBlueprint(), "squad_formation_ext",
                                                        "move_dest_cover_search_radius", 3.0f),
                   0.0f, 10.0f);
    m_destinationFormation.SetEnabled(true);
    // The attacker ticks are 0 unless the order asked to face enemies, which only
    // StartMoveDistance does.
    m_destinationFormation.Configure(m_destination, heading, m_ignoreLeaderDestForm,
                                     m_faceEnemiesAtDest ? kTicksToConsiderAttackers : 0u, true,
                                     coverRadius);
    m_destinationFormation.SetPreviousMove(m_destination, 0.0f);
    if (m_useFacing)
    {
        m_faceTo.SetFacePosition(m_facingPos);
        Math::Vector3f direction{m_facingPos.x - to.x, m_facingPos.y - to.y, m_facingPos.z - to.z};
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                       direction.z * direction.z);
        // A facing point exactly on the destination leaves the zero vector instead of dividing by
        // zero.
        if (length > 0.0f)
        {
            direction = {direction.x / length, direction.y / length, direction.z / length};
        }
        m_destinationFormation.SetFacing(m_facingPos, direction);
    }
    ApplyPreserveSpots();
}

// Only switches the setting on; when the extension does not ask for it, the destination formation
// is left as it is. Called after each plan that uses a destination formation and after each
// refresh of the spots.
void SquadStateMove::ApplyPreserveSpots()
{
    const SquadFormationExt* formation = SquadFormationExt::OfSquad(&GetSquad());
    if (formation != nullptr && formation->GetPreserveFormationSpots())
    {
        m_destinationFormation.SetPreserveSpots(true);
    }
}

// An ID of 0 means the formation movement has no leader, and an ID may outlive its entity; in both
// cases the squad's leader is looked up instead.
const Entity* SquadStateMove::GetLeader() const
{
    const Entity* leader = g_World != nullptr && m_formationMovement.GetLeaderID() != 0
                               ? g_World->GetEntityFromID(m_formationMovement.GetLeaderID())
                               : nullptr;
    return leader != nullptr ? leader : FindLeaderEntityInGroup(GetSquad());
}

bool SquadStateMove::IsQueuedMoveChaining() const
{
    // Written as a negated comparison so that a NaN radius also counts as no chaining.
    if (!(m_innerRadius > 0.0f))
    {
        return false;
    }
    // When this move runs nested, the squad's current state is the outer one. The queued command
    // is then not for the nested move to make way for.
    const BaseState* active = GetSquadController().GetStateProcessor().GetCurrentState();
    if (active != nullptr && active != this)
    {
        return false;
    }
    const WorldCommand* next = GetSquadController().GetCommandQueue().GetInflightCommand();
    if (next == nullptr || !AcceptsCommand(next))
    {
        return false;
    }
    const Entity* leader = GetLeader();
    return leader != nullptr &&
           IsWithinDist(leader->GetPosition(), m_destination.GetPosition(), kChainDistance);
}

// The target still answers its last position after its object is gone. Once rewritten as a
// position it no longer has the invalid kind, so the next call answers false; this is what limits
// the replan to one.
bool SquadStateMove::KeepDestinationPosition()
{
    if (m_destination.GetKind() != Target::TK_Invalid)
    {
        return false;
    }
    Target position;
    position.SetPosition(m_destination.GetPosition());
    m_destination = position;
    return true;
}

// A new member only raises the flag, which UpdateMove takes up at its next run. A changed
// formation also plans at once, because the formation group for the destination may be another one
// now.
void SquadStateMove::OnSquadEvent(const Event& event)
{
    if (event.controllerEvent == nullptr || !m_useDestForm)
    {
        return;
    }
    const int32_t code = event.controllerEvent->code;
    if (code == SimEvent::SE_MemberJoined || code == SimEvent::SE_FormationChanged)
    {
        m_needToRepassFormation = true;
        if (code == SimEvent::SE_FormationChanged)
        {
            PlanMove();
        }
    }
}

int32_t SquadStateMove::OnRestore(const Event& event)
{
    return event.type == SEV_Update ? ChooseNextState() : NO_TRANSITION;
}

// With 3 ticks, the updates count down to 2, 1 and 0, and the third one leaves. Movement of
// members is tested only by MustWait before entry; from here on combat alone cuts the wait short.
int32_t SquadStateMove::OnWait(const Event& event)
{
    switch (event.type)
    {
        case SEV_Update:
            if (m_waitTicks > 0)
            {
                --m_waitTicks;
            }
            if (IsSquadInCombatNearby(&GetSquad()))
            {
                m_waitTicks = 0;
            }
            return m_waitTicks == 0 ? ChooseNextState() : NO_TRANSITION;
        case SEV_Exit:
        case SEV_ExitRequested:
            m_waitTicks = 0;
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// Serves both ends of a move: packing up before it and, for a move with a facing, setting up after
// it. Which one it is follows from whether the squad can fire without setup, not from a stored
// flag.
int32_t SquadStateMove::OnWeaponTransition(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            auto* transition =
                ExtensionCast<SquadStateWeaponTransition*>(QIState(SSID_WeaponTransition));
            if (transition != nullptr)
            {
                transition->SelectWeaponTransition(
                    CanSquadFireWithoutSetup(&GetSquad(), false, true)
                        ? SquadStateWeaponTransition::MODE_ToAttack
                        : SquadStateWeaponTransition::MODE_FromAttack);
            }
            return NO_TRANSITION;
        }
        case SEV_News:
            if (!event.done)
            {
                return NO_TRANSITION;
            }
            // After packing up the test is true and the move goes on. After setting up at the
            // destination it is false and the state ends, as it also does when the weapons did not
            // get packed.
            if (m_destination.IsSet() && CanSquadFireWithoutSetup(&GetSquad(), false, true))
            {
                return ChooseNextState();
            }
            return END_STATE;
        case SEV_ControllerEvent:
            OnSquadEvent(event);
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateMove::OnMove(const Event& event)
{
    // Done before the event is handled, so planning works with a position and not with a target
    // whose object is gone. On exit there is nothing left to replan.
    if (event.type != SEV_Exit && KeepDestinationPosition())
    {
        m_replanPending = true;
    }
    switch (event.type)
    {
        case SEV_Enter:
            // With an unset destination the processor is not entered; the next update finds the
            // destination unusable and ends the state.
            if (m_destination.IsSet())
            {
                // The move type's on-move actions run for as long as the move lasts.
                if (SquadMoveTypeExt* moveType = SquadMoveTypeExt::OfSquad(&GetSquad()))
                {
                    moveType->SetMoving(true);
                }
                // Cleared because the plan below covers it; otherwise the first update would plan
                // a second time.
                m_replanPending = false;
                PlanMove();
                // Entered only after planning, so the sub-states start with their targets and
                // enabled flags in place.
                m_processor.Enter();
            }
            return NO_TRANSITION;
        case SEV_Update:
            if (m_replanPending)
            {
                m_replanPending = false;
                PlanMove();
            }
            return UpdateMove();
        case SEV_Exit:
            m_processor.Exit();
            if (SquadMoveTypeExt* moveType = SquadMoveTypeExt::OfSquad(&GetSquad()))
            {
                moveType->SetMoving(false);
            }
            return NO_TRANSITION;
        case SEV_ExitRequested:
            // Only passes the request on to the sub-states. The state itself ends in UpdateMove,
            // once it sees the request.
            m_processor.RequestExit();
            return NO_TRANSITION;
        case SEV_ControllerEvent:
            OnSquadEvent(event);
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateMove::UpdateMove()
{
    if (!IsUsable(m_destination) || IsQueuedMoveChaining())
    {
        return END_STATE;
    }
    const Squad& squad = GetSquad();
    // Losing sight of a target squad ends the move, unlike a target that no longer exists, whose
    // last position is kept.
    if (m_destination.GetKind() == Target::TK_Squad)
    {
        const Player* owner =
            g_World != nullptr ? g_World->GetPlayerFromID(squad.GetOwnerID()) : nullptr;
        if (!IsSquadVisibleToPlayer(owner, m_destination.GetSquad(), false, true, false))
        {
            return END_STATE;
        }
    }
    // Handled before the processor's update so that members are placed by the refreshed spots. The
    // flag is cleared even without a formation group, as there are no spots to refresh then.
    if (m_useDestForm && m_needToRepassFormation)
    {
        if (m_hasSquadFormation)
        {
            m_destinationFormation.RefreshSpots();
        }
        m_needToRepassFormation = false;
        ApplyPreserveSpots();
    }
    bool done = m_processor.Update();
    const std::vector<Entity*>& finished = m_processor.GetFinishedMembers();
    const std::vector<Entity*>& fighting = m_processor.GetMembersOf(&m_combat);
    // Members in combat do not hold the move open: in a squad of five, three finished and two
    // fighting make it done.
    if (finished.size() + fighting.size() == squad.GetMemberCount())
    {
        done = true;
    }
    const Entity* leader = GetLeader();
    // With a queued move waiting, the leader's arrival is enough once no member is still in
    // formation movement or out of the processor's control. Others may still be taking their
    // places in the destination formation.
    if (m_exitOnLeaderFinish && leader != nullptr &&
        std::find(finished.begin(), finished.end(), leader) != finished.end() &&
        m_processor.GetOutOfOurControlMembers().empty() &&
        m_processor.GetMembersOf(&m_formationMovement).empty())
    {
        done = true;
    }
    if (m_formationMovement.ShouldDisableDestinationFormation())
    {
        m_destinationFormation.SetEnabled(false);
    }
    // Members with a setup weapon are switched as each one finishes, without waiting for the rest
    // of the squad. The second test leaves out those that no longer can fire without setup.
    if (m_useFacing)
    {
        for (const Entity* member : finished)
        {
            if (GetEntitySetupWeapon(member) != nullptr &&
                CanEntityFireWithoutSetup(member, false, true))
            {
                SetEntitySetupWeaponsMode(*member, 1, 0);
            }
        }
    }
    // Comes after the processor's update, so the sub-states have acted on the request, and before
    // the weapon transition, so a leaving squad does not begin to set up.
    if (IsExitRequested())
    {
        return END_STATE;
    }
    if (!done)
    {
        return NO_TRANSITION;
    }
    if (m_useFacing && SquadHasSetupWeapon(&squad) && CanSquadFireWithoutSetup(&squad, false, true))
    {
        return STATE_WEAPONTRANSITION;
    }
    return END_STATE;
}

void SquadStateMove::AppendDebugString(std::string& text) const
{
    BaseState::AppendDebugString(text);
    char line[96];
    // The output is cut to the buffer if the numbers are very long.
    std::snprintf(line, sizeof(line), "\nMove: iAP(%.1f) oAP(%.1f) wait(%" PRIu32 ")\n",
                  static_cast<double>(m_innerRadius), static_cast<double>(m_outerRadius),
                  m_waitTicks);
    text += line;
}

// The keys are looked up once and kept. The order of the values is part of the checksum, so it
// must be the same on all machines that compare it. The pending replan and the plan count are
// saved with the game but do not enter the token.
void SquadStateMove::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_defCmd = keyedCRCEntry::s_dictionary.GetKey("DefCmd");
    static const Dictionary::Key s_outer = keyedCRCEntry::s_dictionary.GetKey("OuterRadius");
    static const Dictionary::Key s_inner = keyedCRCEntry::s_dictionary.GetKey("InnerRadius");
    static const Dictionary::Key s_useDestForm = keyedCRCEntry::s_dictionary.GetKey("UseDestForm");
    static const Dictionary::Key s_useFacing = keyedCRCEntry::s_dictionary.GetKey("UseFacing");
    static const Dictionary::Key s_x = keyedCRCEntry::s_dictionary.GetKey("FacingPos.x");
    static const Dictionary::Key s_y = keyedCRCEntry::s_dictionary.GetKey("FacingPos.y");
    static const Dictionary::Key s_z = keyedCRCEntry::s_dictionary.GetKey("FacingPos.z");
    static const Dictionary::Key s_formation = keyedCRCEntry::s_dictionary.GetKey("SquadFormation");
    static const Dictionary::Key s_repass =
        keyedCRCEntry::s_dictionary.GetKey("NeedToRepassFormation");
    static const Dictionary::Key s_faceEnemies =
        keyedCRCEntry::s_dictionary.GetKey("FaceEnemiesAtDest");
    static const Dictionary::Key s_ignoreLeader =
        keyedCRCEntry::s_dictionary.GetKey("IgnoreLeaderDestForm");
    static const Dictionary::Key s_exitOnLeader =
        keyedCRCEntry::s_dictionary.GetKey("ExitOnLeaderFinish");
    static const Dictionary::Key s_wait = keyedCRCEntry::s_dictionary.GetKey("Wait Ticks");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    m_processor.GetSyncToken(block);
    AddCRCValue(block, s_defCmd, m_defCmd);
    m_destination.GetSyncToken(block);
    AddCRCValues(block, CRCField{s_outer, m_outerRadius}, CRCField{s_inner, m_innerRadius},
                 CRCField{s_useDestForm, m_useDestForm}, CRCField{s_useFacing, m_useFacing},
                 CRCField{s_x, m_facingPos.x}, CRCField{s_y, m_facingPos.y},
                 CRCField{s_z, m_facingPos.z}, CRCField{s_formation, m_hasSquadFormation});
    AddCRCValues(block, CRCField{s_repass, m_needToRepassFormation},
                 CRCField{s_faceEnemies, m_faceEnemiesAtDest},
                 CRCField{s_ignoreLeader, m_ignoreLeaderDestForm},
                 CRCField{s_exitOnLeader, m_exitOnLeaderFinish}, CRCField{s_wait, m_waitTicks});
    PopCRCSection(block);
}

// The stream has no names for its fields, so RestoreMembers must read the same values in the same
// order; change both together. m_starting is left out because it is true only within a call.
std::vector<uint8_t> SquadStateMove::SaveMembers() const
{
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        {
            stream.Transfer(m_defCmd, m_destination, m_outerRadius, m_innerRadius, m_useDestForm,
                            m_hasSquadFormation, m_needToRepassFormation, m_faceEnemiesAtDest,
                            m_ignoreLeaderDestForm, m_exitOnLeaderFinish, m_useFacing, m_facingPos,
                            m_waitTicks, m_replanPending, m_planCount);
            m_formationMovement.SaveTo(stream);
            m_faceTo.SaveTo(stream);
            m_destinationFormation.SaveTo(stream);
            m_combat.SaveTo(stream);
            m_processor.SaveWithFixed(stream);
        });
}

bool SquadStateMove::RestoreMembers(std::span<const uint8_t> bytes)
{
    WorldCommandReadStream stream(bytes);
    stream.Transfer(m_defCmd, m_destination, m_outerRadius, m_innerRadius, m_useDestForm,
                    m_hasSquadFormation, m_needToRepassFormation, m_faceEnemiesAtDest,
                    m_ignoreLeaderDestForm, m_exitOnLeaderFinish, m_useFacing, m_facingPos,
                    m_waitTicks, m_replanPending, m_planCount);
    m_formationMovement.LoadFrom(stream);
    m_faceTo.LoadFrom(stream);
    m_destinationFormation.LoadFrom(stream);
    m_combat.LoadFrom(stream);
    m_processor.LoadWithFixed(stream);
    // Tested after everything has been read, so on failure the members already hold partial
    // values.
    if (stream.Finish("squad move state"))
    {
        return true;
    }
    // Read in place: what was half read goes, and OnRestored plans the move from its command.
    m_formationMovement.Exit();
    // The unset destination is the signal OnRestored looks for; with any other value it would keep
    // the half-read move.
    m_destination = Target();
    return false;
}
