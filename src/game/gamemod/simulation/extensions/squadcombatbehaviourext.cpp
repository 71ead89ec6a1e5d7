/*
 * Keeps a squad's combat state: courage and suppression, hunkering, recent attackers, melee hits,
 * leash distances and special targets. A hit enters through RecordSquadCombatHit, which stamps
 * both squads, remembers the attacker, tells close allies and lowers the victim's courage.
 * Suppression does not start there: the next execute step compares the courage with its limits,
 * applies or lifts modifiers and actions, and sends the change as an event. Settings are read from
 * the blueprint through Info when needed, apart from the retreat permission, which is copied.
 * Save, load and sync depend on a fixed order of fields.
 */
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/controllers/modsquadcontroller.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
constexpr char kBag[] = "squad_combat_behaviour_ext";
constexpr uint32_t kCourageRegenerationModifier = 18;
// The match types whose suppression runs the campaign list.
constexpr uint32_t kCampaignGameTypes = 0x2 | 0x8;
constexpr uint32_t kActionFlags = 3;

// Null when there is no world; the events and action owners below are built from this result as it
// comes.
const Player* PlayerOf(const Squad& squad)
{
    return g_World != nullptr ? g_World->GetPlayerFromID(squad.GetOwnerID()) : nullptr;
}

}  // namespace

// Info may be called in the initializer list because the base class, through which the squad is
// reached, is built first. The event system is remembered so that the destructor can tell whether
// it is still the current one.
SquadCombatBehaviourExt::SquadCombatBehaviourExt(SquadController& controller)
    : SquadExtension(controller, EXTF_ExecuteAtStart),
      m_canRetreat(Info().canRetreat),
      m_eventSys(GameEventSys::Instance())
{
    if (m_eventSys != nullptr)
    {
        m_eventSys->AddListener(this);
    }
}

SquadCombatBehaviourExt::~SquadCombatBehaviourExt()
{
    // If the event system has gone or been replaced, the stored pointer may no longer be valid, so
    // it is compared with the current instance and not used otherwise.
    if (m_eventSys != nullptr && GameEventSys::Instance() == m_eventSys)
    {
        m_eventSys->RemoveListener(this);
    }
    // The action updaters stop their actions as they go; the applied modifiers are dropped
    // with the squad's own tables.
}

std::unique_ptr<Extension> SquadCombatBehaviourExt::Make(SquadController& controller,
                                                         const SquadExtensionEntry&)
{
    return std::make_unique<SquadCombatBehaviourExt>(controller);
}

int32_t SquadCombatBehaviourExt::GetExtensionID() const
{
    return SEXTID_CombatBehaviour;
}

// Gives a usable record in every case: without a fully loaded squad blueprint that has this info,
// callers get one shared default record and need no null check.
const SquadCombatBehaviourExtInfo& SquadCombatBehaviourExt::Info() const
{
    static const SquadCombatBehaviourExtInfo s_none;
    const PropertyBagGroup* blueprint = GetSquad().GetBlueprint();
    const SquadCombatBehaviourExtInfo* info =
        blueprint != nullptr && blueprint->GetType() == BGT_Squad && blueprint->IsLoadComplete()
            ? QuerySquadCombatBehaviourExtInfo(*blueprint)
            : nullptr;
    return info != nullptr ? *info : s_none;
}

int32_t SquadCombatBehaviourExt::Now() const
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

// The last argument is the fallback, a distance of 0.
float SquadCombatBehaviourExt::BlueprintDistance(const char* field) const
{
    return BlueprintAccess::Instance().GetValue(GetSquad().GetBlueprint(), kBag, field, 0.0f);
}

// Events

