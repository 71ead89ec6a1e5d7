/*
 * Keeps one entity's weapons supplied with targets and decides, tick by tick, whether they may
 * fire. On SE_Execute it picks the live melee and ranged weapon off the hardpoints, works out
 * whether the entity may shoot, drops targets that no longer hold and then updates the hardpoints,
 * so weapons act on targets checked in the same tick. Orders and events change the targets, the
 * pause ticks and the switches in between, and a locked target outranks the primary one. The
 * stance weapon pointers only cache weapons the hardpoints own, so code that swaps or switches a
 * weapon has to refresh them.
 */
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/flagdata.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/synckillinfo.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/meleeweaponvalue.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/propertybags/fogofwarinfo.h"
#include "game/gamemod/simulation/propertybags/movingextinfo.h"
#include "game/gamemod/simulation/propertybags/posturelocomotiontable.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/propertybags/synckillextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/states/meleeopponents.h"
#include "game/gamemod/simulation/weapon/meleeweapon.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
constexpr uint32_t kShootEnableModifier = 15;          // "shoot_enable_modifier"
constexpr uint32_t kDisableMovingFiringModifier = 28;  // "disable_moving_firing_modifier"
constexpr int32_t kEntityStateIdle = 2;
constexpr int32_t kMeleeStance = 1;
constexpr size_t kMaxForcedWeaponName = 1023;  // a weapon blueprint's name

// 1 when the squad's combat stance fights in melee, else 0 (ranged).
int32_t SquadWeaponStance(const Squad* squad)
{
    // A squad without the stance extension counts as ranged, so callers need no case of their own
    // for it.
    const SquadCombatStanceExt* stance = GetSquadCombatStance(squad);
    return stance != nullptr && stance->GetEffectiveRangeStance() == kMeleeStance ? kMeleeStance
                                                                                  : 0;
}

// The squad fights in melee stance (its stance resolves to melee, which needs a melee member).
bool IsSquadInMeleeFight(const Squad* squad)
{
    return SquadWeaponStance(squad) == kMeleeStance;
}

// TK_None and TK_Invalid are treated alike: callers then fall through to their next choice, such
// as from the locked target to the primary one.
bool IsSet(const Target& target)
{
    const Target::Kind kind = target.GetKind();  // a look-up of the object: asked once
    return kind != Target::TK_None && kind != Target::TK_Invalid;
}

// The weapon must not be null. States 6 and 7 count as firing here; the range 6 to 8 that
// StopMeleeWeapons and IsAnyMeleeWeaponSwinging use also takes in one of the two cooling states.
bool IsFiring(const Weapon* weapon)
{
    return weapon->GetWeaponState() == 6 || weapon->GetWeaponState() == 7;
}

bool IsCooling(const Weapon* weapon)
{
    return weapon->GetWeaponState() == 8 || weapon->GetWeaponState() == 10;
}

// A hardpoint's current weapon swings or recovers from a swing: the entity animates a melee.
bool SwingsMelee(const WeaponHardPoint& hardpoint)
{
    // State 10 counts as well, through IsCooling, so this can still be true when
    // IsAnyMeleeWeaponSwinging, which stops at 8, already says no.
    const Weapon* weapon = hardpoint.GetCurrentWeapon();
    return weapon != nullptr && weapon->IsMelee() && weapon->IsEnabled() &&
           (IsFiring(weapon) || IsCooling(weapon));
}

// SetStanceWeapon asks a weapon to work out its state again only in states 4 and 11, so a change
// of stance doesn't disturb one that is firing or cooling.
bool IsWaiting(const Weapon* weapon)
{
    return weapon->GetWeaponState() == 4 || weapon->GetWeaponState() == 11;
}

}  // namespace

// Rows are postures and columns are paces. Posture 1 at pace 2 gives true, posture 0 allows pace 0
// alone, and posture 3 allows nothing. Both bounds are tested before the table is indexed, so an
// unknown posture or pace reads as "may not fire" and not past the end of the table.
bool CanFireInPostureAndPace(uint32_t posture, uint32_t pace)
{
    static constexpr bool kTable[4][6] = {
        {true, false, false, false, false, false},
        {true, false, true, true, false, false},
        {true, false, true, true, false, false},
        {false, false, false, false, false, false},
    };
    return posture < 4 && pace < 6 && kTable[posture][pace];
}

CombatExt::CombatExt(EntityController& controller)
    : EntityExtension(controller, EXTF_ExecuteAtStart)
{
    // Paired with the detach in the destructor: the controller is handed a bare pointer to this
    // object, which must not outlive it there.
    controller.AttachModObserver(this, kModEventMask);
}

CombatExt::~CombatExt()
{
    // Detaching comes before the hardpoints go, so a mod event raised while the weapons are being
    // destroyed can't reach OnModEvent with half of them gone.
    GetController().DetachModObserver(this);
    m_hardpoints.clear();
}

std::unique_ptr<Extension> CombatExt::Make(EntityController& controller,
                                           const EntityExtensionEntry&)
{
    return std::make_unique<CombatExt>(controller);
}

int32_t CombatExt::GetExtensionID() const
{
    return EXTID_Combat;
}

CombatExt* CombatExt::Of(const Entity& entity)
{
    return QueryEntityExt6(&entity);
}

// A null entity, an entity without a controller and one without the extension all give null, so
// callers need a single check.
CombatExt* QueryEntityExt6(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<CombatExt*>(controller->QI(EXTID_Combat))
                                 : nullptr;
}

// Hardpoints

void CombatExt::BuildHardpoints()
{
    // Runs when creation finishes and again at the start of a load. Without a blueprint or combat
    // info the entity simply ends up with no hardpoints, and the rest of the class copes with an
    // empty list.
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const CombatExtInfo* info = blueprint != nullptr ? QueryCombatExtInfo(*blueprint) : nullptr;
    if (info != nullptr)
    {
        for (const CombatExtInfo::HardpointInfo& hardpoint : info->hardpoints)
        {
            // An index that already has a hardpoint is skipped. That makes a second call harmless,
            // and when a blueprint lists one index twice the first entry stands.
            if (FindHardpoint(hardpoint.index) == nullptr)
            {
                m_hardpoints.push_back(
                    std::make_unique<WeaponHardPoint>(hardpoint, GetController(), m_activeWeapons));
            }
        }
    }
    m_targetIndividuals = false;
    RefreshStanceWeapons();
}

void CombatExt::UpdateHardpoints()
{
    // Cleared here and gathered over all hardpoints, so the flag describes the latest update only.
    // It goes into the sync token, which is why a load works it out again.
    m_animatingMelee = false;
    for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
    {
        // A hardpoint with neither a weapon table nor a current weapon has nothing to run. One
        // with a table but no weapon in hand is still updated.
        if (hardpoint->GetWeaponTable().empty() && hardpoint->GetCurrentWeapon() == nullptr)
        {
            continue;
        }
        hardpoint->Update();
        // Read after the update, so it reports the state the weapon has just entered and not the
        // one it left.
        m_animatingMelee = m_animatingMelee || SwingsMelee(*hardpoint);
    }
}

// The index is the one the blueprint gives the hardpoint, not its place in m_hardpoints; the two
// can differ. Null when no hardpoint has it.
WeaponHardPoint* CombatExt::FindHardpoint(int32_t index) const
{
    for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
    {
        if (hardpoint->GetIndex() == index)
        {
            return hardpoint.get();
        }
    }
    return nullptr;
}

// Looks at the weapon each hardpoint has in hand, and the first enabled melee one wins, in the
// order in which the blueprint lists the hardpoints. A disabled weapon is passed over, so the
// answer can change without any weapon being swapped.
WeaponHardPoint* CombatExt::FindMeleeHardpoint() const
{
    for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
    {
        const Weapon* weapon = hardpoint->GetCurrentWeapon();
        // The kind first: it is read off the blueprint, the enable counts are summed.
        if (weapon != nullptr && weapon->IsMelee() && weapon->IsEnabled())
        {
            return hardpoint.get();
        }
    }
    return nullptr;
}

WeaponHardPoint* CombatExt::FindRangedHardpoint() const
{
    for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
    {
        const Weapon* weapon = hardpoint->GetCurrentWeapon();
        if (weapon != nullptr && !weapon->IsMelee() && weapon->IsEnabled())
        {
            return hardpoint.get();
        }
    }
    return nullptr;
}

// Targets

