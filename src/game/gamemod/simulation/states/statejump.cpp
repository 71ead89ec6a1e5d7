/*
 * Carries an entity through a leap or a teleport: turn, optional anticipation, the move itself,
 * then a breakdown pause. ReadCommand fills the jump's values from a command or from the jump
 * stored by SetNextJump, StartJump settles the landing point through SetDestination, and the
 * internal states set up in the constructor take over from there. A leap flies by m_flight, driven
 * by the entity's dynamics where they hold it and by Fly otherwise; a teleport moves the entity on
 * leaving its state. Only the wait state answers an exit request, so the phases of a jump do not
 * cut themselves short.
 */
#include "game/gamemod/simulation/states/statejump.h"

#include <algorithm>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/crushext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/jumpextinfo.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/syncvectors.h"

namespace
{
// Runs the list once for the entity against the target (flags 3).
void RunOn(const Entity& entity, const ActionList& list, const Entity& target)
{
    Target at;
    at.SetEntity(target);
    ExecuteActionList(ActionExecuteContext(), list, ConstOwnerPointer(&entity), at, 3);
}

// Anticipation and breakdown exist for both ways of jumping and pick their machine here; the
// flight belongs to the leap alone and names its machine directly.
const char* MachineOf(bool teleport)
{
    return teleport ? "teleport" : "melee_leap";
}

// Puts the actor's state machine in the state.
void SetMachine(const Entity& entity, const char* machine, const char* state)
{
    AnimatorDispatch::Instance().SetState(entity.GetID(), dca::GetKey(machine), dca::GetKey(state),
                                          0.0f);
}
}  // namespace

