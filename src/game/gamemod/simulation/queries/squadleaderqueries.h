#pragma once

// Where a squad stands and which member leads it, among its spawned members. Simulation thread.

#include "engine/math/vector.h"

class Entity;
class Squad;

// The squad's leader among its spawned members, in member order: the first flagged squad
// leader; else the member with an element record that leads its element or has the lowest
// element (the first such); the first spawned member when none has an element record; null
// when none is spawned.
Entity* FindLeaderEntity(const Squad& squad);
// The centre of the squad's spawned members (0 when none is spawned).
Math::Vector3f GetSquadPosition(const Squad& squad);
