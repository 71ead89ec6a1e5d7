/*
 * Fights one target by choosing again and again between shooting from the spot, following a plan,
 * melee, setting up heavy weapons and closing in. Prepare stores the target and picks the first
 * internal state; afterwards the handlers decide through CheckTransitions and
 * ContinueAfterSubstate, which share the tests ShouldMelee and ShouldMoveToTarget. The nested
 * melee and plan states must be set up before they are entered, so ChooseMelee and ChoosePlanOr do
 * both. The targetting cache counts the ticks in which no member engaged the target, and that
 * count feeds the choice to move or give up.
 */
#include "game/gamemod/simulation/states/squadstatecombat.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/plans/squadstateplan.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/meleeopponents.h"
#include "game/gamemod/simulation/states/squadstateidle.h"
#include "game/gamemod/simulation/states/squadstatemelee.h"
#include "game/gamemod/simulation/states/squadstatemove.h"
#include "game/gamemod/simulation/states/squadstateretreat.h"
#include "game/gamemod/simulation/states/squadstateweapontransition.h"
#include "game/gamemod/simulation/states/squadtargetsearch.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weapontargetcandidates.h"

namespace
{
MovingExt* MovingExtOf(const Entity& member)
{
    EntityController* controller = member.GetController();
    return controller != nullptr ? ExtensionCast<MovingExt*>(controller->QI(EXTID_Moving))
                                 : nullptr;
}

// The world tick as a signed number, so that periods can be added and ticks subtracted. Without a
// world it is 0.
int32_t Now()
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

float Distance2D(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return std::sqrt(DistanceSqr2D(a, b));
}

bool IsEmpty(const Target& target)
{
    return !target.IsSet();
}

// The member's current weapon, else null.
const Weapon* CurrentWeaponOf(const Entity& member)
{
    const CombatExt* combat = CombatExt::Of(member);
    return combat != nullptr ? combat->GetCurrentWeapon() : nullptr;
}

// The weapon's actual target (what it engages now) when it has one, else null.
const Target* EngagedTarget(const Weapon* weapon)
{
    return weapon != nullptr && weapon->GetActualTarget().IsSet() ? &weapon->GetActualTarget()
                                                                  : nullptr;
}

// The target a weapon is winding up for or firing on, else null.
const Target* FiringTarget(const Weapon* weapon)
{
    // A missing weapon is treated as a disabled one and so gives null. Callers may therefore use
    // the weapon freely once they have a target from here.
    const int32_t state = weapon != nullptr ? weapon->GetWeaponState() : WeaponRecord::WS_Disabled;
    return state == WeaponRecord::WS_Windup || state == WeaponRecord::WS_Firing
               ? EngagedTarget(weapon)
               : nullptr;
}
}  // namespace

SquadStateCombat::SquadStateCombat(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateCombat"),
      m_losMovement(controller.GetSquad()),
      m_rangeMovement(controller.GetSquad()),
      m_processor(false, false, controller)
{
    m_processor.AddState(&m_losMovement);
    m_processor.AddState(&m_rangeMovement);
    m_processor.AddState(&m_fire);
    // The three sub-states stay disabled until ConfigureMovement turns on those that fit the
    // moment. The exit of STATE_COMBAT disables them again, so that none is left enabled outside
    // that internal state.
    m_losMovement.SetEnabled(false);
    m_rangeMovement.SetEnabled(false);
    m_fire.SetEnabled(false);
    m_fire.SetUseFirstRangedWeapon(true);
    // The targetting cache's lists take their room with the squad, not in its first fight.
    m_cacheEnemies.reserve(kCacheRoom);
    m_cacheMembers.reserve(kCacheRoom);
    AddInternalState(
        STATE_COMBAT, 0, IK_Plain, [this](const Event& event) { return OnCombat(event); },
        "STATE_COMBAT");
    // A squad need not have each nested state. That is why the code that picks a plan, a melee or
    // a weapon transition asks QIState for null first.
    AddInternalState(
        STATE_PLANCOMBAT, SSID_Plan, IK_Nested,
        [this](const Event& event) { return OnPlanCombat(event); }, "STATE_PLANCOMBAT");
    AddInternalState(
        STATE_MELEE, SSID_Melee, IK_Nested, [this](const Event& event) { return OnMelee(event); },
        "STATE_MELEE");
    AddInternalState(
        STATE_WEAPONTRANSITION, SSID_WeaponTransition, IK_Nested,
        [this](const Event& event) { return OnWeaponTransition(event); }, "STATE_WEAPONTRANSITION");
    AddInternalState(
        STATE_MOVETOTARGET, SSID_Move, IK_Nested,
        [this](const Event& event) { return OnMoveToTarget(event); }, "STATE_MOVETOTARGET");
    AddInternalState(
        STATE_BAIL, 0, IK_Plain, [this](const Event& event) { return OnBail(event); },
        "STATE_BAIL");
}

std::unique_ptr<BaseState> SquadStateCombat::Create(SquadController& controller)
{
    return std::make_unique<SquadStateCombat>(controller);
}

// Commands

bool SquadStateCombat::ReadCommandTarget(const WorldCommand& command, Target& target, bool& flag)
{
    // The plain single-target payload carries no flag and counts as true. Only the payload with a
    // bool can turn it off.
    flag = true;
    switch (command.GetCustomDataKind())
    {
        case CustomDataKind::SingleTargetData:
            return UnpackCommandSingleTarget(command, target);
        case CustomDataKind::SingleTargetBoolData:
        {
            SingleTargetBoolData data;
            if (!UnpackCommandSingleTargetBool(command, data))
            {
                return false;
            }
            target = data.target;
            flag = data.flag;
            return true;
        }
        default:
            return false;
    }
}

bool SquadStateCombat::AcceptsAttackTarget(const Target& target, bool flag) const
{
    const Squad& squad = GetSquad();
    if (target.GetKind() == Target::TK_Squad && target.GetObjectID() == squad.GetID())
    {
        return false;
    }
    // Only a position, an entity or a squad can be attacked. An unset target, a direction or a
    // player reaches the default case and is refused.
    switch (target.GetKind())
    {
        case Target::TK_Position:
        case Target::TK_Entity:
        case Target::TK_Squad:
            return CanSquadTargetWithAttack(&squad, target, true, flag, true);
        default:
            return false;
    }
}

bool SquadStateCombat::AcceptsCommand(const WorldCommand* command) const
{
    if (command == nullptr)
    {
        return false;
    }
    // In melee stance the melee state takes what it accepts.
    const auto* melee = ExtensionCast<const SquadStateMelee*>(QIState(SSID_Melee));
    if (IsSquadInMeleeStance(&GetSquad()) && melee != nullptr && melee->AcceptsCommand(command))
    {
        return false;
    }
    Target target;
    bool flag = true;
    switch (command->GetCommandID())
    {
        case SCMD_Attack:
            return ReadCommandTarget(*command, target, flag) && AcceptsAttackTarget(target, flag);
        case SCMD_StationaryAttack:
            // The payload kind is tested first because ReadCommandTarget would also take a plain
            // single target, which a stationary attack does not accept.
            return command->GetCustomDataKind() == CustomDataKind::SingleTargetBoolData &&
                   ReadCommandTarget(*command, target, flag) && AcceptsAttackTarget(target, flag);
        case SCMD_DefaultAction:
        {
            // A default action is held to stricter terms than an attack order: it takes no
            // position, a target squad must be visible to the owner, and an entity must be one
            // that a member can damage. The payload's flag is ignored here and true is used.
            if (!ReadCommandTarget(*command, target, flag) ||
                (target.GetKind() != Target::TK_Entity && target.GetKind() != Target::TK_Squad) ||
                !AcceptsAttackTarget(target, true))
            {
                return false;
            }
            const Player* owner =
                g_World != nullptr ? g_World->GetPlayerFromID(GetSquad().GetOwnerID()) : nullptr;
            if (target.GetKind() == Target::TK_Squad)
            {
                return IsSquadVisibleToPlayer(owner, target.GetSquad(), false, true, false);
            }
            const Entity* entity = target.GetEntity();
            // An entity without an owner that has health is left out of default actions when its
            // blueprint sets "is_targetable" to 0. A missing value counts as 1, so it stays
            // allowed.
            if (entity->GetOwnerID() == Player::InvalidID &&
                BlueprintAccess::Instance().HasBag(entity->GetBlueprint(), "health_ext") &&
                BlueprintAccess::Instance().GetValue(entity->GetBlueprint(), "health_ext",
                                                     "is_targetable", 1.0f) == 0.0f)
            {
                return false;
            }
            const std::vector<Entity*> members = GetSquadMembers(&GetSquad(), true);
            // One member whose current weapon can hurt the entity is enough. With no members the
            // answer is false.
            return std::any_of(members.begin(), members.end(),
                               [&](const Entity* member)
                               { return CanWeaponDamageEntity(CurrentWeaponOf(*member), entity); });
        }
        default:
            return false;
    }
}

uint32_t SquadStateCombat::DefaultCommand(const Entity* target,
                                          const Math::Vector3f& /*position*/) const
{
    if (target == nullptr || !target->IsAliveAndSpawned() || g_World == nullptr)
    {
        return 0;
    }
    // A probe order is built and put to AcceptsCommand, so that what is offered for a target and
    // what would be accepted follow the same rules. The order offered in the end is a plain
    // attack, not the default action that was probed.
    std::unique_ptr<WorldCommand> probe = WorldDoCommandSquad(
        SCMD_DefaultAction, false, g_World->GetPlayerFromID(GetSquad().GetOwnerID()), GetSquad());
    Target on;
    on.SetEntity(*target);
    if (probe == nullptr || !SetCommandSingleTargetData(*probe, on))
    {
        return 0;
    }
    return AcceptsCommand(probe.get()) ? static_cast<uint32_t>(SCMD_Attack) : 0u;
}

bool SquadStateCombat::HandleCommand(const WorldCommand& command, bool queued)
{
    const uint32_t id = command.GetCommandID();
    // Only an unqueued repeat of the running command on the target already held is absorbed, so
    // the fight does not start over. A queued order is left to wait its turn.
    if (queued || id != m_command ||
        (id != SCMD_DefaultAction && id != SCMD_Attack && id != SCMD_StationaryAttack))
    {
        return false;
    }
    Target target;
    bool flag = true;
    return ReadCommandTarget(command, target, flag) && target == m_target;
}

std::unique_ptr<WorldCommand> SquadStateCombat::ReissueCommand() const
{
    if (g_World == nullptr)
    {
        return nullptr;
    }
    // The order is built from the target held now, so a target picked up by a later rescan is the
    // one that is reissued.
    std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
        SCMD_Attack, false, g_World->GetPlayerFromID(GetSquad().GetOwnerID()), GetSquad());
    if (command == nullptr || !PackCustomData(*command, SingleTargetBoolData{m_target, true}))
    {
        return nullptr;
    }
    return command;
}