void CombatExt::PropagateTarget(const Target& target, bool locked, bool forced)
{
    // Only the weapon in hand on each hardpoint is told. A weapon that comes in later has not
    // heard of the target, which is why OnModEvent pushes it again after a weapon change in melee.
    for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
    {
        if (Weapon* weapon = hardpoint->GetCurrentWeapon())
        {
            // AttackTarget takes the forced flag before the locked one, the reverse of this
            // method's own order. Swapping them would compile without a word, as both are bools.
            weapon->AttackTarget(target, forced, locked);
        }
    }
}

void CombatExt::ClearTargets()
{
    m_primaryTarget.Reset();
    m_lockedTarget.Reset();
    // The primary target was reset two lines up, so this hands the weapons an empty target and
    // makes them let go of the old one.
    PropagateTarget(m_primaryTarget, false, false);
}

// Ends a lock and sends the weapons back to the primary target, which SetTarget and
// TakeOrderedTarget keep up to date during the lock. If that is empty the weapons get an empty
// target. Without a lock nothing is pushed, so the weapons aren't disturbed.
void CombatExt::ClearForcedTarget()
{
    if (IsSet(m_lockedTarget))
    {
        m_lockedTarget.Reset();
        PropagateTarget(m_primaryTarget, false, false);
    }
}

// A locked target is stored apart from the primary one and goes straight to the weapons. An
// unlocked one is stored but held back while a lock stands. For example, with a lock on A,
// SetTarget(B, false, false) only remembers B; the weapons stay on A until ClearForcedTarget
// pushes B. A target equal to the stored one is not pushed again, whatever its forced flag.
void CombatExt::SetTarget(const Target& target, bool locked, bool forced)
{
    if (locked)
    {
        if (!(target == m_lockedTarget))
        {
            m_lockedTarget = target;
            PropagateTarget(target, true, forced);
        }
        return;
    }
    if (!(target == m_primaryTarget))
    {
        m_primaryTarget = target;
        if (!IsSet(m_lockedTarget))
        {
            PropagateTarget(target, false, forced);
        }
    }
}

// An order changes the primary target alone and can't break a lock. While one stands, the order
// waits in m_primaryTarget and takes effect when the lock ends.
void CombatExt::TakeOrderedTarget(const Target& target, bool forced)
{
    if (!(target == m_primaryTarget))
    {
        m_primaryTarget = target;
        if (!IsSet(m_lockedTarget))
        {
            PropagateTarget(target, false, forced);
        }
    }
}

// The weapon in use has the first say, since it may be on another target than the one ordered:
// first its target, then its actual target, then the lock, then the primary. The result may be an
// unset target, so callers have to test it.
Target CombatExt::GetTarget() const
{
    if (const Weapon* weapon = GetCurrentWeapon())
    {
        if (IsSet(weapon->GetTarget()))
        {
            return weapon->GetTarget();
        }
        if (IsSet(weapon->GetActualTarget()))
        {
            return weapon->GetActualTarget();
        }
    }
    return IsSet(m_lockedTarget) ? m_lockedTarget : m_primaryTarget;
}

// The pointer leads into the current weapon's own storage. Use it at once and don't keep it over a
// weapon change or an update.
const Target* CombatExt::GetCurrentWeaponTarget() const
{
    const Weapon* weapon = GetCurrentWeapon();
    return weapon != nullptr && IsSet(weapon->GetActualTarget()) ? &weapon->GetActualTarget()
                                                                 : nullptr;
}

// An entity in a squad is judged by what the squad as a whole can attack, not by its own weapons
// alone. Only an entity without a squad is tested by itself.
bool CombatExt::IsValidTarget(const Target& target) const
{
    const Entity& entity = GetEntity();
    if (const Squad* squad = GetEntitySquad(entity))
    {
        return CanSquadTargetWithAttack(squad, target, true, true, true);
    }
    return CanEntityTargetWithAttack(target, &entity, true);
}

// True for a hold that stands empty, is not shared and is not hostile to the owner. "Not hostile"
// is wider than "allied", so a hold that belongs to nobody's enemy counts too. Null and anything
// that isn't a hold give false.
bool CombatExt::IsEmptyFriendlyHold(const Entity* entity) const
{
    if (entity == nullptr || !HasHoldExtInfo(entity) || IsHoldOccupied(entity) ||
        IsSharedHold(entity))
    {
        return false;
    }
    const Player* player =
        g_World != nullptr ? g_World->GetPlayerFromID(GetEntity().GetOwnerID()) : nullptr;
    return !IsEntityHostileToPlayer(entity, player);
}

void CombatExt::ValidateTargets()
{
    const Entity& entity = GetEntity();
    // Knockback leaves before UpdateHardpoints as well, so for these ticks the weapons don't
    // advance at all and both targets are kept for afterwards.
    if (IsEntityInState(&entity, kEntityStateKnockback))
    {
        return;
    }
    // Every tick, so a target read back from a save says what the running one says.
    m_primaryTarget.Refresh();
    m_lockedTarget.Refresh();
    // The lock is tested before the primary target. Losing it alone hands the weapons back to the
    // primary, which the next test then judges.
    if (IsSet(m_lockedTarget) && !IsValidTarget(m_lockedTarget))
    {
        ClearForcedTarget();
    }
    // ClearTargets resets both targets, so an invalid primary takes a lock that is still valid
    // down with it.
    if (IsSet(m_primaryTarget) && !IsValidTarget(m_primaryTarget))
    {
        ClearTargets();
    }
    // A weapon that ignores relationships may well aim at a friendly hold. With one in hand on any
    // hardpoint the hold rules below are skipped, or they would take its target away each tick.
    // They are skipped under a lock too.
    const bool relationshipChecked =
        std::none_of(m_hardpoints.begin(), m_hardpoints.end(),
                     [](const std::unique_ptr<WeaponHardPoint>& hardpoint)
                     {
                         const Weapon* weapon = hardpoint->GetCurrentWeapon();
                         return weapon != nullptr && weapon->IgnoresRelationship();
                     });
    if (relationshipChecked && !IsSet(m_lockedTarget))
    {
        // GetTarget names one of these targets; which one asks the squad's stance, so it is
        // worked out only when one of them is a hold at all.
        const auto isHold = [](const Target& target) { return HasHoldExtInfo(target.GetEntity()); };
        bool anyHold = isHold(m_primaryTarget);
        for (const Weapon* weapon : {m_forcedWeapon, m_meleeWeapon, m_rangedWeapon})
        {
            anyHold = anyHold || (weapon != nullptr && (isHold(weapon->GetTarget()) ||
                                                        isHold(weapon->GetActualTarget())));
        }
        if (anyHold && IsEmptyFriendlyHold(GetTarget().GetEntity()))
        {
            ClearTargets();
        }
        // The primary needs a test of its own because GetTarget may have named the weapon's target
        // instead. It is read after the clear above, so what is examined is what was left
        // standing.
        const Entity* primary = m_primaryTarget.GetEntity();
        if (IsEmptyFriendlyHold(primary))
        {
            ClearTargets();
        }
        else if (primary != nullptr && IsEntitySquadInHold(primary))
        {
            // A target whose squad sits in a hold is kept only if this entity's squad sits in the
            // same one. In every other case the occupant is dropped as a target, including when
            // this entity's squad is in no hold, or in another.
            const SquadHoldableExt* own = GetSquadHoldableExt(GetEntitySquad(entity));
            const SquadHoldableExt* theirs = GetSquadHoldableExt(GetEntitySquad(*primary));
            const bool sameHold = own != nullptr && theirs != nullptr &&
                                  IsSquadInHold(GetEntitySquad(entity)) &&
                                  own->GetHoldEntityID() == theirs->GetHoldEntityID();
            if (!sameHold)
            {
                ClearTargets();
            }
        }
    }
    // This has to stay last: clearing a target pushes the change to the weapons, and the update
    // then runs them on what survived the checks.
    UpdateHardpoints();
}

// Weapons

void CombatExt::SetActiveWeapons(std::vector<Weapon*> weapons)
{
    // Replaces the list and picks the stance weapons anew. The first enabled weapon of each kind
    // wins and null entries are passed over. With no enabled weapon of a kind its pointer stays
    // null.
    m_activeWeapons = std::move(weapons);
    m_meleeWeapon = m_rangedWeapon = nullptr;
    for (Weapon* weapon : m_activeWeapons)
    {
        if (weapon == nullptr || !weapon->IsEnabled())
        {
            continue;
        }
        Weapon*& slot = weapon->IsMelee() ? m_meleeWeapon : m_rangedWeapon;
        if (slot == nullptr)
        {
            slot = weapon;
        }
    }
}

