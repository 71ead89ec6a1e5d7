/*
 * Decides what a squad does while it has no order: wait, set up heavy weapons, shoot from where it
 * stands, fight a target or walk back to cover. Begin starts each run, and on updates the event
 * handlers turn the result of IdleDecide into a transition. DecideFight leaves its choice in
 * m_idleTarget for OnCombat to start the fight with, and SearchCover leaves its choice in
 * m_coverTarget for OnTakeCover to walk to. Shooting and walking share one parallel processor, so
 * each switches on its own sub-state at entry and ExitSubStates switches both off.
 */
#include "game/gamemod/simulation/states/squadstateidle.h"

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/controllers/modsquadcontroller.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/plans/coverspotsearch.h"
#include "game/gamemod/simulation/player/camouflagerecord.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/meleeopponents.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/squadstateweapontransition.h"
#include "game/gamemod/simulation/states/squadtargetsearch.h"
#include "game/gamemod/simulation/weapon/weaponrecord.h"

namespace
{
uint32_t Now()
{
    return g_World != nullptr ? g_World->GetTick() : 0;
}
}  // namespace

// The processor is given the addresses of two members and the callbacks capture this, so the
// object must stay where it was built. m_processor is declared last in the class and is therefore
// destroyed before the sub-states it points to. Both sub-states start disabled; OnIdleCombat and
// OnTakeCover each enable the one they need.
SquadStateIdle::SquadStateIdle(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateIdle"),
      m_destinationFormation(controller.GetSquad()),
      m_processor(false, false, controller)
{
    m_processor.AddState(&m_combat);
    m_processor.AddState(&m_destinationFormation);
    m_combat.SetEnabled(false);
    m_combat.SetUseFirstRangedWeapon(true);
    m_destinationFormation.SetEnabled(false);
    AddInternalState(
        STATE_IDLE, 0, IK_Plain, [this](const Event& event) { return OnIdle(event); },
        "STATE_IDLE");
    AddInternalState(
        STATE_TAKECOVER, 0, IK_Plain, [this](const Event& event) { return OnTakeCover(event); },
        "STATE_TAKECOVER");
    AddInternalState(
        STATE_IDLECOMBAT, 0, IK_Plain, [this](const Event& event) { return OnIdleCombat(event); },
        "STATE_IDLECOMBAT");
    AddInternalState(
        STATE_WEAPONTRANSITION, SSID_WeaponTransition, IK_Nested,
        [this](const Event& event) { return OnWeaponTransition(event); }, "STATE_WEAPONTRANSITION");
    AddInternalState(
        STATE_COMBAT, SSID_Combat, IK_Nested,
        [this](const Event& event) { return OnCombat(event); }, "STATE_COMBAT");
}

std::unique_ptr<BaseState> SquadStateIdle::Create(SquadController& controller)
{
    return std::make_unique<SquadStateIdle>(controller);
}

bool SquadStateIdle::AcceptsCommand(const WorldCommand* /*command*/) const
{
    return true;
}

bool SquadStateIdle::HandleCommand(const WorldCommand& command, bool queued)
{
    auto* nested = dynamic_cast<ModState*>(GetActiveSubstate());
    return nested != nullptr && nested->HandleCommand(command, queued);
}

// The cover target, the time of the last cover search and the next auto-attack tick are not reset,
// so their limits carry over from the previous run.
int32_t SquadStateIdle::Begin(const WorldCommand* /*command*/)
{
    m_tickStart = Now();
    m_idleTarget.Reset();
    if (SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&GetSquad()))
    {
        behaviour->SetLeashAnchor(GetSquadPosition(GetSquad()));
    }
    return STATE_IDLE;
}

std::vector<uint8_t> SquadStateIdle::SaveMembers() const
{
    return savedmembers::WriteRecord([&](WorldCommandWriteStream& stream)
                                     { WriteMembers(stream); });
}

// The helper gets the writer as well as the reader, so both must describe the same record layout.
bool SquadStateIdle::RestoreMembers(std::span<const uint8_t> bytes)
{
    return savedmembers::ReadRecordInPlace(
        bytes, "squad idle state", [&](WorldCommandWriteStream& stream) { WriteMembers(stream); },
        [&](WorldCommandReadStream& stream) { ReadMembers(stream); });
}