int32_t SquadStateCombat::Begin(const WorldCommand* command)
{
    if (command == nullptr)
    {
        // Entered as a nested state: StartAttack chose the internal state already.
        return m_pendingStart;
    }
    Target target;
    bool flag = true;
    if (!ReadCommandTarget(*command, target, flag))
    {
        target.Reset();  // the first transition check ends the fight
    }
    if (command->GetCommandID() == SCMD_StationaryAttack)
    {
        if (SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&GetSquad()))
        {
            // The squad is tied to the place where it stands, with a distance of 0. That 0 has a
            // meaning of its own later: ConfigureMovement turns both movements off for it, and
            // HasStrayedFromLeash does not report straying.
            behaviour->SetLeashAnchor(GetSquadPosition(GetSquad()));
            behaviour->SetIdleLeashDistance(0.0f);
        }
        return Prepare(target, SCMD_StationaryAttack, true, false);
    }
    if (command->GetCommandID() == SCMD_Attack || command->GetCommandID() == SCMD_DefaultAction)
    {
        // An ordered attack is not bound to the home the squad kept while idle.
        ClearSquadLeash();
        return Prepare(target, SCMD_Attack, true, false);
    }
    return NO_TRANSITION;
}

std::vector<uint8_t> SquadStateCombat::SaveMembers() const
{
    return savedmembers::WriteRecord([&](WorldCommandWriteStream& stream)
                                     { WriteMembers(stream); });
}

bool SquadStateCombat::RestoreMembers(std::span<const uint8_t> bytes)
{
    // A refused record leaves the fight as it stood; a load then starts it over from its order.
    const bool restored = savedmembers::ReadRecordInPlace(
        bytes, "squad combat state", [&](WorldCommandWriteStream& stream) { WriteMembers(stream); },
        [&](WorldCommandReadStream& stream) { ReadMembers(stream); });
    // Only a running fight goes on from them; an idle one just holds them for its next start.
    m_membersRestored = restored && IsActive();
    return restored;
}

// One list of fields serves both directions, with a const Self for writing and a mutable one for
// reading, so the two cannot get out of step. Adding, removing or reordering a field changes the
// layout of saved records.
template <typename Self, typename Stream>
void SquadStateCombat::TransferFields(Self& self, Stream& stream)
{
    stream.Transfer(self.m_command, self.m_target, self.m_movementTarget, self.m_isForcedTarget,
                    self.m_wasUnderMeleeAttack, self.m_isIdle, self.m_isStationary,
                    self.m_isMeleeTargetReachable, self.m_meleeReachableTestTime,
                    self.m_targetScanTime, self.m_endMovementTimer, self.m_cacheTick,
                    self.m_cacheTarget, self.m_cacheNoTargetTicks, self.m_cacheHeavyWeapons);
}

// The plain fields come first, then the three sub-states and the processor last. ReadMembers must
// go through them in the same order.
void SquadStateCombat::WriteMembers(WorldCommandWriteStream& stream) const
{
    TransferFields(*this, stream);
    m_losMovement.SaveTo(stream);
    m_rangeMovement.SaveTo(stream);
    m_fire.SaveTo(stream);
    m_processor.SaveWithFixed(stream);
}

void SquadStateCombat::ReadMembers(WorldCommandReadStream& stream)
{
    TransferFields(*this, stream);
    m_losMovement.LoadFrom(stream);
    m_rangeMovement.LoadFrom(stream);
    m_fire.LoadFrom(stream);
    m_processor.LoadWithFixed(stream);
}