StateJump::StateJump(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateJump"), m_flight(controller.GetEntity())
{
    AddInternalState(
        STATE_FACE, 0, IK_Plain,
        [this](const Event& event)
        {
            if (event.type == SEV_Enter || event.type == SEV_Update)
            {
                // Turned at once: the move state's turn arrives with the movement.
                EntityDynamics* dynamics = GetEntityController().GetDynamics();
                if (dynamics != nullptr)
                {
                    dynamics->RequestEntityFacing(m_direction);
                }
                // Returned on entry as well as on update, so this phase does not wait for the turn
                // to finish.
                return static_cast<int32_t>(STATE_FACE_DONE);
            }
            return NO_TRANSITION;
        },
        "STATE_FACE");
    // Entry gives no transition, which leaves one update between the facing request and the
    // anticipation or take-off.
    AddInternalState(
        STATE_FACE_DONE, 0, IK_Plain,
        [this](const Event& event)
        { return event.type == SEV_Update ? NextAfterFacing() : NO_TRANSITION; },
        "STATE_FACE_DONE");
    AddInternalState(
        STATE_ANTICIPATION, 0, IK_Plain,
        [this](const Event& event)
        {
            switch (event.type)
            {
                case SEV_Enter:
                    SetMachine(GetEntity(), MachineOf(m_info.teleport), "Antic");
                    m_stateEndTime = m_info.anticipationTime;
                    m_stateTime = 0;
                    return NO_TRANSITION;
                case SEV_Update:
                    // Counted up before the comparison, so an anticipation time of 5 holds for
                    // five updates and leaves on the sixth.
                    if (++m_stateTime > m_stateEndTime)
                    {
                        return static_cast<int32_t>(m_info.teleport ? STATE_TELEPORT
                                                                    : STATE_JUMPING);
                    }
                    return NO_TRANSITION;
                case SEV_Exit:
                    // Runs on the normal way to the take-off as well as when the jump is broken
                    // off. After it, the entry of STATE_JUMPING puts the leap's machine in "fly".
                    FinishJump(m_info.teleport);
                    return NO_TRANSITION;
                default:
                    return NO_TRANSITION;
            }
        },
        "STATE_ANTICIPATION");
    AddInternalState(
        STATE_JUMPING, 0, IK_Plain,
        [this](const Event& event)
        {
            switch (event.type)
            {
                case SEV_Enter:
                    m_stateTime = 0;
                    m_stateEndTime = 0;
                    // Taken again, since the entity may have moved since Enter. It has to come
                    // before StartFlight and the jump distance, which both measure from it.
                    m_jumpStart = GetEntity().GetPosition();
                    RunStartActions();
                    StartFlight();
                    SetMachine(GetEntity(), "melee_leap", "fly");
                    AnimatorDispatch::Instance().SetVariable(GetEntity().GetID(),
                                                             "melee_leap_progress", 0.0f, false);
                    AnimatorDispatch::Instance().SetVariable(
                        GetEntity().GetID(), "jump_distance",
                        Math::Length(m_targetPosition - m_jumpStart), false);
                    return NO_TRANSITION;
                case SEV_Update:
                    if (Fly())
                    {
                        // The general progress update below is skipped on the landing update, so
                        // without this the animation would keep the value of the update before.
                        AnimatorDispatch::Instance().SetVariable(
                            GetEntity().GetID(), "melee_leap_progress", 1.0f, false);
                        return static_cast<int32_t>(STATE_BREAKDOWN);
                    }
                    AnimatorDispatch::Instance().SetVariable(
                        GetEntity().GetID(), "melee_leap_progress", GetFlightProgress(), false);
                    return NO_TRANSITION;
                case SEV_Exit:
                {
                    // After a full flight the breakdown state still needs the machine and the
                    // crush mode, and its own exit calls FinishJump. A flight cut short, or the
                    // end of the whole state, cannot count on that, so the cleanup happens here.
                    const bool unfinished = m_flight.GetProgress() < 1.0f;
                    EndFlight();
                    if (event.nextState == END_STATE || unfinished)
                    {
                        FinishJump(false);
                    }
                    return NO_TRANSITION;
                }
                default:
                    return NO_TRANSITION;
            }
        },
        "STATE_JUMPING");
    AddInternalState(
        STATE_TELEPORT, 0, IK_Plain,
        [this](const Event& event)
        {
            if (event.type == SEV_Enter)
            {
                // The start actions run before the move: the entity is relocated in the exit
                // branch below, which the transition returned here leads to.
                RunStartActions();
                return static_cast<int32_t>(STATE_BREAKDOWN);
            }
            if (event.type == SEV_Update)
            {
                return static_cast<int32_t>(STATE_BREAKDOWN);
            }
            // The move happens on leaving, whatever the next state is, as long as the entity is
            // still spawned. The completion actions follow the move, and the facing is requested
            // last.
            if (event.type == SEV_Exit && GetEntity().HasEntityFlag(Entity::EF_Spawned))
            {
                EntityDynamics* dynamics = GetEntityController().GetDynamics();
                if (dynamics != nullptr)
                {
                    dynamics->RequestTeleport({m_targetPosition.x, m_targetPosition.z}, true);
                }
                else
                {
                    // Without dynamics the position is set outright, including the height found by
                    // SetDestination; the teleport request takes only x and z.
                    GetEntity().SetPosition(m_targetPosition);
                }
                RunCompletionActions(true);
                if (dynamics != nullptr)
                {
                    dynamics->RequestEntityFacing(m_direction);
                }
            }
            return NO_TRANSITION;
        },
        "STATE_TELEPORT");
    AddInternalState(
        STATE_BREAKDOWN, 0, IK_Plain,
        [this](const Event& event)
        {
            switch (event.type)
            {
                case SEV_Enter:
                    m_stateEndTime = m_info.breakdownTime;
                    m_stateTime = 0;
                    SetMachine(GetEntity(), MachineOf(m_info.teleport),
                               m_info.teleport ? "breakdown" : "land");
                    // A teleport has run its completion actions on leaving STATE_TELEPORT; running
                    // them here too would do them twice.
                    if (!m_info.teleport)
                    {
                        RunCompletionActions(false);
                    }
                    // The leap's crush mode also holds during the pause on the ground, until
                    // FinishJump resets it on exit. Mode 0 leaves the extension alone.
                    if (!m_info.teleport && m_crushMode != 0)
                    {
                        if (CrushExt* crush = CrushExt::Of(GetEntity()))
                        {
                            crush->SetCrushMode(m_crushMode);
                        }
                    }
                    return NO_TRANSITION;
                case SEV_Update:
                    // A breakdown time of 0 ends on the first update, one of 3 on the fourth.
                    return ++m_stateTime > m_stateEndTime ? END_STATE : NO_TRANSITION;
                case SEV_Exit:
                    FinishJump(m_info.teleport);
                    return NO_TRANSITION;
                default:
                    return NO_TRANSITION;
            }
        },
        "STATE_BREAKDOWN");
    // Begin comes here when it finds no jump to read; the entity then stays put until the state is
    // asked to exit.
    AddInternalState(
        STATE_WAIT, 0, IK_Plain,
        [](const Event& event)
        { return event.type == SEV_ExitRequested ? END_STATE : NO_TRANSITION; },
        "STATE_WAIT");
}

// Tests the point as asked for, before SetDestination shifts it to passable ground. The 2D vector
// lies in the ground plane, so its y is the world's z.
bool StateJump::CanJumpTo(const Math::Vector2f& target) const
{
    const EntityDynamics* dynamics = GetEntityController().GetDynamics();
    if (dynamics == nullptr || (dynamics->GetDynamicsType() != EntityDynamics::DT_Ground &&
                                dynamics->GetDynamicsType() != EntityDynamics::DT_Flight))
    {
        return false;
    }
    const StraightLineDynamics* mover = StraightLineDynamics::OfMover(GetEntityController());
    // An installed override is already moving the entity, and StartFlight would throw it out. A
    // mover that is no StraightLineDynamics passes this test.
    if (mover != nullptr && mover->GetInstalledOverride() != nullptr)
    {
        return false;
    }
    const Math::Vector2f from = GetEntity().GetPosition2D();
    const float dx = target.x - from.x;
    const float dz = target.y - from.y;
    // Both sides are squares, which spares the root.
    return dx * dx + dz * dz >= kMinJumpDistanceSquared;
}

// The jump is kept until a Begin without a command picks it up through ReadCommand; a second call
// before that replaces the first.
void StateJump::SetNextJump(const Math::Vector3f& target, const JumpInfo& info)
{
    m_hasNextJump = true;
    m_nextTarget = target;
    m_nextInfo = info;
}

bool StateJump::ReadCommand(const WorldCommand* command)
{
    // The stored jump serves once: its flag falls as it is read, so another start without a
    // command ends in STATE_WAIT. A command goes first and leaves the stored jump in place.
    if (command == nullptr && m_hasNextJump)
    {
        m_hasNextJump = false;
        m_info = m_nextInfo;
        // A stored jump runs the jump bag's actions and has no target entity. Its skipFacing comes
        // from the info, while a command's comes from the JumpData around the info.
        m_useMeleeLeapActions = false;
        m_targetEntityID = 0;
        m_skipFacing = m_info.skipFacing;
        m_originalTarget = m_nextTarget;
        m_crushMode = CrushLevelFromPassType(m_info.jumpPassType);
        return true;
    }
    JumpData data;
    if (command == nullptr || command->GetCommandID() != CMD_Jump ||
        !UnpackCustomData(*command, data))
    {
        return false;
    }
    m_info = data.jumpInfo;
    m_useMeleeLeapActions = data.useMeleeLeapActions;
    // Kept as an id because the entity may be gone by the landing; RunCompletionActions looks it
    // up again.
    m_targetEntityID = data.target.GetEntity() != nullptr ? data.target.GetEntity()->GetID() : 0;
    m_skipFacing = data.skipFacing;
    m_originalTarget = data.target.GetPosition();
    m_crushMode = CrushLevelFromPassType(m_info.jumpPassType);
    return true;
}

// Makes the same id and payload test as ReadCommand, so a command that passes here can also be
// read by Begin.
bool StateJump::AcceptsCommand(const WorldCommand* command) const
{
    JumpData data;
    if (command == nullptr || command->GetCommandID() != CMD_Jump ||
        !UnpackCustomData(*command, data))
    {
        return false;
    }
    const Math::Vector3f target = data.target.GetPosition();
    return CanJumpTo({target.x, target.z});
}

// On failure only m_landingFound changes. The target position, distance and direction keep their
// old values, which is why StartJump sets the first two itself.
bool StateJump::SetDestination(const Math::Vector3f& target)
{
    const Entity& entity = GetEntity();
    Math::Vector2f point;
    if (g_World == nullptr || !GroundDynamicsUtils::FindNearestPassablePointForEntity(
                                  entity, {target.x, target.z}, point))
    {
        m_landingFound = false;
        return false;
    }
    // The height belongs to the passable point, which can lie elsewhere than the requested one.
    const float height =
        g_World->GetCollisionSystem().QueryTerrainHeight(point.x, point.y, CollisionSystem::QT_All);
    m_targetPosition = {point.x, height, point.y};
    m_landingFound = true;
    const Math::Vector2f from = entity.GetPosition2D();
    const float dx = point.x - from.x;
    const float dz = point.y - from.y;
    // From (0, 0) to (3, 4) the distance is 5 and the direction (0.6, 0.8). The passable point can
    // fall on the entity's own spot although CanJumpTo asked for a minimum distance; the fixed
    // direction then avoids a division by zero.
    m_distance = Numbrel::Sqrt(dx * dx + dz * dz);
    m_direction = m_distance > 0.0f ? Math::Vector2f{dx / m_distance, dz / m_distance}
                                    : Math::Vector2f{1.0f, 0.0f};
    return true;
}

void StateJump::Enter(const WorldCommand* command)
{
    // Set before the base class enters the state, so that GetActiveJumpStart has a position during
    // facing and anticipation too; the flight's entry replaces it.
    m_jumpStart = GetEntity().GetPosition();
    BaseState::Enter(command);
}

int32_t StateJump::Begin(const WorldCommand* command)
{
    if (!ReadCommand(command))
    {
        return STATE_WAIT;
    }
    return StartJump();
}

int32_t StateJump::StartJump()
{
    const Entity& entity = GetEntity();
    m_origin = entity.GetPosition2D();
    m_enterStateTick = g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
    m_stateTime = 0;
    m_stateEndTime = 0;
    if (!SetDestination(m_originalTarget))
    {
        // Nowhere to land: the breakdown pause where it stands.
        m_targetPosition = entity.GetPosition();
        m_distance = 0.0f;
        return STATE_BREAKDOWN;
    }
    // Skipping the facing phase saves its wait, not the turn, which is still requested below.
    if (!m_skipFacing)
    {
        return STATE_FACE;
    }
    if (EntityDynamics* dynamics = GetEntityController().GetDynamics())
    {
        dynamics->RequestEntityFacing(m_direction);
    }
    return NextAfterFacing();
}

// Serves StartJump and STATE_FACE_DONE alike. With an anticipation time of 0 the jump goes
// straight to the teleport or flight; otherwise the anticipation makes that same choice when it
// ends.
int32_t StateJump::NextAfterFacing() const
{
    if (m_info.anticipationTime > 0)
    {
        return STATE_ANTICIPATION;
    }
    return m_info.teleport ? STATE_TELEPORT : STATE_JUMPING;
}

void StateJump::OnRestored()
{
    // The command brings the destination back; the entity stands at the jump's start.
    m_jumpStart = GetEntity().GetPosition();
    // Has to come before the rest: SetDestination needs the original target, StartFlight needs the
    // landing point and the info, and the end time below is taken from the info.
    if (ReadCommand(GetCommand()))
    {
        m_origin = GetEntity().GetPosition2D();
        SetDestination(m_originalTarget);
    }
    // Time already spent is not brought back: a restored anticipation or breakdown counts its full
    // length again.
    m_stateTime = 0;
    if (GetCurrentState() == STATE_JUMPING)
    {
        StartFlight();
    }
    m_stateEndTime = GetCurrentState() == STATE_ANTICIPATION ? m_info.anticipationTime
                     : GetCurrentState() == STATE_BREAKDOWN  ? m_info.breakdownTime
                                                             : 0;
}

// Outside the flight only the current state counts, so a teleport, or a jump that found no
// landing, also reports 1 during its breakdown.
float StateJump::GetFlightProgress() const
{
    if (GetCurrentState() == STATE_JUMPING)
    {
        return m_flight.GetProgress();
    }
    return GetCurrentState() == STATE_BREAKDOWN ? 1.0f : 0.0f;
}

void StateJump::StartFlight()
{
    // Started before it is installed, so the dynamics get a flight whose path is set. They hold a
    // plain pointer to this member, so it must be taken out again, which the exit of STATE_JUMPING
    // does through EndFlight.
    m_flight.Start(m_jumpStart, m_targetPosition, m_info, m_crushMode);
    if (StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController()))
    {
        ground->SetDynamicsOverride(nullptr);
        ground->SetDynamicsOverride(&m_flight);
    }
}