// The order here is the record format. ReadMembers has to mirror it, and a member added to one
// must be added at the same place in the other.
void SquadStateIdle::WriteMembers(WorldCommandWriteStream& stream) const
{
    stream.Transfer(m_tickStart, m_coverTarget, m_coverFacing, m_idleTarget, m_lastCoverSearch,
                    m_nextAutoAttack);
    m_combat.SaveTo(stream);
    m_destinationFormation.SaveTo(stream);
    m_processor.SaveWithFixed(stream);
}

void SquadStateIdle::ReadMembers(WorldCommandReadStream& stream)
{
    stream.Transfer(m_tickStart, m_coverTarget, m_coverFacing, m_idleTarget, m_lastCoverSearch,
                    m_nextAutoAttack);
    m_combat.LoadFrom(stream);
    m_destinationFormation.LoadFrom(stream);
    m_processor.LoadWithFixed(stream);
}

// A squad without the stance extension counts as free to fire.
bool SquadStateIdle::IsHoldingFire() const
{
    const SquadCombatStanceExt* stance = GetSquadCombatStance(&GetSquad());
    return stance != nullptr && stance->GetCeaseFire() >= 1;
}

// Squared distances are compared and the bound is exclusive: with a radius of 10, a squad 9 away
// gives 81 < 100 and is inside, while one exactly 10 away is outside. A squad without the
// behaviour extension has no leash and counts as inside.
bool SquadStateIdle::IsWithinLeash() const
{
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&GetSquad());
    if (behaviour == nullptr)
    {
        return true;
    }
    const float radius = behaviour->GetIdleLeashDistance();
    return radius <= 0.0f || DistanceSqr2D(GetSquadPosition(GetSquad()),
                                           behaviour->GetLeashAnchor()) < radius * radius;
}

