/*
 * Keeps the common state of one weapon on an entity: what it was ordered to attack, what it
 * engages, its ranges, cooldown, animation requests and saved record. An order enters through
 * AttackTarget into m_target, and UpdateTargets turns it into m_actualTarget, or scans for
 * something else when the order yields nothing. Both respect m_state: during windup or firing an
 * engaged target inside the leash is left alone and a new order waits. Tick runs Update unless the
 * weapon is paused, then applies any deferred animation state. Blueprint numbers come from
 * m_weaponBag, which may be null, and pass through the modifiers where they can change in play.
 */
#include "game/gamemod/simulation/weapon/weapon.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/format.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
// Rejects the kinds that have no position to aim at. IsEngagedWithinLeash and EngageTarget call
// GetPosition right after this test, so a new kind without a position must be added here.
bool HasAim(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    return kind != Target::TK_None && kind != Target::TK_Direction && kind != Target::TK_Player &&
           kind != Target::TK_Invalid;
}

// Weaker than HasAim: a direction or a player counts as real here although it offers no aim point.
bool IsReal(const Target& target)
{
    const Target::Kind kind = target.GetKind();  // a look-up of the object: asked once
    return kind != Target::TK_None && kind != Target::TK_Invalid;
}

// The returned text lives in `buffer` and lasts until the next call with the same buffer, so it
// has to be appended before another target is described.
const char* TargetText(const Target& target, std::string& buffer)
{
    buffer = IsReal(target) ? target.GetDebugString() : std::string("None");
    return buffer.c_str();
}
}  // namespace

Weapon::Weapon(EntityController& controller, const CombatExtInfo::WeaponEntry& entry,
               const CombatExtInfo::HardpointInfo& hardpoint)
    : m_controller(controller),
      m_entry(entry),
      m_hardpointIndex(hardpoint.index),
      m_weaponBag(entry.weapon != nullptr ? RequireWeaponBag(*entry.weapon) : nullptr),
      m_modifiers(MakeModifierEntries(kModifierCount))
{
    m_setupWeapon = m_weaponBag != nullptr && m_weaponBag->HasSetup();
    m_animState.owner = &controller.GetEntity();
    m_animState.weapon = m_weaponBag;
    m_ownerID = controller.GetEntity().GetID();
    m_animStateName = m_weaponBag != nullptr ? m_weaponBag->animStateName : dca::Key::INVALID;
}

Weapon::~Weapon()
{
    // The blueprint and the owner may be gone already: the set-up mark, the owner's id and the
    // state variable were taken at construction. A disabled set-up weapon keeps its pose.
    if (m_enabled || !m_setupWeapon)
    {
        ReturnToOffAtDestruction();
    }
    // Observers may detach themselves while they hear it.
    m_observers.Notify([this](IWeaponObserver& observer) { observer.OnWeaponDestroyed(*this); });
}

// Works from the values stored at construction and sends the state straight to the animator by
// owner id. RequestAnimState won't do here, because m_animState still points at an owner that may
// be gone.
void Weapon::ReturnToOffAtDestruction()
{
    if (m_animState.requested == 0)
    {
        return;
    }
    m_animState.requested = 0;
    m_animState.deferrals = 0;
    // The animation already shows state 0, so cancelling the outstanding request above was enough
    // and nothing is sent.
    if (m_animState.current == 0)
    {
        return;
    }
    m_animState.current = 0;
    // State 0 is "off" for melee and shooting blueprints alike.
    if (m_animStateName != dca::Key::INVALID)
    {
        AnimatorDispatch::Instance().SetState(m_ownerID, m_animStateName, WeaponStateKey(0, false),
                                              0.0f);
    }
}

// The cycle's shared steps

int32_t Weapon::Now() const
{
    return static_cast<int32_t>(g_World->GetTick());
}

void Weapon::StepHoldingFire()
{
    // Under manual fire with 0 rounds left the weapon goes on holding. It returns to idle once
    // FireRounds supplies a count or ExitManualFire ends the mode.
    if (!IsManualFire() || GetRoundsToFire() != 0)
    {
        SetWeaponState(WS_Idle);
    }
}

// Observers

void Weapon::AttachObserver(IWeaponObserver* observer)
{
    m_observers.AttachObserver(observer);
}