// The order is the forced weapon, then the melee weapon for a squad in melee stance, then the
// choice between the two when under melee attack. The forced weapon is returned without asking
// whether it is enabled. A null result is normal, and callers have to test for it.
Weapon* CombatExt::GetCurrentWeapon() const
{
    if (m_forcedWeapon != nullptr)
    {
        return m_forcedWeapon;
    }
    const Squad* squad = GetEntitySquad(GetEntity());
    if (IsSquadInMeleeFight(squad))
    {
        // A squad in melee stance doesn't fall back to the ranged weapon: a member without a live
        // melee weapon has no current weapon here.
        return m_meleeWeapon;
    }
    // Under melee attack an entity without a live melee weapon keeps its ranged one: it would
    // have no weapon at all otherwise.
    return m_meleeWeapon != nullptr && IsSquadUnderMeleeAttack(squad) ? m_meleeWeapon
                                                                      : m_rangedWeapon;
}

bool CombatExt::CurrentWeaponIgnoresRelationship() const
{
    const auto ignores = [](const Weapon* weapon)
    { return weapon != nullptr && weapon->IgnoresRelationship(); };
    // The current weapon is one of these three, so if none of them ignores relationships the
    // answer is no, and the look-up of the squad's stance is saved.
    if (!ignores(m_forcedWeapon) && !ignores(m_meleeWeapon) && !ignores(m_rangedWeapon))
    {
        return false;
    }
    return CombatWeaponsRecord::CurrentWeaponIgnoresRelationship();
}

// GetHardpointRecord chooses between the two lists by the same test, so an index below this count
// fits the list it reads. Change both together.
size_t CombatExt::GetHardpointRecordCount() const
{
    return m_hardpoints.empty() ? m_activeWeapons.size() : m_hardpoints.size();
}

CombatWeaponsRecord::Hardpoint CombatExt::GetHardpointRecord(size_t index) const
{
    if (m_hardpoints.empty())
    {
        const Weapon* weapon = m_activeWeapons[index];
        // The index must be below GetHardpointRecordCount, and an entry read this way must not be
        // null, though SetActiveWeapons accepts null entries.
        return {weapon->GetHardpointIndex(), weapon};
    }
    const WeaponHardPoint& hardpoint = *m_hardpoints[index];
    return {hardpoint.GetIndex(), hardpoint.GetCurrentWeapon()};
}

// The longest reach over the weapons in hand on all hardpoints, enabled or not and melee included.
// With ranges of 2, 35 and 20 it gives 35, and 0 when there is no weapon. GetCurrentWeaponMaxRange
// asks only the weapon in use.
float CombatExt::GetMaxWeaponRange() const
{
    float range = 0.0f;
    for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
    {
        if (const Weapon* weapon = hardpoint->GetCurrentWeapon())
        {
            range = std::max(range, weapon->GetMaxRange());
        }
    }
    return range;
}

float CombatExt::GetCurrentWeaponMaxRange() const
{
    const Weapon* weapon = GetCurrentWeapon();
    return weapon != nullptr ? weapon->GetMaxRange() : 0.0f;
}

float CombatExt::GetCurrentWeaponMinRange() const
{
    const Weapon* weapon = GetCurrentWeapon();
    return weapon != nullptr ? weapon->GetMinRange() : 0.0f;
}

// Picks the two stance weapons again. Needed whenever a weapon is swapped or switched, since the
// pointers are a cache and a weapon's enabled state decides whether it qualifies.
void CombatExt::RefreshStanceWeapons()
{
    if (m_hardpoints.empty())
    {
        // The parameter is taken by value, so the list is copied and put back as it was; the call
        // is made for the new choice of melee and ranged weapon.
        SetActiveWeapons(m_activeWeapons);
        return;
    }
    const WeaponHardPoint* melee = FindMeleeHardpoint();
    const WeaponHardPoint* ranged = FindRangedHardpoint();
    m_meleeWeapon = melee != nullptr ? melee->GetCurrentWeapon() : nullptr;
    m_rangedWeapon = ranged != nullptr ? ranged->GetCurrentWeapon() : nullptr;
}

void CombatExt::SetWeaponsDisabled(bool disabled)
{
    // The flag records that all hardpoints were switched off together. OnExecute reads it to tell
    // whether something has armed a dead entity again.
    m_weaponsDisabled = disabled;
    for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
    {
        hardpoint->SetDisabled(disabled);
    }
}

void CombatExt::SetRangedMode(bool ranged)
{
    // Cleared although one kind of hardpoint ends up disabled below: the flag stands for "all
    // off", which is no longer so.
    m_weaponsDisabled = false;
    for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
    {
        const Weapon* weapon = hardpoint->GetCurrentWeapon();
        const bool melee = weapon != nullptr && weapon->IsMelee();
        // With ranged true, a melee hardpoint gets SetDisabled(true) and a ranged one
        // SetDisabled(false); with ranged false it is the reverse. A hardpoint without a weapon
        // goes with the ranged ones.
        hardpoint->SetDisabled(melee ? ranged : !ranged);
    }
}

void CombatExt::SetExecuteEnabled(bool enabled)
{
    // The wish is stored even if the weapons can't be armed yet, so callers can pass
    // m_enableExecute back in to have the other conditions weighed again. For example, enabling
    // with 3 pause ticks left sets the flag but keeps the weapons off; when the ticks reach 0,
    // OnExecute calls this again and they come on.
    m_enableExecute = enabled;
    if (enabled && !m_suspended && m_enableExecuteOnPosture && m_combatTicks <= 0)
    {
        SetRangedMode(!m_inMelee);
    }
    else
    {
        SetWeaponsDisabled(true);
    }
}

void CombatExt::SetStanceWeapon(int32_t stance)
{
    // Marks come off all weapons in hand before one goes on, so no more than one of them stays
    // marked. The new mark is taken from m_meleeWeapon or m_rangedWeapon, so refresh those first
    // if a weapon has changed.
    for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
    {
        if (Weapon* weapon = hardpoint->GetCurrentWeapon())
        {
            weapon->SetStanceWeapon(false);
            if (IsWaiting(weapon))
            {
                weapon->RefreshStanceState();
            }
        }
    }
    // Any stance other than 1 selects the ranged weapon, including odd values from a
    // CMD_SetWeaponStance order. If the pointer is null, no weapon stays marked.
    Weapon* marked = stance == kMeleeStance ? m_meleeWeapon : m_rangedWeapon;
    if (marked != nullptr)
    {
        marked->SetStanceWeapon(true);
        if (IsWaiting(marked))
        {
            marked->RefreshStanceState();
        }
    }
}

void CombatExt::SetAllWeaponsActive(bool active)
{
    // Walks over a copy, so the loop stays valid should switching a weapon change m_activeWeapons.
    for (Weapon* weapon : std::vector<Weapon*>(m_activeWeapons))
    {
        weapon->SetEnabled(active);
    }
    // The enabled states have just changed, and a stance pointer may now name a disabled weapon or
    // miss one that came on.
    RefreshStanceWeapons();
}

// Switches the weapons off and stops the extension's execution. Without OnExecute the pause ticks
// stand still and no target is checked until execution comes back. An entity that isn't alive and
// spawned has only its weapons switched.
void CombatExt::DisableCombat()
{
    SetWeaponsDisabled(true);
    if (GetEntity().IsAliveAndSpawned())
    {
        GetController().DisableExtensionExecute(EXTID_Combat);
    }
}

void CombatExt::EnableCombat()
{
    // Frees melee and ranged hardpoints alike, without the choice between them that SetRangedMode
    // makes.
    SetWeaponsDisabled(false);
    if (GetEntity().IsAliveAndSpawned())
    {
        GetController().EnableExtensionExecute(EXTID_Combat);
    }
}

// Judged by the first hardpoint with an enabled ranged weapon in hand. Every weapon that hardpoint
// owns is asked, not only the one in hand, and accessories don't count.
bool CombatExt::CanAttackGround() const
{
    const WeaponHardPoint* ranged = FindRangedHardpoint();
    if (ranged == nullptr)
    {
        return false;
    }
    return std::any_of(ranged->GetWeapons().begin(), ranged->GetWeapons().end(),
                       [](const std::unique_ptr<Weapon>& weapon) {
                           return weapon->GetEntry().type != CombatExtInfo::kTypeAccessory &&
                                  weapon->CanAttackGround();
                       });
}

