#pragma once

// The six speed classes units move at (stopped, veryslow, slow, medium, fast, veryfast: factors
// of the entity's maximum speed), which of them each posture allows, and the posture a member
// of a suppressed squad must take. Postures: 0 prone, 1 crouch, 2 stand, 3 none; class 6 is
// none. Without an entity the reference speed is kReferenceSpeed.

#include <cstdint>
#include <string_view>

class Entity;

namespace speedclass
{
constexpr uint32_t kClassCount = 6;
constexpr uint32_t kNoClass = 6;
constexpr uint32_t kPostureCount = 3;
constexpr uint32_t kNoPosture = 3;
// The number of allowed (posture, class) pairs; also the answer for a pair not allowed.
constexpr uint32_t kPairCount = 12;
constexpr float kReferenceSpeed = 4.0f;

// The class of the name, ignoring case; kNoClass for anything else.
uint32_t ParseSpeedClass(std::string_view text);
// The class's name; "" for kNoClass and beyond.
const char* GetSpeedClassName(uint32_t speedClass);
// The class's factor of the maximum speed; 0 for an unknown class.
float GetSpeedClassFactor(uint32_t speedClass);
// The entity's maximum speed times the class factor.
float GetSpeedForClass(const Entity& entity, uint32_t speedClass);
// The reference speed times the class factor, per 28 ticks.
float GetSpeedClassRate(const Entity* entity, uint32_t speedClass);
// The number 0..11 of an allowed pair, in the order (0,0), (0,1), (1,0), (1,2)...; kPairCount
// when the posture does not allow the class.
uint32_t GetPostureSpeedClassIndex(uint32_t speedClass, uint32_t posture);
// The posture's first class (stopped) when the speed is not above 0; else the nearest of its
// further classes (ties keep the slower).
uint32_t FindSpeedClass(uint32_t posture, const Entity* entity, float speed);
// The base class moved by the posture speed modifier's sum `modifier` (-1 below -0.9, +1 above
// 0.9, +2 above 1.9) when the posture allows the result; 6 or more gives the posture's top
// class, 0 its second class.
uint32_t AdjustSpeedClassBy(uint32_t posture, uint32_t baseClass, float modifier);
// AdjustSpeedClassBy with the entity's posture speed modifier (its sum over 0; none without an
// entity).
uint32_t AdjustSpeedClass(uint32_t posture, uint32_t baseClass, const Entity* entity);
// The speed a posture moves at by default: its top class, at most medium, adjusted.
float GetPostureMoveSpeed(const Entity* entity, uint32_t posture);
// kNoPosture without a posture extension; crouch for a member of a suppressed squad; else the
// given posture.
uint32_t GetSuppressedPosture(const Entity* entity, uint32_t posture);
}  // namespace speedclass
