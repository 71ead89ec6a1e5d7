/*
 * Puts a unit out of action and brings it back. GoUnconscious stops the squad and gets the state
 * entered; Begin halts the unit and EnterUnconscious disables its weapons and takes it out of
 * pathfinding. A timed disabling phase then leads to lying unconscious, or to waiting while a
 * dynamics override moves the unit. Each handler tests ShouldRevive, and each END_STATE they
 * return follows a call of Revive, which undoes what EnterUnconscious did.
 */
#include "game/gamemod/simulation/states/stateunconscious.h"

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/teleportaction.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/overridesynctoken.h"
#include "game/gamemod/simulation/states/stateknockback.h"
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
// Used as the gathering distance when no combat tuning data is available.
constexpr float kDefaultHunkerRange = 2.5f;

// Null for a missing or not fully loaded blueprint, so callers must do without the hunker order
// and the unconscious actions in that case.
const HealthExtInfo* HealthInfo(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    return blueprint != nullptr && blueprint->IsLoadComplete() ? QueryHealthExtInfo(*blueprint)
                                                               : nullptr;
}

// The squad is the receiver, so such an order reaches all its members and not only the unconscious
// unit. The caller owns the command.
std::unique_ptr<WorldCommand> SquadCommand(const Squad& squad, uint32_t id)
{
    auto command =
        std::make_unique<WorldCommand>(id, WorldCommand::PT_Immediate, squad.GetOwnerID());
    command->AddReceiver(WorldCommandReceiver::RT_Squad, squad.GetID());
    return command;
}

}  // namespace

StateUnconscious::StateUnconscious(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateUnconscious")
{
    AddInternalState(
        STATE_DISABLING, 1, IK_Timed, [this](const Event& event) { return OnDisabling(event); },
        "STATE_DISABLING");
    AddInternalState(
        STATE_UNCONSCIOUS, 0, IK_Plain, [this](const Event& event) { return OnUnconscious(event); },
        "STATE_UNCONSCIOUS");
    AddInternalState(
        STATE_DYNAMICSOVERRIDE, 0, IK_Plain,
        [this](const Event& event) { return OnDynamicsOverride(event); }, "STATE_DYNAMICSOVERRIDE");
}

std::unique_ptr<BaseState> StateUnconscious::Create(EntityController& controller)
{
    return std::make_unique<StateUnconscious>(controller);
}

// Chooses among three ways into the state: the step list, an ordinary command, or a direct state
// change. Does nothing without a state or a world.
void StateUnconscious::GoUnconscious(StateUnconscious* state, bool atOnce)
{
    if (state == nullptr || g_World == nullptr)
    {
        return;
    }
    Entity& entity = state->GetEntity();
    // A unit in the air is left to its throw: stopping it there would leave it hanging in its
    // flight. The knock-back state hands it back here once it has landed.
    const bool thrown = IsEntityInKnockback(entity);
    if (const Squad* squad = thrown ? nullptr : GetEntitySquad(entity))
    {
        // The queue is flushed before the stop, so no waiting order takes over afterwards. Both
        // come before the unconscious order, so they cannot cancel the hunker move that
        // EnterUnconscious may give the squad.
        g_World->DoCommand(*SquadCommand(*squad, SCMD_FlushQueue));
        g_World->DoCommand(*SquadCommand(*squad, SCMD_Stop));
    }
    auto command = std::make_unique<WorldCommand>(CMD_Unconscious, WorldCommand::PT_Immediate,
                                                  entity.GetOwnerID());
    command->AddReceiver(WorldCommandReceiver::RT_Entity, entity.GetID());
    EntityController& controller = state->GetEntityController();
    const BaseState* current = controller.GetStateProcessor().GetCurrentState();
    if (!atOnce)
    {
        // From the handler of a state that ends right after (the knock-back's): through the
        // step list, so that ending that state does not leave this one again.
        g_World->QueueStepCommand(*command);
    }
    else if (thrown || (current != nullptr && current->IsBusy()))
    {
        // A thrown or busy unit gets an ordinary command instead of a forced change, which would
        // cut its current state short. AcceptsCommand refuses the command while the knock-back
        // lasts.
        g_World->DoCommand(*command);
    }
    else
    {
        controller.GetStateProcessor().ChangeStateNow(state, command.get());
    }
}

// Refused during a knock-back in every case. Otherwise a command is judged by its id alone, while
// a call without one asks whether the health extension already counts the unit as unconscious.
bool StateUnconscious::AcceptsCommand(const WorldCommand* command) const
{
    const Entity& entity = GetEntity();
    if (IsEntityInKnockback(entity))
    {
        return false;
    }
    if (command != nullptr)
    {
        return command->GetCommandID() == CMD_Unconscious;
    }
    const auto* health = ExtensionCast<const HealthExt*>(GetEntityController().QI(EXTID_Health));
    return health != nullptr && health->IsUnconscious();
}

int32_t StateUnconscious::Begin(const WorldCommand*)
{
    // Units without this kind of mover give null here and have nothing to halt.
    if (StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController()))
    {
        ground->Halt();
    }
    EnterUnconscious();
    return STATE_DISABLING;
}

