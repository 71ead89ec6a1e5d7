#pragma once

// The squad questions the computer player's tactics ask before they interrupt a squad's task:
// whether its move has stalled and whether any member can attack at all. They only read; a
// null squad answers false. Simulation thread.

class Entity;
class Squad;

// A member runs the entity Move state while its dynamics stand still (speed 0), in a squad
// with a living, spawned member.
bool IsSquadStuckInMovement(const Squad* squad);
// Alive, spawned and conscious, with a weapon on a hardpoint (ranged or melee).
bool CanEntityAttackAtAll(const Entity* entity);
// Some spawned member can.
bool SquadCanAttackAtAll(const Squad* squad);