void Weapon::DetachObserver(IWeaponObserver* observer)
{
    m_observers.DetachObserver(observer);
}

// Flags

void Weapon::SetPaused(bool paused)
{
    if (m_paused == paused)
    {
        return;
    }
    m_paused = paused;
    // Pausing changes the pose but not m_state, so a weapon stopped in windup or firing resumes
    // there and just needs its animation state requested again. If Tick has disabled it in the
    // meantime, nothing is requested.
    if (paused)
    {
        ReturnToRest();
    }
    else if (m_state == WS_Windup || m_state == WS_Firing)
    {
        RequestAnimState(4);
    }
}

float Weapon::SumEnableCount(uint32_t index) const
{
    // The weapon's own count and the one found for its owner are simply added, so a negative count
    // on one side can be cancelled by a positive one on the other.
    return m_modifiers.GetEntry(index).enableCount +
           BlueprintCostModifiers::Instance().SumWeaponModifierEnableCount(
               &m_controller.GetEntity(), index);
}

float Weapon::ModifyValue(float value, uint32_t index) const
{
    return BlueprintCostModifiers::Instance().ModifyWeaponValue(
        &m_modifiers, GetWeaponKind(), value, &m_controller.GetEntity(), index);
}

bool Weapon::IsEnabled() const
{
    // A cleared m_enabled is final; modifiers can't switch the weapon back on.
    if (!m_enabled)
    {
        return false;
    }
    // The general count and the melee or ranged count share one sum. General -1 with ranged 0
    // disables a ranged weapon; general -1 with ranged +1 gives 0 and leaves it enabled.
    return SumEnableCount(kEnableModifier) +
               SumEnableCount(IsMelee() ? kEnableMeleeModifier : kEnableRangedModifier) >=
           0.0f;
}

// Sets just the weapon's own switch. IsEnabled can still answer false afterwards because of
// modifiers.
void Weapon::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
    {
        return;
    }
    m_enabled = enabled;
    if (m_weaponBag != nullptr && m_weaponBag->onEquipStateMachine != dca::Key::INVALID)
    {
        const dca::Key value = enabled ? m_weaponBag->onEquipValue : m_weaponBag->onUnequipValue;
        AnimatorDispatch::Instance().SetState(m_controller.GetEntity().GetID(),
                                              m_weaponBag->onEquipStateMachine, value, 0.0f);
    }
    // Sent after the flag has changed, so a hardpoint that queries the weapon during the event
    // sees the new value.
    NotifyHardPoint(WeaponHardPoint::WE_SetEnabled);
}

void Weapon::NotifyHardPoint(int32_t kind)
{
    if (m_hardPoint == nullptr)
    {
        return;
    }
    // Marks the weapon while the hardpoint reacts to the event. The flag goes into the sync token
    // but not into the saved record.
    m_modificationLock = true;
    m_hardPoint->NotifyWeaponEvent(kind);
    m_modificationLock = false;
}

// Ranges

float Weapon::GetMinRange() const
{
    return m_weaponBag != nullptr ? ModifyValue(m_weaponBag->rangeMin, kRangeModifier) : 0.0f;
}

float Weapon::GetMaxRange() const
{
    return m_weaponBag != nullptr ? ModifyValue(m_weaponBag->rangeMax, kRangeMaximumModifier)
                                  : 0.0f;
}

// Tells whether a shot under way should keep its target. AttackTarget then postpones a new order,
// and UpdateTargets leaves the targets untouched.
bool Weapon::IsEngagedWithinLeash() const
{
    if ((m_state != WS_Windup && m_state != WS_Firing) || !HasAim(m_actualTarget))
    {
        return false;
    }
    const Math::Vector3f d = m_actualTarget.GetPosition() - m_controller.GetEntity().GetPosition();
    // Compared as squares to spare the root. A maximum range of 40 gives a leash of 60: a target
    // 50 away is held (2500 < 3600), one at exactly 60 is not.
    const float leash = 1.5f * GetMaxRange();
    return d.x * d.x + d.y * d.y + d.z * d.z < leash * leash;
}

