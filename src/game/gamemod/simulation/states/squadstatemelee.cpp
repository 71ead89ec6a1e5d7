/*
 * Runs a squad's hand-to-hand fight as a small state machine over one shared target, m_target. An
 * order passes AcceptsCommand and then Begin, while a nested start goes through SetupNested first;
 * both reach StartMelee, which stores the target, and ChooseMeleeState, which picks walking up, a
 * scripted plan, the plain fight or giving up. While walking or fighting, CheckMeleeTransitions
 * decides whether the fight goes on, and it has to pass before opponents are refreshed. Opponents
 * live in each member's MeleeExt, not here, so ending a fight also means clearing them there.
 */
#include "game/gamemod/simulation/states/squadstatemelee.h"

#include "engine/util/scratchvector.h"

#include <cinttypes>
#include <limits>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/debugrender.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/terraindebugshapes.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/plans/squadstateplan.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/meleeopponents.h"
#include "game/gamemod/simulation/states/meleeorders.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/squadstatemove.h"
#include "game/gamemod/simulation/states/squadstateretreat.h"
#include "game/gamemod/simulation/states/squadtargetsearch.h"

namespace
{
// Answers 0 while there is no world, so the stagger arithmetic that uses it still has a value to
// work with.
int32_t Now()
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

// The game-type bits of a campaign.
constexpr uint32_t kCampaignGameTypes = 0x2u | 0x8u;

// Looks at the kind only. A target that passes may still name something dead, so
// IsTargetAliveAndSpawned has to be asked as well before its entity or squad is used.
bool IsFightTarget(const Target& target)
{
    return target.GetKind() == Target::TK_Entity || target.GetKind() == Target::TK_Squad;
}

// The spawned members, in member order.
ScratchVector<Entity*> Members(const Squad& squad)
{
    // The pointers are looked up afresh from the member IDs on each call. IDs that no longer
    // resolve, or whose entity is not spawned, drop out, so the result can be shorter than the
    // squad's member list or empty.
    ScratchVector<Entity*> out;
    if (g_World == nullptr)
    {
        return out;
    }
    for (uint32_t id : squad.GetMemberIDs())
    {
        Entity* member = g_World->GetEntityFromID(id);
        if (member != nullptr && member->HasEntityFlag(Entity::EF_Spawned))
        {
            out.push_back(member);
        }
    }
    return out;
}

// Having an opponent is not enough: a member still walking towards its target is not engaged until
// its extension reports contact.
bool IsEngaged(const Entity& member)
{
    const MeleeExt* melee = MeleeExt::Of(member);
    return melee != nullptr && melee->GetTarget() != nullptr &&
           melee->IsInMeleeContact(-1.0f, nullptr);
}

// The member's melee extension takes the opponent (or none) and charges it when it may.
void Engage(Entity& member, Entity* opponent)
{
    MeleeExt* melee = MeleeExt::Of(member);
    if (melee == nullptr)
    {
        return;
    }
    // The target is set only when it changes, because UpdateMeleeTargets comes through here on
    // each update, mostly with the same opponent. Passing null drops the current one.
    if (melee->GetTarget() != opponent)
    {
        melee->SetTarget(opponent, false);
    }
    // The null test must come first, since StartCharge dereferences the opponent. A member already
    // charging or already in contact is left alone, so repeated calls do not restart a charge.
    if (opponent != nullptr && melee->CanCharge() && !melee->IsCharging() && !IsEngaged(member) &&
        melee->CanChargeAt(opponent))
    {
        melee->StartCharge(*opponent);
    }
}
}  // namespace