void SquadCombatBehaviourExt::OnEvent(const SimEvent& event)
{
    SquadExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_Execute:
        {
            const SquadCombatBehaviourExtInfo& info = Info();
            if (m_meleeHistoryDisabledTicks > 0)
            {
                --m_meleeHistoryDisabledTicks;
            }
            const int32_t now = Now();
            // A tick of -1 means it has not happened yet. Without that test, an early step would
            // take it for a recent fight.
            auto within = [now](int32_t tick)
            { return tick != -1 && now - tick <= kWindupCombatWindow; };
            // Grows by one at most per step, even if the squad both attacked and was attacked, and
            // stops at the blueprint's limit. Leaving combat does not lower it; ResetCourage sets
            // it back to zero.
            if (m_accuracyWindupTicks < info.accuracyWindup &&
                (within(m_LastBeAttackedTime) || within(m_LastDoAttackTime)))
            {
                ++m_accuracyWindupTicks;
            }
            if (info.canBeSuppressed)
            {
                m_suppressionActions.Update();
                // Must come before the regeneration below. UpdateSuppression looks for a courage
                // of exactly zero, and a single step of recovery would lift it above zero and hide
                // that the squad had broken.
                UpdateSuppression();
                if (m_courage < info.startingCourage)
                {
                    m_courage += BlueprintCostModifiers::Instance().ModifySquadValue(
                        info.courageRegenRate, &GetSquad(), kCourageRegenerationModifier);
                    // The last step of recovery may overshoot, so it is cut to the starting value:
                    // 99.5 plus 1 becomes 100 when the squad starts with 100.
                    m_courage = std::min(m_courage, info.startingCourage);
                }
            }
            // Outside the suppression test, so squads that cannot be suppressed hunker as well.
            UpdateHunkering();
            break;
        }
        case SimEvent::SE_CreationFinished:
            ResetCourage();
            break;
        case SimEvent::SE_GameLoaded:
            // A loaded game carries on with the saved courage and wind-up.
            if (!m_loadedFromSave)
            {
                ResetCourage();
            }
            // Lowered again so that the flag covers a single load.
            m_loadedFromSave = false;
            break;
        default:
            break;
    }
}

// Leaves the suppression state as it is; the next UpdateSuppression brings it into line with the
// new courage.
void SquadCombatBehaviourExt::ResetCourage()
{
    m_courage = Info().startingCourage;
    m_accuracyWindupTicks = 0;
}

void SquadCombatBehaviourExt::OnGameEvent(const GameEventSys::Event& event)
{
    if (event.code != GameEventSys::GE_SquadHoldChanged)
    {
        return;
    }
    // Only the squad that moved takes heart; the record names it.
    const auto* moved = dynamic_cast<const SquadHoldChangedEvent*>(&event);
    if (moved == nullptr || moved->squadID != GetSquad().GetID() || g_World == nullptr)
    {
        return;
    }
    if (IsSharedHold(g_World->GetEntityFromID(moved->holdEntityID)))
    {
        m_courage = Info().startingCourage;
        // Called at once so that suppression can lift now and not on the next execute step.
        UpdateSuppression();
    }
}

// Courage and suppression

void SquadCombatBehaviourExt::ApplyCourageDamage(float amount)
{
    const SquadCombatBehaviourExtInfo& info = Info();
    if (!info.canBeSuppressed)
    {
        return;
    }
    // Resistance is a fraction of the damage: 20 damage at 0.25 resistance costs 15 courage.
    m_courage -= amount - info.suppressionResistance * amount;
    // The clamp makes overkill land on exactly 0, the value UpdateSuppression tests for: 10
    // courage less 15 gives 0, not -5. The inner max keeps the upper bound from falling below the
    // lower one, which std::clamp does not allow.
    m_courage = std::clamp(m_courage, 0.0f, std::max(0.0f, info.startingCourage));
}

void SquadCombatBehaviourExt::UpdateSuppression()
{
    const SquadCombatBehaviourExtInfo& info = Info();
    const int32_t oldState = m_suppressionState;
    // Normal is the starting answer, so a squad that cannot be suppressed, or has nobody conscious
    // left, drops out of suppression.
    int32_t newState = SS_Normal;
    if (info.canBeSuppressed && IsAnySquadMemberConscious(&GetSquad()))
    {
        const float threshold = BlueprintAccess::Instance().GetTuningValue(
            "combat", "suppression_recovery_threshold", 10.0f);
        // Between zero and the threshold the old state holds, which keeps the squad from
        // flickering. With a threshold of 10, a squad falling to 4 stays normal; once it has hit 0
        // it stays suppressed at 9.9 and recovers at 10.
        newState = oldState;
        if (m_courage == 0.0f)
        {
            newState = SS_Suppressed;
        }
        else if (m_courage >= threshold)
        {
            newState = SS_Normal;
        }
    }
    if (newState == oldState)
    {
        return;
    }
    // Stored before the effects and the event, so anything they set off that asks for the state
    // sees the new one.
    m_suppressionState = newState;
    if (newState == SS_Suppressed)
    {
        EnterSuppression();
    }
    else
    {
        LeaveSuppression();
    }
    SendSuppressionChanged(oldState, newState);
}

