/*
 * Answers combat questions about entities and squads: which weapons they carry, whether set-up
 * weapons are deployed, how far they reach, whom they may attack and who gives way in melee.
 * Attack questions narrow step by step: the squad or entity forms settle the relationship
 * exemptions, IsValidAttackTarget and IsEntityAttackableBy judge the target, CanAttackTargetKind
 * judges the weapons against it, and set-up arcs come last. The melee questions pass through the
 * same target checks before adding their own. Apart from AttackRelationshipScreen, which remembers
 * its verdicts per owner, the functions keep nothing between calls and read the world as it
 * stands.
 */
#include "game/gamemod/simulation/combat/combathelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/meleeweaponvalue.h"
#include "game/gamemod/simulation/extensions/projectileext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/meleerecord.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/wargearrecord.h"
#include "game/gamemod/simulation/states/meleeopponents.h"
#include "game/gamemod/simulation/weapon/combatweaponsrecord.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"
#include "game/gamemod/simulation/weapon/weaponrecord.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
// The world's relationship code for players at war.
constexpr uint32_t kMeleeOrderModulus = 17;
// "very_very_large", the largest melee base size.
constexpr float kLargestMeleeBaseSize = 7.0f;

// Accepts null, so callers can test just the returned record. A record that is not null therefore
// also proves that the entity is not null, which several callers rely on before they dereference
// it.
const CombatWeaponsRecord* WeaponsOf(const Entity* entity)
{
    return entity != nullptr ? CombatWeaponsRecord::Of(*entity) : nullptr;
}

bool HasExtension(const Entity* entity, int32_t id)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr && controller->QI(id) != nullptr;
}

// Any hardpoint weapon passes.
template <class Test>
bool AnyWeapon(const Entity* entity, Test test)
{
    const CombatWeaponsRecord* weapons = WeaponsOf(entity);
    if (weapons == nullptr)
    {
        return false;
    }
    for (const CombatWeaponsRecord::Hardpoint& hardpoint : weapons->GetHardpoints())
    {
        // Empty hardpoints are passed over, so the tests handed in always receive a real weapon.
        if (hardpoint.weapon != nullptr && test(*hardpoint.weapon))
        {
            return true;
        }
    }
    return false;
}

template <class Test>
bool AnySpawnedMember(const Squad* squad, Test test)
{
    return AnySquadMember(squad, true, test);
}

// The set-up duration through weapon modifier 29, or the tear-down duration through 30, is
// above 0 for the weapon of the entity.
bool HasSetupDelay(const WeaponRecord& weapon, const Entity* entity)
{
    // The raw durations are in ticks and go through the modifiers before the comparison, so an
    // upgrade that brings both down to 0 removes the delay even though WeaponNeedsSetup still
    // holds for the weapon.
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    const int32_t kind = weapon.IsMelee() ? 0 : 1;
    const auto modified = [&](int32_t ticks, uint32_t index)
    {
        return modifiers.ModifyWeaponValue(weapon.GetModifierTable(), kind,
                                           static_cast<float>(ticks), entity, index);
    };
    return modified(weapon.GetSetupDuration(), kSetupModifier) > 0.0f ||
           modified(weapon.GetTeardownDuration(), kTeardownModifier) > 0.0f;
}

float MeleeBaseSize(const Entity& entity)
{
    // An entity without the bag or the value counts as having the small base size. Callers that
    // must tell a missing bag apart ask HasMeleeBag first.
    return BlueprintAccess::Instance().GetValue(entity.GetBlueprint(), "melee_ext",
                                                "melee_base_size", MeleeExtInfo::kSmallBaseSize);
}

bool HasMeleeBag(const Entity& entity)
{
    return BlueprintAccess::Instance().HasBag(entity.GetBlueprint(), "melee_ext");
}

// The melee weapon's blueprint value of a combat extension; a record without one (a stand-in)
// gives its melee weapon's damage.
float MeleeDamage(const CombatWeaponsRecord& weapons)
{
    if (const auto* combat = dynamic_cast<const CombatExt*>(&weapons))
    {
        return GetMeleeWeaponBlueprintValue(*combat);
    }
    const WeaponRecord* melee = weapons.GetMeleeWeapon();
    return melee != nullptr ? melee->GetDamageHp() : 0.0f;
}

// A projectile belongs to no player and stands for its shooter's.
uint32_t OwnerIdOf(const Entity& entity)
{
    // Only an entity without an owner is looked at as a projectile. One that is no projectile
    // keeps the invalid ID, for which the relationship tests then look up a player in the usual
    // way.
    if (entity.GetOwnerID() == Player::InvalidID)
    {
        if (const ProjectileExt* projectile = ProjectileExt::Of(entity))
        {
            return projectile->GetPlayerID();
        }
    }
    return entity.GetOwnerID();
}

const Player* OwnerOf(const Entity& entity)
{
    return g_World != nullptr ? g_World->GetPlayerFromID(OwnerIdOf(entity)) : nullptr;
}

// Players without a player object stand in no relationship: anything goes.
bool IsHostile(const Player* player, const Entity& target)
{
    const Player* owner = OwnerOf(target);
    // g_World needs no test of its own here: OwnerOf gives a player only when there is a world,
    // and the two null tests come first.
    return player == nullptr || owner == nullptr ||
           g_World->QueryRelationship(*player, *owner) == WorldBase::REL_Enemy;
}

bool DropsRelationshipCheck(const Entity& attacker)
{
    // Two things lift the relationship check: a berserk squad, and a current weapon that ignores
    // relationships. Functions that take checkRelationship clear it when this holds, so the
    // exemption can only widen what may be attacked.
    if (IsEntitySquadBerserk(&attacker))
    {
        return true;
    }
    const CombatWeaponsRecord* weapons = WeaponsOf(&attacker);
    return weapons != nullptr && weapons->CurrentWeaponIgnoresRelationship();
}

template <class Test>
bool AnyMember(const Squad* squad, Test test)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    // A squad whose state processor has no current state is treated as having no members.
    // AnySpawnedMember has no such test, so the two can differ for the same squad.
    if (controller == nullptr || controller->GetStateProcessor().GetCurrentState() == nullptr)
    {
        return false;
    }
    return AnySquadMember(squad, false, test);
}

// Kinds none and invalid carry no position.
bool HasPosition(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    return kind != Target::TK_None && kind != Target::TK_Invalid;
}

