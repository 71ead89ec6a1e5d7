#pragma once

// The least forms of the neighbour services the weapons call whose owners have not built them
// yet: the shuffle of a squad target's members, the occupant of a garrisoned target that
// answers an attacker, the entity's move, direct-fire and melee questions, the cover-object
// data of missed shots, and the weapon blueprint's scatter in the form the shot scatter reads. Each
// keeps the name and contract its owner will give it; the owners replace these bodies. Simulation
// thread; every draw is synchronised.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/weapon/shotscatter.h"

class Entity;
class PropertyBagGroup;
struct HitResult;
class Squad;
class Target;
class Weapon;
class WeaponBag;

// The entity takes the cover of an object (its CoverExt names one) whose "obj_cover_ext" sets
// "cant_shoot_from_cover".
bool CannotShootFromCover(const Entity& entity);

// The automatic scan: the nearest spawned enemy entity (3D distance, then id) within the
// weapon's maximum range that the weapon can attack now; false (nothing written) when none.
// FindWeaponTarget (weapontargetcandidates.h) is meant to answer this; it reads the squad's
// close-enemy group, which no save keeps yet, so a resumed game would choose otherwise.
bool ScanForWeaponTarget(const Weapon& weapon, const Target& primary, Target& out);

// A forward Fisher-Yates pass: for i = 1 to n - 1 a draw 'USFT' j = GetRandMax(i + 1) swaps
// elements i and j.
void ShuffleWeaponTargets(std::vector<Entity*>& members);

// The occupant of the hold `hold` an attacker should aim at: the seated occupant the hold
// remembers as its defender against that attacker (the nearest that can fight it); null when
// the entity is no hold or no occupant can.
Entity* PickOccupantForAttacker(const Entity& hold, const Entity& attacker);

// The entity's move state is running: it is moving.
bool IsEntityMoveStateRunning(const Entity& entity);

// The entity's direct-fire mode (the player aims its weapons): it has a direct-fire extension,
// is in a state that allows manual orders, and its squad (if any) takes them.
bool CanWeaponEntityUseDirectFire(const Entity& entity);

// The melee state's questions. In a melee strike: its melee state runs the strike (the attack
// phase, where swings may turn into special attacks and sync kills). In a strike or going
// down: a sync kill under way on either side of it (the killer's melee state in its sync kill,
// the victim marked in one), or, for a blueprint that is unconscious on death, the unit going
// down: unconscious while its unconscious state still lays it down. In a special attack: a special
// attack chosen or running.
bool IsEntityInMeleeStrike(const Entity& entity);
bool IsEntityInMeleeStrikeOrDowning(const Entity& entity);
bool IsEntityInMeleeSpecialAttack(const Entity& entity);
// A melee weapon's resolved swing handed to the owner's running melee state: a chosen sync kill
// starts it, else a chosen special attack starts that attack (of the weapon blueprint). True
// when a special attack started, whose strike lands at once; false without a running melee
// state.
bool HandSwingToMeleeState(Entity& owner, Entity& target, const HitResult& result,
                           const PropertyBagGroup* weaponBlueprint);
// The entity's current state is the knock-back state (15), active and not in its stand-up.
bool IsEntityInKnockback(const Entity& entity);
// A member's blueprint has posture and moving data and no structure data.
bool SquadHasMovingPostureMember(const Squad* squad);

// A shot at the entity counts as one at a building: it has no squad or its squad is held, or
// its blueprint holds without moving or posture data.
bool IsBuildingTarget(const Entity* e);
// The entity's "obj_cover_ext" sets "is_obj_cover".
bool IsObjectCover(const Entity& entity);
// The entity stands in the object's cover: on the ground plane within 2 units of its box.
bool IsEntityInObjectCover(const Entity& entity, const Entity& object);