void StateUnconscious::EnterUnconscious()
{
    Entity& entity = GetEntity();
    EntityController& controller = GetEntityController();
    // The weapons go off. The combat extension keeps executing: it keeps itself from firing
    // while its entity is unconscious, and the execution switch is not kept by saved games, so
    // a switch turned off here would be on again after a load and the match would diverge.
    if (auto* combat = ExtensionCast<CombatExt*>(controller.QI(EXTID_Combat)))
    {
        ForceTearDownUnpackedWeapons(entity);
        combat->SetWeaponsDisabled(true);
    }
    const HealthExtInfo* info = HealthInfo(entity);
    const Squad* squad = GetEntitySquad(entity);
    // The rest of the squad is sent to the fallen unit only if the blueprint asks for it and at
    // least two members are counted; a squad of one gets no order.
    if (info != nullptr && info->causeSquadToHunker && squad != nullptr &&
        GetSquadMembers(squad, false).size() >= 2 && g_World != nullptr)
    {
        const ModTuning::CombatInfo* combat = GetCombatInfo();
        auto move = SquadCommand(*squad, SCMD_Move);
        MoveTargetDistanceData data;
        data.target.SetPosition(entity.GetPosition());
        // Members approach to within this distance of the unit's position, 2.5 by default, instead
        // of all moving onto the same spot.
        data.approachDistance = combat != nullptr ? combat->hunkerRange : kDefaultHunkerRange;
        if (PackCustomData(*move, data))
        {
            g_World->DoCommand(*move);
        }
    }
    // Balanced by OnAddToPathfinding in Revive. A new way of ending this state must keep the pair
    // together.
    controller.OnRemoveFromPathfinding();
}

// True when health was already restored elsewhere, or when it has risen above the revive ratio
// while the unit still counts as unconscious. Without a health extension the unit does not revive.
bool StateUnconscious::ShouldRevive() const
{
    const auto* health = ExtensionCast<const HealthExt*>(GetEntityController().QI(EXTID_Health));
    return health != nullptr && (!health->IsUnconscious() || health->IsAboveReviveRatio());
}

// False both when no override is installed and when the unit has no such mover. OnDynamicsOverride
// has to tell the two apart itself.
bool StateUnconscious::HasOverrideInstalled() const
{
    const StraightLineDynamics* ground = StraightLineDynamics::OfMover(GetEntityController());
    return ground != nullptr && ground->GetInstalledOverride() != nullptr;
}

