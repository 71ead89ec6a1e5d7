/*
 * Moves an entity at high pace to a given position and then holds it there for a tuned delay.
 * Begin takes target and priority from the command; OnEvacuating waits until no set-up weapon ties
 * the entity down, starts the move and watches its result, and OnDoneEvacuating sits out the
 * delay. SetEvacuationTarget can change the goal in between through m_target and m_newTarget,
 * which both handlers look at. Leaving the moving phase stops the dynamics and takes back the
 * posture settings.
 */
#include "game/gamemod/simulation/states/stateevacuate.h"

#include <cstdint>

#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

namespace
{
constexpr uint32_t kPostureStand = 2;
constexpr uint32_t kPostureNone = 3;
constexpr uint32_t kPaceVeryFast = 5;
constexpr uint32_t kPaceNone = 6;

int32_t Now()
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}
}  // namespace

StateEvacuate::StateEvacuate(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateEvacuate")
{
    AddInternalState(
        STATE_EVACUATING, 0, IK_Plain, [this](const Event& event) { return OnEvacuating(event); },
        "STATE_EVACUATING");
    AddInternalState(
        STATE_DONE_EVACUATING, 0, IK_Plain,
        [this](const Event& event) { return OnDoneEvacuating(event); }, "STATE_DONE_EVACUATING");
}

std::unique_ptr<BaseState> StateEvacuate::Create(EntityController& controller)
{
    return std::make_unique<StateEvacuate>(controller);
}

int32_t StateEvacuate::GetDelayTicks()
{
    // The float is cut down to whole ticks: 12.7 gives 12, and 0.5 gives 0, which the callers
    // treat as no delay.
    return static_cast<int32_t>(BlueprintAccess::Instance().GetTuningValue(
        "pathfinding", "time_to_delay_after_evacuate", 0.0f));
}

bool StateEvacuate::AcceptsCommand(const WorldCommand* command) const
{
    const auto* moving =
        ExtensionCast<const MovingExt*>(GetEntityController().QIDisabled(EXTID_Moving));
    if (command == nullptr || moving == nullptr ||
        moving->GetCapability() != MovingExt::CAP_Mobile || command->GetCommandID() != CMD_Evacuate)
    {
        return false;
    }
    FlagTargetData data;
    // Begin reads the target's position without checking its kind, so anything but a position has
    // to be turned away here.
    return UnpackCommandFlagTargetData(*command, data) &&
           data.target.GetKind() == Target::TK_Position;
}

int32_t StateEvacuate::Begin(const WorldCommand* command)
{
    FlagTargetData data;
    if (command == nullptr || !UnpackCommandFlagTargetData(*command, data))
    {
        return NO_TRANSITION;
    }
    // The flags word of the command data is taken whole as the priority.
    m_priority = static_cast<int32_t>(data.flags);
    m_target.Reset();
    m_target.SetPosition(data.target.GetPosition());
    m_moveStarted = false;
    return STATE_EVACUATING;
}

void StateEvacuate::SetEvacuationTarget(const Math::Vector3f& position)
{
    const Target::Kind kind = m_target.GetKind();
    if (kind != Target::TK_None && kind != Target::TK_Invalid)
    {
        const Math::Vector3f current = m_target.GetPosition();
        // A point in the same grid cell as the present goal is dropped, so small changes do not
        // request the move again.
        if (GroundDynamicsUtils::WorldToCell(current.x, current.z) ==
            GroundDynamicsUtils::WorldToCell(position.x, position.z))
        {
            return;
        }
    }
    // Before the move starts, StartEvacuationMove simply uses the new m_target and clears this
    // flag. During the move OnEvacuating requests it again, and during the delay OnDoneEvacuating
    // goes back to moving.
    m_newTarget = true;
    m_target.Reset();
    m_target.SetPosition(position);
}

void StateEvacuate::StartEvacuationMove()
{
    if (auto* posture = ExtensionCast<PostureExt*>(GetEntityController().QI(EXTID_Posture)))
    {
        posture->SuggestPosture(kPostureStand, -1.0f);
        posture->SetMoveDestination(kPostureStand, kPaceVeryFast, 1.0f);
    }
    if (EntityDynamics* dynamics = GetEntityController().GetDynamics())
    {
        dynamics->RequestMove(m_target);
    }
    m_newTarget = false;
    // Set even when there are no dynamics: the next update then finds none and ends the phase
    // instead of trying to start for ever.
    m_moveStarted = true;
}

void StateEvacuate::StopDynamics() const
{
    if (EntityDynamics* dynamics = GetEntityController().GetDynamics())
    {
        dynamics->ResetMovement();
    }
}

int32_t StateEvacuate::OnEvacuating(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            // Needed when STATE_DONE_EVACUATING comes back for a new target, since Begin does not
            // run then. Left true, it would make an entity still held by its weapon take the old,
            // ended move for this one.
            m_moveStarted = false;
            if (CanEntityFireWithoutSetup(&GetEntity(), false, true))
            {
                StartEvacuationMove();
            }
            return NO_TRANSITION;
        case SEV_Exit:
            StopDynamics();
            if (auto* posture = ExtensionCast<PostureExt*>(GetEntityController().QI(EXTID_Posture)))
            {
                // Replaces the destination posture and pace that StartEvacuationMove set, which
                // would otherwise outlast the move.
                posture->SetMoveDestination(kPostureNone, kPaceNone, -1.0f);
                posture->SetOverride(kPaceNone, kPostureNone, 0.0f, kPaceNone);
                posture->ResetFidget();
                posture->SuggestPosture(kPostureNone, -1.0f);
                if (GetDelayTicks() <= 0)
                {
                    posture->SetDecisionDelay(0);
                }
            }
            return NO_TRANSITION;
        case SEV_Update:
            break;
        default:
            return NO_TRANSITION;
    }
    if (IsExitRequested())
    {
        StopDynamics();
        return END_STATE;
    }
    if (m_moveStarted)
    {
        const EntityDynamics* dynamics = GetEntityController().GetDynamics();
        // Anything but MR_Moving ends the phase, so a move that failed is treated like one that
        // arrived.
        if (dynamics == nullptr || dynamics->GetMoveResult() != EntityDynamics::MR_Moving)
        {
            return GetDelayTicks() <= 0 ? END_STATE : STATE_DONE_EVACUATING;
        }
        if (m_newTarget)
        {
            // The dynamics were found non-null above; they are fetched again because that pointer
            // is const.
            GetEntityController().GetDynamics()->RequestMove(m_target);
            m_newTarget = false;
        }
        return NO_TRANSITION;
    }
    // A set-up weapon keeps the entity in place until it is down; it is asked to come down
    // at every update until it is.
    if (CanEntityFireWithoutSetup(&GetEntity(), false, true))
    {
        StartEvacuationMove();
    }
    else
    {
        NotifySetupWeapons(GetEntity(), false, true);
    }
    return NO_TRANSITION;
}