// The callbacks capture this and the processor is handed the addresses of member sub-states, so
// the object must stay where it was built. The header declares the sub-states before m_processor,
// which means they are constructed before it and destroyed after it.
SquadStateMelee::SquadStateMelee(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateMelee"), m_processor(false, false, controller)
{
    m_processor.AddState(&m_getClose);
    m_processor.AddState(&m_moveTo);
    m_processor.AddState(&m_strike);
    // Nested internal states name the squad state they run (SSID_Move here, SSID_Plan below); the
    // plain ones pass 0 and do their work in their own handler.
    AddInternalState(
        STATE_MOVE, SSID_Move, IK_Nested, [this](const Event& event) { return OnMove(event); },
        "STATE_MOVE");
    AddInternalState(
        STATE_MELEE, 0, IK_Plain, [this](const Event& event) { return OnMelee(event); },
        "STATE_MELEE");
    AddInternalState(
        STATE_PLANMELEE, SSID_Plan, IK_Nested,
        [this](const Event& event) { return OnPlanMelee(event); }, "STATE_PLANMELEE");
    AddInternalState(
        STATE_BAIL, 0, IK_Plain, [this](const Event& event) { return OnBail(event); },
        "STATE_BAIL");
}

std::unique_ptr<BaseState> SquadStateMelee::Create(SquadController& controller)
{
    return std::make_unique<SquadStateMelee>(controller);
}

// Falls back to 32 when there is no combat tuning. The closeness test and the approach also use
// 0.7 of this value, which is 22.4 for the fallback.
float SquadStateMelee::GetMeleeBeginFightingDistance()
{
    const ModTuning::CombatInfo* combat = GetCombatInfo();
    return combat != nullptr ? combat->meleeBeginFightingDistance : 32.0f;
}

// Commands

bool SquadStateMelee::ReadTarget(const WorldCommand& command, Target& target)
{
    // Parsing is shared with the combat state, so both read a command's target the same way. The
    // flag is not handed on to the caller.
    bool flag = true;
    return SquadStateCombat::ReadCommandTarget(command, target, flag);
}

bool SquadStateMelee::IsOrderAllowed(const WorldCommand& command, const Target& target) const
{
    if (!IsSquadOrderFromOwnerOrCampaign(GetSquad(), command))
    {
        dbTracef("MOD -- Squad %" PRIu32 " refuses melee order %" PRIu32 " of player %" PRIu32,
                 GetSquad().GetID(), command.GetCommandID(), command.GetPlayerID());
        return false;
    }
    // Only entity and squad targets are tested for being alive; another kind passes this step.
    // AcceptsCommand therefore runs CanSquadMeleeTarget before it comes here.
    if (IsFightTarget(target) && !IsTargetAliveAndSpawned(target))
    {
        dbTracef("MOD -- Squad %" PRIu32 " refuses a melee order on unknown object %" PRIu32,
                 GetSquad().GetID(), target.GetObjectID());
        return false;
    }
    return true;
}

// Rebuilds the order as an attack, which AcceptsCommand also takes. A fight begun from it through
// Begin counts as forced, whatever m_isForcedTarget was. The answer is null when the target cannot
// be written into the command.
std::unique_ptr<WorldCommand> SquadStateMelee::ReissueCommand() const
{
    auto command = std::make_unique<WorldCommand>(SCMD_Attack, WorldCommand::PT_Immediate,
                                                  GetSquad().GetOwnerID());
    command->AddReceiver(WorldCommandReceiver::RT_Squad, GetSquad().GetID());
    if (!SetCommandSingleTargetData(*command, m_target))
    {
        return nullptr;
    }
    return command;
}

// True only for an order on the target already being fought. The command ID is not compared here
// and nothing in the state changes.
bool SquadStateMelee::HandleCommand(const WorldCommand& command, bool /*queued*/)
{
    Target target;
    return ReadTarget(command, target) && target == m_target;
}

uint32_t SquadStateMelee::DefaultCommand(const Entity* target,
                                         const Math::Vector3f& /*position*/) const
{
    // "Owned" is read as having an owner player: neutral objects draw no default melee order.
    if (target == nullptr || !Player::IsValidID(target->GetOwnerID()))
    {
        return 0;
    }
    return CanSquadMeleeEntity(target, &GetSquad()) ? static_cast<uint32_t>(SCMD_Melee) : 0u;
}

// The tests narrow step by step: hold, command ID, readable target, whether the squad can melee
// it, and last who gave the order. ReadTarget must succeed before the later tests, which use the
// target it fills in.
bool SquadStateMelee::AcceptsCommand(const WorldCommand* command) const
{
    if (command == nullptr || IsSquadInHold(&GetSquad()))
    {
        return false;
    }
    const uint32_t id = command->GetCommandID();
    if (id != SCMD_DefaultAction && id != SCMD_Attack && id != SCMD_Melee)
    {
        return false;
    }
    Target target;
    if (!ReadTarget(*command, target))
    {
        return false;
    }
    if (!CanSquadMeleeTarget(target, &GetSquad()))
    {
        // Only an explicit melee order leaves a trace; attack and default orders that cannot be
        // fought hand to hand are refused silently.
        if (id == SCMD_Melee)
        {
            dbTracef("MOD -- Squad %" PRIu32 " cannot melee the target of order %" PRIu32
                     " (kind %d, object %" PRIu32 ")",
                     GetSquad().GetID(), id, static_cast<int>(target.GetKind()),
                     target.GetObjectID());
        }
        return false;
    }
    return IsOrderAllowed(*command, target);
}

// Keeps the first internal state until Begin is called without a command. StartMelee has by then
// stored the target and may have set up the plan state too, so the entry should follow directly.
void SquadStateMelee::SetupNested(const Target& target, bool isForced)
{
    m_nestedStart = StartMelee(target, isForced);
}

int32_t SquadStateMelee::Begin(const WorldCommand* command)
{
    if (command == nullptr && m_nestedStart != NO_TRANSITION)
    {
        // A nested start keeps what SetupNested chose.
        const int32_t first = m_nestedStart;
        // The stored answer is used once; otherwise a later entry without a command would start on
        // a stale choice.
        m_nestedStart = NO_TRANSITION;
        return first;
    }
    // An entry with a command drops a nested start that was never taken up, and the command's own
    // target replaces the one SetupNested stored.
    m_nestedStart = NO_TRANSITION;
    Target target;
    if (command == nullptr || !ReadTarget(*command, target))
    {
        target.Reset();
    }
    return StartMelee(target, true);
}

std::vector<uint8_t> SquadStateMelee::SaveMembers() const
{
    // An inactive state saves an empty record, as its target and sub-states matter only during a
    // fight.
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord([&](WorldCommandWriteStream& stream)
                                     { WriteMembers(stream); });
}

bool SquadStateMelee::RestoreMembers(std::span<const uint8_t> bytes)
{
    return savedmembers::ReadRecordInPlace(
        bytes, "squad melee state", [&](WorldCommandWriteStream& stream) { WriteMembers(stream); },
        [&](WorldCommandReadStream& stream) { ReadMembers(stream); });
}

void SquadStateMelee::WriteMembers(WorldCommandWriteStream& stream) const
{
    // ReadMembers has to mirror this sequence exactly: a field added or moved here must be changed
    // there as well. m_nestedStart is left out because it only bridges SetupNested and the Begin
    // that follows.
    stream.Transfer(m_target, m_isForcedTarget, m_hasLeash);
    m_getClose.SaveTo(stream);
    m_moveTo.SaveTo(stream);
    m_strike.SaveTo(stream);
    m_processor.SaveWithFixed(stream);
}

void SquadStateMelee::ReadMembers(WorldCommandReadStream& stream)
{
    stream.Transfer(m_target, m_isForcedTarget, m_hasLeash);
    m_getClose.LoadFrom(stream);
    m_moveTo.LoadFrom(stream);
    m_strike.LoadFrom(stream);
    m_processor.LoadWithFixed(stream);
}

// The fight

int32_t SquadStateMelee::StartMelee(const Target& target, bool isForced)
{
    if (target.GetKind() != Target::TK_None && !IsFightTarget(target))
    {
        dbTracef("Invalid melee target: %d\n", static_cast<int>(target.GetKind()));
    }
    m_target = target;
    m_isForcedTarget = isForced;
    m_hasLeash = false;
    // With nothing to fight, the state still needs a first internal state. STATE_MELEE serves: its
    // first update finds the target invalid in CheckMeleeTransitions and ends the fight.
    if (!IsFightTarget(target))
    {
        return STATE_MELEE;
    }
    return ChooseMeleeState(false, false);
}

// skipCloseness is for callers that must not be sent to STATE_MOVE, either because the walk is
// over or because there is no move state. endInsteadOfBail is for a fight already running, which
// can simply end. Although const, the method may set up the plan state, so call it only when its
// answer will be followed.
int32_t SquadStateMelee::ChooseMeleeState(bool skipCloseness, bool endInsteadOfBail) const
{
    if (!IsFightTarget(m_target))
    {
        return STATE_MELEE;
    }
    // Distance is judged before reachability, so a far target is walked towards first and the
    // reach test comes when OnMove asks again.
    if (!skipCloseness && !IsSquadCloseToMeleeTarget(GetSquad(), m_target))
    {
        return STATE_MOVE;
    }
    if (!IsTargetAliveAndSpawned(m_target) ||
        !CanReachMeleeTarget(m_target, GetSquad(), GetMeleeBeginFightingDistance()))
    {
        return endInsteadOfBail ? END_STATE : STATE_BAIL;
    }
    // The plan is asked for only when the squad has a plan state and is not in a hold.
    if (QIState(SSID_Plan) != nullptr && !IsSquadInHold(&GetSquad()))
    {
        const SquadCombatBehaviourExtInfo* behaviour = GetSquadCombatBehaviourExtInfo(&GetSquad());
        auto* plan = ExtensionCast<SquadStatePlan*>(QIState(SSID_Plan));
        const PropertyBagGroup* group = behaviour != nullptr ? behaviour->meleePlan : nullptr;
        // Only a plan that can run is handed on: a plan of no phases would end at once.
        if (plan != nullptr && group != nullptr && group->GetType() == SquadPlanBag::kGroupType &&
            SquadPlanProcessor::CanRunPlan(static_cast<int32_t>(group->GetID())))
        {
            // The setup has to happen before STATE_PLANMELEE is answered, because OnPlanMelee does
            // not pass the target or the plan ID on itself.
            plan->Setup(m_target, m_isForcedTarget, static_cast<int32_t>(group->GetID()));
            return STATE_PLANMELEE;
        }
    }
    return STATE_MELEE;
}

// With a distance of 32, one engaged member 20 away from its opponent (under 22.4) is enough to
// count the squad as close. Without such a member, a single straggler 40 away from the target
// makes the answer false, even if the rest stand beside it.
bool SquadStateMelee::IsSquadCloseToMeleeTarget(const Squad& squad, const Target& target)
{
    const float distance = GetMeleeBeginFightingDistance();
    const ScratchVector<Entity*> members = Members(squad);
    for (const Entity* member : members)
    {
        const MeleeExt* melee = MeleeExt::Of(*member);
        const Entity* opponent = melee != nullptr ? melee->GetTarget() : nullptr;
        if (opponent != nullptr && IsEngaged(*member) &&
            IsWithinDist(member->GetPosition(), opponent->GetPosition(), 0.7f * distance))
        {
            return true;
        }
    }
    // Without this test the loop below would find no straggler in an empty squad and call it
    // close.
    if (members.empty())
    {
        return false;
    }
    const Math::Vector3f at = target.GetPosition();
    for (const Entity* member : members)
    {
        if (!IsWithinDist(member->GetPosition(), at, distance))
        {
            return false;
        }
    }
    return true;
}

void SquadStateMelee::ClearSquadMeleeEngagements(const Squad& squad)
{
    for (Entity* member : Members(squad))
    {
        if (MeleeExt* melee = MeleeExt::Of(*member))
        {
            // The charge is stopped while the member still has its opponent, and only then is the
            // opponent dropped. Members that are not spawned are not reached, as Members leaves
            // them out.
            melee->StopCharge();
            melee->SetTarget(nullptr, false);
        }
    }
}

bool SquadStateMelee::IsTargetValid() const
{
    if (!IsFightTarget(m_target) || !IsTargetAliveAndSpawned(m_target))
    {
        return false;
    }
    const Squad& squad = GetSquad();
    // A squad cannot be its own target. The IDs are compared only for squad targets, since an
    // entity target's object ID names an entity.
    if (m_target.GetKind() == Target::TK_Squad && m_target.GetObjectID() == squad.GetID())
    {
        return false;
    }
    return CanSquadMeleeTarget(m_target, &squad);
}

// Each test runs only while the earlier ones hold. IsTargetValid leads because the later tests use
// the target's squad and position. Setting the weapons down comes before all of them, so it
// happens even on the update that ends the fight.
bool SquadStateMelee::CheckMeleeTransitions()
{
    const Squad& squad = GetSquad();
    if (IsSquadUnderMeleeAttack(&squad) && !CanSquadFireWithoutSetup(&squad, false, true))
    {
        // Caught in melee with heavy weapons set up: they come down at once.
        SetSquadSetupWeaponsMode(squad, 0, 1);
    }
    bool goOn = IsTargetValid();
    if (goOn && m_hasLeash)
    {
        const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&squad);
        const float leash = behaviour != nullptr ? behaviour->GetMeleeLeashDistance() : -1.0f;
        goOn = leash < 0.0f ||
               !(DistanceSqr2D(GetSquadPosition(squad), m_target.GetPosition()) >= leash * leash);
    }
    // The mask is 0x2 | 0x8 = 0xA, so game type 0x8 gives a non-zero result and the retreat test
    // runs, while 0x4 gives 0 and a retreating squad is still pursued.
    if (goOn && m_target.GetKind() == Target::TK_Squad &&
        (ModMatchRules::Instance().GetGameType() & kCampaignGameTypes) != 0 &&
        SquadStateRetreat::IsStartingRetreat(m_target.GetSquad()))
    {
        // A campaign's enemy that turns to run is let go.
        goOn = false;
    }
    // Sight is tested for squad targets only. A squad whose owner is not a player of the world
    // skips the test and fights on.
    if (goOn && m_target.GetKind() == Target::TK_Squad)
    {
        const Player* owner =
            g_World != nullptr ? g_World->GetPlayerFromID(squad.GetOwnerID()) : nullptr;
        goOn = owner == nullptr ||
               IsSquadVisibleToPlayer(owner, m_target.GetSquad(), false, true, false);
    }
    if (!goOn)
    {
        // Clearing here matters most for OnPlanMelee, which does not end at once but asks its
        // nested plan to exit first; the members are free of their opponents meanwhile.
        ClearSquadMeleeEngagements(squad);
    }
    return goOn;
}