void SquadStateCombat::OnRestored()
{
    if (m_membersRestored)
    {
        m_membersRestored = false;
        // The members' reverse permissions are not saved with them: a move to the target under
        // way limits them again.
        if (IsActive() && GetCurrentState() == STATE_MOVETOTARGET)
        {
            LimitMemberReversing();
        }
        return;
    }
    // Without restored members only the target, the command and the two flags that follow from it
    // are rebuilt from the order. An unreadable or absent order changes nothing.
    Target target;
    bool flag = true;
    const WorldCommand* command = GetCommand();
    if (command == nullptr || !ReadCommandTarget(*command, target, flag))
    {
        return;
    }
    m_target = target;
    // A default action becomes a plain attack here, just as it does in Begin.
    m_command =
        command->GetCommandID() == SCMD_StationaryAttack ? SCMD_StationaryAttack : SCMD_Attack;
    m_isForcedTarget = true;
    m_isStationary = m_command == SCMD_StationaryAttack;
}

// Starts the fight without an order, for use as a nested state. Prepare picks the internal state
// first; Enter is then given a null command, and Begin passes that choice on through
// m_pendingStart, which is cleared straight afterwards so that no later start can pick it up.
int32_t SquadStateCombat::StartAttack(const Target& target, uint32_t command, bool forced,
                                      bool idle)
{
    // The old fight is left before Prepare runs, because its cleanup works on m_target and on the
    // leash and would otherwise hit the new fight.
    if (IsActive())
    {
        Exit();
    }
    m_pendingStart = Prepare(target, command, forced, idle);
    BaseState::Enter(nullptr);
    m_pendingStart = NO_TRANSITION;
    // The fight can be over before Enter returns, for example when STATE_BAIL was chosen. The
    // caller then gets NO_TRANSITION and not an internal state.
    return IsActive() ? GetCurrentState() : NO_TRANSITION;
}

// Resets what belongs to the last target, orders the members to attack and chooses the first
// internal state. The fields must be set before the members are ordered and before the tests run,
// because IssueAttackToMembers, ShouldMelee and ShouldMoveToTarget read them.
int32_t SquadStateCombat::Prepare(const Target& target, uint32_t command, bool forced, bool idle)
{
    m_command = command;
    m_target = target;
    m_isMeleeTargetReachable = false;
    m_meleeReachableTestTime = 0;
    m_cacheTick = 0;
    // The count starts at its limit, and the cache tick of 0 keeps the first update from treating
    // the gap as a fresh start. If no member has engaged the target by then, the count goes to the
    // limit plus one and not to 1, so a forced attack can close in at once.
    m_cacheNoTargetTicks = kNoTargetTicksLimit;
    m_movementTarget.Reset();
    m_isForcedTarget = forced;
    m_isIdle = idle;
    m_wasUnderMeleeAttack = IsSquadUnderMeleeAttack(&GetSquad());
    m_targetScanTime = Now() + kTargetScanPeriod;
    m_isStationary = command == SCMD_StationaryAttack;
    m_endMovementTimer = -1;
    // An ordered target goes before the melee the squad is caught in, so its engagements are
    // dropped. The flag was read just above, before this clearing can change the answer.
    if (forced && m_wasUnderMeleeAttack)
    {
        SquadStateMelee::ClearSquadMeleeEngagements(GetSquad());
    }
    IssueAttackToMembers();
    if (ShouldMelee())
    {
        // A position or the squad itself cannot be fought hand to hand. STATE_BAIL then ends the
        // fight on its first event.
        const bool own =
            target.GetKind() == Target::TK_Squad && target.GetObjectID() == GetSquad().GetID();
        return target.GetKind() == Target::TK_Position || own ? STATE_BAIL : ChooseMelee();
    }
    // A stationary attack goes straight to shooting, without the tests for a move or a plan.
    if (m_isStationary)
    {
        return STATE_COMBAT;
    }
    if (ShouldMoveToTarget(true))
    {
        return STATE_MOVETOTARGET;
    }
    return ChoosePlanOr(STATE_COMBAT);
}

void SquadStateCombat::IssueAttackToMembers()
{
    const std::vector<uint32_t>& members = GetSquad().GetMemberIDs();
    if (members.empty() || g_World == nullptr)
    {
        return;
    }
    // One group order goes out for all members through the world, and the forced variant is used
    // when the target was ordered and not found by the squad.
    std::optional<WorldCommand> command =
        MakeEntityGroupCommand(m_isForcedTarget ? CMD_AttackForced : CMD_Attack, members);
    if (command.has_value() && SetCommandSingleTargetData(*command, m_target))
    {
        g_World->DoCommand(*command);
    }
}

// Drops the target for good, where StopMembersAttacking keeps it. Code that still needs m_target,
// such as the choice of a melee, has to run before this.
void SquadStateCombat::StopAttack()
{
    m_target.Reset();
    m_cacheTick = 0;
    m_cacheNoTargetTicks = kNoTargetTicksLimit;
    m_isForcedTarget = false;
    StopMembersAttacking();
}

void SquadStateCombat::StopMembersAttacking()
{
    // The fire sub-state is emptied along with the order to the members, so that it does not hold
    // on to the old target.
    m_fire.SetTarget(Target{});
    std::optional<WorldCommand> command =
        MakeEntityGroupCommand(CMD_AttackStop, GetSquad().GetMemberIDs());
    if (command.has_value() && g_World != nullptr)
    {
        g_World->DoCommand(*command);
    }
}

void SquadStateCombat::LimitMemberReversing() const
{
    for (Entity* member : GetSquadMembersLent(&GetSquad(), false))
    {
        MovingExt* moving = MovingExtOf(*member);
        // During a forced attack the members lose the permission to reverse, except those whose
        // extension allows reversing in forced combat, which are skipped. An unforced attack
        // permits it.
        if (moving != nullptr && !moving->AllowsForcedCombatReverse())
        {
            moving->SetReversePermitted(!m_isForcedTarget);
        }
    }
}

// Undoes LimitMemberReversing when the move to the target is left, whatever comes next. It makes
// no exceptions, since giving the permission to a member that was skipped takes nothing away.
void SquadStateCombat::PermitMemberReversing() const
{
    for (Entity* member : GetSquadMembersLent(&GetSquad(), false))
    {
        if (MovingExt* moving = MovingExtOf(*member))
        {
            moving->SetReversePermitted(true);
        }
    }
}

// Called by the handlers when the next state is END_STATE. A fight that already ended through
// StopAttack has an empty target by now, so the members do not get the stop order twice.
void SquadStateCombat::EndFight()
{
    ClearSquadLeash();
    if (!IsEmpty(m_target))
    {
        // Left for another order (a stop, a move): the members stop attacking too.
        StopAttack();
    }
}

void SquadStateCombat::AbandonTarget()
{
    // The trace is written only for a target that was set and has become invalid. Ending because
    // of the leash or an exit request with a valid target leaves no trace.
    if (m_target.GetKind() != Target::TK_None && !IsTargetValid())
    {
        dbTracef("SIM -- SquadStateCombat: squad %u: the target is no longer valid",
                 GetSquad().GetID());
    }
    StopAttack();
}