// Returns true once the flight has reached its end. While the dynamics hold m_flight this only
// reports progress, since advancing it here as well would move it twice per update.
bool StateJump::Fly()
{
    ++m_stateTime;
    const StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController());
    if (ground == nullptr || ground->GetInstalledOverride() != &m_flight)
    {
        // No dynamics carries it (or it let go once landed): the state moves it.
        if (m_flight.GetProgress() < 1.0f)
        {
            m_flight.Advance();
            m_flight.ApplyToEntity();
        }
    }
    return m_flight.GetProgress() >= 1.0f;
}

// Takes the override out only if it is still m_flight, so one that other code has installed
// meanwhile stays.
void StateJump::EndFlight()
{
    StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController());
    if (ground != nullptr && ground->GetInstalledOverride() == &m_flight)
    {
        ground->SetDynamicsOverride(nullptr);
    }
}

// With teleport true the "teleport" machine keeps its state, so leaving the anticipation does not
// switch it off ahead of the breakdown; the leap's machine goes off either way.
void StateJump::FinishJump(bool teleport)
{
    SetMachine(GetEntity(), "melee_leap", "off");
    if (!teleport)
    {
        SetMachine(GetEntity(), "teleport", "off");
    }
    // The mode counts as wanted, not as applied, so the reset also runs on leaving the
    // anticipation, before the flight has begun.
    if (m_crushMode != 0)
    {
        if (CrushExt* crush = CrushExt::Of(GetEntity()))
        {
            crush->ResetCrushMode();
        }
    }
}

