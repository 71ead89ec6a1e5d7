#pragma once

// The combat questions that weapons, combat and melee states, abilities, the computer player
// and the interface ask: does an entity carry a weapon that needs setting up and is it set up;
// how far its weapons reach and how much its armour takes off; may it attack a target and if not,
// why; who gives way to whom in melee.
//
// The rules of the query helpers (queryhelpers.h) hold here too. Weapons are read through
// their records (weaponrecord.h, combatweaponsrecord.h), close combat through meleerecord.h and
// wargear through wargearrecord.h; an entity without such an extension has no weapons, no melee
// and no defence. Entity modifiers apply through BlueprintCostModifiers. Simulation thread;
// nothing here writes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/vector.h"

class Entity;
class Player;
class Squad;
class Target;
class Weapon;
class WeaponRecord;

// Answers of GetEntityAttackStatus.
enum AttackStatus : int32_t
{
    AS_None = 0,        // no entity or no weapon
    AS_TargetGone = 1,  // an object target whose object is gone
    AS_NoCombat = 2,    // no controller or no combat extension
    AS_InvalidTarget = 3,
    AS_OutOfRange = 4,
    AS_OutsideArc = 5,
    AS_OutsideArcCantTurn = 6,  // and its enabled weapon does not rotate while set up
    AS_NoLineOfFire = 7,
    AS_CanAttack = 8,
};

// Answers of CanMeleeTarget.
enum MeleeTargetAnswer : int32_t
{
    MT_NoTarget = 1,
    MT_NoMelee = 2,  // no attacker, no melee extension or no melee weapon
    MT_Refused = 3,
    MT_CanMelee = 4,
};

// Entity modifier ids read here.
constexpr uint32_t kTargetableEnableModifier = 16;
constexpr uint32_t kDefenceModifier = 46;
constexpr uint32_t kSkillMeleeModifier = 47;
// Weapon modifier ids read here.
constexpr uint32_t kSetupModifier = 29;
constexpr uint32_t kTeardownModifier = 30;

// Set-up weapons
// Its set-up or tear-down duration is above 0.
bool WeaponNeedsSetup(const WeaponRecord* weapon);
// False for a weapon that needs no set-up and in states Disabled and Torn Down; in states Setup
// and TearDown the negation of `transition`; true from Idle on.
bool IsWeaponSetUp(const WeaponRecord& weapon, bool transition);
// The first weapon of the hardpoints that needs set-up; null when none.
const WeaponRecord* GetEntitySetupWeapon(const Entity* entity);
bool SquadHasSetupWeapon(const Squad* squad);
// The first member with a set-up weapon decides: its set-up rotation rate is exactly 0.
bool SquadHasNonRotatingSetupWeapon(const Squad* squad);
// Some spawned member's set-up weapon has a set-up time after the set-up modifier, or a
// tear-down time after the tear-down modifier, above 0.
bool SquadHasSetupDelayWeapon(const Squad* squad);
// The same test, as the squad combat and the plan's finished step name it: a squad with such a
// weapon is never given a forced target.
inline bool SquadHasTimedSetupWeapon(const Squad* squad)
{
    return SquadHasSetupDelayWeapon(squad);
}
// The members of `entities` (or the squad's spawned members) with a set-up weapon, in order.
void GetEntitiesWithSetupWeapon(const std::vector<Entity*>& entities, std::vector<Entity*>& out);
void GetSquadEntitiesWithSetupWeapon(const Squad* squad, std::vector<Entity*>& out);
// A weapon that needs set-up is in a state from Idle on.
bool IsEntitySetupWeaponDeployed(const Entity* entity);
bool IsSquadSetupWeaponDeployed(const Squad* squad);
// True for null, no controller or no combat extension; false once a weapon is set up
// (IsWeaponSetUp with `transition`) and `strict` is set or it has a set-up or tear-down time.
bool CanEntityFireWithoutSetup(const Entity* entity, bool transition, bool strict);
// False for null; every member passes.
bool CanSquadFireWithoutSetup(const Squad* squad, bool transition, bool strict);
// The target's position lies outside the set-up weapon's arc (of any spawned member); false
// for a target without position and for an entity without set-up weapon.
bool IsTargetOutsideEntitySetupArc(const Entity* entity, const Target& target);
bool IsTargetOutsideSquadSetupArcs(const Squad* squad, const Target& target);

// Weapon reach and armour
// The largest of the members' reaches; 0 when none.
float GetMaxWeaponRange(const std::vector<Entity*>& entities);
// The smallest; the largest finite float when no member has a combat extension.
float GetMinOfMaxWeaponRanges(const std::vector<Entity*>& entities);
// The current weapon's arc: its left and right tracking limits in radians, and the entity's
// forward direction scaled by the weapon's maximum range. False without a current weapon on a
// hardpoint.
bool GetEntityWeaponArc(Math::Vector3f& direction, const Entity* entity, float& minAngle,
                        float& maxAngle);
