#pragma once

// What the squad melee state and its parallel sub-states share about one member: its melee
// opponent, whether its posture lock runs, the orders it is given inside the step (made for
// the member's squad owner and carried out at once), and whether it already walks to a target.

#include <cstdint>

#include "engine/math/vector.h"

class Entity;
class Target;

// The member's melee opponent: its melee extension's target, else its combat target's entity;
// null for none.
Entity* GetMeleeOpponent(const Entity& member);
// The member's posture extension holds a decision delay (a cheer, a special attack).
bool IsPostureLocked(const Entity& member);
// The member's melee state holds a sync kill, requested or playing: its squad gives it no order
// and no other opponent until the kill's timeline ends, or the kill would be cut short.
bool IsInSyncKill(const Entity& member);
// Either of the two: the squad's melee sub-states leave the member alone this tick.
bool IsMeleeOrderLocked(const Entity& member);
// CMD_MeleeAttack with kind-1 data on the opponent, carried out at once.
void OrderMeleeAttack(const Entity& member, const Entity& opponent);
// CMD_Move to the entity (an entity target) or to the point, carried out at once.
void OrderMeleeMove(const Entity& member, const Entity* opponent, const Math::Vector3f& point);
// CMD_Face towards the position, carried out at once.
void OrderMeleeFace(const Entity& member, const Math::Vector3f& position);
// The member's move state runs towards this entity and has not ended with an exit state of
// 2 to 4 (arrived, cannot get closer, blocked).
bool IsWalkingTo(const Entity& member, const Entity& target);
// The member's move state runs towards something other than this entity.
bool IsWalkingElsewhere(const Entity& member, const Entity* target);
// The member's last move, towards this entity, ended with an exit state of 2 to 4: no path led
// to it.
bool HasFailedToReach(const Entity& member, const Entity& target);
// Whether the member wants a fresh move to this entity: its move state carries an approach
// distance or a speed factor other than a plain move's (0 and 1), targets nothing or something
// else, or targets it but neither runs nor ended for want of a path.
bool MemberNeedsNewMove(const Entity& member, const Entity& target);