void CombatExt::StopMeleeWeapons()
{
    for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
    {
        Weapon* weapon = hardpoint->GetCurrentWeapon();
        if (weapon == nullptr || !weapon->IsMelee())
        {
            continue;
        }
        auto* melee = dynamic_cast<MeleeWeapon*>(weapon);
        const int32_t state = weapon->GetWeaponState();
        // A weapon in mid-swing is only told to pause afterwards, so the blow that has begun is
        // carried through. All other melee weapons are switched off on the spot, and so is a
        // swinging one that isn't a MeleeWeapon, as it has no such flag.
        if (melee != nullptr && state >= 6 && state <= 8)
        {
            melee->pauseWeaponAfterSwing = true;
        }
        else
        {
            weapon->SetEnabled(false);
        }
    }
}

void CombatExt::RestoreStoppedMeleeWeapons()
{
    for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
    {
        Weapon* weapon = hardpoint->GetCurrentWeapon();
        if (weapon == nullptr || !weapon->IsMelee() || weapon->IsSetupWeapon())
        {
            continue;
        }
        // Which of the two ways stopped a weapon isn't recorded, so both are undone: the pause
        // flag is cleared and the weapon is enabled.
        if (auto* melee = dynamic_cast<MeleeWeapon*>(weapon))
        {
            melee->pauseWeaponAfterSwing = false;
        }
        weapon->SetEnabled(true);
    }
    RefreshStanceWeapons();
}

// True as well for an entity that has no melee weapon at all, so it can't be used to ask whether
// one exists.
bool CombatExt::AreMeleeWeaponsDisabled() const
{
    return std::none_of(m_activeWeapons.begin(), m_activeWeapons.end(),
                        [](const Weapon* weapon)
                        { return weapon != nullptr && weapon->IsMelee() && weapon->IsEnabled(); });
}

bool CombatExt::IsAnyMeleeWeaponSwinging() const
{
    return std::any_of(m_hardpoints.begin(), m_hardpoints.end(),
                       [](const std::unique_ptr<WeaponHardPoint>& hardpoint)
                       {
                           const Weapon* weapon = hardpoint->GetCurrentWeapon();
                           const int32_t state = weapon != nullptr ? weapon->GetWeaponState() : 0;
                           return weapon != nullptr && weapon->IsMelee() && state >= 6 &&
                                  state <= 8;
                       });
}

void CombatExt::SetMeleeMode(bool melee)
{
    // The mode is remembered even when the weapons may not be switched now. Whoever arms them
    // later goes by m_inMelee: SetExecuteEnabled calls SetRangedMode(!m_inMelee).
    m_inMelee = melee;
    if (!m_suspended && m_enableExecute && m_enableExecuteOnPosture && m_combatTicks <= 0)
    {
        SetRangedMode(!melee);
    }
}

// Suspensions don't nest: a second Suspend does nothing, and a single Resume ends them however
// many there were.
void CombatExt::Suspend()
{
    if (m_suspended)
    {
        return;
    }
    m_suspended = true;
    DisableCombat();
}

void CombatExt::Resume()
{
    if (!m_suspended)
    {
        return;
    }
    m_suspended = false;
    if (GetEntity().IsAliveAndSpawned())
    {
        GetController().EnableExtensionExecute(EXTID_Combat);
    }
    // Goes through SetExecuteEnabled and not EnableCombat, so posture, pause ticks and melee mode
    // still decide what comes on. The ticks don't run down during a suspension: 5 left at Suspend
    // are still 5 here, unless a locomotion change or a pivot has set them anew.
    SetExecuteEnabled(m_enableExecute);
}

// Gives the damage of the first enabled melee weapon among all that the hardpoints own, in hand or
// not, and 0 when there is none.
float GetMeleeWeaponBlueprintValue(const CombatExt& combat)
{
    for (size_t index = 0; index < combat.GetHardpointCount(); ++index)
    {
        for (const auto& weapon : combat.GetHardpointAt(index)->GetWeapons())
        {
            if (weapon->IsEnabled() && weapon->IsMelee())
            {
                return weapon->GetDamageHp();
            }
        }
    }
    return 0.0f;
}

float CombatExt::GetSyncKillChance() const
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const SyncKillExtInfo* info = blueprint != nullptr ? QuerySyncKillExtInfo(*blueprint) : nullptr;
    if (info == nullptr)
    {
        return 0.0f;
    }
    // A negative override means there is none, while 0 is a real one that rules the sync kill out.
    // An entity whose blueprint lacks the sync-kill info gets 0 above, whatever the override says.
    return m_syncKillChanceOverride >= 0.0f ? m_syncKillChanceOverride : info->chance;
}

// The lists are kept by pointer and not owned, so whoever adds one has to remove it before it is
// destroyed. A list is held once per stance: after two adds a single remove takes it out. A stance
// out of range or a null list is ignored.
void CombatExt::AddExtraOnHitActions(int32_t stance, const ActionList* actions)
{
    if (stance < 0 || stance >= kOnHitStances || actions == nullptr)
    {
        return;
    }
    std::vector<const ActionList*>& lists = m_extraOnHitActions[stance];
    if (std::find(lists.begin(), lists.end(), actions) == lists.end())
    {
        lists.push_back(actions);
    }
}

void CombatExt::RemoveExtraOnHitActions(int32_t stance, const ActionList* actions)
{
    if (stance < 0 || stance >= kOnHitStances)
    {
        return;
    }
    std::vector<const ActionList*>& lists = m_extraOnHitActions[stance];
    lists.erase(std::remove(lists.begin(), lists.end(), actions), lists.end());
}

void CombatExt::RunExtraOnHitActions(int32_t stance, const Target& target) const
{
    if (stance < 0 || stance >= kOnHitStances)
    {
        return;
    }
    // A copy, because an action may add or remove lists for the same stance while they run, which
    // would break a loop over the member itself.
    const std::vector<const ActionList*> lists = m_extraOnHitActions[stance];
    for (const ActionList* actions : lists)
    {
        ExecuteActionList(ActionExecuteContext(), *actions, ConstOwnerPointer(&GetEntity()), target,
                          3);
    }
}

void RefreshSetupWeaponsActive(Entity& entity)
{
    CombatExt* combat = CombatExt::Of(entity);
    if (combat == nullptr)
    {
        return;
    }
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    for (Weapon* weapon : std::vector<Weapon*>(combat->GetActiveWeapons()))
    {
        // A setup weapon is switched off whatever the modifiers say; the rest of the loop is for
        // weapons that need no setting up.
        if (weapon->IsSetupWeapon())
        {
            weapon->SetEnabled(false);
            continue;
        }
        // The modifiers work on a base of 0, and the sign of the result decides. Below 0 the
        // weapon is on, even if its own bag forbids firing on the move; above 0 it is off; at
        // exactly 0 the bag decides, and a weapon without a bag is on.
        const float disabling =
            modifiers.ModifyWeaponValue(weapon->GetModifierTable(), weapon->IsMelee() ? 0 : 1, 0.0f,
                                        &entity, kDisableMovingFiringModifier);
        const WeaponBag* bag = weapon->GetWeaponBag();
        weapon->SetEnabled(disabling < 0.0f ||
                           (disabling == 0.0f && (bag == nullptr || !bag->disableMovingFiring)));
    }
}

void RefreshSquadSetupWeaponsActive(const Squad& squad)
{
    for (Entity* member : GetSquadMembers(&squad, false))
    {
        RefreshSetupWeaponsActive(*member);
    }
}

// A non-zero flag outranks the mode and forces the weapons torn down. Otherwise mode 1 requests a
// setup and any other mode a teardown. Weapons that need no setup are left alone.
void CombatExt::SetSetupWeaponsMode(int32_t mode, int32_t flag)
{
    for (Weapon* weapon : std::vector<Weapon*>(m_activeWeapons))
    {
        if (!weapon->IsSetupWeapon())
        {
            continue;
        }
        if (flag != 0)
        {
            weapon->ForceTornDown();
        }
        else if (mode == 1)
        {
            weapon->RequestSetup();
        }
        else
        {
            weapon->RequestTeardown();
        }
    }
}

