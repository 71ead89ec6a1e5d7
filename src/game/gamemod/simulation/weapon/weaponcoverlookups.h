#pragma once

// Which weapon an entity uses now, whether an entity or a squad has a weapon enabled, whether
// a weapon can suppress, and how cover scales the damage, the courage damage and the accuracy
// of a shot. A squad held in a hold takes the hold's cover type; an entity with a cover
// extension is judged against a shooter by the terrain under it and the cover objects between
// them, and without a shooter by its own current cover type. A cover index outside a damage
// bag's list counts as 1.0. Simulation thread; nothing here writes except the out values.

#include <cstdint>

class Entity;
class Squad;
class Weapon;
class WeaponBag;
class WeaponDamageBag;

// Weapons
// No mounted weapon of its CombatExt is enabled; true for null and without CombatExt.
bool HasNoEnabledWeapon(const Entity* entity);
// The same over all members, spawned or not; true without members.
bool SquadHasNoEnabledWeapon(const Squad* squad);
// What a squad can fight with, found in one walk over its members (the range stance asks for
// every member's current weapon each step): a spawned member with a melee record, any member
// (spawned or not) with an enabled weapon, a spawned member with a ranged weapon, a spawned
// member with a weapon that sets up. Each equals its own helper's answer
// (DoesSquadHaveMeleeMember, !SquadHasNoEnabledWeapon, CanSquadFireRanged, SquadHasSetupWeapon).
struct SquadWeaponSummary
{
    bool meleeMember = false;
    bool enabledWeapon = false;
    bool rangedWeapon = false;
    bool setupWeapon = false;
};
SquadWeaponSummary SummariseSquadWeapons(const Squad* squad);
// The forced weapon, else the melee weapon while the squad fights in melee or is under melee
// attack, else the ranged weapon; null without CombatExt.
Weapon* GetEntityCurrentWeapon(const Entity* entity);
// The current weapon's blueprint, its hardpoint index written to `hardpoint` (when given);
// null (nothing written) without a current weapon.
const WeaponBag* GetEntityCurrentWeaponBlueprint(const Entity* entity, int32_t* hardpoint);
// A suppression radius above 1 and a mean courage-damage range modifier above 0.
bool CanWeaponSuppress(const WeaponBag* weapon);

// Cover; each out value may be null and is left unchanged when the target has neither hold
// cover nor a cover extension.
void GetCoverDamageMultipliers(const WeaponDamageBag& damage, const Entity& target,
                               const Entity* shooter, float* damageOut, float* courageOut);
void GetCoverAccuracyMultiplier(const Entity* shooter, const Entity& target,
                                const WeaponDamageBag& damage, float* accuracyOut);