// The target is the squad or one of its members.
bool IsSquadOrMember(const Target& target, const Squad& squad)
{
    switch (target.GetKind())
    {
        case Target::TK_Squad:
            return target.GetSquad() == &squad;
        case Target::TK_Entity:
            return squad.HasEntity(target.GetEntity()->GetID());
        default:
            return false;
    }
}

bool IsMeleeable(const Entity& target)
{
    // The default is 1, so a target whose blueprint says nothing can be attacked in melee. Only an
    // explicit 0 forbids it.
    return BlueprintAccess::Instance().GetValue(target.GetBlueprint(), "health_ext", "is_meleeable",
                                                1.0f) != 0.0f;
}
}  // namespace

// ---- set-up weapons ----

bool WeaponNeedsSetup(const WeaponRecord* weapon)
{
    // Looks at the unmodified durations, and either one is enough: a weapon that deploys at once
    // but takes time to pack up still counts as a set-up weapon.
    return weapon != nullptr &&
           (weapon->GetSetupDuration() > 0 || weapon->GetTeardownDuration() > 0);
}

// Tells whether a set-up weapon is deployed. `transition` decides the states in between: a weapon
// that is just setting up or tearing down counts as set up when it is false, and does not when it
// is true. A weapon that needs no set-up gives false, not true.
bool IsWeaponSetUp(const WeaponRecord& weapon, bool transition)
{
    if (!WeaponNeedsSetup(&weapon))
    {
        return false;
    }
    switch (weapon.GetWeaponState())
    {
        case WeaponRecord::WS_Disabled:
        case WeaponRecord::WS_TornDown:
            return false;
        case WeaponRecord::WS_Setup:
        case WeaponRecord::WS_TearDown:
            return !transition;
        default:
            // The range test depends on the order of the state enumerators: everything from
            // WS_Idle to WS_HoldingFire is a working state of a deployed weapon. A state added
            // between them would count as deployed as well.
            return weapon.GetWeaponState() >= WeaponRecord::WS_Idle &&
                   weapon.GetWeaponState() <= WeaponRecord::WS_HoldingFire;
    }
}

const WeaponRecord* GetEntitySetupWeapon(const Entity* entity)
{
    const CombatWeaponsRecord* weapons = WeaponsOf(entity);
    if (weapons == nullptr)
    {
        return nullptr;
    }
    // The first hardpoint with such a weapon wins, so an entity with two of them is judged by the
    // earlier one throughout the arc and delay questions.
    for (const CombatWeaponsRecord::Hardpoint& hardpoint : weapons->GetHardpoints())
    {
        if (WeaponNeedsSetup(hardpoint.weapon))
        {
            return hardpoint.weapon;
        }
    }
    return nullptr;
}

bool SquadHasSetupWeapon(const Squad* squad)
{
    return AnySpawnedMember(
        squad, [](const Entity* member) { return GetEntitySetupWeapon(member) != nullptr; });
}

bool SquadHasNonRotatingSetupWeapon(const Squad* squad)
{
    for (const Entity* member : GetSquadMembersLent(squad, true))
    {
        if (const WeaponRecord* weapon = GetEntitySetupWeapon(member))
        {
            // The first member found with a set-up weapon answers for the whole squad, and later
            // members are not asked. A squad without any such member gives false.
            return weapon->GetSetupRotationRate() == 0.0f;
        }
    }
    return false;
}

bool SquadHasSetupDelayWeapon(const Squad* squad)
{
    return AnySpawnedMember(squad,
                            [](const Entity* member)
                            {
                                const WeaponRecord* weapon = GetEntitySetupWeapon(member);
                                return weapon != nullptr && HasSetupDelay(*weapon, member);
                            });
}

void GetEntitiesWithSetupWeapon(const std::vector<Entity*>& entities, std::vector<Entity*>& out)
{
    // Clearing comes before the loop, so `out` must not be the same vector as `entities`, which
    // would then be emptied before it is read.
    out.clear();
    for (Entity* entity : entities)
    {
        if (GetEntitySetupWeapon(entity) != nullptr)
        {
            out.push_back(entity);
        }
    }
}

void GetSquadEntitiesWithSetupWeapon(const Squad* squad, std::vector<Entity*>& out)
{
    GetEntitiesWithSetupWeapon(GetSquadMembers(squad, true), out);
}

bool IsEntitySetupWeaponDeployed(const Entity* entity)
{
    // Weapons in the middle of setting up or tearing down are tested by the state range alone.
    // Every hardpoint is asked here, not just the first set-up weapon as in GetEntitySetupWeapon.
    return AnyWeapon(entity,
                     [](const WeaponRecord& weapon)
                     {
                         const int32_t state = weapon.GetWeaponState();
                         return WeaponNeedsSetup(&weapon) && state >= WeaponRecord::WS_Idle &&
                                state <= WeaponRecord::WS_HoldingFire;
                     });
}

bool IsSquadSetupWeaponDeployed(const Squad* squad)
{
    return AnySpawnedMember(
        squad, [](const Entity* member) { return IsEntitySetupWeaponDeployed(member); });
}

bool CanEntityFireWithoutSetup(const Entity* entity, bool transition, bool strict)
{
    // A squad inside a hold fires as it is.
    if (IsEntitySquadInHold(entity))
    {
        return true;
    }
    // The answer is true when no deployed weapon ties the entity down. Without `strict` a deployed
    // weapon counts only while its modified delay is above 0. For example, an idle weapon with 40
    // ticks of set-up reduced to 0 and no tear-down leaves the entity free, while `strict` still
    // holds it back.
    return !AnyWeapon(
        entity, [entity, transition, strict](const WeaponRecord& weapon)
        { return IsWeaponSetUp(weapon, transition) && (strict || HasSetupDelay(weapon, entity)); });
}

bool CanSquadFireWithoutSetup(const Squad* squad, bool transition, bool strict)
{
    if (squad == nullptr)
    {
        return false;
    }
    // One member that is tied down is enough to make the whole squad answer false. A squad with no
    // spawned member to object answers true, unlike a null squad.
    return !AnySpawnedMember(squad, [transition, strict](const Entity* member)
                             { return !CanEntityFireWithoutSetup(member, transition, strict); });
}