void SquadCombatBehaviourExt::EnterSuppression()
{
    const SquadCombatBehaviourExtInfo& info = Info();
    if (info.disableMovingFiringWhileSuppressed && info.disableMovingFiringModifier != nullptr)
    {
        std::unique_ptr<AppliedModifierSet> applied =
            ModMatchRules::Instance().ApplyModifiersToSquad({info.disableMovingFiringModifier},
                                                            GetSquad());
        if (applied != nullptr)
        {
            // An older set is cleared by hand before its pointer is replaced, and only once the
            // new set exists; if none could be applied, the old one stays.
            if (m_appliedModifiers != nullptr)
            {
                m_appliedModifiers->Clear();
            }
            m_appliedModifiers = std::move(applied);
        }
    }
    const ModTuning::CombatInfo* combat = GetCombatInfo();
    // Without the combat tuning there are no actions to start, but the modifiers applied above
    // stay in force.
    if (combat == nullptr)
    {
        return;
    }
    Target squad;
    squad.SetSquad(GetSquad());
    // The updater keeps these actions; the execute step updates them and LeaveSuppression clears
    // them.
    m_suppressionActions.AddActionList(
        SelectSuppressionActions(*combat, ModMatchRules::Instance().GetGameType()),
        ConstOwnerPointer(&GetSquad()), squad, DefaultActionExecuteContext(), kActionFlags);
}

// Undoes both halves of EnterSuppression and copes with a squad that got no modifiers.
void SquadCombatBehaviourExt::LeaveSuppression()
{
    if (m_appliedModifiers != nullptr)
    {
        m_appliedModifiers->Clear();
        m_appliedModifiers.reset();
    }
    m_suppressionActions.Clear();
}

size_t SquadCombatBehaviourExt::GetSuppressionModifierCount() const
{
    return m_appliedModifiers != nullptr ? m_appliedModifiers->GetCount() : 0;
}

void SquadCombatBehaviourExt::SendSuppressionChanged(int32_t oldState, int32_t newState) const
{
    GameEventSys* events = GameEventSys::Instance();
    if (events == nullptr)
    {
        return;
    }
    EntityMemory::Memory last;
    // The attacker is sent as 0 when the squad remembers none.
    const uint32_t attacker = m_attackMemory.GetMostRecent(last) ? last.entityID : 0;
    events->SendEvent(SuppressionChangedEvent(PlayerOf(GetSquad()), GetSquad().GetID(), oldState,
                                              newState, attacker));
}

// Uses m_bWasHunkered to notice the change: actions are added on the first hunkered step, updated
// on every hunkered step, and cleared on the first step after.
void SquadCombatBehaviourExt::UpdateHunkering()
{
    if (!SquadHasHunkeringUnconsciousMember(&GetSquad()))
    {
        if (m_bWasHunkered)
        {
            m_hunkerActions.Clear();
            m_bWasHunkered = false;
        }
        return;
    }
    if (!m_bWasHunkered)
    {
        const ModTuning::CombatInfo* combat = GetCombatInfo();
        // The fallback of 1 counts as selectable, so the hunker actions start only where the
        // tuning sets this value to 0.
        const bool selectable = BlueprintAccess::Instance().GetTuningValue(
                                    "combat", "squad_selectable_while_hunkered", 1.0f) != 0.0f;
        if (combat != nullptr && !selectable)
        {
            const ConstOwnerPointer owner(PlayerOf(GetSquad()));
            for (Entity* member : GetSquadMembers(&GetSquad(), false))
            {
                // Members already unconscious get no actions; each of the others is a target of
                // its own, with the player as owner.
                if (IsEntityUnconscious(member))
                {
                    continue;
                }
                Target target;
                target.SetEntity(*member);
                m_hunkerActions.AddActionList(combat->onHunkerActions, owner, target,
                                              DefaultActionExecuteContext(), kActionFlags);
            }
        }
    }
    m_hunkerActions.Update();
    // Set even when no action was added, so the tuning is not consulted again until the hunkering
    // ends.
    m_bWasHunkered = true;
}

// Attacks and memories

uint32_t SquadCombatBehaviourExt::AttackerHoldID(const Entity* attacker)
{
    // The answer 0 stands for no hold, and callers test for it before they add a memory.
    if (!IsEntitySquadInHold(attacker))
    {
        return 0;
    }
    const Squad* squad = GetEntitySquad(*attacker);
    const auto* holdable =
        squad != nullptr && squad->GetController() != nullptr
            ? ExtensionCast<const SquadHoldableExt*>(squad->GetController()->QI(SEXTID_Holdable))
            : nullptr;
    return holdable != nullptr ? holdable->GetHoldEntityID() : 0;
}