// setUp outranks tearDown, and both false is a command of its own: it forces the weapons torn
// down, where tearDown alone only requests it.
void NotifySetupWeapons(Entity& entity, bool setUp, bool tearDown)
{
    CombatExt* combat = CombatExt::Of(entity);
    if (combat == nullptr)
    {
        return;
    }
    for (Weapon* weapon : std::vector<Weapon*>(combat->GetActiveWeapons()))
    {
        if (!weapon->IsSetupWeapon())
        {
            continue;
        }
        if (setUp)
        {
            weapon->ForceSetUp();
        }
        else if (tearDown)
        {
            weapon->RequestTeardown();
        }
        else
        {
            weapon->ForceTornDown();
        }
    }
}

void ForceTearDownUnpackedWeapons(Entity& entity)
{
    if (!CanEntityFireWithoutSetup(&entity, false, true))
    {
        // Both flags false selects ForceTornDown, not the teardown request.
        NotifySetupWeapons(entity, false, false);
    }
}

void NotifyGroupSetupWeapons(const std::vector<Entity*>& entities, bool setUp, bool tearDown)
{
    for (Entity* entity : entities)
    {
        if (entity != nullptr)
        {
            NotifySetupWeapons(*entity, setUp, tearDown);
        }
    }
}

// Events

void CombatExt::OnEvent(const SimEvent& event)
{
    // The base class handles the event first, so the cases below build on what it has done.
    EntityExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_Placed:
            // An entity placed without a squad is only reported. It keeps working, but no weapon
            // is marked for a stance here.
            if (GetEntitySquad(GetEntity()) == nullptr)
            {
                const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
                dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                      blueprint != nullptr ? blueprint->GetFilename().c_str() : "",
                                      "Entity placed without a squad!");
            }
            else
            {
                SetStanceWeapon(SquadWeaponStance(GetEntitySquad(GetEntity())));
            }
            break;
        case SimEvent::SE_Killed:
            // The wish to fire has to go too, not just the weapons: a later locomotion change
            // passes m_enableExecute back to SetExecuteEnabled and would arm the body again.
            m_enableExecute = false;
            SetWeaponsDisabled(true);
            break;
        case SimEvent::SE_Execute:
            OnExecute();
            break;
        case SimEvent::SE_CreationFinished:
            BuildHardpoints();
            break;
        case SimEvent::SE_OwnerNoticeApplied:
            for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
            {
                const Weapon* weapon = hardpoint->GetCurrentWeapon();
                if (weapon == nullptr)
                {
                    continue;
                }
                // The blueprint is fetched while the weapon is still there, since the weapon
                // pointer can't be relied on after ClearWeapon. The hardpoints are updated with
                // the slot cleared, and only then is the same blueprint set again. That update
                // runs over all hardpoints, once for each weapon replaced.
                const PropertyBagGroup* blueprint = weapon->GetWeaponGroup();
                hardpoint->ClearWeapon();
                UpdateHardpoints();
                hardpoint->SetWeapon(blueprint, false, false);
            }
            break;
        case SimEvent::SE_GameLoaded:
            // A lock that came with the save is lifted once the game has loaded. The flag is
            // cleared so that the next save doesn't carry it on.
            if (m_combatLocked)
            {
                EnableCombat();
                m_combatLocked = false;
            }
            break;
        default:
            break;
    }
}

void CombatExt::OnExecute()
{
    Entity& entity = GetEntity();
    // Weapons may have been switched since the last tick, and everything below goes by these
    // pointers.
    RefreshStanceWeapons();
    bool expired = false;
    if (m_combatTicks > 0)
    {
        --m_combatTicks;
        // True only in the tick in which the pause runs out. A pause of 5 is counted down by five
        // calls, and the fifth arms the weapons.
        expired = m_combatTicks == 0;
    }
    // A dead body fires nothing, whatever switched its weapons on again after it died (a
    // throw's landing, the melee state's end): it would fight on until its corpse is gone.
    const bool alive = entity.HasEntityFlag(Entity::EF_Alive);
    const bool wanted = alive &&
                        BlueprintCostModifiers::Instance().IsEntityModifierEnabled(
                            &entity, kShootEnableModifier, true) &&
                        !IsEntityUnconscious(&entity) && !IsEntityUnderConstruction(entity);
    // Three reasons to set the weapons again. The end of a pause needs it though the wish hasn't
    // changed, because SetExecuteEnabled kept them off during the pause. A changed wish is the
    // usual case. The last catches a dead body whose weapons were armed behind this method's back,
    // which m_weaponsDisabled shows.
    if (expired || m_enableExecute != wanted || (!alive && !m_weaponsDisabled))
    {
        SetExecuteEnabled(wanted);
    }
    // After the switches are set, because this ends by updating the hardpoints and they should run
    // with this tick's settings.
    ValidateTargets();
    m_firstExecute = false;
    const uint32_t tick = g_World != nullptr ? g_World->GetTick() : 0;
    // Adding the ID spreads the work: entities with neighbouring IDs get their turn in
    // neighbouring ticks. With a period of 10, for example, entity 7 would come up at ticks 3, 13
    // and 23.
    if ((entity.GetID() + tick) % kAutoFacePeriod == 0)
    {
        const PropertyBagGroup* blueprint = entity.GetBlueprint();
        const MovingExtInfo* moving =
            blueprint != nullptr ? QueryMovingExtInfo(*blueprint) : nullptr;
        AutoFaceWeaponTarget(entity,
                             moving != nullptr && moving->combatHackAvoidFacingAverageSquadPos);
    }
}

void CombatExt::OnModEvent(const ModEvent& event)
{
    switch (event.kind)
    {
        case ModEvent_EntityWeaponChange:
            // Comes before SetStanceWeapon, which marks whatever these pointers name and would
            // otherwise mark the weapon that was just replaced.
            RefreshStanceWeapons();
            if (const Squad* squad = GetEntitySquad(GetEntity()))
            {
                SetStanceWeapon(SquadWeaponStance(squad));
            }
            // The new weapon has not been given the target, and its hardpoint may still be
            // switched for the other mode, so a melee in progress gets both applied again.
            if (IsEntityInState(&GetEntity(), kEntityStateMelee))
            {
                PropagateTarget(m_primaryTarget, false, false);
                SetRangedMode(!m_inMelee);
            }
            break;
        case ModEvent_EntityLocomotionChange:
        {
            const auto& change = static_cast<const EntityLocomotionChangeEvent&>(event);
            const PostureLocomotionTable* table =
                BlueprintAccess::Instance().GetPostureLocomotion(GetEntity().GetBlueprint());
            // Without a posture table there is no pause, and the new posture and pace alone decide
            // whether the entity may fire.
            const float seconds = table != nullptr ? table->GetWeaponPauseSeconds(
                                                         change.transitionA, change.transitionB,
                                                         change.transitionC, change.transitionD)
                                                   : 0.0f;
            OnLocomotionChange(change.transitionC, change.transitionD, seconds);
            break;
        }
        case ModEvent_EntityPivotStart:
            OnPivotStart(static_cast<const EntityPivotStartEvent&>(event).duration);
            break;
        default:
            break;
    }
}

void CombatExt::OnLocomotionChange(uint32_t newPosture, uint32_t newPace, float transitionSeconds)
{
    // Posture and pause are both set before SetExecuteEnabled, which reads them. The wish itself
    // doesn't change and is passed back in just to have them weighed again.
    m_enableExecuteOnPosture = CanFireInPostureAndPace(newPosture, newPace);
    // Ten ticks make a second and fractions are cut off: 0.25 s gives 2 ticks and 0.05 s gives
    // none. The new pause replaces what is left of an old one and isn't added to it.
    m_combatTicks = transitionSeconds > 0.0f ? static_cast<int32_t>(transitionSeconds * 10.0f) : 0;
    SetExecuteEnabled(m_enableExecute);
}

void CombatExt::OnPivotStart(float durationSeconds)
{
    const float ticks = durationSeconds * 10.0f;
    // Not a number and negative durations give no pause; the cast stays inside int32.
    m_combatTicks = ticks > 0.0f ? static_cast<int32_t>(std::min(ticks, 2.0e9f)) : 0;
    if (m_combatTicks > 0)
    {
        // m_enableExecute is left as it was, so OnExecute can bring the weapons back when the
        // pause runs out.
        SetWeaponsDisabled(true);
    }
    else
    {
        SetRangedMode(!m_inMelee);
    }
}

// Commands

