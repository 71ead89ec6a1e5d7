#pragma once

// Where a squad stands and which member leads it. Simulation thread.

#include <span>

#include "engine/math/vector.h"

class Entity;
class Squad;

// The leader of a group of entities, in group order: the first member flagged as squad leader;
// else, among the members with an element record, the first one, replaced by a later member that
// leads its element while the choice does not, or whose element is lower than the choice's.
// Null entries and members without an element record are passed by; null when none has one.
Entity* FindLeaderEntity(std::span<Entity* const> group);
// FindLeaderEntity over all of the squad's members, spawned or not.
Entity* FindLeaderEntityInGroup(const Squad& squad);
// The squad's leader (FindLeaderEntityInGroup), else its first member; null for an empty squad.
Entity* GetSquadLeaderOrFirstEntity(const Squad& squad);
// The leader of the squad's spawned members, else its first spawned member; null when none is
// spawned.
Entity* FindSpawnedLeaderOrFirst(const Squad& squad);
// The centre of the squad's spawned members (0 when none is spawned).
Math::Vector3f GetSquadPosition(const Squad& squad);