void SquadCombatBehaviourExt::OnAttackedBy(const Entity* attacker)
{
    // Hits from the squad's own members are not remembered, announced or passed on to allies.
    if (attacker == nullptr || attacker->GetSquadID() == GetSquad().GetID())
    {
        return;
    }
    const int32_t now = Now();
    // Must be asked before AddMemory below, or the new memory would answer for itself and the
    // event would not be sent. An attacker remembered within the window causes no second event.
    if (!m_attackMemory.HaveMemory(attacker, now - kAttackMemoryWindow))
    {
        if (GameEventSys* events = GameEventSys::Instance())
        {
            events->SendEvent(SquadGameEvent(GameEventSys::GE_SquadAttackedBy, PlayerOf(GetSquad()),
                                             GetSquad().GetID(), attacker->GetID()));
        }
    }
    m_attackMemory.AddMemory(attacker, now);
    // The hold gets a memory of its own beside the attacker inside it, so both can be found later.
    if (const uint32_t hold = AttackerHoldID(attacker); hold != 0)
    {
        m_attackMemory.AddMemory(hold, now);
    }
    // Close allies are read from ModSquadController; with another kind of controller the attack is
    // remembered here but told to nobody.
    const auto* controller = dynamic_cast<const ModSquadController*>(&GetController());
    if (controller == nullptr || g_World == nullptr)
    {
        return;
    }
    // Copied: telling an ally may change nothing here, but the group is not ours to hold on to.
    ScratchVector<uint32_t> allies;
    allies.Get() = controller->GetCloseAllies().GetIDs();
    for (uint32_t id : allies)
    {
        // The group lists entities, so each id is resolved to its squad; ids that no longer
        // resolve are passed over.
        const Entity* ally = g_World->GetEntityFromID(id);
        SquadCombatBehaviourExt* behaviour =
            ally != nullptr ? GetSquadCombatBehaviourExt(GetEntitySquad(*ally)) : nullptr;
        if (behaviour != nullptr)
        {
            // The ally does not pass the news on. If it called OnAttackedBy instead, two squads
            // that are each other's allies would keep calling one another.
            behaviour->RememberAllyAttacker(attacker);
        }
    }
}

// Kept apart from the squad's own attackers: it sends no event and stamps no combat time.
void SquadCombatBehaviourExt::RememberAllyAttacker(const Entity* attacker)
{
    if (attacker == nullptr)
    {
        return;
    }
    const int32_t now = Now();
    m_allyAttackMemory.AddMemory(attacker, now);
    if (const uint32_t hold = AttackerHoldID(attacker); hold != 0)
    {
        m_allyAttackMemory.AddMemory(hold, now);
    }
}

// Combat time is shared with StampDoAttack, so it holds whichever of the two happened last, while
// the second stamp tells them apart.
void SquadCombatBehaviourExt::StampBeAttacked()
{
    m_lastInCombatTime = Now();
    m_LastBeAttackedTime = m_lastInCombatTime;
}

void SquadCombatBehaviourExt::StampDoAttack()
{
    m_lastInCombatTime = Now();
    m_LastDoAttackTime = m_lastInCombatTime;
}

// Leaves the output untouched when it answers false, so callers must look at the result first.
bool SquadCombatBehaviourExt::GetLastInCombatTick(uint32_t& tick) const
{
    if (m_lastInCombatTime < 0)
    {
        return false;
    }
    tick = static_cast<uint32_t>(m_lastInCombatTime);
    return true;
}

bool SquadCombatBehaviourExt::WasInCombatWithin(int32_t ticks) const
{
    // The -1 test is needed: at tick 5 with a window of 10, the difference from -1 is 6, and a
    // squad that never fought would seem to have just done so. The window includes its last tick.
    return m_lastInCombatTime != -1 && ticks >= Now() - m_lastInCombatTime;
}

bool SquadCombatBehaviourExt::WasAttackedWithin(int32_t ticks) const
{
    return m_LastBeAttackedTime != -1 && ticks >= Now() - m_LastBeAttackedTime;
}

bool SquadCombatBehaviourExt::JumpedWithin(int32_t ticks) const
{
    return m_LastJumpTime != -1 && ticks >= Now() - m_LastJumpTime;
}

// Melee ring and jumps

void SquadCombatBehaviourExt::RecordMeleeAttacker(const Entity* attacker)
{
    // While the quiet time after a jump runs, hits leave no trace in the ring.
    if (m_meleeHistoryDisabledTicks > 0 || attacker == nullptr)
    {
        return;
    }
    const int32_t now = Now();
    m_meleeAttackers[static_cast<size_t>(m_meleeAttackerIndex)] = {attacker->GetID(), now};
    m_lastMeleeHitTime = now;
    // The index wraps to 0 after the last slot, so a full ring overwrites its oldest record.
    m_meleeAttackerIndex = (m_meleeAttackerIndex + 1) % static_cast<int32_t>(kMeleeRingSize);
}

