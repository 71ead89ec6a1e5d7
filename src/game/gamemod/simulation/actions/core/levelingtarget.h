#pragma once

// The levelling object an action works on for a target: a squad's levelling extension; for an
// entity, its squad's, or its own when it has no squad. The extensions are levelling objects
// themselves.

#include "engine/corvane/target/target.h"

class Entity;

namespace Leveling
{
class LevelingBase;
}

class Squad;

// Null when the squad has no levelling extension.
Leveling::LevelingBase* GetSquadLevelingBase(const Squad& squad);
// Null when the entity (or its squad) has no levelling extension.
Leveling::LevelingBase* GetEntityLevelingBase(const Entity& entity);
// Null for targets other than entities and squads, and for those without levelling.
Leveling::LevelingBase* GetTargetLevelingBase(const Target& target);
