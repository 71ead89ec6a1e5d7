#pragma once

// How far a squad's combat behaviour lets it stray, and which member leads it. Simulation
// thread.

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
// The first member whose blueprint has a leader_ext bag; null when none.
Entity* FindLeaderExtMember(const Squad* squad);