bool CombatExt::ReadAttackTarget(const WorldCommand& command, Target& out)
{
    // The data kind is checked before the payload is read, as a command may carry another type.
    // The output is written on success only, so a caller's target is left alone when the order is
    // refused.
    SingleTargetData data;
    if (!IsCustomDataKindOf<SingleTargetData>(command.GetCustomDataKind()) ||
        !SingleTargetData::Read(command, data))
    {
        return false;
    }
    const Target::Kind kind = data.GetTarget().GetKind();
    if (kind != Target::TK_Position && kind != Target::TK_Entity && kind != Target::TK_Squad)
    {
        dbTracef("SIM -- CombatExt: an attack order on a target of kind %u is ignored",
                 static_cast<unsigned>(kind));
        return false;
    }
    out = data.GetTarget();
    return true;
}

bool CombatExt::ReadWeaponStance(const WorldCommand& command, int32_t& out)
{
    FlagData data;
    if (!IsCustomDataKindOf<FlagData>(command.GetCustomDataKind()) ||
        !FlagData::Read(command, data))
    {
        return false;
    }
    // The stance travels as the plain flags value and isn't range-checked here; SetStanceWeapon
    // takes anything but 1 as ranged.
    out = static_cast<int32_t>(data.GetFlags());
    return true;
}

// Returns true on every path, also when the order can't be read or is dropped, so an attack order
// counts as dealt with and isn't offered as unhandled.
bool CombatExt::PerformAttack(const WorldCommand& command, bool forced)
{
    Target target;
    if (!ReadAttackTarget(command, target))
    {
        return true;
    }
    // A ground attack from an entity that can't make one is swallowed, and the current target
    // stays as it is.
    if (target.GetKind() == Target::TK_Position && !CanAttackGround())
    {
        return true;
    }
    if (g_World != nullptr)
    {
        g_World->LogControl(FourLetterID(forced ? "CST1" : "CST0"));
    }
    TakeOrderedTarget(target, forced);
    return true;
}

bool CombatExt::PerformCommand(const WorldCommand& command)
{
    Entity& entity = GetEntity();
    switch (command.GetCommandID())
    {
        case CMD_DefaultAction:
        {
            Target target;
            // Only an entity that may be attacked is taken. Anything else returns false, leaving
            // the default action to others.
            if (!ReadAttackTarget(command, target) || target.GetKind() != Target::TK_Entity ||
                !IsValidAttackTarget(target.GetEntity(), &entity, true, true, true))
            {
                return false;
            }
            if (g_World != nullptr)
            {
                g_World->LogControl(FourLetterID("CST2"));
            }
            TakeOrderedTarget(target, false);
            return true;
        }
        case CMD_Stop:
            // Only an entity without a squad drops its targets here, and a lock outlasts the
            // order. False is returned either way, so the stop still counts as not handled by this
            // extension.
            if (GetEntitySquad(entity) == nullptr && !IsSet(m_lockedTarget))
            {
                ClearTargets();
            }
            return false;
        case CMD_Attack:
            // With a direct-fire extension the order is left to it by returning false, provided
            // that both the squad and the entity are in one of the listed states. Having no squad
            // counts as free. If either is busy elsewhere, the order is taken here and only sets
            // the target.
            if (GetController().QI(EXTID_DirectFire) != nullptr)
            {
                const Squad* squad = GetEntitySquad(entity);
                static constexpr int32_t kFreeSquadStates[] = {0, 1, 3, 4};
                static constexpr int32_t kFreeEntityStates[] = {6, 2, 3, 5, 13};
                const bool squadFree =
                    squad == nullptr ||
                    std::any_of(std::begin(kFreeSquadStates), std::end(kFreeSquadStates),
                                [squad](int32_t id)
                                {
                                    return squad->GetController() != nullptr &&
                                           squad->GetController()->IsTopStateActive(id) != nullptr;
                                });
                const bool entityFree =
                    std::any_of(std::begin(kFreeEntityStates), std::end(kFreeEntityStates),
                                [&entity](int32_t id) { return IsEntityInState(&entity, id); });
                if (squadFree && entityFree)
                {
                    return false;
                }
            }
            return PerformAttack(command, false);
        case CMD_AttackForced:
            return PerformAttack(command, true);
        case CMD_AttackStop:
            // A lock outranks the order: while one stands, neither target is touched.
            if (!IsSet(m_lockedTarget))
            {
                ClearTargets();
            }
            return true;
        case CMD_SetWeaponStance:
        {
            int32_t stance = 0;
            if (ReadWeaponStance(command, stance))
            {
                SetStanceWeapon(stance);
            }
            return true;
        }
        default:
            return false;
    }
}

uint32_t CombatExt::DefaultCommand(const Entity* entity, const Math::Vector3f&) const
{
    return IsValidAttackTarget(entity, &GetEntity(), true, true, true)
               ? static_cast<uint32_t>(CMD_Attack)
               : 0u;
}

// Auto-face

bool AutoFaceWeaponTarget(Entity& entity, bool holdOccupant)
{
    // Turns an idle entity towards its weapon's target when that lies outside the firing arc.
    // Returns true only if a face order was queued.
    const CombatExt* combat = CombatExt::Of(entity);
    const Weapon* weapon = combat != nullptr ? combat->GetCurrentWeapon() : nullptr;
    if (weapon == nullptr || g_World == nullptr)
    {
        return false;
    }
    // A copy, because the hold case below swaps the squad for one of its members and the weapon
    // must not notice.
    Target target = weapon->GetTarget();
    const Squad* held = holdOccupant ? target.GetSquad() : nullptr;
    if (held != nullptr && IsSquadInHold(held) && held->GetMemberCount() != 0)
    {
        // The squad's place is its members' mean, which a hold scatters: face the occupant.
        if (const Entity* occupant = g_World->GetEntityFromID(held->GetMemberIDs().front()))
        {
            target.SetEntity(*occupant);
        }
    }
    // Tested after the swap above. These kinds offer no place to turn towards, so GetPosition
    // isn't asked of them.
    const Target::Kind kind = target.GetKind();
    if (kind == Target::TK_None || kind == Target::TK_Invalid || kind == Target::TK_Direction ||
        kind == Target::TK_Player)
    {
        return false;
    }
    const Math::Vector3f at = target.GetPosition();
    // A target inside the arc needs no turn. Weapons that need setting up, entities that aren't
    // idle and squads in a hold are left as they stand.
    if (weapon->IsInFiringArc(at) || weapon->IsSetupWeapon() ||
        !IsEntityInState(&entity, kEntityStateIdle) || IsSquadInHold(GetEntitySquad(entity)))
    {
        return false;
    }
    const PostureExt* posture = GetEntityPostureExt(&entity);
    // While the posture extension still has a decision pending no turn is ordered; the next
    // periodic call tries again.
    if (posture != nullptr && posture->GetDecisionDelay() > 0)
    {
        return false;
    }
    // Every machine makes this order in the same step: it goes to the world's step list only,
    // never through the recorder or the network.
    std::unique_ptr<WorldCommand> face = WorldDoCommandEntity(CMD_Face, false, nullptr, entity);
    Target facing;
    // The order names the place where the target is now, not the target itself, so the turn
    // doesn't follow it. A target that moves on is caught by a later call.
    facing.SetPosition(at);
    if (!SingleTargetData(facing).Write(*face))
    {
        return false;
    }
    g_World->QueueStepCommand(*face);
    return true;
}

// Sync, debug and saves

