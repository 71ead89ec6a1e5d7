#pragma once

// How every shot, blow and damaging hit ends: the resolution decides whether the attack hits,
// its health and courage damage, whether it becomes a special attack, an extreme kill or a sync
// kill; the application hands the outcome to the target (its health, its squad's courage, the
// weapon's on-hit actions) and to the enemy squads a suppressing weapon covers. Names that the
// weapons' design notes use elsewhere are aliases of these (docs/design/combat.md).
//
// Stateless but for the special-attack chance the caller carries between hits. Every draw comes
// from the world's synchronised stream, only on the paths stated: 'WFAC' (accuracy, never for an
// always-hit request), 'WSKL' and 'SATK' (special attack, only with a positive chance), 'MELE'
// (sync kill, only when it is not forced), 'SYKI' (which sync kill), 'DINT' (death reaction),
// 'XKIL' (extreme kill). Nothing here allocates. Simulation thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"

class Entity;
class PropertyBagGroup;
class Weapon;
class WeaponBag;
struct SyncKillInfo;

struct HitRequest
{
    const Weapon* weapon = nullptr;  // null for a hit that has only a blueprint
    const WeaponBag* weaponBag = nullptr;
    Math::Vector3f targetPosition;
    Math::Vector3f sourcePosition;
    const Entity* attacker = nullptr;
    const Entity* target = nullptr;
    int32_t attackerCount = -1;  // attackers firing together; -1 when not given
    float carriedSpecialChance = 0.0f;
    bool alwaysHit = false;
    bool fromBehind = false;
    bool areaFalloff = false;
    // Where an area effect went off; the area distance (and so its falloff) is measured from
    // here instead of from the source position. Null for every other hit.
    const Math::Vector3f* areaCentre = nullptr;
};

struct HitResult
{
    const WeaponBag* weaponBag = nullptr;
    bool hit = false;
    bool hitFromBehind = false;
    bool reserved = false;  // the charge-attack mark; the resolution always clears it
    int32_t specialAttack = -1;
    bool kills = false;
    const SyncKillInfo* syncKill = nullptr;
    int32_t extremeKill = -1;
    float distance = 0.0f;
    float areaDistance = 0.0f;
    float accuracy = 0.0f;
    float damage = 0.0f;
    float courageDamage = 0.0f;
    float carriedSpecialChance = 0.0f;
};

// The death reactions handed to the health extension.
enum DeathReaction : int32_t
{
    DR_Ragdoll = 2,
    DR_Gib = 3,
    DR_Ordinary = 4,
    DR_RagdollWithWeapon = 5,
};

void InitHitResult(HitResult& result);
// Weapon modifier indices of the damage and the armour penetration.
inline constexpr uint32_t kDamageWeaponModifier = 7;
inline constexpr uint32_t kArmourPenetrationModifier = 8;
// A blueprint value of the weapon (or of the bag alone, without a weapon) through the weapon
// modifier `index` of the weapon's table and the attacker's.
float ModifyWeaponBlueprintValue(const Weapon* weapon, const WeaponBag* bag, const Entity* attacker,
                                 float value, uint32_t index);
// The request from the weapon (its blueprint), from-behind by IsAttackerBehind, then ResolveHit.
void ResolveHitForWeapon(const Math::Vector3f& targetPosition, const Math::Vector3f& sourcePosition,
                         const Weapon& weapon, const Entity* attacker, const Entity* target,
                         bool alwaysHit, int32_t attackerCount, float carriedSpecialChance,
                         bool areaFalloff, HitResult& result);
// The same with a blueprint alone (no count, nothing carried).
void ResolveHitForBag(const Math::Vector3f& targetPosition, const Math::Vector3f& sourcePosition,
                      const WeaponBag& weaponBag, const Entity* attacker, const Entity* target,
                      bool alwaysHit, bool areaFalloff, HitResult& result);
void ResolveHit(const HitRequest& request, HitResult& result);
// A damage action's hit: its damage, optionally the target-side modifiers (no weapon, no
// armour penetration), always a hit, the kill test and, for a kill of a target with an extreme
// death, the choice from `extremeKills` (the target's own list when it has one).
void ResolveActionHit(HitResult& result, float damage, float courageDamage,
                      bool applyTargetModifiers, const Entity* attacker, const Entity* target,
                      std::span<const ExtremeDeathExtInfo::KillChoice> extremeKills);
// Applies a resolved hit; `source` stands in for a missing attacker. `deathBag` (null: the
// result's) names the death's attack; a reaction of 0 is chosen by ChooseDeathReaction.
void ApplyHit(const HitResult& result, Entity* source, Entity* attacker, Entity* target,
              const Weapon* weapon, const WeaponBag* deathBag, int32_t deathReaction);
int32_t ChooseDeathReaction(const HitResult& result, bool withWeapon);
// Runs the chosen extreme kill (-1: none) on a target still alive and spawned that is not
// invincible to team weapons and whose blueprint has an extreme death.
void StartExtremeKill(Entity& target, int32_t extremeKill, Entity* attacker);
// What the match's weapons did since the last reset, for its summary: shots fired, hits that a
// weapon's blueprint made (shots, blows, stray hits and blasts alike), and the kills among them.
struct WeaponFightCounts
{
    uint64_t shotsFired = 0;
    uint64_t hits = 0;
    uint64_t kills = 0;
};
const WeaponFightCounts& GetWeaponFightCounts();
void ResetWeaponFightCounts();
// One shot fired by a shooting weapon.
void CountShotFired();

// The target's blueprint takes rear damage and the source lies behind its heading.
bool IsAttackerBehind(const Entity* target, const Math::Vector3f& sourcePosition);
// Hit stamps, the last attacker and the squads' combat memories.
void RecordAttack(Entity& target, Entity* attacker, const Weapon* weapon, float courageDamage);
// Each enemy squad with a member within `radius` of the target (but the target's own) loses
// the courage damage of a full resolution on that member, once per hit.
void ApplySuppression(Entity* source, Entity* target, float radius, const Weapon& weapon);
// A hit on a hold whose blueprint damages all occupants, resolved once (always hitting) on the
// first occupant and shared out: those without a leader blueprint first, then the leaders, each
// in the order of the held squads; each takes up to its health from the pool, the rest hits of
// no damage (their courage damage and the on-hit actions still apply).
void DamageHoldOccupants(Entity& hold, const HitResult& result, Entity* source, Entity* attacker);

// The range curve: 0 for a negative distance, the short multiplier up to the short distance,
// the distant one from the distant distance, linear between neighbouring bands.
float RangeCurve(const std::array<float, 4>& distances, const std::array<float, 4>& multipliers,
                 float distance);
// Exponentiation by squaring; a negative exponent gives the reciprocal, 0 gives 1.
float PowerOfFloat(float base, int32_t exponent);
// The special-attack roll for a chance `chance` in percent (clamped to 0..25): nothing (no draw)
// at 0 or below; else 'WSKL' against the carried chance plus `chance`, and on success 'SATK'
// over the summed chances picks the entry (damage and courage damage become 0).
void RollSpecialAttack(float chance, float carried, const WeaponBag& bag, HitResult& result);
// The sync-kill choice after the kill tests: unless `forced`, 'MELE' against `chance` (none at 0
// or below); then the candidates of `kills` whose weight is above 0, 'SYKI' over the weights.
// The states' gate (`statesAllow`) is asked after the 'MELE' draw.
const SyncKillInfo* ChooseSyncKill(bool forced, float chance, bool statesAllow,
                                   const SyncKillInfo* const* candidates, size_t count);