void SquadStateCombat::ClearSquadLeash()
{
    if (SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&GetSquad()))
    {
        // Clearing the anchor turns the leash tests off. The distance goes to -1 and not to 0,
        // since 0 is the value that holds a stationary attack in place.
        behaviour->ClearLeashAnchor();
        behaviour->SetIdleLeashDistance(-1.0f);
    }
}

// Both the reachability verdict and the count of ticks without a target belong to the old target.
// Kept, they could make the squad refuse a melee or move on the strength of a target it no longer
// fights.
void SquadStateCombat::ResetCacheForNewTarget()
{
    m_isMeleeTargetReachable = false;
    m_meleeReachableTestTime = 0;
    m_cacheTick = 0;
    m_cacheNoTargetTicks = kNoTargetTicksLimit;
}

// Rules

bool SquadStateCombat::IsTargetValid() const
{
    if (IsEmpty(m_target))
    {
        return false;
    }
    const Squad& squad = GetSquad();
    // The squad itself, and below also any of its own members, is ruled out before the more
    // general tests.
    if (m_target.GetKind() == Target::TK_Squad && m_target.GetObjectID() == squad.GetID())
    {
        return false;
    }
    if (m_target.GetKind() == Target::TK_Entity &&
        m_target.GetEntity()->GetSquadID() == squad.GetID())
    {
        return false;
    }
    if (const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&squad);
        behaviour != nullptr && behaviour->IsExcludedByExclusiveTarget(m_target))
    {
        return false;
    }
    // A position cannot die, so only entities and squads have to be alive and spawned.
    if (m_target.GetKind() != Target::TK_Position && !IsTargetAliveAndSpawned(m_target))
    {
        return false;
    }
    return CanSquadTargetWithAttack(&squad, m_target, true, false, false);
}

// Decides whether the fight should go hand to hand. The order of the tests is their priority:
// having no melee at all comes first, then closing in on an ordered target, then being under melee
// attack, and only after that hold, leash and reachability. What passes these still needs the
// melee stance or a charging member.
bool SquadStateCombat::ShouldMelee()
{
    const Squad* squad = &GetSquad();
    // A squad with no one to fight hand to hand keeps shooting, even under melee attack.
    if (QIState(SSID_Melee) == nullptr || !SquadHasMeleeWeaponMember(squad))
    {
        return false;
    }
    if (m_isForcedTarget && ShouldMoveToTarget(false))
    {
        return false;  // close in first
    }
    // A squad attacked hand to hand fights back before hold, leash and reachability are
    // considered, so none of them can keep it shooting.
    if (IsSquadUnderMeleeAttack(squad))
    {
        return true;
    }
    if (IsSquadInHold(squad))
    {
        return false;
    }
    const Target::Kind kind = m_target.GetKind();
    if (kind == Target::TK_Entity || kind == Target::TK_Squad || kind == Target::TK_Position)
    {
        const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
        const bool leashed = behaviour != nullptr && behaviour->IsLeashed();
        const Math::Vector3f at = m_target.GetPosition();
        // Measured from where the squad stands now: a leashed squad does not start a melee with a
        // target at or beyond this distance.
        if (leashed &&
            Distance2D(GetSquadPosition(*squad), at) >= behaviour->GetMeleeLeashDistance())
        {
            return false;
        }
        // An entity that can hold squads and is not hostile to the owner is not attacked hand to
        // hand, unless the squad is berserk.
        if (kind == Target::TK_Entity && HasHoldExtInfo(m_target.GetEntity()) &&
            !IsEntityHostileToPlayer(
                m_target.GetEntity(),
                g_World != nullptr ? g_World->GetPlayerFromID(squad->GetOwnerID()) : nullptr) &&
            !IsSquadBerserk(squad))
        {
            return false;
        }
        // An idle squad is also measured from its anchor and not from its own position, so that a
        // chain of short charges cannot draw it farther and farther away. A distance of 0 or less
        // switches this test off. The pointer is valid here because leashed implies it.
        if (m_isIdle && leashed && behaviour->GetMeleeIdleLeashDistance() > 0.0f &&
            Distance2D(at, behaviour->GetLeashAnchor()) > behaviour->GetMeleeIdleLeashDistance())
        {
            return false;
        }
        if (!CanSquadMeleeTarget(m_target, squad) || !IsMeleeTargetReachable())
        {
            return false;
        }
    }
    if (IsSquadInMeleeStance(squad))
    {
        return true;
    }
    // Outside the melee stance, one member already charging at a melee target is enough to take
    // the whole squad into the melee.
    for (const Entity* member : GetSquadMembers(squad, true))
    {
        const MeleeExt* melee = MeleeExt::Of(*member);
        if (melee != nullptr && melee->GetTarget() != nullptr && melee->IsCharging())
        {
            return true;
        }
    }
    return false;
}

bool SquadStateCombat::IsMeleeTargetReachable()
{
    // While this closeness test fails, the target is taken as reachable without a search, and the
    // test time goes back to 0 so that the first check after it passes runs at once.
    if (!SquadStateMelee::IsSquadCloseToMeleeTarget(GetSquad(), m_target))
    {
        m_isMeleeTargetReachable = true;
        m_meleeReachableTestTime = 0;
        return true;
    }
    const int32_t now = Now();
    // The verdict is kept for kMeleeReachableTestPeriod ticks, so the reach test does not run in
    // every update. Until then the old answer stands, even if the way has changed.
    if (now >= m_meleeReachableTestTime)
    {
        m_isMeleeTargetReachable = CanReachMeleeTarget(
            m_target, GetSquad(), SquadStateMelee::GetMeleeBeginFightingDistance());
        m_meleeReachableTestTime = now + kMeleeReachableTestPeriod;
    }
    return m_isMeleeTargetReachable;
}

int32_t SquadStateCombat::ChooseMelee()
{
    auto* melee = ExtensionCast<SquadStateMelee*>(QIState(SSID_Melee));
    // The callers ask ShouldMelee first, which already refuses a squad without this nested state.
    // If it is missing all the same, the fight ends.
    if (melee == nullptr)
    {
        return END_STATE;
    }
    melee->SetupNested(m_target, m_isForcedTarget);
    return STATE_MELEE;
}

// Returns the ID of the plan to follow, or -1 when the squad should fight without one, as it does
// in a hold. An idle squad takes the retaliation plan; otherwise the choice depends on whether a
// member has a setup weapon.
int32_t SquadStateCombat::GetCombatPlan() const
{
    if (QIState(SSID_Plan) == nullptr || IsSquadInHold(&GetSquad()))
    {
        return -1;
    }
    const SquadCombatBehaviourExtInfo* behaviour = GetSquadCombatBehaviourExtInfo(&GetSquad());
    if (behaviour == nullptr)
    {
        return -1;
    }
    const PropertyBagGroup* plan = behaviour->idleRetaliationPlan;
    if (m_isIdle)
    {
        // A squad that has just jumped does not retaliate by plan.
        const SquadCombatBehaviourExt* combat = GetSquadCombatBehaviourExt(&GetSquad());
        if (combat != nullptr && combat->JumpedWithin(kJumpPlanWindow))
        {
            return -1;
        }
    }
    else
    {
        plan = SquadHasSetupWeapon(&GetSquad()) ? behaviour->setupWeaponAttackPlan
                                                : behaviour->rangedAttackPlan;
    }
    // Only a plan that can run is handed on: a plan of no phases would end at once.
    if (plan == nullptr || plan->GetType() != SquadPlanBag::kGroupType ||
        !SquadPlanProcessor::CanRunPlan(static_cast<int32_t>(plan->GetID())))
    {
        return -1;
    }
    return static_cast<int32_t>(plan->GetID());
}