bool IsTargetOutsideEntitySetupArc(const Entity* entity, const Target& target)
{
    // Targets without a position are never outside an arc, and GetPosition must not be reached for
    // them. An entity without a set-up weapon is likewise never outside one, so false does not
    // mean that it could hit the target.
    if (!HasPosition(target))
    {
        return false;
    }
    const WeaponRecord* weapon = GetEntitySetupWeapon(entity);
    return weapon != nullptr && !weapon->IsPositionInArc(target.GetPosition());
}

bool IsTargetOutsideSquadSetupArcs(const Squad* squad, const Target& target)
{
    // A single member whose arc misses the target is enough, even when the others cover it.
    return HasPosition(target) &&
           AnySpawnedMember(squad, [&target](const Entity* member)
                            { return IsTargetOutsideEntitySetupArc(member, target); });
}

// ---- reach and armour ----

float GetMaxWeaponRange(const std::vector<Entity*>& entities)
{
    // Entities without weapons are left out, and if none has any the result is 0.
    float range = 0.0f;
    for (const Entity* entity : entities)
    {
        if (const CombatWeaponsRecord* weapons = WeaponsOf(entity))
        {
            range = std::max(range, weapons->GetMaxWeaponRange());
        }
    }
    return range;
}

float GetMinOfMaxWeaponRanges(const std::vector<Entity*>& entities)
{
    // With no armed entity in the list the result stays at the largest float, not 0, so callers
    // that add to it or use it as a distance must expect that value.
    float range = std::numeric_limits<float>::max();
    for (const Entity* entity : entities)
    {
        if (const CombatWeaponsRecord* weapons = WeaponsOf(entity))
        {
            range = std::min(range, weapons->GetMaxWeaponRange());
        }
    }
    return range;
}

bool GetEntityWeaponArc(Math::Vector3f& direction, const Entity* entity, float& minAngle,
                        float& maxAngle)
{
    // Uses the entity's current weapon. As in the overload below, the direction and angles are
    // left untouched when the result is false.
    const CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
    return combat != nullptr &&
           GetEntityWeaponArc(direction, *entity, combat->GetCurrentWeapon(), minAngle, maxAngle);
}

bool GetEntityWeaponArc(Math::Vector3f& direction, const Entity& entity, const Weapon* weapon,
                        float& minAngle, float& maxAngle)
{
    const WeaponBag* bag = weapon != nullptr ? weapon->GetWeaponBag() : nullptr;
    // A weapon that sits on no hardpoint has no arc.
    if (bag == nullptr || weapon->GetHardpointIndex() < 0)
    {
        return false;
    }
    constexpr float kRadiansPerDegree = 0.017453292f;
    // The bag's tracking angles are in degrees and the results in radians, so a maxRight of 90
    // gives about 1.571. The direction is not a unit vector: its length is the heading's times the
    // weapon's maximum range, which lets one vector carry both aim and reach.
    minAngle = bag->tracking.maxLeft * kRadiansPerDegree;
    maxAngle = bag->tracking.maxRight * kRadiansPerDegree;
    // The entity's rotation applied to its forward axis (0, 0, 1) is its heading.
    direction = entity.GetHeading() * bag->rangeMax;
    return true;
}

bool CanEntityWeaponTarget(const Entity* entity, const Entity* target)
{
    const CombatWeaponsRecord* weapons = WeaponsOf(entity);
    const WeaponRecord* weapon = nullptr;
    if (weapons != nullptr)
    {
        // The squad's stance picks the weapon: in melee stance the melee weapon is asked even
        // while another one is current. Dereferencing the entity is allowed because its weapons
        // were found.
        weapon = IsSquadInMeleeStance(GetEntitySquad(*entity)) ? weapons->GetMeleeWeapon()
                                                               : weapons->GetCurrentWeapon();
    }
    return weapon != nullptr && target != nullptr && weapon->AcceptsTarget(*target);
}

bool CanAnyEntityWeaponTarget(const std::vector<Entity*>& entities, const Entity* target)
{
    return std::any_of(entities.begin(), entities.end(),
                       [target](const Entity* entity)
                       { return CanEntityWeaponTarget(entity, target); });
}

bool EntityHasMeleeWeapon(const Entity* entity)
{
    return AnyWeapon(entity, [](const WeaponRecord& weapon) { return weapon.IsMelee(); });
}

bool EntityHasBuildingMeleeWeapon(const Entity* entity)
{
    return AnyWeapon(entity, [](const WeaponRecord& weapon)
                     { return weapon.IsMelee() && weapon.CanMeleeBuildings(); });
}

bool EntityHasRangedWeapon(const Entity* entity)
{
    return AnyWeapon(entity, [](const WeaponRecord& weapon) { return !weapon.IsMelee(); });
}

bool EntityHasPrimaryWeapon(const Entity* entity)
{
    const CombatWeaponsRecord* weapons = WeaponsOf(entity);
    if (weapons == nullptr)
    {
        return false;
    }
    for (const CombatWeaponsRecord::Hardpoint& hardpoint : weapons->GetHardpoints())
    {
        // The first hardpoint in slot 0 settles the answer, whether or not it holds a weapon.
        if (hardpoint.slot == 0)
        {
            return hardpoint.weapon != nullptr;
        }
    }
    return false;
}

bool SquadHasMeleeWeaponMember(const Squad* squad)
{
    return AnyMember(squad, [](const Entity* member) { return EntityHasMeleeWeapon(member); });
}

bool SquadHasRangedWeaponMember(const Squad* squad)
{
    return AnyMember(squad, [](const Entity* member) { return EntityHasRangedWeapon(member); });
}

bool DoesSquadHaveMeleeMember(const Squad* squad)
{
    return AnySpawnedMember(squad, [](const Entity* member)
                            { return member != nullptr && MeleeRecord::Of(*member) != nullptr; });
}

bool CanEntityFireRanged(const Entity* entity)
{
    const CombatWeaponsRecord* weapons = WeaponsOf(entity);
    // Being armed is not enough: an entity that its cover keeps from shooting counts as unable to
    // fire, and this also feeds IsSquadInMeleeMode.
    return weapons != nullptr && weapons->GetRangedWeapon() != nullptr &&
           !CannotShootFromCover(*entity);
}

bool CanSquadFireRanged(const Squad* squad)
{
    return AnySquadMember(squad, false,
                          [](const Entity* member) { return CanEntityFireRanged(member); });
}

bool SquadHasPrimaryWeaponMember(const Squad* squad)
{
    return AnySquadMember(squad, false,
                          [](const Entity* member) { return EntityHasPrimaryWeapon(member); });
}