// The flag picks the bag: for a melee leap without MeleeExtInfo nothing runs, and the jump bag is
// not used in its place. The entity is its own target.
void StateJump::RunStartActions() const
{
    const Entity& entity = GetEntity();
    if (m_useMeleeLeapActions)
    {
        if (const auto* melee = QueryOfGroupType<MeleeExtInfo>(entity.GetBlueprint()))
        {
            RunOn(entity, melee->leapOnStartActions, entity);
        }
    }
    else if (const auto* jump = QueryOfGroupType<JumpExtInfo>(entity.GetBlueprint()))
    {
        RunOn(entity, jump->onStartActions, entity);
    }
}

// The teleport passes jumpBagOnly, so its completion actions come from JumpExtInfo even where its
// start actions came from MeleeExtInfo.
void StateJump::RunCompletionActions(bool jumpBagOnly) const
{
    const Entity& entity = GetEntity();
    if (m_useMeleeLeapActions && !jumpBagOnly)
    {
        if (const auto* melee = QueryOfGroupType<MeleeExtInfo>(entity.GetBlueprint()))
        {
            RunOn(entity, melee->leapOnCompletionActions, entity);
            // Id 0 or an entity that has gone since the order gives null; the target's list is
            // then skipped, while the jumper's own has already run.
            const Entity* foe = m_targetEntityID != 0 && g_World != nullptr
                                    ? g_World->GetEntityFromID(m_targetEntityID)
                                    : nullptr;
            if (foe != nullptr)
            {
                RunOn(entity, melee->leapOnCompletionTargetActions, *foe);
            }
        }
    }
    else if (const auto* jump = QueryOfGroupType<JumpExtInfo>(entity.GetBlueprint()))
    {
        RunOn(entity,
              m_info.useSpecialOnCompletionActions ? jump->specialOnCompletionActions
                                                   : jump->onCompletionActions,
              entity);
    }
}