void CombatExt::GetSyncToken(CRCBlock& block) const
{
    auto key = [](const char* name) { return keyedCRCEntry::s_dictionary.GetKey(name); };
    // The names pair up one by one with the values passed to Add further down, seven of each, so
    // an entry has to be added to both at the same place. The order is part of the checksum, and
    // all machines must agree on it.
    static const CRCRun s_head{"ExtensionID",   "Type: CombatExt",        "TrigSuppression",
                               "EnableExecute", "EnableExecuteOnPosture", "TargetType",
                               "Primary Target"};
    static const CRCRun s_hardpoint{"WeaponHardPoint", ""};
    static const Dictionary::Key s_active = key("ActiveWeapon");
    static const CRCRun s_flags{"m_bFirstExecute", "m_bTargetIndividuals",
                                "m_bCachedIsAnimatingMelee"};
    static const Dictionary::Key s_meleeWeapon = key("m_meleeWeapon");
    static const Dictionary::Key s_rangeWeapon = key("m_rangeWeapon");
    static const Dictionary::Key s_none = keyedCRCEntry::s_dictionary.GetKey("None");
    auto name = [](const Weapon* weapon)
    {
        const PropertyBagGroup* group = weapon != nullptr ? weapon->GetWeaponGroup() : nullptr;
        return CRCName{group != nullptr ? group->GetSyncName() : s_none};
    };
    // Opens two sections: the one for the type stays open until the last pop of the method, the
    // one for the primary target is closed right after its token.
    s_head.Add(block, GetTokenID(), CRCOpen{}, m_triggeredSuppression, m_enableExecute,
               m_enableExecuteOnPosture, static_cast<uint32_t>(m_primaryTarget.GetKind()),
               CRCOpen{});
    m_primaryTarget.GetSyncToken(block);
    PopCRCSection(block);
    for (size_t i = 0; i < m_hardpoints.size(); ++i)
    {
        // The section is empty, so what goes in is the number of hardpoints; the weapons follow
        // from the active list.
        s_hardpoint.Add(block, CRCOpen{}, CRCClose{});
    }
    for (const Weapon* weapon : m_activeWeapons)
    {
        if (weapon != nullptr)
        {
            PushCRCSection(block, s_active);
            weapon->GetSyncToken(block);
            PopCRCSection(block);
        }
    }
    s_flags.Add(block, m_firstExecute, m_targetIndividuals, m_animatingMelee);
    // Weapons go in by the sync name of their blueprint. A pointer would differ from machine to
    // machine and break the comparison.
    AddCRCValues(block, CRCField{s_meleeWeapon, name(m_meleeWeapon)},
                 CRCField{s_rangeWeapon, name(m_rangedWeapon)});
    PopCRCSection(block);
}

std::string CombatExt::GetDebugString() const
{
    auto yes = [](bool value) { return value ? 'Y' : 'N'; };
    bool firing = false;
    bool cooling = false;
    for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
    {
        const Weapon* weapon = hardpoint->GetCurrentWeapon();
        if (!hardpoint->GetWeaponTable().empty() && weapon != nullptr && weapon->IsMelee() &&
            weapon->IsEnabled())
        {
            // Worked out afresh from the weapons and kept apart as firing and cooling, where
            // m_animatingMelee merges the two.
            firing = firing || IsFiring(weapon);
            cooling = cooling || IsCooling(weapon);
        }
    }
    std::string text = "CombatExt:\n Primary Target:" + m_primaryTarget.GetDebugString();
    if (IsSet(m_lockedTarget))
    {
        text += "\n Locked Target: " + m_lockedTarget.GetDebugString();
    }
    char line[256];
    std::snprintf(line, sizeof(line),
                  "\n CombatExt:  CombatTicks:%d Execute(%c, first? %c) ExecuteOnPosture(%c) "
                  "Melee(in_melee: %c, firing: %c, cooling: %c)\n",
                  m_combatTicks, yes(m_enableExecute), yes(m_firstExecute),
                  yes(m_enableExecuteOnPosture), yes(m_inMelee), yes(firing), yes(cooling));
    text += line;
    std::snprintf(line, sizeof(line), " TriggeredSuppresion(%c), TargetIndividuals(%c)\n",
                  yes(m_triggeredSuppression), yes(m_targetIndividuals));
    text += line;
    std::snprintf(line, sizeof(line),
                  " SpecialAttackChangeOverride(%.2f), SyncKillChanceOverride(%.2f), "
                  "SyncKillOverride ID:(%d)\n",
                  static_cast<double>(m_specialAttackChanceOverride),
                  static_cast<double>(m_syncKillChanceOverride), m_syncKillIdOverride);
    text += line;
    for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
    {
        hardpoint->AppendDebugString(text);
    }
    return text;
}