bool CanEntityAttackGround(const Entity* entity)
{
    const CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
    const WeaponHardPoint* ranged = combat != nullptr ? combat->FindRangedHardpoint() : nullptr;
    if (ranged == nullptr)
    {
        return false;
    }
    // Any weapon on the ranged hardpoint may qualify, not just the current one. Weapons of the
    // projectile kind are left out even when they report that they can attack ground.
    return std::any_of(ranged->GetWeapons().begin(), ranged->GetWeapons().end(),
                       [](const std::unique_ptr<Weapon>& weapon)
                       {
                           const WeaponBag* bag = weapon->GetWeaponBag();
                           return bag != nullptr &&
                                  bag->GetWeaponKind() != WeaponRecord::WK_Projectile &&
                                  weapon->CanAttackGround();
                       });
}

bool CanSquadAttackGround(const Squad* squad)
{
    return AnySquadMember(squad, false,
                          [](const Entity* member) { return CanEntityAttackGround(member); });
}

bool SquadHasCurrentRangeWeaponMember(const Squad* squad)
{
    return AnySquadMember(squad, false,
                          [](const Entity* member)
                          {
                              const CombatExt* combat = CombatExt::Of(*member);
                              return combat != nullptr && combat->GetRangedWeapon() != nullptr;
                          });
}

bool GetFirstTargetIndividualsFlag(const std::vector<Entity*>& entities)
{
    for (const Entity* entity : entities)
    {
        // Entities without a combat extension are skipped, and the first one that has it decides
        // for the list.
        if (const CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr)
        {
            return combat->GetTargetIndividuals();
        }
    }
    return false;
}

float ComputeArmourMitigation(int32_t defence, int32_t piercing, float maximumMitigation,
                              int32_t maximumEffectiveDefence, float curveFactor)
{
    // The subtraction is done in 64 bits because two extreme 32-bit values could overflow.
    // Piercing above the defence counts as 0 rather than turning mitigation into a bonus for the
    // attacker.
    const int64_t difference = std::max<int64_t>(int64_t{defence} - int64_t{piercing}, 0);
    float fraction = 1.0f;
    // A maximum effective defence of 0 skips the division and leaves the fraction at 1. Otherwise
    // defence 100 against piercing 40 with a maximum of 120 gives 60 / 120 = 0.5, and anything
    // past the maximum is held at 1.
    if (maximumEffectiveDefence != 0)
    {
        fraction = std::min(
            static_cast<float>(difference) / static_cast<float>(maximumEffectiveDefence), 1.0f);
    }
    // The curve keeps 0 at 0 and 1 at 1 and bends what lies between. With a factor of 1, a
    // fraction of 0.5 becomes log(1.718 * 0.5 + 1), about 0.62, so a positive factor rewards the
    // first points of defence more. A factor of 0 would divide by zero, hence the plain linear
    // case.
    if (curveFactor != 0.0f)
    {
        fraction = Numbrel::Log((Numbrel::Exp(curveFactor) - 1.0f) * fraction + 1.0f) / curveFactor;
    }
    return fraction * maximumMitigation;
}

float GetArmourMitigation(const Entity* entity, int32_t piercing)
{
    const ModTuning::CombatInfo* tuning = GetCombatInfo();
    // Without an entity or the tuning data there is no mitigation at all. An entity without
    // wargear still goes on with a base defence of 0, since modifiers may add to it.
    if (entity == nullptr || tuning == nullptr)
    {
        return 0.0f;
    }
    const WargearRecord* wargear = WargearRecord::Of(*entity);
    const float base = wargear != nullptr ? wargear->GetDefence() : 0.0f;
    const float modified =
        BlueprintCostModifiers::Instance().ModifyEntityValue(base, entity, kDefenceModifier);
    // The modify functions clamp to +-10000, so the truncation fits.
    const auto defence = static_cast<int32_t>(std::clamp(modified, -1.0e9f, 1.0e9f));
    return ComputeArmourMitigation(defence, piercing, tuning->maximumMitigation,
                                   tuning->maximumEffectiveDefence, tuning->mitigationCurveFactor);
}

// ---- attack targets ----

Entity* GetStrategicPointCapturer(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    const auto* point =
        controller != nullptr
            ? ExtensionCast<const StrategicPointExt*>(controller->QI(EXTID_StrategicPoint))
            : nullptr;
    // Null covers several cases alike: no strategic point, no world, nobody capturing, or a first
    // capturer squad that is gone. When several squads capture, the first in the list stands for
    // them all.
    if (point == nullptr || g_World == nullptr || !point->HasCapturers())
    {
        return nullptr;
    }
    const Squad* first = g_World->GetSquadFromID(point->GetCapturerIDs().front());
    return first != nullptr ? GetSquadMemberAt(first, 0, true) : nullptr;
}

bool IsTargetExcludedBySquad(const Squad* squad, const Target& target)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    const auto* behaviour =
        controller != nullptr
            ? ExtensionCast<const SquadCombatBehaviourExt*>(controller->QI(SEXTID_CombatBehaviour))
            : nullptr;
    // A squad without the combat behaviour extension excludes nothing.
    return behaviour != nullptr && behaviour->IsExcludedByExclusiveTarget(target);
}

bool IsEntityAttackableStructureKind(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    if (controller == nullptr)
    {
        return false;
    }
    const auto* construction =
        ExtensionCast<const ConstructionExt*>(controller->QI(EXTID_Construction));
    // One reason is enough: construction is finished, the structure has a combat extension, it is
    // a shared hold, or it is a headquarters. A building that is still going up and has none of
    // the others fails, and then takes a melee weapon that can hit buildings.
    return (construction != nullptr && !construction->HasConstructionLeft()) ||
           controller->QI(EXTID_Combat) != nullptr || IsSharedHold(entity) || IsEntityHQ(entity);
}