// True means that the command went to the world, not that the jump has begun. Nothing is issued if
// the entity lacks this state, is unconscious or not alive, or if the payload cannot be packed.
bool StateJump::IssueJumpCommand(Entity& entity, const JumpInfo& info, const Math::Vector3f& target)
{
    const EntityController* controller = entity.GetController();
    const auto* jump = controller != nullptr
                           ? ExtensionCast<const StateJump*>(controller->QIState(kStateID))
                           : nullptr;
    if (jump == nullptr || g_World == nullptr || !jump->CanJumpTo({target.x, target.z}) ||
        IsEntityUnconscious(&entity) || !entity.HasEntityFlag(Entity::EF_Alive))
    {
        return false;
    }
    WorldCommand command(CMD_Jump, WorldCommand::PT_Immediate, entity.GetOwnerID());
    command.AddReceiver(WorldCommandReceiver::RT_Entity, entity.GetID());
    JumpData data;
    // Only a position is given and no entity, so the leap has no foe to run target actions on.
    data.target.SetPosition(target);
    data.jumpInfo = info;
    data.useMeleeLeapActions = true;
    // ReadCommand takes this value and not info.skipFacing, so a jump ordered this way goes
    // through the facing phase.
    data.skipFacing = false;
    if (!PackCustomData(command, data))
    {
        return false;
    }
    g_World->DoCommand(command);
    return true;
}