// Not a pure query: it empties the member's ignored list even though the member is const.
// UpdateMeleeTargets therefore does not use it, as the exclusion it has just made would be lost.
Entity* SquadStateMelee::PickMemberMeleeTarget(const Entity& member, const Target& target)
{
    if (!IsFightTarget(target) || CombatExt::Of(member) == nullptr ||
        MeleeExt::Of(member) == nullptr)
    {
        return nullptr;
    }
    MeleeExt::Of(member)->ClearIgnoredTargets();
    if (target.GetKind() == Target::TK_Entity)
    {
        return target.GetEntity();
    }
    // A squad target has to be live by this point. In this class ChooseMeleeState or
    // CheckMeleeTransitions tests that beforehand.
    return PickOpponentAmong(member, *target.GetSquad());
}

Entity* SquadStateMelee::PickOpponentAmong(const Entity& member, const Squad& targetSquad)
{
    // A target squad without a controller or a move state counts as standing still.
    const BaseState* move = targetSquad.GetController() != nullptr
                                ? targetSquad.GetController()->QIState(SSID_Move)
                                : nullptr;
    Entity* opponent = nullptr;
    // The opponent goes in as null, so the choice starts from nothing; UpdateMeleeTargets passes
    // the member's current opponent instead.
    PickOpponentInSquad(move != nullptr && move->IsActive(), member, opponent,
                        Members(targetSquad));
    return opponent;
}