bool CanAttackTargetKind(const Entity* target, const Entity* attacker)
{
    // A projectile attacks with its shooter's weapons; one whose shooter is gone hits whatever
    // can be hurt.
    if (const ProjectileExt* projectile =
            attacker != nullptr ? ProjectileExt::Of(*attacker) : nullptr)
    {
        // From here on the shooter takes the projectile's place, so its weapons decide even though
        // the projectile is what hits.
        attacker = projectile->GetShooter();
        if (attacker == nullptr)
        {
            return HasExtension(target, EXTID_Health);
        }
    }
    if (!HasExtension(attacker, EXTID_Combat) || !HasExtension(target, EXTID_Health))
    {
        return false;
    }
    // A ranged weapon attacks every kind: its weapons are asked before the target's blueprint.
    if (EntityHasRangedWeapon(attacker))
    {
        return true;
    }
    if (IsEntityStructure(target) && !IsEntityAttackableStructureKind(target))
    {
        return EntityHasBuildingMeleeWeapon(attacker);
    }
    return true;
}

bool IsEntityAttackableBy(const Entity* target, const Player* player, bool checkRelationship,
                          bool useFogOfWar, bool checkVisibility)
{
    if (target == nullptr)
    {
        return false;
    }
    // A strategic point being captured stands for its capturer; the point's own modifier
    // decides whether it may be aimed at.
    const Entity* aimed = target;
    // `target` moves on to the capturer while `aimed` stays with the point itself. Health, owner,
    // visibility and control below are therefore those of the capturer, and the targetable
    // modifier is that of the point.
    if (const Entity* capturer = GetStrategicPointCapturer(target))
    {
        target = capturer;
    }
    if (!IsEntityAliveAndSpawned(target) || !HasExtension(target, EXTID_Health) ||
        !HasExtension(target, EXTID_Type) ||
        !BlueprintCostModifiers::Instance().IsEntityModifierEnabled(
            aimed, kTargetableEnableModifier, true))
    {
        return false;
    }
    if (checkRelationship && !IsHostile(player, *target))
    {
        return false;
    }
    // What the player cannot see it cannot aim at; a hold an enemy aims at must be seen for
    // itself, not only because it is revealed to everyone.
    if (checkVisibility &&
        !IsEntityVisibleToPlayer(player, target, useFogOfWar,
                                 checkRelationship && HasExtension(target, EXTID_Hold)))
    {
        return false;
    }
    // Entities that are out of control or unconscious are refused last, whatever the flags say.
    return !IsEntityOutOfControl(target) && !IsEntityUnconscious(target);
}

namespace
{
// IsValidAttackTarget for a caller that has already let the attacker's own exemption (a
// berserk squad, a weapon that ignores relationships) drop `checkRelationship`: the exemption
// is a plain reading of the attacker, so asking it again would change nothing.
bool IsValidAttackTargetExempted(const Entity* target, const Entity* attacker,
                                 bool checkRelationship, bool useFogOfWar, bool checkVisibility)
{
    if (target == nullptr || attacker == nullptr || target == attacker)
    {
        return false;
    }
    const Entity* capturer = GetStrategicPointCapturer(target);
    // A capturer may not attack the point it is itself capturing, because that would mean
    // attacking itself. The attacker is not null here, so a point without a capturer never
    // matches.
    if (capturer == attacker)
    {
        return false;
    }
    if (const Squad* squad = GetEntitySquad(*attacker))
    {
        Target aimed;
        // The exclusion is asked about the capturer, since that is the entity the attack would
        // land on.
        aimed.SetEntity(capturer != nullptr ? *capturer : *target);
        if (IsTargetExcludedBySquad(squad, aimed))
        {
            return false;
        }
    }
    // The original target goes in because IsEntityAttackableBy resolves the capturer itself and
    // still needs the point for its modifier. CanAttackTargetKind does no such step, so it gets
    // the resolved entity.
    return IsEntityAttackableBy(target, OwnerOf(*attacker), checkRelationship, useFogOfWar,
                                checkVisibility) &&
           CanAttackTargetKind(capturer != nullptr ? capturer : target, attacker);
}
}  // namespace

bool IsValidAttackTarget(const Entity* target, const Entity* attacker, bool checkRelationship,
                         bool useFogOfWar, bool checkVisibility)
{
    // Tested here as well as in the function below, because DropsRelationshipCheck dereferences
    // the attacker first.
    if (target == nullptr || attacker == nullptr || target == attacker)
    {
        return false;
    }
    if (DropsRelationshipCheck(*attacker))
    {
        checkRelationship = false;
    }
    return IsValidAttackTargetExempted(target, attacker, checkRelationship, useFogOfWar,
                                       checkVisibility);
}

// Settles everything that depends on the attacker once, so that many candidates can be screened
// cheaply. The exemption and the player are those at construction: a screen kept while the
// attacker's weapon or squad changes would go on answering for the old state.
AttackRelationshipScreen::AttackRelationshipScreen(const Entity& attacker, bool checkRelationship)
    : m_player(OwnerOf(attacker)), m_checks(checkRelationship && !DropsRelationshipCheck(attacker))
{
}

// True means that the candidate would fail the relationship test, so the costlier checks can be
// skipped. False promises nothing more: the candidate still has to pass IsValidAttackTarget.
bool AttackRelationshipScreen::RefusesAsNoEnemy(const Entity& candidate)
{
    // As IsEntityAttackableBy asks it: a player without a player object, or an owner without
    // one, stands in no relationship.
    if (!m_checks || m_player == nullptr)
    {
        return false;
    }
    const Entity* capturer = GetStrategicPointCapturer(&candidate);
    // The capturer's owner counts in place of the point's own, to match what IsEntityAttackableBy
    // compares.
    const uint32_t ownerId = OwnerIdOf(capturer != nullptr ? *capturer : candidate);
    for (size_t i = 0; i < m_ownerCount; ++i)
    {
        // Verdicts are kept per owner, not per candidate, so ten entities of one player cost a
        // single relationship query. A relationship that changes during the screen's life is not
        // noticed for owners already stored.
        if (m_owners[i].first == ownerId)
        {
            return m_owners[i].second;
        }
    }
    // The world was there when the constructor found m_player, which is why it is not tested
    // again.
    const Player* owner = g_World->GetPlayerFromID(ownerId);
    const bool refused =
        owner != nullptr && g_World->QueryRelationship(*m_player, *owner) != WorldBase::REL_Enemy;
    // When the fixed table is full, further owners are worked out anew each time. The answers stay
    // the same and only the saving is lost.
    if (m_ownerCount < m_owners.size())
    {
        m_owners[m_ownerCount++] = {ownerId, refused};
    }
    return refused;
}