// The refusals come first and the search time is stamped only after all of them have passed, so a
// refused call does not use up the search period. Past that point m_coverFacing is rewritten even
// when no spot is found, while m_coverTarget changes only together with a STATE_TAKECOVER result.
int32_t SquadStateIdle::SearchCover()
{
    const Squad& squad = GetSquad();
    const PropertyBagGroup* blueprint = squad.GetBlueprint();
    if (!BlueprintAccess::Instance().HasBag(blueprint, "squad_formation_ext"))
    {
        return NO_TRANSITION;
    }
    // No search while no enemy is close (or every close one retreats) and the squad is home,
    // in melee, when all of it is camouflaged, or just after a jump.
    const auto* controller = dynamic_cast<const ModSquadController*>(squad.GetController());
    std::vector<const Entity*> enemies;
    // Stays true only while each enemy found belongs to a retreating squad; an enemy without a
    // squad clears it. Ids that no longer resolve to an entity are skipped and count neither way.
    bool allRetreating = true;
    if (controller != nullptr)
    {
        for (uint32_t id : controller->GetCloseEnemies().GetIDs())
        {
            const Entity* enemy = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
            if (enemy == nullptr)
            {
                continue;
            }
            enemies.push_back(enemy);
            const Squad* theirs = g_World->GetSquadFromID(enemy->GetSquadID());
            allRetreating = allRetreating && theirs != nullptr && IsSquadRetreating(theirs);
        }
    }
    // Outside the leash the search goes on even without a threat, because its last step can then
    // send the squad home.
    if ((enemies.empty() || allRetreating) && IsWithinLeash())
    {
        return NO_TRANSITION;
    }
    if (IsSquadUnderMeleeAttack(&squad))
    {
        return NO_TRANSITION;
    }
    // Starts false for an empty squad. One member that is missing, has no record or is not
    // camouflaged is enough to clear it.
    bool camouflaged = squad.GetMemberCount() > 0;
    for (uint32_t id : squad.GetMemberIDs())
    {
        const Entity* member = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        const CamouflageRecord* record =
            member != nullptr ? CamouflageRecord::Of(*member) : nullptr;
        camouflaged = camouflaged && record != nullptr &&
                      record->GetCamouflageState() == CamouflageRecord::kCamouflaged;
    }
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&squad);
    const int32_t now = static_cast<int32_t>(Now());
    // A last jump time of -1 stands for no jump and is excluded before the subtraction. After a
    // jump at tick 100 the search is refused up to tick 130 and possible from 131.
    if (camouflaged || (behaviour != nullptr && behaviour->GetLastJumpTime() != -1 &&
                        now - behaviour->GetLastJumpTime() <= kCoverAfterJumpTicks))
    {
        return NO_TRANSITION;
    }
    // Zero means no search so far. After a search at tick 200, calls up to tick 249 are refused
    // and one at 250 searches again.
    if (m_lastCoverSearch != 0 && Now() - m_lastCoverSearch < kCoverSearchPeriod)
    {
        return NO_TRANSITION;
    }
    m_lastCoverSearch = Now();

    const Math::Vector3f position = GetSquadPosition(squad);
    Math::Vector3f sum{0.0f, 0.0f, 0.0f};
    int32_t near = 0;
    for (const Entity* enemy : enemies)
    {
        if (DistanceSqr2D(enemy->GetPosition(), position) <=
            kCoverFacingEnemyDistance * kCoverFacingEnemyDistance)
        {
            sum = sum + enemy->GetPosition();
            ++near;
        }
    }
    // The facing is a point, not a direction: the mean position of the near enemies, so two of
    // them at x 10 and x 30 give x 20. Testing the count first also keeps the division away from
    // zero. Without near enemies the point lies ahead of the leader, and without a leader it is
    // the squad's own position.
    if (near > 0)
    {
        m_coverFacing = sum * (1.0f / static_cast<float>(near));
    }
    else if (const Entity* leader = FindLeaderEntityInGroup(squad))
    {
        m_coverFacing = leader->GetPosition() + leader->GetHeading() * kCoverFacingAhead;
    }
    else
    {
        m_coverFacing = position;
    }

    // Around the leash point, within the squad's cover search radius, a spot at least 5 from
    // the point it faces.
    const Math::Vector3f home =
        behaviour != nullptr ? behaviour->GetLeashAnchor() : m_coverTarget.GetPosition();
    // A squad without the behaviour extension has no leash point; the search is then centred on
    // whatever position m_coverTarget already holds.
    CoverSpotQuery query;
    query.radius = BlueprintAccess::Instance().GetValue(blueprint, "squad_formation_ext",
                                                        "idle_cover_search_radius", 10.0f);
    query.target.SetPosition(m_coverFacing);
    query.minDistanceToTarget = 5.0f;
    query.ringRadius = 10.0f;
    const Entity* leader = FindLeaderEntityInGroup(squad);
    if (leader != nullptr && FindCoverSpot(query, *leader, {home.x, home.z}) == 0)
    {
        // The search works in the ground plane, so the y of its spot is a world z, and the height
        // is taken from the home point.
        const Math::Vector3f spot{query.spot.x, home.y, query.spot.y};
        // A spot equal to the current target gives no transition, so the squad is not sent again
        // to a place it was already given.
        if (!m_coverTarget.IsSet() || DistanceSqr2D(m_coverTarget.GetPosition(), spot) > 0.0f)
        {
            m_coverTarget.SetPosition(spot);
            return STATE_TAKECOVER;
        }
        return NO_TRANSITION;
    }
    if (!IsWithinLeash())
    {
        m_coverTarget.SetPosition(home);
        return STATE_TAKECOVER;
    }
    return NO_TRANSITION;
}

// The idle leash distance only decides whether there is a leash at all; the reach is the melee
// leash distance, measured from the leash point and not from the squad. With an idle leash of 20
// and a melee leash of 35, a target 30 from the point is accepted.
bool SquadStateIdle::IsWithinTargetLeash(const Math::Vector3f& position) const
{
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&GetSquad());
    if (behaviour == nullptr || behaviour->GetIdleLeashDistance() <= 0.0f)
    {
        return true;
    }
    const float radius = behaviour->GetMeleeLeashDistance();
    return DistanceSqr2D(position, behaviour->GetLeashAnchor()) < radius * radius;
}

Target SquadStateIdle::FindRetaliationTarget(int32_t now) const
{
    Target target;
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&GetSquad());
    EntityMemory::Memory recent;
    // The order of these tests matters: GetMostRecent fills the record whose tick the later tests
    // read. A jump in the very tick of the attack counts as coming after it and cancels the
    // answer.
    if (behaviour == nullptr || g_World == nullptr ||
        !behaviour->GetAttackMemory().GetMostRecent(recent) ||
        now - recent.tick > kRetaliationWindow ||
        (behaviour->GetLastJumpTime() != -1 && behaviour->GetLastJumpTime() >= recent.tick))
    {
        return target;
    }
    const Entity* attacker = g_World->GetEntityFromID(recent.entityID);
    if (attacker == nullptr || !attacker->IsAliveAndSpawned())
    {
        return target;
    }
    if (const Squad* squad = GetEntitySquad(*attacker))
    {
        if (squad->GetID() != GetSquad().GetID())
        {
            target.SetSquad(*squad);
        }
    }
    else
    {
        target.SetEntity(*attacker);
    }
    return target;
}