// Measures from `position`, which need not be where the owner stands, so a caller can test a spot
// before moving there.
bool Weapon::IsTargetInRange(const Math::Vector3f& position, const Target& target) const
{
    if (IgnoresRangeChecks())
    {
        return true;
    }
    Target measured = target;
    // Null unless the target is an entity that is there: one look-up for the garrison test.
    const Entity* entity = target.GetEntity();
    if (entity != nullptr && IsEntitySquadInHold(entity))
    {
        // A garrisoned target is measured by the entity that holds it. If no holder is found,
        // `measured` stays empty.
        measured.Reset();
        if (Entity* holder = GetEntityHolderEntity(*entity))
        {
            measured.SetEntity(*holder);
        }
    }
    if (!IsWithinDistShifted(m_controller.GetEntity(), position, measured, GetMaxRange()))
    {
        return false;
    }
    // A target inside the minimum is too close: with 10 and 40, a distance of 25 passes and 5
    // fails. A minimum of 0 or less skips the second test.
    const float minimum = GetMinRange();
    return !(minimum > 0.0f &&
             IsWithinDistShifted(m_controller.GetEntity(), position, measured, minimum));
}

// Targets

void Weapon::SetTarget(const Weapon& previous)
{
    // Takes over the order alone. The engaged target and the forced and cease-fire flags are not
    // copied, so this weapon makes its own choice in UpdateTargets.
    m_target = previous.m_target;
}

void Weapon::RefreshTargets()
{
    m_target.Refresh();
    m_actualTarget.Refresh();
}

void Weapon::AttackTarget(const Target& target, bool forced, bool ignoreCeaseFire)
{
    m_targetForced = forced;
    m_ignoreCeaseFire = ignoreCeaseFire;
    // An empty target skips the permission test and goes on to replace m_target, which is how an
    // order is withdrawn.
    if (IsReal(target) &&
        !CanEntityTargetWithAttack(target, &m_controller.GetEntity(), !IgnoresRelationship()))
    {
        return;
    }
    g_World->LogControl(FourLetterID("WSPT"));
    m_target = target;
    if (IsEngagedWithinLeash())
    {
        // The shot in progress finishes on its old target. UpdateTargets drops that target on the
        // first pass after the engagement ends or the leash is exceeded.
        m_retargetPending = true;
        return;
    }
    m_retargetPending = false;
    // Cleared first, or UpdateTargets could keep the old target when the new one can't be
    // attacked. Passing false keeps the order from triggering a scan.
    m_actualTarget.Reset();
    UpdateTargets(false);
}

// A weapon that tracks moving targets holds the target itself. Any other holds the position at
// this moment: an entity engaged at (10, 0, 5) that walks away is still shot at there.
void Weapon::EngageTarget(const Target& target)
{
    if (m_weaponBag != nullptr && m_weaponBag->aimAtMovingTargets)
    {
        m_actualTarget = target;
        return;
    }
    m_actualTarget.Reset();
    if (HasAim(target))
    {
        m_actualTarget.SetPosition(target.GetPosition());
    }
}