bool SquadCombatBehaviourExt::IsRecentMeleeAttacker(const std::vector<Entity*>& group,
                                                    int32_t window) const
{
    const int32_t now = Now();
    // The latest hit is tested first: when even that is outside the window, the ring need not be
    // searched.
    if (now - m_lastMeleeHitTime > window)
    {
        return false;
    }
    for (const MeleeAttackerRecord& record : m_meleeAttackers)
    {
        // An id of 0 marks a slot that has not been filled.
        if (now - record.tick > window || record.entityID == 0)
        {
            continue;
        }
        for (const Entity* entity : group)
        {
            if (entity != nullptr && entity->GetID() == record.entityID)
            {
                return true;
            }
        }
    }
    return false;
}

void SquadCombatBehaviourExt::RecordJump()
{
    m_LastJumpTime = Now();
    // The ring keeps its records, but a hit time of 0 makes IsRecentMeleeAttacker answer false at
    // its first test once the current tick is larger than the window asked for.
    m_lastMeleeHitTime = 0;
    // Counted down by the execute step; until it reaches zero RecordMeleeAttacker ignores hits.
    m_meleeHistoryDisabledTicks = kJumpMeleeQuietTicks;
}

// Commands and targets

bool SquadCombatBehaviourExt::PerformCommand(const WorldCommand& command)
{
    if (SquadExtension::PerformCommand(command))
    {
        return true;
    }
    if (command.GetCommandID() != SCMD_Surprise)
    {
        return false;
    }
    SurpriseCommandData data;
    if (!ReadSurpriseCommandData(command, data))
    {
        return true;  // a short or damaged record changes nothing
    }
    // With the flag set, only an idle squad reacts. A busy one still answers true, so the command
    // counts as handled.
    if (data.flag && !IsSquadIdle(&GetSquad()))
    {
        return true;
    }
    // The old target is wiped before the position is set, so nothing of an earlier reaction
    // remains.
    m_ReactionTarget.Reset();
    m_ReactionTarget.SetPosition(data.position);
    m_ForceReactionCounter = 1;
    m_usePinnedReactionPlan = false;
    return true;
}

bool SquadCombatBehaviourExt::IsExcludedByExclusiveTarget(const Target& target) const
{
    if (!m_exclusiveTarget.IsSet())
    {
        return false;
    }
    // An entity and a squad differ in kind and would not compare equal, so membership decides:
    // members of the exclusive squad are allowed, while others, and an entity that no longer
    // resolves, are excluded.
    if (target.GetKind() == Target::TK_Entity && m_exclusiveTarget.GetKind() == Target::TK_Squad)
    {
        const Entity* entity = target.GetEntity();
        return entity == nullptr || entity->GetSquadID() != m_exclusiveTarget.GetObjectID();
    }
    return !(target == m_exclusiveTarget);
}

float SquadCombatBehaviourExt::GetAccuracyWindupMultiplier() const
{
    const SquadCombatBehaviourExtInfo& info = Info();
    // No wind-up means full accuracy, and the test also keeps the division below from dividing by
    // zero.
    if (info.accuracyWindup == 0)
    {
        return 1.0f;
    }
    const float initial = info.accuracyWindupInitial;
    // Rises in a straight line from the initial value to 1. With a wind-up of 40 and an initial
    // value of 0.5, 10 ticks give 10 / 40 * 0.5 + 0.5 = 0.625, and 40 ticks give 1.
    return static_cast<float>(m_accuracyWindupTicks) / static_cast<float>(info.accuracyWindup) *
               (1.0f - initial) +
           initial;
}

// A distance set on the squad wins; the marker value kUseBlueprintDistance sends the question to
// the blueprint. The next three getters follow the same rule with their own fields.
float SquadCombatBehaviourExt::GetMeleeLeashDistance() const
{
    return m_meleeLeashDistance != kUseBlueprintDistance
               ? m_meleeLeashDistance
               : BlueprintDistance("melee_leash_distance");
}

float SquadCombatBehaviourExt::GetMeleeIdleLeashDistance() const
{
    return m_meleeIdleLeashDistance != kUseBlueprintDistance
               ? m_meleeIdleLeashDistance
               : BlueprintDistance("melee_idle_leash_distance");
}

float SquadCombatBehaviourExt::GetIdleLeashDistance() const
{
    return m_idleLeashDistance != kUseBlueprintDistance ? m_idleLeashDistance
                                                        : BlueprintDistance("idle_leash_distance");
}