// The argument says what happens without a plan, and callers use it in three ways: STATE_COMBAT to
// shoot instead, NO_TRANSITION to stay as they are and END_STATE to give up.
int32_t SquadStateCombat::ChoosePlanOr(int32_t otherwise)
{
    const int32_t plan = GetCombatPlan();
    auto* state = ExtensionCast<SquadStatePlan*>(QIState(SSID_Plan));
    if (plan < 0 || state == nullptr)
    {
        return otherwise;
    }
    state->Setup(m_target, m_isForcedTarget, plan);
    return STATE_PLANCOMBAT;
}

void SquadStateCombat::UpdateTargettingCache()
{
    const int32_t now = Now();
    // Several tests ask for the cache within one update. Without this return the count below would
    // rise more than once in a tick and reach its limit too early.
    if (m_cacheTick == now)
    {
        return;
    }
    const int32_t previous = m_cacheTick;
    m_cacheTick = now;
    m_cacheTarget = false;
    // Starts true and is cleared by a setup weapon that is not on a counted target. A squad
    // without such weapons keeps it true, which is why NeedsWeaponTransition asks for one
    // separately.
    m_cacheHeavyWeapons = true;
    std::vector<uint32_t>& enemies = m_cacheEnemies;  // kept between ticks: no allocation
    enemies.clear();
    switch (m_target.GetKind())
    {
        case Target::TK_Entity:
        {
            const Entity* entity = m_target.GetEntity();
            const Squad* squad = GetEntitySquad(*entity);
            // An entity that belongs to a squad stands for the whole squad: engaging any of its
            // comrades counts as engaging the target.
            if (squad != nullptr)
            {
                enemies.assign(squad->GetMemberIDs().begin(), squad->GetMemberIDs().end());
            }
            else
            {
                enemies.push_back(entity->GetID());
            }
            // The squads inside the entity fight from it.
            if (const HoldExt* hold = GetEntityHoldExt(entity))
            {
                for (uint32_t heldID : hold->GetHeldSquadIDs())
                {
                    if (const Squad* held = g_World->GetSquadFromID(heldID))
                    {
                        enemies.insert(enemies.end(), held->GetMemberIDs().begin(),
                                       held->GetMemberIDs().end());
                    }
                }
            }
            break;
        }
        case Target::TK_Squad:
            enemies.assign(m_target.GetSquad()->GetMemberIDs().begin(),
                           m_target.GetSquad()->GetMemberIDs().end());
            break;
        case Target::TK_Position:
            break;
        default:
            // An unset target or a kind that cannot be attacked counts as engaged, which keeps the
            // count at 0 for it.
            m_cacheTarget = true;
            m_cacheNoTargetTicks = 0;
            return;
    }
    std::vector<Entity*>& members = m_cacheMembers;
    members.clear();
    ForEachSquadMember(&GetSquad(), false,
                       [&members](Entity* member) { members.push_back(member); });
    // Members with a setup weapon first, both groups in squad order (a stable partition, done
    // in place: std::stable_partition would take a buffer from the heap every tick).
    auto others = members.begin();
    // With rifle 1, gun 1, rifle 2, gun 2 the first rotation gives gun 1, rifle 1, rifle 2, gun 2
    // and the second gives gun 1, gun 2, rifle 1, rifle 2. The iterator called others marks the
    // first member without a setup weapon.
    for (auto it = members.begin(); it != members.end(); ++it)
    {
        if (GetEntitySetupWeapon(*it) != nullptr)
        {
            std::rotate(others, it, it + 1);
            ++others;
        }
    }
    const bool fixedSetup = SquadHasNonRotatingSetupWeapon(&GetSquad());
    for (const Entity* member : members)
    {
        if (CombatExt::Of(*member) == nullptr)
        {
            continue;
        }
        const bool setup = GetEntitySetupWeapon(member) != nullptr;
        // Setup weapons come first in the list, so at this point all of them have been judged and
        // one engaged member is known. The rest cannot change either result.
        if (m_cacheTarget && !setup)
        {
            break;
        }
        const Weapon* weapon = CurrentWeaponOf(*member);
        const Target* engaged = EngagedTarget(weapon);
        bool counted =
            engaged != nullptr && IsWeaponTargetting(weapon->GetWeaponState(), true, fixedSetup);
        // For a forced target it is not enough to engage something. It must be a position when a
        // position was ordered, an entity on the enemy list, or the ordered squad itself. An
        // unforced attack counts whatever the member engages.
        if (counted && m_isForcedTarget)
        {
            counted = (engaged->GetKind() == Target::TK_Position &&
                       m_target.GetKind() == Target::TK_Position) ||
                      (engaged->GetKind() == Target::TK_Entity &&
                       std::find(enemies.begin(), enemies.end(), engaged->GetObjectID()) !=
                           enemies.end()) ||
                      (engaged->GetKind() == Target::TK_Squad && *engaged == m_target);
        }
        if (counted)
        {
            m_cacheTarget = true;
        }
        else if (setup)
        {
            m_cacheHeavyWeapons = false;
        }
    }
    // Only unbroken ticks add up. If the last update was at tick 100 with a count of 2 and nobody
    // is engaged, an update at 101 gives 3, but one at 105 gives 0, because the ticks between were
    // not looked at. A previous tick of 0 marks a reset, and the count then goes on from the
    // limit.
    if (m_cacheTarget || (previous != 0 && now - previous != 1))
    {
        m_cacheNoTargetTicks = 0;
    }
    else
    {
        ++m_cacheNoTargetTicks;
    }
}

bool SquadStateCombat::IsWeaponTargetting(int32_t weaponState, bool hasTarget,
                                          bool fixedSetupInSquad)
{
    if (!hasTarget)
    {
        return false;
    }
    // A packed weapon with a target counts as long as the squad has no setup weapon that cannot
    // rotate.
    if (weaponState == WeaponRecord::WS_TornDown)
    {
        return !fixedSetupInSquad;
    }
    // A gun setting up on its target is engaging it: without this an ordered attack of a team
    // whose gun takes three ticks or more to set up would end before its first shot.
    if (weaponState == WeaponRecord::WS_Setup)
    {
        return true;
    }
    // This range relies on the order of the weapon state values: a new state placed between these
    // two would count as targetting.
    return weaponState >= WeaponRecord::WS_Idle && weaponState <= WeaponRecord::WS_HoldingFire;
}

