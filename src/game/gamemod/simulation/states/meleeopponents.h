#pragma once

// Whom a melee member fights, and whether a squad can get at its enemy: the squad queries the
// squad combat and melee states ask (under melee attack, in melee stance, the melee target
// reachable), the opponent choice inside a target squad, and whether a member's walk to its
// opponent is blocked. Candidates are visited in id
// order and ties go to the smaller id, so every machine picks alike. Simulation thread.

#include <vector>

class Entity;
class Squad;
class Target;

// An entity fighting a member in melee (one of the members' attackers) is among the squad's
// recent melee attackers, within the combat tuning's "in_melee_time" (the squad blueprint's
// "in_melee_time_override" when above 0).
bool IsSquadUnderMeleeAttack(const Squad* squad);
// The squad's effective range stance is the melee stance.
bool IsSquadInMeleeStance(const Squad* squad);
// The straight walk of the squad's leader towards the target passes every cell of the
// pathfinding map until it is within `distance` of the target (cells the leader's pathing size
// cannot pass, or that the path block map bars for walking, stop it; other units do not). A squad
// without a spawned leader cannot reach it; a leader without ground movement (one that flies, or is
// carried) is not held by the ground.
bool CanReachMeleeTarget(const Target& target, const Squad& squad, float distance);
// The member's move state runs and its dynamics found no path to the goal: the opponent it
// walks to cannot be reached from here.
bool IsMeleePathBlocked(const Entity& member);
// The opponent of `member` among `targetMembers` (spawned, alive, meleeable by it and not on its
// excluded list). While the target squad moves, a member keeps the opponent it has when that is
// still a candidate, else takes the nearest; a standing squad is shared out: the candidate with
// the fewest other attackers, then the nearest, the opponent it has staying while no other has
// fewer. False (and null) for none. `meleeable`, when given, is an entity the caller has just
// found the member can melee (CanMeleeTarget): that test is not asked of it again.
bool PickOpponentInSquad(bool targetSquadMoving, const Entity& member, Entity*& opponent,
                         const std::vector<Entity*>& targetMembers,
                         const Entity* meleeable = nullptr);
