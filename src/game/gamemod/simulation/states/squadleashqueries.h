#pragma once

// How far a squad's combat behaviour lets it stray, whether it may retreat, and which member
// leads it. Simulation thread.

#include "engine/math/vector.h"

class AbilityBag;
class Entity;
class Squad;
class Target;

// The squad's melee (idle) leash distance: its combat behaviour's own, or, where that keeps
// none (-1), the blueprint's melee_leash_distance (idle_leash_distance); 0 without the
// behaviour.
float GetSquadMeleeLeashDistance(const Squad* squad);
float GetSquadIdleLeashDistance(const Squad* squad);
// The ground-plane distance from the squad's position to the target's is at least the melee
// leash distance.
bool IsTargetBeyondMeleeLeash(const Squad* squad, const Target& target);
// The leash anchor of the squad's combat behaviour; the zero vector without the behaviour.
Math::Vector3f GetSquadLeashAnchor(const Squad* squad);
// The behaviour's leash is set; false without the behaviour.
bool IsSquadLeashed(const Squad* squad);
// The squad is leashed with a radius above 0, and (x, z) lies farther than that radius from
// the anchor in the ground plane.
bool IsOutsideSquadLeash(const Squad* squad, float x, float z);
// The squad may retreat: retreat_enable_squad_modifier not negative (the squad's own table and
// its owner's for the blueprint), its combat behaviour's retreat permission set, in no hold and
// in no team-mate's shared-hold pool, and its owner (when it has one) allowing retreat for the
// squad's blueprint.
bool CanSquadRetreat(const Squad* squad);
// The squad can jump now (a member alive and spawned, its jump extension ready) and, given a
// position, may land there: inside the world, and for the first spawned member whose ground
// dynamics carry no override, the position's cell has the member's footprint of clearance on
// its pathing layer (the stand-in map has that one layer, whatever the jump's pass type). A
// spawned member without ground dynamics refuses.
bool CanSquadJumpTo(const Squad* squad, const Math::Vector3f* position);
// A squad may use a set-up ability at the position: inside the world; an ability without a
// set-up weapon requirement ("required_is_weapon_setup") always; otherwise the squad needs a
// spawned member with a set-up weapon, its position (the mean of its members') within the
// ability's reach of the position (its range, as its start-target actions answer it), and the
// first such member's set-up weapon able to attack the position now.
bool CanSquadUseSetupAbilityAt(const Squad* squad, const AbilityBag& ability,
                               const Math::Vector3f& position);
// The first member whose blueprint has a leader_ext bag; null when none.
Entity* FindLeaderExtMember(const Squad* squad);