void CombatExt::SaveExt(fs::Chunky& chunky) const
{
    // The folder holds the targets, the switches, the hardpoint count and then the hardpoints.
    // LoadExt reads them in exactly this order, so a new value needs a place in both and a new
    // version for its chunk.
    chunky.WriteFolderChunk("CBEX", kSaveVersion);
    // The target keeps its kind and object, a squad's too, so an attack order survives a load;
    // so does the target an ability locked (a throw at its victim) with the weapon it forces.
    chunky.WriteDataChunk("CBTG", kTargetVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    WriteSavedTarget(out, m_primaryTarget);
    WriteSavedTarget(out, m_lockedTarget);
    int32_t forcedAt = -1;
    const PropertyBagGroup* forcedGroup = nullptr;
    // A forced weapon is saved by its hardpoint and blueprint; one without a blueprint can't be
    // found again, so it is left out (the reader refuses a hardpoint without a name).
    for (size_t at = 0; m_forcedWeapon != nullptr && at < m_hardpoints.size() && forcedAt < 0; ++at)
    {
        for (const std::unique_ptr<Weapon>& weapon : m_hardpoints[at]->GetWeapons())
        {
            if (weapon.get() == m_forcedWeapon && weapon->GetWeaponGroup() != nullptr)
            {
                forcedAt = static_cast<int32_t>(at);
                forcedGroup = weapon->GetWeaponGroup();
                break;
            }
        }
    }
    out.WriteInt32(forcedAt);
    out.WriteString(std::string_view(forcedGroup != nullptr ? forcedGroup->GetFilename() : ""));
    chunky.PopChunk();
    chunky.WriteDataChunk("CBED", kSwitchesVersion);
    out.WriteBool(m_firstExecute);
    out.WriteBool(m_enableExecute);
    out.WriteBool(m_enableExecuteOnPosture);
    out.WriteInt32(m_combatTicks);
    out.WriteBool(m_triggeredSuppression);
    out.WriteBool(m_combatLocked);
    // The melee state's hold on the weapons and the scripts' overrides.
    out.WriteBool(m_inMelee);
    out.WriteBool(m_weaponsDisabled);
    out.WriteBool(m_suspended);
    out.WriteFloat(m_specialAttackChanceOverride);
    out.WriteFloat(m_syncKillChanceOverride);
    out.WriteInt32(m_syncKillIdOverride);
    chunky.PopChunk();
    chunky.WriteDataChunk("CBSD", kDataVersion);
    // The reader compares this with the blueprint's own count to see whether the saved hardpoints
    // still fit.
    chunky.GetAdapter().WriteInt32(static_cast<int32_t>(m_hardpoints.size()));
    chunky.PopChunk();
    for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
    {
        hardpoint->Save(chunky);
    }
    chunky.PopChunk();
}

bool CombatExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    // The hardpoints have to stand before their saved state can be read into them, and the oldest
    // saves, which return just below, need them all the same.
    BuildHardpoints();
    // Saves made before the extension kept state hold nothing for it.
    if (version == 1)
    {
        return true;
    }
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    // On refusal the chunks opened since this point are closed again, so the caller gets its file
    // back at the level at which it passed it in. Most values are read into locals and reach the
    // members only after the last check.
    const size_t depth = chunky.GetDepth();
    auto refuse = [&chunky, depth]()
    {
        while (chunky.GetDepth() > depth)
        {
            chunky.PopChunk();
        }
        return false;
    };
    if (chunky.ReadFolderChunk("CBEX", kSaveVersion).GetVersion() != kSaveVersion)
    {
        return refuse();
    }
    const uint32_t targetVersion = chunky.ReadDataChunk("CBTG", kTargetVersion).GetVersion();
    if (targetVersion != 1 && targetVersion != kTargetVersion)
    {
        return refuse();
    }
    const Target target = ReadSavedTarget(chunky.GetAdapter(), "CBEX");
    // Older saves kept no locked target and no forced weapon.
    Target lockedTarget;
    int32_t forcedAt = -1;
    std::string forcedName;
    if (targetVersion == kTargetVersion)
    {
        lockedTarget = ReadSavedTarget(chunky.GetAdapter(), "CBEX");
        forcedAt = chunky.GetAdapter().ReadInt32();
        chunky.GetAdapter().ReadString(forcedName, kMaxForcedWeaponName);
        // Place and name must come together. -1 with an empty name is "none" and passes; 0 with an
        // empty name, -1 with a name and anything below -1 are refused.
        if (forcedAt < -1 || (forcedAt == -1) != forcedName.empty())
        {
            return refuse();
        }
    }
    chunky.PopChunk();
    const uint32_t switchesVersion = chunky.ReadDataChunk("CBED", kSwitchesVersion).GetVersion();
    // Two layouts are accepted: the old one ends after the combat lock, the new one goes on with
    // the melee, suspension and override values.
    if (switchesVersion != kDataVersion && switchesVersion != kSwitchesVersion)
    {
        return refuse();
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const bool firstExecute = in.ReadBool();
    const bool enableExecute = in.ReadBool();
    const bool enableExecuteOnPosture = in.ReadBool();
    const int32_t combatTicks = in.ReadInt32();
    const bool triggeredSuppression = in.ReadBool();
    const bool combatLocked = in.ReadBool();
    // Older saves kept none of these: the entity was out of melee, armed and not suspended.
    bool inMelee = false;
    bool weaponsDisabled = false;
    bool suspended = false;
    float specialAttackChanceOverride = -1.0f;
    float syncKillChanceOverride = -1.0f;
    int32_t syncKillIdOverride = 0;
    if (switchesVersion == kSwitchesVersion)
    {
        inMelee = in.ReadBool();
        weaponsDisabled = in.ReadBool();
        suspended = in.ReadBool();
        specialAttackChanceOverride = in.ReadFloat();
        syncKillChanceOverride = in.ReadFloat();
        syncKillIdOverride = in.ReadInt32();
    }
    chunky.PopChunk();
    // A chance override is negative for none, else at most 1; the sync-kill id is 0 or 1 to 30.
    const auto validChance = [](float chance) { return std::isfinite(chance) && chance <= 1.0f; };
    // Infinities and values that aren't numbers are refused before they can reach the sync-kill
    // roll or the next save. The default of -1 passes as "no override".
    if (!validChance(specialAttackChanceOverride) || !validChance(syncKillChanceOverride) ||
        syncKillIdOverride < 0 || syncKillIdOverride > SyncKillInfo::kMaxID)
    {
        return refuse();
    }
    if (chunky.ReadDataChunk("CBSD", kDataVersion).GetVersion() != kDataVersion)
    {
        return refuse();
    }
    const int32_t count = chunky.GetAdapter().ReadInt32();
    chunky.PopChunk();
    if (count < 0)
    {
        return refuse();
    }
    if (static_cast<size_t>(count) == m_hardpoints.size() && count != 0)
    {
        for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
        {
            if (!hardpoint->Load(chunky))
            {
                return refuse();
            }
        }
    }
    else if (static_cast<size_t>(count) != m_hardpoints.size())
    {
        const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              blueprint != nullptr ? blueprint->GetFilename().c_str() : "",
                              "Saved combat data has %d hardpoints, the blueprint %d: their "
                              "weapons are not restored",
                              count, static_cast<int32_t>(m_hardpoints.size()));
    }
    chunky.PopChunk();

    m_primaryTarget = target;
    m_lockedTarget = lockedTarget;
    // The forced weapon is the one of that blueprint on its hardpoint, when it came back.
    m_forcedWeapon = nullptr;
    // A hardpoint that no longer exists isn't an error: the entity just comes back without a
    // forced weapon.
    if (forcedAt >= 0 && static_cast<size_t>(forcedAt) < m_hardpoints.size())
    {
        for (const std::unique_ptr<Weapon>& weapon :
             m_hardpoints[static_cast<size_t>(forcedAt)]->GetWeapons())
        {
            if (weapon->GetWeaponGroup() != nullptr &&
                weapon->GetWeaponGroup()->GetFilename() == forcedName)
            {
                m_forcedWeapon = weapon.get();
            }
        }
    }
    m_firstExecute = firstExecute;
    m_enableExecute = enableExecute;
    m_enableExecuteOnPosture = enableExecuteOnPosture;
    // A negative count from the save becomes 0, the value that stands for "no pause".
    m_combatTicks = std::max(combatTicks, 0);
    m_triggeredSuppression = triggeredSuppression;
    m_combatLocked = combatLocked;
    // The hardpoints and weapons came back with their own switches, and the controller keeps
    // the extension's execution: these only restore the extension's record of them.
    m_inMelee = inMelee;
    m_weaponsDisabled = weaponsDisabled;
    m_suspended = suspended;
    m_specialAttackChanceOverride = specialAttackChanceOverride;
    m_syncKillChanceOverride = syncKillChanceOverride;
    m_syncKillIdOverride = syncKillIdOverride;
    // Only now do the hardpoints hold their restored weapons. The pointers set by BuildHardpoints
    // at the start may name others.
    RefreshStanceWeapons();
    // Weapons whose own state was not in the save (older saves) take the primary target again.
    for (const std::unique_ptr<WeaponHardPoint>& hardpoint : m_hardpoints)
    {
        Weapon* weapon = hardpoint->GetCurrentWeapon();
        if (weapon != nullptr && !hardpoint->RestoredWeaponState())
        {
            // A lock goes first, as in SetTarget, and the last argument tells the weapon that the
            // target is a locked one.
            weapon->AttackTarget(IsSet(m_lockedTarget) ? m_lockedTarget : m_primaryTarget, false,
                                 IsSet(m_lockedTarget));
        }
    }
    // The melee cache is the last update's reading of the weapons: a loaded game reads it again
    // from the restored weapons, so its first sync token is the saved game's.
    m_animatingMelee = std::any_of(m_hardpoints.begin(), m_hardpoints.end(),
                                   [](const std::unique_ptr<WeaponHardPoint>& hardpoint)
                                   { return SwingsMelee(*hardpoint); });
    return true;
}

void RevealOnShot(const Entity& shooter, const Entity& target, const Player* targetPlayer)
{
    const ModTuning::FogOfWarInfo* tuning = GetFogOfWarTuningBag();
    // How long the reveal lasts comes from the tuning, or is 1 tick without it. A squad blueprint
    // that asks for its own time replaces it, and that time then counts for both sides.
    int32_t ticks = tuning != nullptr ? tuning->attackerRevealTime : 1;
    const Squad* shooterSquad = GetEntitySquad(shooter);
    const PropertyBagGroup* squadBlueprint =
        shooterSquad != nullptr ? shooterSquad->GetBlueprint() : nullptr;
    if (const SquadCombatBehaviourExtInfo* behaviour =
            QueryOfGroupType<SquadCombatBehaviourExtInfo>(squadBlueprint);
        behaviour != nullptr && behaviour->revealSelfAttackerTimeUse)
    {
        ticks = behaviour->revealSelfAttackerTime;
    }
    const ModMatchRules& rules = ModMatchRules::Instance();
    // Shows the shooter to the target's side, but only if there is such a player and the shooter
    // isn't in view for them already.
    if (targetPlayer != nullptr &&
        !PlayerVisibility::Instance().IsEntityInFogOfWarView(targetPlayer, shooter))
    {
        const SquadHoldableExt* holdable =
            IsEntitySquadInHold(&shooter) ? GetSquadHoldableExt(shooterSquad) : nullptr;
        const Entity* hold = holdable != nullptr ? holdable->GetHoldEntity() : nullptr;
        // For a shooter inside a hold the ground around the building is revealed instead of the
        // squad. The radius is the longer side of the building's box: with simBoxX 3 and simBoxZ 5
        // it is 5, and without box data it is 0.
        if (hold != nullptr)
        {
            const PropertyBagGroup* holdBlueprint = hold->GetBlueprint();
            const EntityExtInfo* box =
                holdBlueprint != nullptr ? Query<EntityExtInfo>(*holdBlueprint) : nullptr;
            const float radius = box != nullptr ? std::max(box->simBoxX, box->simBoxZ) : 0.0f;
            rules.RevealAreaForTeam(targetPlayer->GetID(), hold->GetPosition().x,
                                    hold->GetPosition().z, radius, ticks, 2);
        }
        else if (shooterSquad != nullptr)
        {
            rules.RevealSquadForTeam(targetPlayer->GetID(), *shooterSquad, ticks);
        }
        else
        {
            rules.RevealEntityForTeam(targetPlayer->GetID(), shooter, ticks);
        }
    }
    // The other direction, independent of the first: the shooter's side gets to see the target's
    // whole squad, even when the target has no player. A shooter without an owner has no side to
    // show it to, and a target without a squad isn't revealed.
    const Squad* targetSquad = GetEntitySquad(target);
    if (shooter.GetOwnerID() != Player::InvalidID && targetSquad != nullptr)
    {
        rules.RevealSquadForTeam(shooter.GetOwnerID(), *targetSquad, ticks);
    }
}