void StateJump::GetStateSyncValues(CRCBlock& block) const
{
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_origin = key("m_Origin");
    static const Dictionary::Key s_target = key("m_OriginalTargetPosition");
    static const Dictionary::Key s_direction = key("m_Direction");
    static const Dictionary::Key s_land = key("m_TargetPosition");
    static const Dictionary::Key s_enter = key("m_EnterStateTick");
    static const Dictionary::Key s_time = key("m_StateTime");
    static const Dictionary::Key s_end = key("m_StateEndTime");
    static const Dictionary::Key s_distance = key("m_Distance");
    static const Dictionary::Key s_leap = key("m_useMeleeLeapActions");
    static const Dictionary::Key s_skip = key("m_skipFacing");
    // The order of these calls and the keys are part of the result, so a change has to reach every
    // machine that compares it. The start position, the crush mode and the flight's progress are
    // not among the values.
    AddCRCVector(block, s_origin, m_origin);
    AddCRCVector(block, s_target, m_originalTarget);
    AddCRCVector(block, s_direction, m_direction);
    AddCRCVector(block, s_land, m_targetPosition);
    AddCRCValues(block, CRCField{s_enter, m_enterStateTick}, CRCField{s_time, m_stateTime},
                 CRCField{s_end, m_stateEndTime}, CRCField{s_distance, m_distance},
                 CRCField{s_leap, m_useMeleeLeapActions}, CRCField{s_skip, m_skipFacing});
}

// Writes "start" only when it returns true. Before the take-off that is where the state was
// entered, from the flight on it is where the leap began.
bool StateJump::GetActiveJumpStart(const Entity& entity, Math::Vector3f& start)
{
    const EntityController* controller = entity.GetController();
    const auto* jump = controller != nullptr
                           ? dynamic_cast<const StateJump*>(controller->IsStateActive(kStateID))
                           : nullptr;
    if (jump == nullptr)
    {
        return false;
    }
    start = jump->GetJumpStartPosition();
    return true;
}