bool SquadStateCombat::ShouldMoveToTarget(bool initial)
{
    // Refreshed first, because the rule for a squad already in range reads the count of ticks
    // without a target.
    UpdateTargettingCache();
    const Squad* squad = &GetSquad();
    // A stationary attack never moves the squad (its leash of 0 holds it in place).
    if (m_isIdle || m_isStationary || IsSquadInHold(squad) || !IsSquadMobile(squad, true) ||
        SquadHasDefaultCapabilityOne(squad) ||
        (!initial && !CanSquadFireWithoutSetup(squad, true, false)) || IsTargetHiddenSquad())
    {
        return false;
    }
    // With nobody in weapon range the squad moves, whether the target was forced or not.
    if (NoMemberInWeaponRange(squad, m_target))
    {
        return true;
    }
    const bool hasSetup = SquadHasSetupWeapon(squad);
    // Someone is in range, but that may not help, for instance when nobody has a clear shot. A
    // forced attack therefore moves closer once its weapons could fire without setting up and
    // nobody has engaged the target for kNoTargetTicksLimit ticks.
    auto inRangeRule = [&]()
    {
        return m_isForcedTarget && CanSquadFireWithoutSetup(squad, false, true) &&
               m_cacheNoTargetTicks >= kNoTargetTicksLimit;
    };
    if (!initial || !hasSetup)
    {
        return inRangeRule();
    }
    // From here on only the first choice of a squad with a setup weapon is left. A target outside
    // its arcs calls for a move before the weapon is set up, since it could not be aimed there
    // afterwards.
    if (IsTargetOutsideSquadSetupArcs(squad, m_target))
    {
        return true;
    }
    // One setup weapon with a line of fire is reason to stay, subject to the rule above. If none
    // has one, the squad moves.
    if (AnySquadMember(squad, true,
                       [this](const Entity* member) {
                           return GetEntitySetupWeapon(member) != nullptr &&
                                  CheckLineOfFireFromEntity(member, m_target);
                       }))
    {
        return inRangeRule();
    }
    return true;
}

// Reads m_cacheHeavyWeapons without refreshing it. The handlers call CheckTransitions just before,
// and that brings the cache up to date on the way to NO_TRANSITION.
bool SquadStateCombat::NeedsWeaponTransition() const
{
    const Squad* squad = &GetSquad();
    return SquadHasSetupWeapon(squad) && CanSquadFireWithoutSetup(squad, false, true) &&
           (IsEmpty(m_target) || !IsTargetOutsideSquadSetupArcs(squad, m_target)) &&
           m_cacheHeavyWeapons;
}

bool SquadStateCombat::HasStrayedFromLeash() const
{
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&GetSquad());
    if (behaviour == nullptr || !behaviour->IsLeashed())
    {
        return false;
    }
    const float distance = behaviour->GetIdleLeashDistance();
    // A distance of 0 means holding the spot and is not treated as straying. Otherwise the limit
    // itself counts: with a leash of 20 the fight ends at exactly 20.
    return distance != 0.0f &&
           Distance2D(GetSquadPosition(GetSquad()), behaviour->GetLeashAnchor()) >= distance;
}

bool SquadStateCombat::IsSquadFiringInRange() const
{
    for (const Entity* member : GetSquadMembersLent(&GetSquad(), true))
    {
        const Weapon* weapon = CurrentWeaponOf(*member);
        const Target* engaged = FiringTarget(weapon);
        // Directions and players are skipped, as the range test below needs a place to measure to.
        if (engaged == nullptr || engaged->GetKind() == Target::TK_Direction ||
            engaged->GetKind() == Target::TK_Player)
        {
            continue;
        }
        if (IsWithinDist(member->GetPosition(), engaged->GetPosition(),
                         kFiringRangeFactor * weapon->GetMaxRange()))
        {
            return true;
        }
    }
    return false;
}

bool SquadStateCombat::IsTargetHiddenSquad() const
{
    // Only a squad can be hidden in this sense. An entity or a position counts as visible here.
    if (m_target.GetKind() != Target::TK_Squad || g_World == nullptr)
    {
        return false;
    }
    const Player* owner = g_World->GetPlayerFromID(GetSquad().GetOwnerID());
    return !IsSquadVisibleToPlayer(owner, m_target.GetSquad(), false, true, false);
}

bool SquadStateCombat::IsAnyMemberInRange() const
{
    return !NoMemberInWeaponRange(&GetSquad(), m_target);
}

// Both halves must hold. A squad in range of a hidden target goes on while it is firing, and one
// that retaliates out of range goes on while the target is visible. Out of range without
// retaliation the fight ends, even with a visible target.
bool SquadStateCombat::ShouldKeepFighting(bool inRange, bool retaliate, bool firing, bool visible)
{
    return (inRange || retaliate) && (firing || visible);
}

void SquadStateCombat::RescanTarget()
{
    const SquadCombatStanceExt* stance = GetSquadCombatStance(&GetSquad());
    // This returns before the scan time is moved, so the search runs as soon as the cease-fire is
    // lifted and not a full period later.
    if (stance != nullptr && stance->IsCeaseFire())
    {
        return;
    }
    m_targetScanTime = Now() + kTargetScanPeriod;
    const Squad* current = m_target.GetKind() == Target::TK_Squad ? m_target.GetSquad()
                           : m_target.GetKind() == Target::TK_Entity
                               ? GetEntitySquad(*m_target.GetEntity())
                               : nullptr;
    const Target candidate = FindSquadTarget(GetSquad(), kTargetPriority, current);
    // Finding the same target again changes nothing: a reset would throw away the count of ticks
    // without a target. Finding none keeps the present target.
    if (candidate.IsSet() && !(candidate == m_target))
    {
        m_target = candidate;
        ResetCacheForNewTarget();
        IssueAttackToMembers();
    }
}

// The common check of the shooting and plan states. Reasons to end come first, then melee, then
// moving, and only a fight that needs none of these is weighed for going on. On each path that
// returns END_STATE the target has been dropped already.
int32_t SquadStateCombat::CheckTransitions()
{
    if (!IsTargetValid() || IsEnding() || HasStrayedFromLeash())
    {
        AbandonTarget();
        return END_STATE;
    }
    const ModMatchRules& rules = ModMatchRules::Instance();
    // When the game type has one of these bits set, a target squad that starts to retreat is let
    // go and not pursued.
    if ((rules.GetGameType() & 0xAu) != 0 && m_target.GetKind() == Target::TK_Squad &&
        SquadStateRetreat::IsStartingRetreat(m_target.GetSquad()))
    {
        StopAttack();
        return END_STATE;
    }
    if (ShouldMelee())
    {
        // Skipped when the squad was already under melee attack at the start of the fight or is in
        // melee stance, so those members get no stop order on their way into the melee.
        if (!m_wasUnderMeleeAttack && !IsSquadInMeleeStance(&GetSquad()))
        {
            // The members stop shooting; the fight keeps its target for the melee.
            StopMembersAttacking();
            if (auto* idle = ExtensionCast<SquadStateIdle*>(QIState(SSID_Idle)))
            {
                idle->ClearIdleTarget();
            }
        }
        // A position cannot be fought hand to hand, so such a fight ends here.
        if (IsTargetValid() && m_target.GetKind() != Target::TK_Position)
        {
            return ChooseMelee();
        }
        StopAttack();
        return END_STATE;
    }
    // A position does not start another move at this point and is left to the range check below.
    if (m_target.GetKind() != Target::TK_Position && ShouldMoveToTarget(false))
    {
        return STATE_MOVETOTARGET;
    }
    UpdateTargettingCache();
    // Standing near enough is not sufficient: after kNoTargetTicksLimit ticks without a member on
    // the target the squad counts as out of range.
    const bool inRange = IsAnyMemberInRange() && m_cacheNoTargetTicks < kNoTargetTicksLimit;
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&GetSquad());
    const bool retaliate =
        m_isIdle && behaviour != nullptr && behaviour->WasAttackedWithin(kRetaliationWindow);
    if (ShouldKeepFighting(inRange, retaliate, IsSquadFiringInRange(), !IsTargetHiddenSquad()))
    {
        // An ordered target is not swapped for another. Only a target the squad found itself is
        // reconsidered, once per scan period.
        if (!m_isForcedTarget && Now() >= m_targetScanTime)
        {
            RescanTarget();
        }
        // The rescan may just have replaced the target, so its validity is asked again.
        if (IsTargetValid())
        {
            return NO_TRANSITION;
        }
        StopAttack();
        return END_STATE;
    }
    StopAttack();
    return END_STATE;
}