// Besides returning a transition this fills m_idleTarget, which OnCombat reads on entry, and
// STATE_COMBAT is returned only with a target set. The melee choice comes first; when it yields no
// target within reach, the ranged choice still gets its turn.
int32_t SquadStateIdle::DecideFight()
{
    const Squad* squad = &GetSquad();
    if (IsHoldingFire())
    {
        return NO_TRANSITION;
    }
    SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
    const SquadCombatStanceExt* stance = GetSquadCombatStance(squad);
    if ((stance != nullptr && stance->GetEffectiveRangeStance() == 1) ||
        IsSquadUnderMeleeAttack(squad))
    {
        m_idleTarget = FindSquadTarget(*squad, kTargetMelee, nullptr);
        if (m_idleTarget.IsSet() && IsWithinTargetLeash(m_idleTarget.GetPosition()))
        {
            return STATE_COMBAT;
        }
        // A melee target beyond the leash must not linger in the member when the next check
        // returns early.
        m_idleTarget.Reset();
    }
    if (!IsWithinLeash() || !SquadHasRangedWeaponMember(squad))
    {
        return NO_TRANSITION;
    }
    m_idleTarget = FindSquadTarget(*squad, kTargetPriority, nullptr);
    if (!m_idleTarget.IsSet() && behaviour != nullptr)
    {
        m_idleTarget = FindRetaliationTarget(static_cast<int32_t>(Now()));
    }
    if (!m_idleTarget.IsSet())
    {
        return NO_TRANSITION;
    }
    if (behaviour != nullptr)
    {
        behaviour->SetLastIdleRetaliation(static_cast<int32_t>(Now()));
    }
    return STATE_COMBAT;
}

void SquadStateIdle::AutoAttack()
{
    if (IsHoldingFire() || Now() < m_nextAutoAttack || g_World == nullptr)
    {
        return;
    }
    // Set before the search, so a try without a result has to wait as well: after one at tick 500
    // the next comes at 510 at the earliest.
    m_nextAutoAttack = Now() + kAutoAttackPeriod;
    const Target target = FindSquadTarget(GetSquad(), kTargetPriority, nullptr);
    if (!target.IsSet() || GetSquad().GetMemberCount() == 0)
    {
        return;
    }
    // The order is addressed to the members' ids and not to the squad.
    std::optional<WorldCommand> command =
        MakeEntityGroupCommand(CMD_Attack, GetSquad().GetMemberIDs());
    if (command.has_value() && SetCommandSingleTargetData(*command, target))
    {
        g_World->QueueStepCommand(*command);
    }
}

// The long wait applies only to weapons that merely allow automatic setup; a hold or an
// always-setup weapon needs none. For an idle run begun at tick 1000 the wait is over at 1101,
// since exactly 100 ticks are not enough.
bool SquadStateIdle::ShouldSetUpWeapons() const
{
    const Squad* squad = &GetSquad();
    if (!SquadHasSetupWeapon(squad) || !CanSquadFireWithoutSetup(squad, false, true))
    {
        return false;
    }
    if (IsSquadInHold(squad))
    {
        return true;
    }
    const bool longIdle = Now() - m_tickStart > kAutomaticSetupTicks;
    for (const Entity* member : GetSquadMembers(squad, true))
    {
        const WeaponRecord* weapon = GetEntitySetupWeapon(member);
        if (weapon != nullptr &&
            (weapon->IsAlwaysSetup() || (weapon->AllowsAutomaticSetup() && longIdle)))
        {
            return true;
        }
    }
    return false;
}

void SquadStateIdle::SendIdleReport() const
{
    const Squad& squad = GetSquad();
    const Player* owner =
        g_World != nullptr ? g_World->GetPlayerFromID(squad.GetOwnerID()) : nullptr;
    GameEventSys* events = GameEventSys::Instance();
    if (owner == nullptr || events == nullptr)
    {
        return;
    }
    // 511 is also the number of ticks that have passed since the start of the idle run when its
    // first report falls due.
    constexpr int32_t kQuietWindow = static_cast<int32_t>(kIdleReportPeriod) - 1;
    if (WasSquadAttackedWithin(&squad, kQuietWindow) || DidSquadAttackWithin(&squad, kQuietWindow))
    {
        return;
    }
    events->SendEvent(
        SquadIdleGameEvent(owner, squad.GetID(), static_cast<int32_t>(Now() - m_tickStart)));
}