// Works in a fixed order: leave a running shot alone, drop an engaged target that no longer
// qualifies, try the ordered target, and finally scan if `allowSearch` permits.
void Weapon::UpdateTargets(bool allowSearch)
{
    const Entity& owner = m_controller.GetEntity();
    if (!owner.HasEntityFlag(Entity::EF_Spawned) || IsEngagedWithinLeash())
    {
        return;
    }
    // A fixed aim point is kept until the shot is over, even beyond the leash that the test above
    // applies.
    if ((m_state == WS_Windup || m_state == WS_Firing) && m_weaponBag != nullptr &&
        !m_weaponBag->aimAtMovingTargets && HasAim(m_actualTarget))
    {
        return;
    }
    // Reset here, after the early returns, so a pass that leaves a running shot alone also keeps
    // the last firing answer.
    m_previousFiringSolution = 0;
    if (m_retargetPending)
    {
        m_actualTarget.Reset();
        m_retargetPending = false;
    }
    const Squad* squad = GetEntitySquad(owner);
    // Cease fire binds squad members, unless the order overrides it or the weapon is fired
    // manually. It clears the engaged target but not m_target, so the order is taken up again once
    // cease fire ends.
    if (squad != nullptr && !m_ignoreCeaseFire && !m_manualFire)
    {
        const SquadCombatStanceExt* stance = GetSquadCombatStance(squad);
        if (stance != nullptr && stance->GetCeaseFire() > 0)
        {
            g_World->LogControl(FourLetterID("WTR1"));
            m_actualTarget.Reset();
            return;
        }
    }
    if (IsReal(m_actualTarget))
    {
        const Target::Kind kind = m_actualTarget.GetKind();
        bool keep = true;
        // Only entities and squads can die or despawn; other kinds go directly to CheckTarget.
        if (kind == Target::TK_Entity || kind == Target::TK_Squad)
        {
            keep = IsTargetAliveAndSpawned(m_actualTarget);
        }
        if (keep)
        {
            m_previousFiringSolution = CheckTarget(m_actualTarget);
            keep = m_previousFiringSolution == AT_CanAttack;
        }
        if (!keep)
        {
            g_World->LogControl(FourLetterID("WTR2"));
            m_actualTarget.Reset();
        }
    }
    if (m_actualTarget.GetKind() == Target::TK_Entity && squad != nullptr)
    {
        const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
        if (behaviour != nullptr && behaviour->IsExcludedByExclusiveTarget(m_actualTarget))
        {
            m_actualTarget.Reset();
        }
    }
    const Target::Kind primary = m_target.GetKind();
    if (primary == Target::TK_Position || primary == Target::TK_Entity)
    {
        if (m_target == m_actualTarget)
        {
            return;
        }
        const bool valid =
            primary == Target::TK_Position ||
            IsValidAttackTarget(m_target.GetEntity(), &owner, !IgnoresRelationship(), false, true);
        // A position needs no validity test. A valid forced order is engaged whatever CheckTarget
        // answers, and the answer stays in m_previousFiringSolution.
        if (valid)
        {
            const int32_t code = CheckTarget(m_target);
            m_previousFiringSolution = code;
            if (code == AT_CanAttack || m_targetForced)
            {
                g_World->LogControl(FourLetterID("WTS1"));
                EngageTarget(m_target);
                return;
            }
        }
    }
    else if (primary == Target::TK_Squad)
    {
        // A member of the ordered squad that survived the checks above is kept, so the weapon
        // doesn't hop between members on each pass.
        const Squad* targetSquad = m_target.GetSquad();
        if (m_actualTarget.GetKind() == Target::TK_Entity && targetSquad != nullptr &&
            m_actualTarget.GetEntity()->GetSquadID() == targetSquad->GetID())
        {
            return;
        }
        ScratchVector<Entity*> members = GetSquadMembersLent(targetSquad, false);
        // The loop takes the first member that can be attacked, so this shuffle decides which one
        // is chosen.
        ShuffleWeaponTargets(members.Get());
        for (Entity* member : members)
        {
            if (squad != nullptr &&
                !IsValidAttackTarget(member, &owner, !IgnoresRelationship(), false, true))
            {
                continue;
            }
            Target candidate;
            candidate.SetEntity(*member);
            const int32_t code = CheckTarget(candidate);
            if (code == AT_CanAttack)
            {
                g_World->LogControl(FourLetterID("WTS2"));
                m_previousFiringSolution = AT_CanAttack;
                EngageTarget(candidate);
                return;
            }
            // With nobody attackable, the highest answer is remembered: answers 1, 3 and 2, none
            // of them AT_CanAttack, leave 3.
            if (code > m_previousFiringSolution)
            {
                g_World->LogControl(FourLetterID("WTS3"));
                m_previousFiringSolution = code;
            }
        }
    }
    // A forced order blocks the scan even while it can't be engaged, so the weapon doesn't turn to
    // another target.
    if (IsReal(m_actualTarget) || m_targetForced || !allowSearch)
    {
        return;
    }
    const ModTuning::CombatInfo* tuning = GetCombatInfo();
    // At least 1, since the value is the divisor below.
    const int32_t scans = std::max(tuning != nullptr ? tuning->timeBetweenWeaponScans : 5, 1);
    // Adding the entity id spreads the scans over the ticks. With an interval of 5, entity 12
    // scans on ticks 3, 8 and 13, entity 13 on 2, 7 and 12.
    if ((owner.GetID() + g_World->GetTick()) % static_cast<uint32_t>(scans) == 0)
    {
        g_World->LogControl(FourLetterID("WTS4"));
        Target found;
        if (ScanForWeaponTarget(*this, m_target, found))
        {
            m_actualTarget = found;
        }
    }
}