void SquadStateMelee::AssignMeleeTargets()
{
    // Picking and engaging go member by member, so each choice is made after the earlier members
    // have taken their opponents. Both callers clear the old engagements first.
    for (Entity* member : Members(GetSquad()))
    {
        Engage(*member, PickMemberMeleeTarget(*member, m_target));
    }
}

void SquadStateMelee::UpdateMeleeTargets()
{
    // The target squad's spawned members and whether it moves are read once: what the loop does
    // (choices, excluded lists, charges of our own members) changes neither.
    const Squad* targetSquad =
        m_target.GetKind() == Target::TK_Squad ? m_target.GetSquad() : nullptr;
    const BaseState* targetMove = targetSquad != nullptr && targetSquad->GetController() != nullptr
                                      ? targetSquad->GetController()->QIState(SSID_Move)
                                      : nullptr;
    const bool targetMoving = targetMove != nullptr && targetMove->IsActive();
    const ScratchVector<Entity*> targetMembers =
        targetSquad != nullptr ? Members(*targetSquad) : ScratchVector<Entity*>();
    for (Entity* member : Members(GetSquad()))
    {
        const CombatExt* combat = CombatExt::Of(*member);
        MeleeExt* melee = MeleeExt::Of(*member);
        // A member in mid-swing or in a sync kill keeps its opponent untouched until the animation
        // is over.
        if (combat == nullptr || melee == nullptr || combat->IsAnimatingMelee() ||
            IsInSyncKill(*member))
        {
            continue;
        }
        // Exclusions last for one pass only: an opponent ruled out now because the path is blocked
        // can be considered again on the next update.
        melee->ClearIgnoredTargets();
        Entity* opponent = melee->GetTarget();
        // An opponent it may no longer fight, or cannot walk to, is excluded for this choice.
        if (opponent != nullptr &&
            (CanMeleeTarget(opponent, member) != MT_CanMelee || IsMeleePathBlocked(*member)))
        {
            melee->AddIgnoredTarget(*opponent);
            opponent = nullptr;
        }
        // An entity target replaces whatever opponent the member had, unless that entity was
        // excluded just above.
        if (m_target.GetKind() == Target::TK_Entity)
        {
            Entity* entity = m_target.GetEntity();
            opponent =
                entity != nullptr && !melee->IsIgnoredTarget(entity->GetID()) ? entity : nullptr;
        }
        else if (targetSquad != nullptr)
        {
            // As PickOpponentAmong, told that the opponent kept above passed the melee test.
            Entity* kept = opponent;
            PickOpponentInSquad(targetMoving, *member, opponent, targetMembers, kept);
        }
        // Reached when the ordered target offers this member nobody. If the search finds no entity
        // either, Engage gets null and the member is left without an opponent.
        if (opponent == nullptr)
        {
            const Target found = FindNearestMeleeTarget(*member);
            opponent = found.GetKind() == Target::TK_Entity ? found.GetEntity() : nullptr;
        }
        Engage(*member, opponent);
    }
}

