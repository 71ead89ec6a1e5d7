#pragma once

// What the squad and entity libraries read of one entity alike: its health extension, its
// maximum hit points and the attack windows that its health extension records.

#include <cstdint>

class Entity;
class HealthExt;

namespace ScriptEntity
{
// The entity's health extension; null without a controller or one.
HealthExt* HealthOf(const Entity& entity);
// The maximum cached in the extension, or its computed maximum while none is cached.
float MaxHealthOf(const HealthExt& health);
// The recorded tick lies within `ticks` of the world's current tick (-1 records nothing).
bool IsWithinTicks(int32_t tick, int32_t ticks);
}  // namespace ScriptEntity