// Null for a weapon that fires at a fixed point, even if its order names an entity.
Entity* Weapon::GetAttackTargetEntity() const
{
    if (m_weaponBag == nullptr || !m_weaponBag->aimAtMovingTargets)
    {
        return nullptr;
    }
    // A squad target names no entity of its own.
    Entity* entity =
        m_actualTarget.GetKind() == Target::TK_Entity ? m_actualTarget.GetEntity() : nullptr;
    if (entity != nullptr && m_weaponBag->familyBag != nullptr &&
        m_weaponBag->familyBag->attacksOccupants)
    {
        // An occupant takes the place of the entity holding it; when none is picked, the holder
        // itself is the answer.
        if (Entity* occupant = PickOccupantForAttacker(*entity, m_controller.GetEntity()))
        {
            return occupant;
        }
    }
    return entity;
}

const WeaponBag::Fx& Weapon::GetFx() const
{
    // Static because a reference is returned, and it must outlive the call for a weapon without a
    // blueprint.
    static const WeaponBag::Fx s_none;
    if (m_fxOverride.has_value())
    {
        return *m_fxOverride;
    }
    return m_weaponBag != nullptr ? m_weaponBag->fx : s_none;
}

// Manual fire

void Weapon::FireRounds(uint32_t count)
{
    // Replaces the count instead of adding to it: 5 rounds left and a call with 3 leave 3.
    m_roundsToFire = count;
    m_manualFire = true;
}

void Weapon::ExitManualFire()
{
    if (!m_manualFire)
    {
        return;
    }
    // The hardpoint hears of the exit while the mode and the remaining rounds are still set; the
    // observers hear of it after both are cleared.
    NotifyHardPoint(WeaponHardPoint::WE_ManualFireExited);
    m_manualFire = false;
    m_roundsToFire = 0;
    m_observers.Notify([this](IWeaponObserver& observer) { observer.OnManualFireExited(*this); });
}

void Weapon::NotifyShotFired()
{
    NotifyHardPoint(WeaponHardPoint::WE_Fired);
}

// The tick and the animation

void Weapon::Tick(bool switchPending)
{
    if (!m_paused)
    {
        Update();
    }
    else if (switchPending)
    {
        // Update doesn't run during a pause, so a pending switch disables the weapon here
        // directly.
        m_state = WS_Disabled;
    }
    // Runs during a pause too, because the rest pose requested by SetPaused may itself have been
    // deferred.
    ApplyDeferredWeaponAnimState(m_animState);
}

void Weapon::ReturnToRest()
{
    int32_t state = 0;
    if (m_currentWeapon)
    {
        const Entity& owner = m_controller.GetEntity();
        const bool tracking =
            m_weaponBag != nullptr && m_weaponBag->trackWhenIdle && IsEntityMoveStateRunning(owner);
        // Either condition is enough for state 6: the owner can use direct fire, or the weapon
        // tracks when idle and the owner is running. A weapon that isn't the current one rests in
        // state 0.
        state = CanWeaponEntityUseDirectFire(owner) || tracking ? 6 : 3;
    }
    RequestAnimState(state);
}

void Weapon::RequestAnimState(int32_t state)
{
    SetWeaponAnimState(state, m_animState);
}

// Setting up and tearing down count as set up unless `strict` is given. A weapon without a setup
// phase answers false, not true.
bool Weapon::IsSetUp(bool strict) const
{
    if (!IsSetupWeapon())
    {
        return false;
    }
    switch (m_state)
    {
        case WS_Disabled:
        case WS_TornDown:
            return false;
        case WS_Setup:
        case WS_TearDown:
            return !strict;
        default:
            return true;
    }
}

int32_t Weapon::GetCooldownTicks() const
{
    if (m_weaponBag == nullptr)
    {
        return 0;
    }
    // The modified cooldown is cut to whole ticks before the random factor, and the product is cut
    // again: 20.9 becomes 20, and a factor of 0.77 gives 15.4, so 15.
    const float base =
        std::trunc(ModifyValue(static_cast<float>(m_weaponBag->cooldown), kCooldownModifier));
    const ModTuning::CombatInfo* tuning = GetCombatInfo();
    // The tuning values are percentages. The defaults of 50 and 150 turn a cooldown of 20 into 10
    // to 30 ticks.
    const float low = (tuning != nullptr ? tuning->weaponCooldownRandomizationMin : 50.0f) * 0.01f;
    const float high =
        (tuning != nullptr ? tuning->weaponCooldownRandomizationMax : 150.0f) * 0.01f;
    // Each call draws anew, so ask once per cooldown and keep the result.
    const float spread = g_World->GetRandRange(low, high, FourLetterID("COOL"));
    return static_cast<int32_t>(spread * base);
}

