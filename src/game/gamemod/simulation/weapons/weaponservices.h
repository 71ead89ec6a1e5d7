#pragma once

// The least forms of the neighbour services the weapons call whose owners have not built them
// yet: the weapon's automatic target scan, the shuffle of a squad target's members, the
// distance test of an entity placed elsewhere, the hold lookups of a garrisoned target, and the
// entity's move and direct-fire questions. Each keeps the name and contract its owner will
// give it; the owners replace these bodies. Simulation thread; every draw is synchronised.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

class Entity;
class Squad;
class Target;
class Weapon;
class WeaponBag;

// True when the line of fire from `from` to the target is blocked, and for a target that is the
// shooter or its own squad. Nothing blocks a line yet.
bool CheckLineOfFire(const Entity* shooter, const Math::Vector3f& from, const Target& target,
                     Entity** blocker);

// A point on the target entity to aim at: its position.
bool PickAimPointOnEntity(const Entity& target, const Entity& shooter, Math::Vector3f& point);

// The entity stands at a cover object whose blueprint forbids shooting from it; no cover
// objects are placed yet.
bool CannotShootFromCover(const Entity& entity);

// The automatic scan: the nearest spawned enemy entity (3D distance, then id) within the
// weapon's maximum range that the weapon can attack now; false (nothing written) when none.
bool ScanForWeaponTarget(const Weapon& weapon, const Target& primary, Target& out);

// A forward Fisher-Yates pass: for i = 1 to n - 1 a draw 'USFT' j = GetRandMax(i + 1) swaps
// elements i and j.
void ShuffleWeaponTargets(std::vector<Entity*>& members);

// The target's position is within `distance` (ground plane) of `entity` standing at
// `position`'s x and z. False for a target without a position.
bool IsWithinDistShifted(const Entity& entity, const Math::Vector3f& position, const Target& target,
                         float distance);

// The hold entity of the entity's squad; null when it is in none (or the hold is entering or
// leaving: the holdable states 1 and 3).
Entity* GetEntityHolderEntity(const Entity& entity);

// The occupant of the hold `hold` an attacker should aim at; null when it holds nobody (no
// hold occupancy is modelled yet).
Entity* PickOccupantForAttacker(const Entity& hold, const Entity& attacker);

// The entity's move state is running: it is moving.
bool IsEntityMoveStateRunning(const Entity& entity);

// The entity's direct-fire mode (the player aims its weapons); off until the direct-fire
// extension exists.
bool IsEntityInDirectFireMode(const Entity& entity);

// The melee state's questions; no melee state runs yet, so every answer is false.
bool IsEntityInMeleeStrike(const Entity& entity);
bool IsEntityInMeleeStrikeOrDowning(const Entity& entity);
bool IsEntityMeleeBusy(const Entity& entity);
// The entity's current state is the knock-back state (15).
bool IsEntityInKnockback(const Entity& entity);
// A member's blueprint has posture and moving data and no structure data.
bool SquadHasMovingPostureMember(const Squad* squad);

// The enemies of `shooter` inside the scatter zone of a shot at `aim` (after `excluded`), in
// the query's order; none until the scatter zone is modelled.
void GatherEnemiesInScatterZone(const Math::Vector3f& aim, const WeaponBag& weapon,
                                const Entity& shooter, int32_t bracket, const Entity* excluded,
                                std::vector<Entity*>& out);
// Moves the aim point of a missed shot by the weapon's scatter; false (nothing moved) when the
// scatter is not modelled: the caller then scatters the shot around the target itself.
bool ComputeShotScatter(const Math::Vector3f& target, const WeaponBag& weapon, bool hidden,
                        const Math::Vector3f& origin, int32_t& bracket, bool& grounded,
                        Math::Vector3f& aim, bool snapToGround, bool building);
// The entity's "hit_object_ext": the chance that a shot crossing it hits it, and whether the
// shot goes on; false without the data.
bool GetHitObjectData(const Entity& entity, float& hitChance, bool& passThrough);
// The entity's "obj_cover_ext" sets "is_obj_cover".
bool IsObjectCover(const Entity& entity);
// The entity stands in the object's cover: on the ground plane within 2 units of its box.
bool IsEntityInObjectCover(const Entity& entity, const Entity& object);