int32_t StateEvacuate::OnDoneEvacuating(const Event& event)
{
    if (event.type == SEV_Enter)
    {
        // Entered at tick 100 with a delay of 30, the state ends on the first update at tick 130
        // or later.
        m_doneTick = Now() + GetDelayTicks();
        return NO_TRANSITION;
    }
    if (event.type != SEV_Update)
    {
        return NO_TRANSITION;
    }
    // Checked before the time, so a target set just as the delay runs out is still followed.
    if (m_newTarget)
    {
        return STATE_EVACUATING;
    }
    return Now() >= m_doneTick ? END_STATE : NO_TRANSITION;
}

void StateEvacuate::AppendDebugString(std::string& text) const
{
    if (const StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController()))
    {
        ground->AppendDebugString(text);
    }
}

void StateEvacuate::GetStateSyncValues(CRCBlock& block) const
{
    static const Dictionary::Key s_priority = keyedCRCEntry::s_dictionary.GetKey("Priority");
    static const Dictionary::Key s_new = keyedCRCEntry::s_dictionary.GetKey("New Target");
    static const Dictionary::Key s_done = keyedCRCEntry::s_dictionary.GetKey("EvacuateTimeDone");
    m_target.GetSyncToken(block);
    AddCRCValues(block, CRCField{s_priority, m_priority}, CRCField{s_new, m_newTarget},
                 CRCField{s_done, m_doneTick});
}