// Includes the modifiers and may be fractional, unlike GetTeardownDuration, which returns the
// plain blueprint value.
float Weapon::GetTeardownTicks() const
{
    return m_weaponBag != nullptr
               ? ModifyValue(static_cast<float>(m_weaponBag->teardownTime), kTeardownModifier)
               : 0.0f;
}

bool Weapon::CannotFireWhileMoving() const
{
    const float count = SumEnableCount(kDisableMovingFiringModifier);
    // The blueprint flag decides when the count is 0. A count of -1 lets even a flagged weapon
    // fire on the move, and +1 stops an unflagged one.
    return m_weaponBag != nullptr && m_weaponBag->disableMovingFiring ? count >= 0.0f
                                                                      : count > 0.0f;
}

// Texts and the sync token

void Weapon::GetDebugString(std::string& text) const
{
    if (m_weaponBag != nullptr)
    {
        text += m_weaponBag->name;
    }
    text +=
        db::Format(" (%s)", m_entry.weapon != nullptr ? m_entry.weapon->GetFilename().c_str() : "");
    // The entity and the hardpoint name the weapon; no address reaches compared text.
    text += db::Format(" (entity %u, hardpoint %d)\n", m_controller.GetEntity().GetID(),
                       m_hardpointIndex);
    AppendStateDebug(text);
    std::string buffer;
    text += "\n Current Target: ";
    text += TargetText(m_actualTarget, buffer);
    text += "\n Primary Target: ";
    text += TargetText(m_target, buffer);
    text += "\n Actual Target: ";
    text += TargetText(m_actualTarget, buffer);
}

void Weapon::AppendStateDebug(std::string& text) const
{
    if (m_paused)
    {
        text += ", [STATE PAUSED]";
    }
    text += IsEnabled() ? ", [IsEnabled(): true]" : ", [IsEnabled(): false]";
}

void Weapon::GetSyncToken(CRCBlock& block) const
{
    // Labels and values pair up by position, so a new entry goes in the same place in both lists.
    // Targets add just their kind: two different entities look alike here.
    static const CRCRun s_run{"WeaponState",
                              "RoundsToFire",
                              "Paused",
                              "ManualFire",
                              "Enabled",
                              "HardPointIndex",
                              "WeaponChoiceID",
                              "PrimaryTargetType",
                              "ActualTargetType",
                              "WeaponModificationLock",
                              "m_ignoreRangeChecks",
                              "m_PreviousFiringSolutionResult"};
    s_run.Add(block, m_state, m_roundsToFire, m_paused, m_manualFire, m_enabled,
              static_cast<uint32_t>(m_hardpointIndex),
              m_entry.weapon != nullptr ? m_entry.weapon->GetID() : 0u,
              static_cast<uint32_t>(m_target.GetKind()),
              static_cast<uint32_t>(m_actualTarget.GetKind()), m_modificationLock,
              m_ignoreRangeChecks, static_cast<uint32_t>(m_previousFiringSolution));
}

// Persistence

void Weapon::SaveState(fs::ByteStreamAdapter& out) const
{
    // LoadState reads the same fields in this order and with these widths, and the record has no
    // field names, so both must change together.
    out.WriteInt32(m_state);
    out.WriteUInt32(m_roundsToFire);
    out.WriteBool(m_paused);
    out.WriteBool(m_manualFire);
    out.WriteBool(m_enabled);
    out.WriteBool(m_retargetPending);
    out.WriteBool(m_targetForced);
    out.WriteBool(m_ignoreCeaseFire);
    out.WriteBool(m_ignoreRangeChecks);
    out.WriteInt32(m_previousFiringSolution);
    out.WriteInt32(m_animState.current);
    out.WriteInt32(m_animState.requested);
    out.WriteInt32(m_animState.deferrals);
    WriteSavedTarget(out, m_target);
    WriteSavedTarget(out, m_actualTarget);
}