// The same for a weapon the caller has just asked of the entity as its current one.
bool GetEntityWeaponArc(Math::Vector3f& direction, const Entity& entity, const Weapon* weapon,
                        float& minAngle, float& maxAngle);
// The entity's current weapon, or its melee hardpoint's weapon while its squad is in the melee
// stance, accepts the target entity.
bool CanEntityWeaponTarget(const Entity* entity, const Entity* target);
bool CanAnyEntityWeaponTarget(const std::vector<Entity*>& entities, const Entity* target);
bool EntityHasMeleeWeapon(const Entity* entity);
bool EntityHasBuildingMeleeWeapon(const Entity* entity);
bool EntityHasRangedWeapon(const Entity* entity);
// The first hardpoint of slot value 0 carries a weapon.
bool EntityHasPrimaryWeapon(const Entity* entity);
bool DoesSquadHaveMeleeMember(const Squad* squad);
// The ranged hardpoint (the first with an enabled weapon that is not melee) carries a weapon,
// and the entity does not sit in object cover that forbids shooting from it.
bool CanEntityFireRanged(const Entity* entity);
// Any of all members.
bool CanSquadFireRanged(const Squad* squad);
bool SquadHasPrimaryWeaponMember(const Squad* squad);  // any of all members
// The ranged hardpoint holds a weapon that is not a projectile weapon and may take a position
// target ("attack_ground", or the match's switch that lets every weapon).
bool CanEntityAttackGround(const Entity* entity);
bool CanSquadAttackGround(const Squad* squad);  // any of all members
// One of all members' combat extension holds a current range weapon.
bool SquadHasCurrentRangeWeaponMember(const Squad* squad);
// The target-individuals flag of the first entity with a combat extension; false when none.
bool GetFirstTargetIndividualsFlag(const std::vector<Entity*>& entities);
// False while the squad runs no state; otherwise any of all members has such a weapon.
bool SquadHasMeleeWeaponMember(const Squad* squad);
bool SquadHasRangedWeaponMember(const Squad* squad);
// The share of damage the entity's armour takes off against `piercing`, by the combat tuning's
// mitigation curve; 0 without the tuning.
float GetArmourMitigation(const Entity* entity, int32_t piercing);
// The curve: d = max(defence - piercing, 0); f = min(d / n, 1) (1 when n is 0); with a curve
// factor k other than 0, f = ln((e^k - 1) f + 1) / k; the answer is f x the maximum mitigation.
// The minimum mitigation never applies, since d is never negative.
float ComputeArmourMitigation(int32_t defence, int32_t piercing, float maximumMitigation,
                              int32_t maximumEffectiveDefence, float curveFactor);

// Attack targets
// For a strategic point: the first spawned member of its first capturing squad; else null.
Entity* GetStrategicPointCapturer(const Entity* entity);
// The squad's combat behaviour keeps another target exclusively; false without one.
bool IsTargetExcludedBySquad(const Squad* squad, const Target& target);
// A built structure, or one with a combat extension, or an HQ.
bool IsEntityAttackableStructureKind(const Entity* entity);
// The attacker has a combat extension and the target health; a structure of another kind
// needs a ranged or building melee weapon.
bool CanAttackTargetKind(const Entity* target, const Entity* attacker);
// Alive and spawned, with health and type, an enemy of the player (or unowned) when
// `checkRelationship`, visible to the player when `checkVisibility` (through its fog of war
// with `useFogOfWar`; a hold aimed at with `checkRelationship` must be seen for itself, not
// only as revealed to all), not out of control and not unconscious.
bool IsEntityAttackableBy(const Entity* target, const Player* player, bool checkRelationship,
                          bool useFogOfWar, bool checkVisibility);
// Another entity that the attacker's owner may attack and whose kind it can hurt; the
// relationship test is dropped for a berserk squad or a weapon whose filter ignores it.
bool IsValidAttackTarget(const Entity* target, const Entity* attacker, bool checkRelationship,
                         bool useFogOfWar, bool checkVisibility);