bool IsValidAttackTargetForAny(const Entity* target, const std::vector<Entity*>& attackers,
                               bool checkRelationship, bool useFogOfWar, bool checkVisibility)
{
    if (target == nullptr || attackers.empty())
    {
        return false;
    }
    // A berserk squad on the first attacker lifts the relationship check for the whole list.
    // IsValidAttackTarget can still lift it for single attackers later on.
    if (attackers.front() != nullptr && IsEntitySquadBerserk(attackers.front()))
    {
        checkRelationship = false;
    }
    return std::any_of(attackers.begin(), attackers.end(),
                       [&](const Entity* attacker) {
                           return IsValidAttackTarget(target, attacker, checkRelationship,
                                                      useFogOfWar, checkVisibility);
                       });
}

bool CanSquadAttackEntity(const Squad* squad, const Entity* entity, bool checkRelationship,
                          bool useFogOfWar, bool checkVisibility)
{
    // A squad never attacks its own members, not even when it is berserk.
    if (squad == nullptr || entity == nullptr || squad->HasEntity(entity->GetID()))
    {
        return false;
    }
    if (IsSquadBerserk(squad))
    {
        checkRelationship = false;
    }
    // As IsValidAttackTargetForAny over the spawned members, without building their list.
    bool first = true;
    return AnySpawnedMember(squad,
                            [&](const Entity* attacker)
                            {
                                // Only the first member visited can drop the check for the whole
                                // squad. The flag is captured by reference, so the change lasts
                                // for the members that follow.
                                if (first && IsEntitySquadBerserk(attacker))
                                {
                                    checkRelationship = false;
                                }
                                first = false;
                                return IsValidAttackTarget(entity, attacker, checkRelationship,
                                                           useFogOfWar, checkVisibility);
                            });
}

// Reports the first obstacle found, in a fixed order: an invalid target, an entity that may not be
// attacked, no combat record, no weapon, and then the weapon's own test. An entity with no weapons
// aiming at a forbidden target therefore gets AS_InvalidTarget, not AS_NoCombat.
int32_t GetEntityAttackStatus(const Entity* entity, bool useRangedHardpoint, const Target& target)
{
    if (entity == nullptr)
    {
        return AS_None;
    }
    const Target::Kind kind = target.GetKind();
    if (kind == Target::TK_Invalid)
    {
        return AS_TargetGone;
    }
    // Entity targets are checked with relationship, fog of war and visibility all on. Squad and
    // position targets skip this and are left to the weapon's test.
    if (kind == Target::TK_Entity &&
        !IsValidAttackTarget(target.GetEntity(), entity, true, true, true))
    {
        return AS_InvalidTarget;
    }
    const CombatWeaponsRecord* weapons = WeaponsOf(entity);
    if (weapons == nullptr)
    {
        return AS_NoCombat;
    }
    const WeaponRecord* weapon =
        useRangedHardpoint ? weapons->GetRangedWeapon() : weapons->GetCurrentWeapon();
    if (weapon == nullptr)
    {
        return AS_None;
    }
    switch (weapon->TestAttack(target))
    {
        case WeaponRecord::AT_CanAttack:
            return AS_CanAttack;
        case WeaponRecord::AT_InvalidTarget:
            return AS_TargetGone;
        case WeaponRecord::AT_OutOfRange:
            return AS_OutOfRange;
        case WeaponRecord::AT_NoLineOfFire:
            return AS_NoLineOfFire;
        case WeaponRecord::AT_OutsideArc:
            // A weapon that is enabled and has a set-up rotation rate of 0 cannot swing round to
            // the target, which callers may want to treat differently from one that can.
            return weapon->IsEnabled() && weapon->GetSetupRotationRate() == 0.0f
                       ? AS_OutsideArcCantTurn
                       : AS_OutsideArc;
        default:
            return AS_None;
    }
}

bool CanEntityTargetWithAttack(const Target& target, const Entity* entity, bool checkRelationship)
{
    if (entity == nullptr)
    {
        return false;
    }
    // The exemption is settled once here, and the checks below use the variant that does not ask
    // for it again for each member of a target squad.
    if (DropsRelationshipCheck(*entity))
    {
        checkRelationship = false;
    }
    switch (target.GetKind())
    {
        case Target::TK_Position:
            // Any position will do: range, arc and line of fire are not part of this question.
            return true;
        case Target::TK_Entity:
            return IsValidAttackTargetExempted(target.GetEntity(), entity, checkRelationship, false,
                                               false);
        case Target::TK_Squad:
        {
            const Squad* squad = target.GetSquad();
            // The entity's own squad is refused by ID. For other squads one valid spawned member
            // is enough.
            return squad->GetID() != entity->GetSquadID() &&
                   AnySpawnedMember(squad,
                                    [entity, checkRelationship](const Entity* member) {
                                        return IsValidAttackTargetExempted(
                                            member, entity, checkRelationship, false, false);
                                    });
        }
        default:
            return false;
    }
}

bool CanSquadTargetWithAttack(const Squad* squad, const Target& target, bool checkRelationship,
                              bool useFogOfWar, bool checkVisibility)
{
    if (squad == nullptr)
    {
        return false;
    }
    if (IsSquadBerserk(squad))
    {
        checkRelationship = false;
    }
    switch (target.GetKind())
    {
        case Target::TK_Position:
            return true;
        case Target::TK_Entity:
            return CanSquadAttackEntity(squad, target.GetEntity(), checkRelationship, useFogOfWar,
                                        checkVisibility);
        case Target::TK_Squad:
        {
            const Squad* other = target.GetSquad();
            // Every pairing of a target member with one of the squad's own may be tried, and one
            // that works is enough. The relationship flag is passed by value, so what one member's
            // check drops does not carry over to the next.
            return other != squad && AnySpawnedMember(other,
                                                      [&](const Entity* member) {
                                                          return CanSquadAttackEntity(
                                                              squad, member, checkRelationship,
                                                              useFogOfWar, checkVisibility);
                                                      });
        }
        default:
            return false;
    }
}

bool CanOwnerTargetWithAttack(const Target& owner, const Target& target, bool checkRelationship)
{
    switch (owner.GetKind())
    {
        case Target::TK_Entity:
            return CanEntityTargetWithAttack(target, owner.GetEntity(), checkRelationship);
        case Target::TK_Squad:
            // Fog of war and visibility are switched off here, in line with what the entity case
            // does inside CanEntityTargetWithAttack.
            return CanSquadTargetWithAttack(owner.GetSquad(), target, checkRelationship, false,
                                            false);
        default:
            return false;
    }
}