bool SquadStateMelee::AnyMemberReadyToCharge() const
{
    const uint32_t now = static_cast<uint32_t>(Now());
    for (Entity* member : Members(GetSquad()))
    {
        // The member ID spreads the work over three ticks. On tick 100 the member with ID 2 is
        // looked at, as 102 % 3 is 0, while ID 3 gives 103 % 3 = 1 and has to wait until tick 102.
        if ((now + member->GetID()) % kChargeStagger != 0)
        {
            continue;
        }
        const MeleeExt* melee = MeleeExt::Of(*member);
        if (melee == nullptr || !melee->CanCharge() || IsEngaged(*member))
        {
            continue;
        }
        // The opponent is only asked for, not taken; Engage hands it out once the fight itself
        // begins.
        const Entity* opponent = PickMemberMeleeTarget(*member, m_target);
        if (opponent != nullptr && melee->CanChargeAt(opponent))
        {
            return true;
        }
    }
    return false;
}

// Internal states

int32_t SquadStateMelee::OnMove(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            auto* move = ExtensionCast<SquadStateMove*>(QIState(SSID_Move));
            if (move == nullptr)
            {
                // Without a move state the squad acts as if it had arrived. The closeness test
                // must be skipped, or a far target would answer STATE_MOVE again.
                return ChooseMeleeState(true, false);
            }
            const float distance = GetMeleeBeginFightingDistance();
            // The two radii are the same two distances IsSquadCloseToMeleeTarget uses: 32 and 22.4
            // with the fallback tuning.
            move->StartMoveRadii(m_target, distance, 0.7f * distance, 0);
            return NO_TRANSITION;
        }
        case SEV_News:
        {
            if (!CheckMeleeTransitions())
            {
                return END_STATE;
            }
            if (!IsSquadCloseToMeleeTarget(GetSquad(), m_target))
            {
                // The walk is over but the squad is still not close, so the fight is given up
                // rather than walked again.
                if (event.done)
                {
                    ClearSquadMeleeEngagements(GetSquad());
                    return END_STATE;
                }
                // The walk is cut short only when some member could charge now and the squad needs
                // no weapon setup; otherwise it keeps walking.
                if (!AnyMemberReadyToCharge() ||
                    !CanSquadFireWithoutSetup(&GetSquad(), false, true))
                {
                    return NO_TRANSITION;
                }
            }
            return ChooseMeleeState(true, true);
        }
        case SEV_Exit:
            // Only a real end stops the members. When the fight follows, the next state's entry
            // clears and reassigns opponents itself.
            if (event.nextState == END_STATE)
            {
                ClearSquadMeleeEngagements(GetSquad());
                OrderEntityGroupStop(GetSquad().GetMemberIDs());
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateMelee::OnMelee(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            // The order matters: old engagements go first, then opponents are handed out, and only
            // then do the sub-states start, so they find their members' opponents in place.
            ClearSquadMeleeEngagements(GetSquad());
            AssignMeleeTargets();
            m_processor.Enter();
            return NO_TRANSITION;
        case SEV_Update:
            if (!CheckMeleeTransitions())
            {
                return END_STATE;
            }
            // Opponents are refreshed before the processor runs, so the sub-states act on this
            // update's choices. The fight ends when the processor reports that it is finished.
            UpdateMeleeTargets();
            return m_processor.Update() ? END_STATE : NO_TRANSITION;
        case SEV_ExitRequested:
            m_processor.RequestExit();
            return END_STATE;
        case SEV_Exit:
            ClearSquadMeleeEngagements(GetSquad());
            m_processor.Exit();
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateMelee::OnPlanMelee(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            // The plan state was set up by ChooseMeleeState before this internal state began.
            ClearSquadMeleeEngagements(GetSquad());
            AssignMeleeTargets();
            return NO_TRANSITION;
        case SEV_PreUpdate:
            // The state does not end here, because the nested plan still has to leave. SEV_News
            // makes the final decision.
            if (!CheckMeleeTransitions())
            {
                RequestSubstateExit();
                return NO_TRANSITION;
            }
            UpdateMeleeTargets();
            return NO_TRANSITION;
        case SEV_News:
            // News from a plan still in progress is ignored unless this state is already ending.
            if (!event.done && !IsEnding())
            {
                return NO_TRANSITION;
            }
            // If the plan can no longer run, ChooseMeleeState may answer the plain fight instead,
            // or END_STATE when the target is out of reach. A dead target or a requested end falls
            // through to the clearing below.
            if (!IsEnding() && IsFightTarget(m_target) && IsTargetAliveAndSpawned(m_target))
            {
                // The plan ran out: it starts again on the same target.
                const int32_t next = ChooseMeleeState(true, true);
                return next == STATE_PLANMELEE ? STATE_PLANMELEE : next;
            }
            ClearSquadMeleeEngagements(GetSquad());
            return END_STATE;
        case SEV_ExitRequested:
            return END_STATE;
        case SEV_Exit:
            ClearSquadMeleeEngagements(GetSquad());
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateMelee::OnBail(const Event& event)
{
    switch (event.type)
    {
        // Lasts until its first update. It lets a start with an unreachable target enter an
        // ordinary internal state and then leave in the normal way.
        case SEV_Update:
            return END_STATE;
        case SEV_Exit:
            ClearSquadMeleeEngagements(GetSquad());
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

void SquadStateMelee::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_leash = keyedCRCEntry::s_dictionary.GetKey("hasLeash");
    static const Dictionary::Key s_forced = keyedCRCEntry::s_dictionary.GetKey("isForcedTarget");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    m_target.GetSyncToken(block);
    AddCRCValues(block, CRCField{s_leash, m_hasLeash}, CRCField{s_forced, m_isForcedTarget});
    // The processor is entered only in STATE_MELEE, so its sub-states add to the token only then.
    // The section must be popped in either case to match the push above.
    if (IsActive() && GetCurrentState() == STATE_MELEE)
    {
        m_processor.GetSyncToken(block);
    }
    PopCRCSection(block);
}

void SquadStateMelee::DebugRender() const
{
    using TerrainDebugDraw::kTerrainLine;
    constexpr int32_t kRangeCorners = 16;
    constexpr int32_t kMarkerCorners = 8;
    constexpr float kMarkerRadius = 0.5f;
    constexpr Math::Colour kChargeRangeColour{0, 255, 255, 255};
    constexpr Math::Colour kMinimumRangeColour{0, 0, 255, 255};
    constexpr Math::Colour kEngagedColour{255, 0, 255, 255};
    constexpr uint32_t kOpponentLineColour = 0xFF00FF00u;
    if (!IsActive())
    {
        return;
    }
    for (const Entity* member : Members(GetSquad()))
    {
        const MeleeExt* melee = MeleeExt::Of(*member);
        if (melee == nullptr)
        {
            continue;
        }
        const Math::Vector3f at = member->GetPosition();
        if (melee->CanCharge())
        {
            const MeleeExtInfo* info = member->GetBlueprint() != nullptr
                                           ? QueryMeleeExtInfo(*member->GetBlueprint())
                                           : nullptr;
            TerrainDebugDraw::DebugDrawTerrainCircle(kRangeCorners, at, melee->GetChargeRange(),
                                                     kChargeRangeColour, kTerrainLine);
            // Without melee info the minimum range is drawn with radius 0.
            TerrainDebugDraw::DebugDrawTerrainCircle(
                kRangeCorners, at, info != nullptr ? info->chargeMinimumRange : 0.0f,
                kMinimumRangeColour, kTerrainLine);
        }
        if (const Entity* opponent = melee->GetTarget())
        {
            const Math::Vector3f to = opponent->GetPosition();
            // Both ends are placed from x and z with a fixed lift, so the line ignores the
            // entities' own heights.
            DebugRender::Draw(
                DebugRender::Line{
                    TerrainDebugDraw::TerrainPoint(at.x, at.z, TerrainDebugDraw::kLineLift),
                    TerrainDebugDraw::TerrainPoint(to.x, to.z, TerrainDebugDraw::kLineLift),
                    kOpponentLineColour},
                kTerrainLine);
        }
        if (IsEngaged(*member))
        {
            TerrainDebugDraw::DebugDrawTerrainCircle(kMarkerCorners, at, kMarkerRadius,
                                                     kEngagedColour, kTerrainLine);
        }
    }
    DebugRenderNestedPlanOrMove();
}