// Chooses the next internal state after a nested one, in the same order as Prepare: melee,
// stationary fire, move, then plan or plain shooting. Unlike Prepare it keeps the target, the
// timers and the cache.
int32_t SquadStateCombat::ContinueAfterSubstate(bool initial)
{
    if (ShouldMelee())
    {
        const bool own =
            m_target.GetKind() == Target::TK_Squad && m_target.GetObjectID() == GetSquad().GetID();
        if (m_target.GetKind() != Target::TK_Position && !own)
        {
            return ChooseMelee();
        }
        return initial ? STATE_BAIL : END_STATE;
    }
    if (m_isStationary)
    {
        return STATE_COMBAT;
    }
    if (ShouldMoveToTarget(initial))
    {
        // A position that still calls for a move after a nested state ends the fight, so the squad
        // does not set out for it over and over.
        if (m_target.GetKind() != Target::TK_Position || initial)
        {
            return STATE_MOVETOTARGET;
        }
        return END_STATE;
    }
    return ChoosePlanOr(STATE_COMBAT);
}

// Brings the three sub-states in line with the present target and positions. It runs on entry and
// in every update, so whatever it sets must bear being set again.
void SquadStateCombat::ConfigureMovement()
{
    m_movementTarget = m_target;
    m_fire.SetEnabled(true);
    m_fire.SetFire(true);
    m_fire.SetTarget(m_target);
    m_fire.SetForcedTarget(m_isForcedTarget && !SquadHasTimedSetupWeapon(&GetSquad()));
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&GetSquad());
    // A leash of 0 belongs to a squad that must hold its spot: it fires, but both movements stay
    // off.
    if (behaviour != nullptr && behaviour->IsLeashed() && behaviour->GetIdleLeashDistance() == 0.0f)
    {
        m_losMovement.SetEnabled(false);
        m_rangeMovement.SetEnabled(false);
        return;
    }
    m_losMovement.SetEnabled(true);
    // Passed on only when it differs, since this method runs in every update and the movement
    // already has the target otherwise.
    if (!(m_losMovement.GetTarget() == m_target))
    {
        m_losMovement.SetTarget(m_target, 5.0f, 1.0f);
    }
    const std::vector<Entity*> members = GetSquadMembers(&GetSquad(), true);
    const float range = GetMaxWeaponRange(members);
    const Math::Vector3f squadPosition = GetSquadPosition(GetSquad());
    const Math::Vector3f targetPosition = m_target.GetPosition();
    const float distance = Distance2D(squadPosition, targetPosition);
    // There is nothing to close when the longest weapon range covers the distance. The second test
    // also keeps the division below away from 0.
    if (range >= distance || distance <= 0.0f)
    {
        m_rangeMovement.SetEnabled(false);
        return;
    }
    m_rangeMovement.SetEnabled(true);
    const float dx = (targetPosition.x - squadPosition.x) / distance;
    const float dz = (targetPosition.z - squadPosition.z) / distance;
    Target destination;
    // The destination lies one weapon range ahead of the squad. With the squad at x 0, the target
    // at x 50 and a range of 30 it is x 30. It cannot pass the target, since the range is smaller
    // than the distance here, and the next update works it out again from the new position.
    destination.SetPosition({squadPosition.x + dx * range, 0.0f, squadPosition.z + dz * range});
    // The formation turns to the squad's attackers, the leader may take cover too, and the
    // members look for cover within the squad's idle cover search radius.
    const float coverRadius = BlueprintAccess::Instance().GetValue(
        GetSquad().GetBlueprint(), "squad_formation_ext", "idle_cover_search_radius", 10.0f);
    const SquadFormationExt* formation = SquadFormationExt::OfSquad(&GetSquad());
    m_rangeMovement.SetFormation(
        formation != nullptr ? formation->GetFormationGroupForArea(
                                   {destination.GetPosition().x, destination.GetPosition().z})
                             : nullptr);
    m_rangeMovement.Configure(destination, {dx, dz}, false, kTicksToConAtts, true, coverRadius);
    m_rangeMovement.SetFacing(targetPosition, {dx, 0.0f, dz});
}

// Handlers