namespace
{
// A structure whose hold holds no squad and is not shared: an empty building, which is attacked
// only as its owner's (a squad order may allow it).
bool IsEmptyUnsharedHoldStructure(const Entity* entity)
{
    // The extension first: most targets have none, and the bag lookups cost more.
    const HoldExt* hold = GetEntityHoldExt(entity);
    return hold != nullptr && !hold->HasHeldSquad() && IsEntityStructure(entity) &&
           !IsSharedHold(entity);
}
}  // namespace

bool CanEntityAttackTarget(const Target& target, const Entity* entity)
{
    if (entity == nullptr ||
        (target.GetKind() == Target::TK_Entity && target.GetEntity() == entity) ||
        !CanEntityTargetWithAttack(target, entity, true))
    {
        return false;
    }
    const Entity* structure = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    // Only an empty building that nobody owns is refused. One with an owner passed the
    // relationship test above and stays a target.
    if (IsEmptyUnsharedHoldStructure(structure) && structure->GetOwnerID() == Player::InvalidID)
    {
        return false;
    }
    // An entity not tied down by a deployed weapon needs no arc or range test, since it is free to
    // move into place. `transition` is true, so a weapon still setting up or packing up does not
    // tie it down.
    if (CanEntityFireWithoutSetup(entity, true, false))
    {
        return true;
    }
    // A deployed weapon must be able to attack from where it stands. The status check also brings
    // in fog of war and visibility for entity targets, which the earlier test left out.
    return !IsTargetOutsideEntitySetupArc(entity, target) &&
           GetEntityAttackStatus(entity, true, target) == AS_CanAttack;
}

bool CanSquadAttackTarget(const Target& target, const Squad* squad, bool allowArc,
                          bool ownedStructures)
{
    // The null test must stay first, because IsSquadOrMember takes the squad by reference.
    if (squad == nullptr || IsTargetExcludedBySquad(squad, target) ||
        IsSquadOrMember(target, *squad) ||
        !CanSquadTargetWithAttack(squad, target, true, false, false))
    {
        return false;
    }
    const Entity* structure = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    // Stricter than the entity version: an empty building is refused even when it has an owner,
    // unless `ownedStructures` is set. One without an owner is refused either way.
    if (IsEmptyUnsharedHoldStructure(structure) &&
        !(ownedStructures && structure->GetOwnerID() != Player::InvalidID))
    {
        return false;
    }
    return CanSquadAttackTargetFromSetup(squad, target, allowArc);
}

bool CanSquadAttackTargetFromSetup(const Squad* squad, const Target& target, bool allowArc)
{
    if (CanSquadFireWithoutSetup(squad, true, false))
    {
        return true;
    }
    // Without `allowArc` a single member whose arc misses the target refuses it for the whole
    // squad, even if another member could fire.
    if (!allowArc && IsTargetOutsideSquadSetupArcs(squad, target))
    {
        return false;
    }
    return AnySpawnedMember(
        squad,
        [&target, allowArc](const Entity* member)
        {
            // Members without a set-up weapon cannot carry the answer. The squad got this far
            // because a deployed weapon ties it down, so one of those weapons has to reach the
            // target.
            if (GetEntitySetupWeapon(member) == nullptr)
            {
                return false;
            }
            const int32_t status = GetEntityAttackStatus(member, true, target);
            // `allowArc` also forgives a blocked line of fire, besides a target outside the arc.
            // Being out of range is never forgiven.
            return status == AS_CanAttack ||
                   (allowArc && (status == AS_OutsideArc || status == AS_OutsideArcCantTurn ||
                                 status == AS_NoLineOfFire));
        });
}

// ---- melee ----

namespace
{
// MeleeGoesBefore for two entities with melee bags of the base sizes given.
bool MeleeGoesBeforeSized(const Entity* entity, const Entity* other, float size, float otherSize)
{
    // The smaller base size goes first. The criteria below are tried in turn, each one only when
    // those before it tie.
    if (size != otherSize)
    {
        return otherSize > size;
    }
    const MeleeRecord* melee = MeleeRecord::Of(*entity);
    const MeleeRecord* otherMelee = MeleeRecord::Of(*other);
    if (melee == nullptr || otherMelee == nullptr)
    {
        return melee != nullptr;
    }
    // Whoever already has its melee target in strike range goes before one that is still closing
    // in, and after that the higher damage wins.
    const bool striking = melee->IsMeleeTargetInStrikeRange();
    if (striking != otherMelee->IsMeleeTargetInStrikeRange())
    {
        return striking;
    }
    const CombatWeaponsRecord* weapons = WeaponsOf(entity);
    const CombatWeaponsRecord* otherWeapons = WeaponsOf(other);
    if (weapons == nullptr || otherWeapons == nullptr)
    {
        return weapons == nullptr && otherWeapons != nullptr;
    }
    const float damage = MeleeDamage(*weapons);
    const float otherDamage = MeleeDamage(*otherWeapons);
    if (damage != otherDamage)
    {
        return otherDamage < damage;
    }
    // The remainder spreads the order over the IDs instead of always favouring the newest. IDs 20
    // and 35 leave 3 and 1, so 20 goes first. IDs 3 and 20 both leave 3, and the higher ID, 20,
    // then decides, so two different entities never tie here.
    const uint32_t rest = entity->GetID() % kMeleeOrderModulus;
    const uint32_t otherRest = other->GetID() % kMeleeOrderModulus;
    if (rest != otherRest)
    {
        return otherRest < rest;
    }
    return other->GetID() < entity->GetID();
}
}  // namespace

bool MeleeGoesBefore(const Entity* entity, const Entity* other)
{
    // An entity without a melee bag goes before nobody, and one that has it goes before any that
    // lacks it. Two without bags give false both ways round.
    if (entity == nullptr || other == nullptr || !HasMeleeBag(*entity))
    {
        return false;
    }
    if (!HasMeleeBag(*other))
    {
        return true;
    }
    return MeleeGoesBeforeSized(entity, other, MeleeBaseSize(*entity), MeleeBaseSize(*other));
}