// The result needs reading by the caller: STATE_IDLE says that the squad has members but none
// alive and in the world, and NO_TRANSITION says that no rule asks for a change. The exit request
// is tested first so that no setup or fight begins once the state has to end.
int32_t SquadStateIdle::IdleDecide(bool /*coverFlag*/)
{
    if (IsExitRequested())
    {
        return END_STATE;
    }
    // For a run begun at tick 1000 the report falls on 1511 and then on 2023. The test is for one
    // exact tick, so a report is left out when no idle decision runs on it, as can happen during a
    // fight.
    if ((Now() - m_tickStart) % kIdleReportPeriod == kIdleReportPeriod - 1)
    {
        SendIdleReport();
    }
    if (!IsAnySquadMemberAliveAndSpawned(&GetSquad()) && GetSquad().GetMemberCount() > 0)
    {
        return STATE_IDLE;
    }
    if (ShouldSetUpWeapons())
    {
        return STATE_WEAPONTRANSITION;
    }
    const int32_t fight = DecideFight();
    // Without a nested combat state OnCombat would send the squad straight back to STATE_IDLE, so
    // the fight is not started.
    if (fight != NO_TRANSITION && QIState(SSID_Combat) != nullptr)
    {
        return fight;
    }
    return NO_TRANSITION;
}

int32_t SquadStateIdle::OnIdle(const Event& event)
{
    switch (event.type)
    {
        case SEV_Update:
        {
            // A squad with every member out of the world (held, say) stays here.
            const int32_t next = IdleDecide(true);
            // When no rule asks for a change the squad moves on to STATE_IDLECOMBAT, which makes
            // this state a stopover of one update for a squad with nothing else to do.
            return next == NO_TRANSITION ? STATE_IDLECOMBAT
                   : next == STATE_IDLE  ? NO_TRANSITION
                                         : next;
        }
        case SEV_ExitRequested:
            return END_STATE;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateIdle::OnIdleCombat(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            // A combat state that still holds the target of an earlier fight is stopped before the
            // members shoot on their own.
            auto* combat = ExtensionCast<SquadStateCombat*>(QIState(SSID_Combat));
            if (combat != nullptr && combat->GetTarget().IsSet())
            {
                combat->StopAttack();
            }
            m_idleTarget.Reset();
            // The flags are set before the processor enters, so that it starts with just the
            // shooting sub-state switched on.
            m_combat.SetEnabled(true);
            m_destinationFormation.SetEnabled(false);
            m_processor.Enter();
            return NO_TRANSITION;
        }
        case SEV_Update:
        {
            // Runs ahead of the decision, so the members can get their attack order even on an
            // update that leaves this state.
            AutoAttack();
            const int32_t next = IdleDecide(true);
            if (next != NO_TRANSITION && next != STATE_IDLECOMBAT)
            {
                return next;
            }
            m_processor.Update();
            return NO_TRANSITION;
        }
        case SEV_Exit:
            ExitSubStates();
            return NO_TRANSITION;
        case SEV_ExitRequested:
            return END_STATE;
        default:
            return NO_TRANSITION;
    }
}

void SquadStateIdle::ExitSubStates()
{
    // An order ending the idle fight or the walk to cover also ends the leash.
    if (IsExitRequested())
    {
        if (SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&GetSquad()))
        {
            behaviour->ClearLeashAnchor();
        }
    }
    // The processor exits while its sub-state is still enabled, the reverse of the order at entry.
    // Clearing both flags lets the next state that uses the processor choose afresh.
    m_processor.Exit();
    m_combat.SetEnabled(false);
    m_destinationFormation.SetEnabled(false);
}