int32_t SquadStateCombat::OnCombat(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            if (IsTargetValid())
            {
                // Given again on every entry, as a nested state that ran in between may have left
                // the members with other orders.
                IssueAttackToMembers();
            }
            // Must come before the processor is entered, so that it starts with the right
            // sub-states enabled.
            ConfigureMovement();
            m_processor.Enter();
            return NO_TRANSITION;
        case SEV_Update:
        {
            // Checked before the processor runs, so that no step is spent on a target that has
            // just been dropped.
            const int32_t transition = CheckTransitions();
            if (transition != NO_TRANSITION)
            {
                return transition;
            }
            ConfigureMovement();
            m_processor.Update();
            if (NeedsWeaponTransition() && QIState(SSID_WeaponTransition) != nullptr)
            {
                m_processor.RequestExit();
                return STATE_WEAPONTRANSITION;
            }
            // A plan that becomes possible takes over from plain shooting in any update. Without
            // one the squad goes on as it is.
            return ChoosePlanOr(NO_TRANSITION);
        }
        case SEV_Exit:
            // Only the true end clears the leash and stops the members. A change to a plan, a
            // melee or a move keeps the leash and the target.
            if (event.nextState == END_STATE)
            {
                EndFight();
            }
            m_processor.Exit();
            m_losMovement.SetEnabled(false);
            m_rangeMovement.SetEnabled(false);
            m_fire.SetEnabled(false);
            return NO_TRANSITION;
        case SEV_ExitRequested:
            StopAttack();
            return END_STATE;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateCombat::OnPlanCombat(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            // The plan state was set up by ChoosePlanOr before this internal state began.
            if (IsTargetValid())
            {
                IssueAttackToMembers();
            }
            return NO_TRANSITION;
        case SEV_News:
        {
            if (event.done)
            {
                // The end of a plan is not the end of the fight: while the target is valid, the
                // next internal state is chosen afresh.
                if (!IsEnding() && IsTargetValid())
                {
                    return ContinueAfterSubstate(false);
                }
                StopAttack();
                return END_STATE;
            }
            const int32_t transition = CheckTransitions();
            if (transition != NO_TRANSITION)
            {
                return transition;
            }
            if (NeedsWeaponTransition() && QIState(SSID_WeaponTransition) != nullptr)
            {
                RequestSubstateExit();
                return STATE_WEAPONTRANSITION;
            }
            const auto* plan = ExtensionCast<const SquadStatePlan*>(QIState(SSID_Plan));
            // CheckTransitions may have switched to a new target, and the running plan would still
            // be aimed at the old one. It is then set up again for the new target, or the fight
            // ends if no plan can be had.
            if (plan != nullptr && plan->GetTarget() == m_target)
            {
                return NO_TRANSITION;
            }
            return ChoosePlanOr(END_STATE);
        }
        case SEV_ExitRequested:
            StopAttack();
            return END_STATE;
        case SEV_Exit:
            if (event.nextState == END_STATE)
            {
                EndFight();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateCombat::OnMelee(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            // The melee state was set up by ChooseMelee before this internal state began.
            return NO_TRANSITION;
        case SEV_News:
            if (event.done)
            {
                if (!IsEnding() && IsTargetValid())
                {
                    return ContinueAfterSubstate(false);
                }
                StopAttack();
                return END_STATE;
            }
            // When the reasons for melee are gone the whole fight ends; it does not go back to
            // shooting from here.
            if (!ShouldMelee())
            {
                RequestSubstateExit();
                StopAttack();
                return END_STATE;
            }
            return NO_TRANSITION;
        case SEV_ExitRequested:
            StopAttack();
            return END_STATE;
        case SEV_Exit:
            if (event.nextState == END_STATE)
            {
                EndFight();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateCombat::OnWeaponTransition(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            auto* transition =
                ExtensionCast<SquadStateWeaponTransition*>(QIState(SSID_WeaponTransition));
            if (transition == nullptr || !SquadHasSetupWeapon(&GetSquad()) ||
                !CanSquadFireWithoutSetup(&GetSquad(), false, true))
            {
                return NO_TRANSITION;
            }
            transition->SelectWeaponTransition(SquadStateWeaponTransition::MODE_ToAttack);
            return NO_TRANSITION;
        }
        case SEV_News:
            if (!event.done)
            {
                // Only the loss of the target cuts the setting up short. Melee and range are
                // weighed again once the transition is done.
                if (!IsTargetValid())
                {
                    RequestSubstateExit();
                    StopAttack();
                    return END_STATE;
                }
                return NO_TRANSITION;
            }
            if (!IsEnding() && IsTargetValid())
            {
                const int32_t next = ContinueAfterSubstate(false);
                return next == STATE_WEAPONTRANSITION ? STATE_COMBAT : next;
            }
            AbandonTarget();
            return END_STATE;
        case SEV_Exit:
            if (event.nextState == END_STATE)
            {
                EndFight();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateCombat::OnMoveToTarget(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            // Loads the grace period for ending the move, which the news handler below counts
            // down.
            m_endMovementTimer = kEndMovementUpdates;
            LimitMemberReversing();
            auto* move = ExtensionCast<SquadStateMove*>(QIState(SSID_Move));
            if (move == nullptr)
            {
                return END_STATE;
            }
            move->StartMoveDistance(m_target, 0.0f, 0);
            return NO_TRANSITION;
        }
        case SEV_News:
            if (event.done)
            {
                if (!IsEnding() && IsTargetValid())
                {
                    const int32_t next = ContinueAfterSubstate(false);
                    // A move that has just finished and would be wanted again did not bring the
                    // squad where it needs to be, so the fight ends and the move is not repeated.
                    return next == STATE_MOVETOTARGET ? END_STATE : next;
                }
                AbandonTarget();
                return END_STATE;
            }
            // While the move is still needed the grace period stands still, though it is not
            // filled up again either.
            if (IsTargetValid() && ShouldMoveToTarget(false))
            {
                return NO_TRANSITION;
            }
            // Once the need has gone, the move runs on for a few updates so that the squad does
            // not stop at the very edge of its range. With a start value of 3, the third such
            // update brings it to 0 and asks the move to end.
            if (m_endMovementTimer > 0)
            {
                --m_endMovementTimer;
            }
            if (m_endMovementTimer == 0)
            {
                RequestSubstateExit();
            }
            return NO_TRANSITION;
        case SEV_Exit:
            // Done on every way out, not just at the end of the fight, or the members would carry
            // the limit into the next internal state.
            PermitMemberReversing();
            if (event.nextState == END_STATE)
            {
                EndFight();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateCombat::OnBail(const Event& event)
{
    // Prepare has to name an internal state even when there is nothing it can fight. This one ends
    // on entry or, failing that, at the first update.
    return event.type == SEV_Enter || event.type == SEV_Update ? END_STATE : NO_TRANSITION;
}

void SquadStateCombat::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_command = keyedCRCEntry::s_dictionary.GetKey("command");
    static const Dictionary::Key s_forced = keyedCRCEntry::s_dictionary.GetKey("isForcedTarget");
    static const Dictionary::Key s_idle = keyedCRCEntry::s_dictionary.GetKey("isIdle");
    static const Dictionary::Key s_stationary = keyedCRCEntry::s_dictionary.GetKey("isStationary");
    static const Dictionary::Key s_reachable =
        keyedCRCEntry::s_dictionary.GetKey("isMeleeTargetReachable");
    static const Dictionary::Key s_reachTime =
        keyedCRCEntry::s_dictionary.GetKey("meleeReachableTestTime");
    static const Dictionary::Key s_scan = keyedCRCEntry::s_dictionary.GetKey("targetScanTime");
    static const Dictionary::Key s_endTimer =
        keyedCRCEntry::s_dictionary.GetKey("endMovementTimer");
    static const Dictionary::Key s_cacheTick =
        keyedCRCEntry::s_dictionary.GetKey("isAnyoneTargettingCache_Tick");
    static const Dictionary::Key s_cacheTarget =
        keyedCRCEntry::s_dictionary.GetKey("isAnyoneTargettingCache_Target");
    static const Dictionary::Key s_cacheNoTarget =
        keyedCRCEntry::s_dictionary.GetKey("isAnyoneTargettingCache_NoTargetTicks");
    static const Dictionary::Key s_cacheHeavy =
        keyedCRCEntry::s_dictionary.GetKey("isAnyoneTargettingCache_HeavyWeapons");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    m_target.GetSyncToken(block);
    // The timers and the cache are hashed as well as the target, because they steer later choices:
    // a difference in them shows here before the squads act differently. The fields must be added
    // in the same order on each machine.
    AddCRCValues(block, CRCField{s_command, m_command}, CRCField{s_forced, m_isForcedTarget},
                 CRCField{s_idle, m_isIdle}, CRCField{s_stationary, m_isStationary},
                 CRCField{s_reachable, m_isMeleeTargetReachable},
                 CRCField{s_reachTime, m_meleeReachableTestTime},
                 CRCField{s_scan, m_targetScanTime}, CRCField{s_endTimer, m_endMovementTimer});
    AddCRCValues(block, CRCField{s_cacheTick, m_cacheTick}, CRCField{s_cacheTarget, m_cacheTarget},
                 CRCField{s_cacheNoTarget, m_cacheNoTargetTicks},
                 CRCField{s_cacheHeavy, m_cacheHeavyWeapons});
    PopCRCSection(block);
}