float SquadCombatBehaviourExt::GetCallForHelpDistance() const
{
    return m_callForHelpDistance != kUseBlueprintDistance
               ? m_callForHelpDistance
               : BlueprintDistance("call_for_help_distance");
}

// The flag is what says that an anchor exists, since the vector alone cannot tell an unset anchor
// from a real position.
void SquadCombatBehaviourExt::SetLeashAnchor(const Math::Vector3f& anchor)
{
    m_leashAnchor = anchor;
    m_hasLeashAnchor = true;
}

// Copies the blueprint's value over the squad's own, so any different value it held is lost.
void SquadCombatBehaviourExt::RefreshCanRetreat()
{
    m_canRetreat = Info().canRetreat;
}

// Sync, debug text, save

void SquadCombatBehaviourExt::GetSyncToken(CRCBlock& block) const
{
    // Names and values pair by position, in the order of the Add calls below. A field added to one
    // list and not the other shifts every name after it.
    static const CRCRun s_head{"ExtensionID",          "Type: SquadCombatBehaviourExt",
                               "CurrentCourage",       "SuppresionState",
                               "LastTimeSurprised",    "LastInCombatTime",
                               "LastBeSuppressedTime", "UsePinnedReactionPlan"};
    static const CRCRun s_middle{
        "m_ForceReactionCounter", "m_LastBeAttackedTime", "m_LastDoAttackTime",
        "m_bIsSurpriseEnabled",   "m_bWasHunkered",       "m_MoodMode",
        "m_lastIdleRetaliation",  "m_LastJumpTime",       "m_bBeserk",
        "m_exclusiveTarget"};
    static const CRCRun s_reaction{"", "m_ReactionTarget"};
    static const CRCRun s_memory{"", "m_attackMemory"};
    s_head.Add(block, GetTokenID(), CRCOpen{}, m_courage, m_suppressionState, m_lastTimeSurprised,
               m_lastInCombatTime, m_lastBeSuppressedTime, m_usePinnedReactionPlan);
    // Both memories go straight into the section opened by the head; the squad's own memory is
    // added again further down under its own name.
    m_attackMemory.GetSyncToken(block);
    m_allyAttackMemory.GetSyncToken(block);
    s_middle.Add(block, m_ForceReactionCounter, m_LastBeAttackedTime, m_LastDoAttackTime,
                 m_bIsSurpriseEnabled, m_bWasHunkered, m_MoodMode, m_lastIdleRetaliation,
                 m_LastJumpTime, m_bBeserk, CRCOpen{});
    m_exclusiveTarget.GetSyncToken(block);
    // Closes the section of the exclusive target and opens the one for the reaction target, so the
    // two lie side by side.
    s_reaction.Add(block, CRCClose{}, CRCOpen{});
    m_ReactionTarget.GetSyncToken(block);
    s_memory.Add(block, CRCClose{}, CRCOpen{});
    m_attackMemory.GetSyncToken(block);
    // The first pop closes the memory section, the second the type section that s_head opened.
    // Each open needs its match, or later entries would land inside this extension's section.
    PopCRCSection(block);
    PopCRCSection(block);
}

std::string SquadCombatBehaviourExt::GetDebugString() const
{
    const SquadCombatBehaviourExtInfo& info = Info();
    const char* status = m_suppressionState == SS_Normal       ? "Normal"
                         : m_suppressionState == SS_Suppressed ? "Suppressed"
                                                               : "";
    // snprintf cuts the text to this size and ends it properly if it should grow longer.
    char text[512];
    std::snprintf(text, sizeof(text),
                  "Status: %s \nCourage: %.2f / %.2f \nSuppression Resistance: %.2f%% \n"
                  "surprise_on(%d) surprise_time(%d)\nLast Melee Hit Time: %d\n"
                  "Melee history disabled ticks: %d\n",
                  status, static_cast<double>(m_courage), static_cast<double>(info.startingCourage),
                  static_cast<double>(info.suppressionResistance * 100.0f),
                  m_bIsSurpriseEnabled ? 1 : 0, m_lastTimeSurprised, m_lastMeleeHitTime,
                  m_meleeHistoryDisabledTicks);
    return text;
}