int32_t SquadStateIdle::OnCombat(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            auto* combat = ExtensionCast<SquadStateCombat*>(QIState(SSID_Combat));
            if (combat == nullptr || !m_idleTarget.IsSet())
            {
                return STATE_IDLE;
            }
            combat->StartAttack(m_idleTarget, 0, false, true);
            return NO_TRANSITION;
        }
        case SEV_News:
        {
            if (!event.done)
            {
                // Holding fire ends a fight in two steps: the attack is stopped and the nested
                // state asked to exit here, but this state is left only when the news with
                // event.done arrives.
                if (IsHoldingFire())
                {
                    if (auto* combat = ExtensionCast<SquadStateCombat*>(QIState(SSID_Combat)))
                    {
                        combat->StopAttack();
                    }
                    m_idleTarget.Reset();
                    RequestSubstateExit();
                }
                return NO_TRANSITION;
            }
            // Asked before the walk home, so an exit request, a weapon setup or a new fight takes
            // precedence over it.
            const int32_t next = IdleDecide(true);
            if (next != NO_TRANSITION)
            {
                return next;
            }
            if (const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&GetSquad()))
            {
                // The leash point is stored before the search, so it remains the destination when
                // SearchCover refuses or finds nothing. That is why the result can be ignored: the
                // squad walks in either case, to a cover spot or home.
                m_coverTarget.SetPosition(behaviour->GetLeashAnchor());
                SearchCover();
                return STATE_TAKECOVER;
            }
            return STATE_IDLE;
        }
        // The nested fight is asked to exit first. Its final news then reaches IdleDecide, which
        // answers a pending exit request with END_STATE.
        case SEV_ExitRequested:
            RequestSubstateExit();
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateIdle::OnTakeCover(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            m_combat.SetEnabled(false);
            const Math::Vector3f here = GetSquadPosition(GetSquad());
            const Math::Vector3f there = m_coverTarget.GetPosition();
            // The second component holds world z. Going from x 10, z 20 to x 13, z 24 gives (3,
            // 4), which is not normalised here. A squad already on the spot would give a zero
            // vector without any direction, so a fixed one replaces it.
            Math::Vector2f heading{there.x - here.x, there.z - here.z};
            if (heading.x == 0.0f && heading.y == 0.0f)
            {
                heading = {0.0f, 1.0f};
            }
            m_destinationFormation.Configure(m_coverTarget, heading, false, 0, true, 10.0f);
            m_destinationFormation.SetEnabled(true);
            m_processor.Enter();
            return NO_TRANSITION;
        }
        case SEV_Update:
        {
            // The walk can be cut short by any result of the decision, such as a new target on the
            // way.
            const int32_t next = IdleDecide(false);
            if (next != NO_TRANSITION)
            {
                return next;
            }
            // True from the processor ends the walk, and STATE_IDLE then takes the next decision.
            return m_processor.Update() ? STATE_IDLE : NO_TRANSITION;
        }
        case SEV_Exit:
            ExitSubStates();
            return NO_TRANSITION;
        case SEV_ExitRequested:
            return END_STATE;
        default:
            return NO_TRANSITION;
    }
}

// An exit request has no case of its own here: it waits until the nested transition reports that
// it is done and only then turns into END_STATE. Otherwise the squad returns to STATE_IDLE for a
// new decision.
int32_t SquadStateIdle::OnWeaponTransition(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            auto* transition =
                ExtensionCast<SquadStateWeaponTransition*>(QIState(SSID_WeaponTransition));
            if (transition != nullptr)
            {
                transition->SelectWeaponTransition(SquadStateWeaponTransition::MODE_ToAttack);
            }
            return NO_TRANSITION;
        }
        case SEV_News:
            if (!event.done)
            {
                return NO_TRANSITION;
            }
            return IsExitRequested() ? END_STATE : STATE_IDLE;
        default:
            return NO_TRANSITION;
    }
}

// The order of the calls is part of the token, so moving one changes the result for an unchanged
// state. The section pushed here must be popped at the end. The keys are static and are therefore
// looked up on the first call only.
void SquadStateIdle::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_tickStart = keyedCRCEntry::s_dictionary.GetKey("Tick Start");
    static const Dictionary::Key s_lastCover =
        keyedCRCEntry::s_dictionary.GetKey("Last Cover Search");
    static const Dictionary::Key s_x = keyedCRCEntry::s_dictionary.GetKey("Cover Facing x");
    static const Dictionary::Key s_y = keyedCRCEntry::s_dictionary.GetKey("Cover Facing y");
    static const Dictionary::Key s_z = keyedCRCEntry::s_dictionary.GetKey("Cover Facing z");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    m_processor.GetSyncToken(block);
    AddCRCValues(block, CRCField{s_tickStart, m_tickStart},
                 CRCField{s_lastCover, m_lastCoverSearch});
    m_coverTarget.GetSyncToken(block);
    AddCRCValues(block, CRCField{s_x, m_coverFacing.x}, CRCField{s_y, m_coverFacing.y},
                 CRCField{s_z, m_coverFacing.z});
    m_idleTarget.GetSyncToken(block);
    PopCRCSection(block);
}