void Weapon::LoadState(fs::ByteStreamAdapter& in)
{
    // The test relies on WS_Disabled being the lowest state and WS_HoldingFire the highest; a
    // state added outside them would be refused on load.
    const int32_t state = in.ReadInt32();
    if (state < WS_Disabled || state > WS_HoldingFire)
    {
        throw fs::Chunky::Exception("WPST: weapon state out of range");
    }
    const uint32_t rounds = in.ReadUInt32();
    const bool paused = in.ReadBool();
    const bool manual = in.ReadBool();
    const bool enabled = in.ReadBool();
    const bool retarget = in.ReadBool();
    const bool forced = in.ReadBool();
    const bool ignoreCeaseFire = in.ReadBool();
    const bool ignoreRange = in.ReadBool();
    const int32_t solution = in.ReadInt32();
    const int32_t animCurrent = in.ReadInt32();
    const int32_t animRequested = in.ReadInt32();
    const int32_t animDeferrals = in.ReadInt32();
    const Target primary = ReadSavedTarget(in, "WPST");
    const Target actual = ReadSavedTarget(in, "WPST");
    // Everything is read into locals and checked before the first member is written, so a bad
    // record throws and leaves the weapon as it was. Refusing the largest deferral count leaves
    // room for one more increment without overflow.
    if (solution < 0 || solution > AT_CanAttack || animCurrent < 0 ||
        animCurrent >= WeaponAnimState::kStateCount || animRequested < 0 ||
        animRequested >= WeaponAnimState::kStateCount || animDeferrals < 0 ||
        animDeferrals == std::numeric_limits<int32_t>::max())
    {
        throw fs::Chunky::Exception("WPST: weapon value out of range");
    }
    // Plain assignments: no observer, hardpoint or animator is told about the restored values.
    m_state = state;
    m_roundsToFire = rounds;
    m_paused = paused;
    m_manualFire = manual;
    m_enabled = enabled;
    m_retargetPending = retarget;
    m_targetForced = forced;
    m_ignoreCeaseFire = ignoreCeaseFire;
    m_ignoreRangeChecks = ignoreRange;
    m_previousFiringSolution = solution;
    m_animState.current = animCurrent;
    m_animState.requested = animRequested;
    m_animState.deferrals = animDeferrals;
    m_target = primary;
    m_actualTarget = actual;
}

// Blueprint values

bool Weapon::IsMelee() const
{
    return m_weaponBag != nullptr && m_weaponBag->isMelee;
}

bool Weapon::IsSetupWeapon() const
{
    // Asks the blueprint itself, while the destructor uses the copy in m_setupWeapon.
    return m_weaponBag != nullptr && m_weaponBag->HasSetup();
}

bool Weapon::CanAttackGround() const
{
    // The match rule can grant ground attack to weapons whose blueprint lacks it, but not to one
    // without a blueprint.
    return m_weaponBag != nullptr &&
           (m_weaponBag->attackGround || ModMatchRules::Instance().DoAllWeaponsAttackGround());
}

int32_t Weapon::GetSetupDuration() const
{
    return m_weaponBag != nullptr ? m_weaponBag->setupTime : 0;
}

int32_t Weapon::GetTeardownDuration() const
{
    return m_weaponBag != nullptr ? m_weaponBag->teardownTime : 0;
}

float Weapon::GetSetupRotationRate() const
{
    return m_weaponBag != nullptr ? m_weaponBag->setupRotationRate : 0.0f;
}

bool Weapon::CanMeleeBuildings() const
{
    return m_weaponBag != nullptr && m_weaponBag->canMeleeBuildings;
}

float Weapon::GetDamageHp() const
{
    return m_weaponBag != nullptr ? m_weaponBag->damageHp : 0.0f;
}

bool Weapon::IgnoresRelationship() const
{
    // The family flag has the opposite sense, and callers negate this result again to pass "check
    // the relationship". Without a family the answer is false, so the relationship is checked.
    return m_weaponBag != nullptr && m_weaponBag->familyBag != nullptr &&
           !m_weaponBag->familyBag->checkTargetRelationship;
}

bool Weapon::IsAlwaysSetup() const
{
    return m_weaponBag != nullptr && m_weaponBag->alwaysSetup;
}

bool Weapon::AllowsAutomaticSetup() const
{
    return m_weaponBag != nullptr && m_weaponBag->allowAutomaticSetup;
}