void SquadCombatBehaviourExt::SaveExt(fs::Chunky& chunky) const
{
    // The values carry no names, so LoadExt must read them in exactly this order and with the same
    // types. Adding or moving one needs a new layout version.
    chunky.WriteDataChunk("SCBE", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    for (const MeleeAttackerRecord& record : m_meleeAttackers)
    {
        out.WriteUInt32(record.entityID);
        out.WriteInt32(record.tick);
    }
    out.WriteInt32(m_meleeAttackerIndex);
    out.WriteInt32(m_lastMeleeHitTime);
    out.WriteInt32(m_meleeHistoryDisabledTicks);
    out.WriteFloat(m_courage);
    out.WriteInt32(m_suppressionState);
    out.WriteInt32(m_lastTimeSurprised);
    WriteSavedTarget(out, m_ReactionTarget);
    out.WriteInt32(m_ForceReactionCounter);
    out.WriteBool(m_usePinnedReactionPlan);
    // The order of this list is the order of ticks[0] to ticks[5] in LoadExt.
    for (int32_t tick : {m_lastInCombatTime, m_LastBeAttackedTime, m_LastDoAttackTime,
                         m_LastJumpTime, m_lastBeSuppressedTime, m_lastIdleRetaliation})
    {
        out.WriteInt32(tick);
    }
    out.WriteBool(m_bIsSurpriseEnabled);
    out.WriteBool(m_bWasHunkered);
    out.WriteInt32(m_MoodMode);
    out.WriteBool(m_bBeserk);
    out.WriteBool(m_canRetreat);
    for (float distance : {m_meleeLeashDistance, m_meleeIdleLeashDistance, m_idleLeashDistance,
                           m_callForHelpDistance})
    {
        out.WriteFloat(distance);
    }
    out.WriteFloat(m_leashAnchor.x);
    out.WriteFloat(m_leashAnchor.y);
    out.WriteFloat(m_leashAnchor.z);
    out.WriteBool(m_hasLeashAnchor);
    out.WriteFloat(m_leashRadius);
    m_attackMemory.Save(out);
    m_allyAttackMemory.Save(out);
    WriteSavedTarget(out, m_exclusiveTarget);
    out.WriteInt32(m_accuracyWindupTicks);
    // The flag tells the loader whether a modifier set follows; it comes last in the chunk.
    out.WriteBool(m_appliedModifiers != nullptr);
    if (m_appliedModifiers != nullptr)
    {
        m_appliedModifiers->Save(chunky);
    }
    chunky.PopChunk();
}

bool SquadCombatBehaviourExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    const auto known = [](uint32_t v) { return v == kSaveVersion || v == kFirstSaveVersion; };
    if (!known(version))
    {
        return false;
    }
    // The chunk's own version decides the layout read below, apart from the version passed in;
    // both must be known ones.
    const uint32_t layout = chunky.ReadDataChunk("SCBE", kSaveVersion).GetVersion();
    if (!known(layout))
    {
        chunky.PopChunk();
        return false;
    }
    // Everything is read into a copy first, so a damaged chunk changes nothing.
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    std::array<MeleeAttackerRecord, kMeleeRingSize> melee{};
    for (MeleeAttackerRecord& record : melee)
    {
        record.entityID = in.ReadUInt32();
        record.tick = in.ReadInt32();
    }
    const int32_t meleeIndex = in.ReadInt32();
    // The index is used unchecked to write into the ring on the next melee hit, so a value outside
    // it must not get through.
    if (meleeIndex < 0 || meleeIndex >= static_cast<int32_t>(kMeleeRingSize))
    {
        throw fs::Chunky::Exception("squad combat behaviour: melee ring index out of range");
    }
    const int32_t lastMeleeHit = in.ReadInt32();
    const int32_t meleeDisabled = in.ReadInt32();
    const float courage = in.ReadFloat();
    const int32_t state = in.ReadInt32();
    // Only the two known states are accepted.
    if (state != SS_Normal && state != SS_Suppressed)
    {
        throw fs::Chunky::Exception("squad combat behaviour: unknown suppression state");
    }
    const int32_t surprised = in.ReadInt32();
    const Target reaction = ReadSavedTarget(in, "squad combat behaviour");
    const int32_t force = in.ReadInt32();
    const bool pinned = in.ReadBool();
    int32_t ticks[6];
    for (int32_t& tick : ticks)
    {
        tick = in.ReadInt32();
    }
    const bool surpriseOn = in.ReadBool();
    const bool hunkered = in.ReadBool();
    const int32_t mood = in.ReadInt32();
    const bool berserk = in.ReadBool();
    const bool canRetreat = in.ReadBool();
    float distances[4];
    for (float& distance : distances)
    {
        distance = in.ReadFloat();
    }
    Math::Vector3f anchor;
    anchor.x = in.ReadFloat();
    anchor.y = in.ReadFloat();
    anchor.z = in.ReadFloat();
    const bool hasAnchor = in.ReadBool();
    // The first layout has no leash radius. Reading one there would take bytes of the attack
    // memory and shift everything after it, so the radius becomes 0.
    const float leashRadius = layout == kSaveVersion ? in.ReadFloat() : 0.0f;
    EntityMemory attackMemory;
    attackMemory.Load(chunky);
    EntityMemory allyMemory;
    allyMemory.Load(chunky);
    const Target exclusive = ReadSavedTarget(in, "squad combat behaviour");
    const int32_t windup = in.ReadInt32();
    std::unique_ptr<AppliedModifierSet> applied;
    if (in.ReadBool())
    {
        applied = ModMatchRules::Instance().MakeAppliedModifierSet();
        // If no set can be made, its data is left unread; being the last item, it takes no other
        // value with it when the chunk is popped.
        if (applied != nullptr)
        {
            applied->Load(chunky);
        }
    }
    chunky.PopChunk();

    // Reading is finished here, so the members change together or, after an exception above, not
    // at all.
    m_meleeAttackers = melee;
    m_meleeAttackerIndex = meleeIndex;
    m_lastMeleeHitTime = lastMeleeHit;
    m_meleeHistoryDisabledTicks = meleeDisabled;
    m_courage = courage;
    m_suppressionState = state;
    m_lastTimeSurprised = surprised;
    m_ReactionTarget = reaction;
    m_ForceReactionCounter = force;
    m_usePinnedReactionPlan = pinned;
    m_lastInCombatTime = ticks[0];
    m_LastBeAttackedTime = ticks[1];
    m_LastDoAttackTime = ticks[2];
    m_LastJumpTime = ticks[3];
    m_lastBeSuppressedTime = ticks[4];
    m_lastIdleRetaliation = ticks[5];
    m_bIsSurpriseEnabled = surpriseOn;
    m_bWasHunkered = hunkered;
    m_MoodMode = mood;
    m_bBeserk = berserk;
    m_canRetreat = canRetreat;
    m_meleeLeashDistance = distances[0];
    m_meleeIdleLeashDistance = distances[1];
    m_idleLeashDistance = distances[2];
    m_callForHelpDistance = distances[3];
    m_leashAnchor = anchor;
    m_hasLeashAnchor = hasAnchor;
    m_leashRadius = leashRadius;
    m_attackMemory = std::move(attackMemory);
    m_allyAttackMemory = std::move(allyMemory);
    m_exclusiveTarget = exclusive;
    m_accuracyWindupTicks = windup;
    m_appliedModifiers = std::move(applied);
    // Makes the SE_GameLoaded event keep the loaded courage and wind-up where it would otherwise
    // reset them.
    m_loadedFromSave = true;
    return true;
}

