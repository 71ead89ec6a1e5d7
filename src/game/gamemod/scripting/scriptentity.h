#pragma once

// What the squad and entity libraries read of one entity alike: its health and hold
// extensions, its maximum hit points, the attack windows that its health extension records and the
// distance to its box.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

class Entity;
class GMGroupBase;
class HealthExt;
class Hold;
class PropertyBagGroup;
class Squad;

namespace ScriptEntity
{
// The entity's health extension; null without a controller or one.
HealthExt* HealthOf(const Entity& entity);
// The hold of the entity's hold extension; null without one.
const Hold* HoldOf(const Entity& entity);
// The maximum cached in the extension, or its computed maximum while none is cached.
float MaxHealthOf(const HealthExt& health);
// The recorded tick lies within `ticks` of the world's current tick (-1 records nothing).
bool IsWithinTicks(int32_t tick, int32_t ticks);
// The squared distance from the point to the nearest point of the entity's box (what sight
// tests measure).
float DistanceSqToBox(const Math::Vector3f& p, const Entity& target);
// The squad's members in member order, spawned ones only or all; members the world no longer
// knows are left out.
std::vector<Entity*> SquadMembers(const Squad& squad, bool spawnedOnly);
// The blueprint group of the type with the id; null for none (a negative id or one past 32
// bits included).
const PropertyBagGroup* FindBlueprint(int32_t groupType, int64_t id);
// The members of an entity or squad group in the script's world that are spawned (a squad
// while one of its members is), in the group's order.
std::vector<Entity*> SpawnedEntities(const GMGroupBase& group);
std::vector<Squad*> SpawnedSquads(const GMGroupBase& group);
// Turns the entity at once to the ground heading (x, z), standing on the terrain's tilt at its
// position; a heading without a ground part leaves it as it is.
void SetHeadingOnTerrain(Entity& entity, const Math::Vector2f& heading);
}  // namespace ScriptEntity
