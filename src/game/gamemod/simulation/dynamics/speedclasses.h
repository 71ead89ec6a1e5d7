#pragma once

// What an entity moves at in each speed class (propertybags/speedclasstable.h): its maximum speed
// times the class factor, the class nearest to a speed, the class its posture speed modifier
// gives, and the posture a member of a suppressed squad must take. Without an entity the
// reference speed is kReferenceSpeed.

#include <cstdint>

#include "game/gamemod/simulation/propertybags/speedclasstable.h"

class Entity;

namespace speedclass
{
// The entity's maximum speed times the class factor.
float GetSpeedForClass(const Entity& entity, uint32_t speedClass);
// The reference speed times the class factor, per 28 ticks.
float GetSpeedClassRate(const Entity* entity, uint32_t speedClass);
// The posture's first class (stopped) when the speed is not above 0; else the nearest of its
// further classes (ties keep the slower).
uint32_t FindSpeedClass(uint32_t posture, const Entity* entity, float speed);
// The same against a maximum speed the caller read (GetEntityMaxSpeed) for the entity.
uint32_t FindSpeedClassFor(uint32_t posture, float maxSpeed, float speed);
// AdjustSpeedClassBy with the entity's posture speed modifier (its sum over 0; none without an
// entity).
uint32_t AdjustSpeedClass(uint32_t posture, uint32_t baseClass, const Entity* entity);
// The speed a posture moves at by default: its top class, at most medium, adjusted.
float GetPostureMoveSpeed(const Entity* entity, uint32_t posture);
// The same from the entity's maximum speed the caller read (GetEntityMaxSpeed).
float GetPostureMoveSpeedFor(const Entity& entity, uint32_t posture, float maxSpeed);
// kNoPosture without a posture extension; crouch for a member of a suppressed squad; else the
// given posture.
uint32_t GetSuppressedPosture(const Entity* entity, uint32_t posture);
}  // namespace speedclass