// Gives a reason code instead of a plain yes or no. A missing target is reported before an
// attacker that cannot fight in melee, and every later failure is the same MT_Refused.
int32_t CanMeleeTarget(const Entity* target, const Entity* attacker)
{
    if (target == nullptr)
    {
        return MT_NoTarget;
    }
    const CombatWeaponsRecord* weapons = WeaponsOf(attacker);
    const WeaponRecord* weapon = weapons != nullptr ? weapons->GetMeleeWeapon() : nullptr;
    if (attacker == nullptr || MeleeRecord::Of(*attacker) == nullptr || weapon == nullptr)
    {
        return MT_NoMelee;
    }
    // Both must stand in the same hold; holds come with the hold extensions.
    if (!weapon->AcceptsTarget(*target) ||
        !IsValidAttackTarget(target, attacker, true, true, true) || IsEntityUnconscious(target))
    {
        return MT_Refused;
    }
    // Asked again although IsValidAttackTarget covers structures, because CanAttackTargetKind lets
    // an attacker with any ranged weapon through. Here the blow has to come from a melee weapon
    // that can hit buildings.
    if (IsEntityStructure(target) && !IsEntityAttackableStructureKind(target) &&
        !EntityHasBuildingMeleeWeapon(attacker))
    {
        return MT_Refused;
    }
    return IsMeleeable(*target) ? MT_CanMelee : MT_Refused;
}

bool CanSquadMeleeEntity(const Entity* target, const Squad* squad)
{
    // The cheap membership question comes first, so squads without melee members skip the full
    // target check for each member.
    return DoesSquadHaveMeleeMember(squad) &&
           AnySpawnedMember(squad, [target](const Entity* member)
                            { return CanMeleeTarget(target, member) == MT_CanMelee; });
}

bool CanSquadMeleeSquad(const Squad* squad, const Squad* targetSquad)
{
    // One target member that one squad member can fight is enough.
    return AnySpawnedMember(
        targetSquad, [squad](const Entity* member) { return CanSquadMeleeEntity(member, squad); });
}

bool CanSquadMeleeTarget(const Target& target, const Squad* squad)
{
    // The squad's own exclusions join with its combat behaviour's target memory.
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            return CanSquadMeleeEntity(target.GetEntity(), squad);
        case Target::TK_Squad:
            return CanSquadMeleeSquad(squad, target.GetSquad());
        default:
            return false;
    }
}

// Looks for a squad mate that stands in the way and does not go before the entity in melee order.
// The first match in member order is returned, not the nearest, and `blocker` is null whenever the
// result is false.
bool FindMeleeBlocker(const Entity* entity, const Entity* ignore, Entity*& blocker, float allowance)
{
    blocker = nullptr;
    const Squad* squad = entity != nullptr ? GetEntitySquad(*entity) : nullptr;
    if (squad == nullptr || !HasMeleeBag(*entity))
    {
        return false;
    }
    const float size = MeleeBaseSize(*entity);
    // A positive allowance lets the two overlap by that much. With size 1, allowance 0.25 and a
    // mate of size 2, the mate blocks at a distance of 2.75 or less.
    const float reach = size - allowance;
    const Math::Vector2f at = entity->GetPosition2D();
    // The melee bag and base size are blueprint look-ups: squad mates mostly share a blueprint,
    // so the last one's answers are kept for the next mate of the same blueprint.
    const PropertyBagGroup* lastBlueprint = entity->GetBlueprint();
    // The cache starts with the entity's own blueprint, whose bag was just confirmed, so mates of
    // the same kind cost no look-up.
    bool lastHasBag = true;
    float lastSize = size;
    for (Entity* candidate : GetSquadMembersLent(squad, true))
    {
        if (candidate == entity || candidate == ignore)
        {
            continue;
        }
        const Math::Vector2f offset = candidate->GetPosition2D() - at;
        const float distance = Numbrel::Sqrt(offset.x * offset.x + offset.y * offset.y);
        // The largest base size first, then the candidate's own.
        if (distance > kLargestMeleeBaseSize + reach)
        {
            continue;
        }
        if (candidate->GetBlueprint() != lastBlueprint)
        {
            lastBlueprint = candidate->GetBlueprint();
            lastHasBag = HasMeleeBag(*candidate);
            lastSize = lastHasBag ? MeleeBaseSize(*candidate) : 0.0f;
        }
        // The bag test has to come first: the size is set to 0 for a mate without one, and
        // MeleeGoesBeforeSized expects both to have bags. A mate that goes before the entity is
        // passed over.
        if (!lastHasBag || distance > lastSize + reach ||
            MeleeGoesBeforeSized(candidate, entity, lastSize, size))
        {
            continue;
        }
        blocker = candidate;
        return true;
    }
    return false;
}

bool IsSquadInMeleeMode(const Squad* squad)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    const auto* stance =
        controller != nullptr
            ? ExtensionCast<const SquadCombatStanceExt*>(controller->QI(SEXTID_CombatStance))
            : nullptr;
    // The stance alone is not enough: a squad with any member still able to fire at range is not
    // in melee mode, and neither is one without a melee member.
    return stance != nullptr && !CanSquadFireRanged(squad) &&
           stance->GetEffectiveRangeStance() == 1 && DoesSquadHaveMeleeMember(squad);
}

bool IsEntityApproachingOther(const Entity* entity, const Entity* other)
{
    if (!IsEntityMoving(entity))
    {
        return false;
    }
    const MeleeRecord* melee = MeleeRecord::Of(*entity);
    // A moving entity counts as approaching unless `other` is its melee target. One without a
    // melee record has no such target and counts whenever it moves.
    return melee == nullptr || melee->GetMeleeTarget() != other;
}

bool YieldsMeleePathTo(const Entity* entity, const Entity* other)
{
    // Applies just to an `other` without a melee bag, the case in which MeleeGoesBefore has no
    // sizes to compare. The lower movement class yields, and equal classes do not.
    return entity != nullptr && other != nullptr && !HasMeleeBag(*other) &&
           GroundDynamicsUtils::GetEntityMovementClass(entity) <
               GroundDynamicsUtils::GetEntityMovementClass(other);
}

float GetEntityMeleeSkill(const Entity* entity)
{
    const MeleeRecord* melee = entity != nullptr ? MeleeRecord::Of(*entity) : nullptr;
    // Without a melee record the skill is a neutral 1, and the modifiers are not applied to it.
    if (melee == nullptr)
    {
        return 1.0f;
    }
    return BlueprintCostModifiers::Instance().ModifyEntityValue(melee->GetWeaponSkill(), entity,
                                                                kSkillMeleeModifier);
}