void StateUnconscious::Revive(bool announce)
{
    Entity& entity = GetEntity();
    EntityController& controller = GetEntityController();
    if (auto* health = ExtensionCast<HealthExt*>(controller.QI(EXTID_Health)))
    {
        // Needed because the unit may still count as unconscious here, when it was the revive
        // ratio that triggered the call.
        health->Revive();
    }
    if (auto* combat = ExtensionCast<CombatExt*>(controller.QI(EXTID_Combat)))
    {
        combat->SetWeaponsDisabled(false);
        // Getting up with the weapon in hand takes its stand-up time before a posture change.
        const WeaponBag* bag = GetEntityCurrentWeaponBlueprint(&entity, nullptr);
        PostureExt* posture = ExtensionCast<PostureExt*>(controller.QI(EXTID_Posture));
        // The test for at least 1 comes before the cast, so a zero or negative time never turns
        // into an unsigned delay.
        if (bag != nullptr && posture != nullptr && bag->recoveryStandupTime >= 1)
        {
            posture->RaiseDecisionDelay(static_cast<uint32_t>(bag->recoveryStandupTime));
        }
    }
    // Drops the unconscious actions so they do not run on after the revival. The list is empty if
    // the unit revived before reaching STATE_UNCONSCIOUS.
    m_actions.Clear();
    controller.OnAddToPathfinding();
    if (GameEventSys* events = GameEventSys::Instance())
    {
        const Player* owner =
            g_World != nullptr ? g_World->GetPlayerFromID(entity.GetOwnerID()) : nullptr;
        // The last value is 1 when the unit revives while still being disabled and 0 when it
        // revives from either later state.
        events->SendEvent(EntityGameEvent(kReviveEvent, owner, entity.GetID(), announce ? 1 : 0));
    }
}

int32_t StateUnconscious::OnDisabling(const Event& event)
{
    if (event.type != SEV_Update && event.type != SEV_News)
    {
        return NO_TRANSITION;
    }
    // The order of the tests sets the priority: revival beats an override, and both beat the
    // timer. A unit healed in the step in which the timer runs out gets up without ever entering
    // STATE_UNCONSCIOUS.
    if (ShouldRevive())
    {
        Revive(true);
        return END_STATE;
    }
    if (HasOverrideInstalled())
    {
        return STATE_DYNAMICSOVERRIDE;
    }
    return event.done ? STATE_UNCONSCIOUS : NO_TRANSITION;
}

int32_t StateUnconscious::OnUnconscious(const Event& event)
{
    Entity& entity = GetEntity();
    if (event.type == SEV_Enter)
    {
        GetEntityController().RefreshStateProcessingRequired();
        if (const HealthExtInfo* info = HealthInfo(entity))
        {
            Target self;
            self.SetEntity(entity);
            // Runs once per stay in the state: STATE_DYNAMICSOVERRIDE is entered only from
            // STATE_DISABLING, and STATE_UNCONSCIOUS leads nowhere but to the end.
            m_actions.AddActionList(info->unconsciousActions, ConstOwnerPointer(&entity), self,
                                    DefaultActionExecuteContext(), 3);
        }
        return NO_TRANSITION;
    }
    if (event.type != SEV_Update)
    {
        return NO_TRANSITION;
    }
    // The actions run before the revive test, so a change of health they make counts in the same
    // step.
    m_actions.Update();
    if (ShouldRevive())
    {
        Revive(false);
        return END_STATE;
    }
    // A unit lying on a blocked cell is teleported with its own position as the goal. The test is
    // repeated on each update, so it also covers a cell that becomes blocked later.
    if (StateKnockback::StandsOnBlockedCell(entity))
    {
        Target self;
        self.SetEntity(entity);
        Target place;
        place.SetPosition(entity.GetPosition());
        TeleportTarget(self, place);
    }
    return NO_TRANSITION;
}

int32_t StateUnconscious::OnDynamicsOverride(const Event& event)
{
    if (event.type != SEV_Update)
    {
        return NO_TRANSITION;
    }
    if (ShouldRevive())
    {
        Revive(false);
        return END_STATE;
    }
    // The mover is tested separately because HasOverrideInstalled is also false without one. Once
    // the override is gone the unit goes through the disabling phase again; without a mover it
    // stays here until it revives.
    if (StraightLineDynamics::OfMover(GetEntityController()) != nullptr && !HasOverrideInstalled())
    {
        return STATE_DISABLING;
    }
    return NO_TRANSITION;
}

void StateUnconscious::AppendDebugString(std::string& text) const
{
    text += "Unconscious\n";
}

void StateUnconscious::GetSyncToken(CRCBlock& block) const
{
    // The token is a named local so that its section stays open until the function returns and
    // takes in both the core part and the action list.
    OverrideSyncToken token(block, "StateUnconscious");
    GetCoreSyncToken(block);
    m_actions.AddSyncCRCEntries(block);
}