// For a scan that asks IsValidAttackTarget(candidate, attacker, checkRelationship, ...) of many
// candidates: tells, before that call, the candidates it refuses for their relationship alone
// (the candidate, or the squad capturing it for a strategic point, is no enemy of the
// attacker's owner). Every check that call makes before the relationship only reads, so
// skipping the call for them changes no result and leaves the control log as it is. The
// attacker's exemption is read once, and each owner's relationship once per screen; a screen
// lives for one scan (relationships do not change within it).
class AttackRelationshipScreen
{
public:
    AttackRelationshipScreen(const Entity& attacker, bool checkRelationship);
    // True when IsValidAttackTarget would refuse the candidate for its relationship.
    bool RefusesAsNoEnemy(const Entity& candidate);

private:
    const Player* m_player = nullptr;
    bool m_checks = false;
    // The owner ids met so far and whether each is refused; past the table's size they are
    // asked each time.
    std::array<std::pair<uint32_t, bool>, 8> m_owners{};
    size_t m_ownerCount = 0;
};
// Some attacker may attack the target; the relationship test is dropped when the first
// attacker's squad is berserk. False for null or no attackers.
bool IsValidAttackTargetForAny(const Entity* target, const std::vector<Entity*>& attackers,
                               bool checkRelationship, bool useFogOfWar, bool checkVisibility);
// Over the squad's spawned members; false for its own member. A berserk squad attacks allies.
bool CanSquadAttackEntity(const Squad* squad, const Entity* entity, bool checkRelationship,
                          bool useFogOfWar, bool checkVisibility);
// Why the entity's ranged (or current) weapon can or cannot attack the target (AttackStatus).
int32_t GetEntityAttackStatus(const Entity* entity, bool useRangedHardpoint, const Target& target);
// A position, a valid entity or another squad with a valid member; the relationship test is
// dropped for a berserk squad or a weapon whose filter ignores it.
bool CanEntityTargetWithAttack(const Target& target, const Entity* entity, bool checkRelationship);
bool CanSquadTargetWithAttack(const Squad* squad, const Target& target, bool checkRelationship,
                              bool useFogOfWar, bool checkVisibility);
// An entity or squad owner as above (without fog of war and visibility); other owners false.
bool CanOwnerTargetWithAttack(const Target& owner, const Target& target, bool checkRelationship);
// Not itself and a target it may aim at; then at once when it fires without set-up, else when
// the target lies inside its set-up arc and its ranged weapon can attack it.
bool CanEntityAttackTarget(const Target& target, const Entity* entity);
// Not itself or a member and a target it may aim at; then CanSquadAttackTargetFromSetup.
// `ownedStructures` lets it attack owned empty holds once holds exist.
bool CanSquadAttackTarget(const Target& target, const Squad* squad, bool allowArc,
                          bool ownedStructures);
// At once when it fires without set-up; without `allowArc` never outside a member's set-up
// arc; then a member with a set-up weapon can attack the target, or with `allowArc` could
// once turned or with a line of fire.
bool CanSquadAttackTargetFromSetup(const Squad* squad, const Target& target, bool allowArc);

// Melee
// The strict order of melee movement: true when `other` goes first and the entity gives way.
// False for an entity without melee bag, true for an other without one; then the larger base
// goes first, then the one whose melee target is not yet in strike range, then one with combat
// over one without, then the smaller melee damage, the smaller id modulo 17, the smaller id.
bool MeleeGoesBefore(const Entity* entity, const Entity* other);
// Whether the attacker may fight the target in melee (MeleeTargetAnswer): its melee weapon
// accepts it, it is a valid attack target, not unconscious, a structure only for a building
// melee weapon unless of an attackable kind, and its health bag lets it be meleed.
int32_t CanMeleeTarget(const Entity* target, const Entity* attacker);
// The squad has a melee member and one spawned member can melee the target.
bool CanSquadMeleeEntity(const Entity* target, const Squad* squad);
// Some spawned member of the target squad passes CanSquadMeleeEntity.
bool CanSquadMeleeSquad(const Squad* squad, const Squad* targetSquad);
// An entity or squad target as above; other kinds false.
bool CanSquadMeleeTarget(const Target& target, const Squad* squad);
// The first entity that blocks the entity's melee movement: a spawned member of its squad
// (but `ignore`) with a melee bag, within its own base size plus (the entity's base size -
// `allowance`) in the ground plane, to which the entity does not go first (MeleeGoesBefore). False,
// and null out, for an entity without melee bag or squad. Engaged foes and held squads join the
// candidates once melee and hold extensions keep them.
bool FindMeleeBlocker(const Entity* entity, const Entity* ignore, Entity*& blocker,
                      float allowance);
// It has the combat stance extension, no member can fire ranged, the effective stance is the
// melee stance and a member has a melee extension.
bool IsSquadInMeleeMode(const Squad* squad);
// Its Move state runs without a movement result, and its melee target is not the other (true
// without a melee extension).
bool IsEntityApproachingOther(const Entity* entity, const Entity* other);
// The other's blueprint has no melee bag and the entity's movement class is below the other's.
bool YieldsMeleePathTo(const Entity* entity, const Entity* other);
// The weapon skill through modifier 47; 1 without melee.
float GetEntityMeleeSkill(const Entity* entity);