// Free functions

const ActionList& SelectSuppressionActions(const ModTuning::CombatInfo& combat, uint32_t gameType)
{
    // The mask is 0x2 | 0x8 = 0xA: game type 0x8 shares a bit with it and gets the campaign list,
    // while 0x4 & 0xA is 0 and selects the PvP list, as does a game type of 0.
    return (gameType & kCampaignGameTypes) != 0 ? combat.onSuppressionActions
                                                : combat.onSuppressionActionsPvP;
}

SquadCombatBehaviourExt* GetSquadCombatBehaviourExt(const Squad* squad)
{
    return QuerySquadExt6(squad);
}

// Null for a missing squad, controller or extension. GetSquadCombatBehaviourExt forwards here, so
// both names give the same answer.
SquadCombatBehaviourExt* QuerySquadExt6(const Squad* squad)
{
    return squad != nullptr && squad->GetController() != nullptr
               ? ExtensionCast<SquadCombatBehaviourExt*>(
                     squad->GetController()->QI(SEXTID_CombatBehaviour))
               : nullptr;
}

// A hit without an attacker still stamps the victim and costs it courage; only the memory and the
// messages to allies fall away, as OnAttackedBy ignores null.
void RecordSquadCombatHit(const Entity* attacker, const Entity& victim, float suppression)
{
    if (SquadCombatBehaviourExt* hit = GetSquadCombatBehaviourExt(GetEntitySquad(victim)))
    {
        hit->StampBeAttacked();
        hit->OnAttackedBy(attacker);
        // Lowers the courage and nothing more; whether the squad becomes suppressed is settled on
        // its next execute step.
        hit->ApplyCourageDamage(suppression);
    }
    if (attacker == nullptr)
    {
        return;
    }
    // Independent of the victim: the attacking squad is stamped even if the victim belongs to no
    // squad or its squad lacks this extension.
    if (SquadCombatBehaviourExt* hitter = GetSquadCombatBehaviourExt(GetEntitySquad(*attacker)))
    {
        hitter->StampDoAttack();
    }
}
