#pragma once

// The six speed classes units move at (stopped, veryslow, slow, medium, fast, veryfast: factors
// of a maximum speed) and which of them each posture allows, as blueprint data names them.
// Postures: 0 prone, 1 crouch, 2 stand, 3 none; class 6 is none. What an entity moves at
// (its own maximum speed, its modifiers, its squad's suppression) is in
// dynamics/speedclasses.h.

#include <cstdint>
#include <string_view>

namespace speedclass
{
constexpr uint32_t kClassCount = 6;
constexpr uint32_t kNoClass = 6;
constexpr uint32_t kPostureCount = 3;
constexpr uint32_t kNoPosture = 3;
// The number of allowed (posture, class) pairs; also the answer for a pair not allowed.
constexpr uint32_t kPairCount = 12;
constexpr float kReferenceSpeed = 4.0f;

// The classes one posture allows, slowest first, and its top class.
struct PostureSpeedClasses
{
    uint32_t classes[5];
    uint32_t count;
    uint32_t top;
};

// The class of the name, ignoring case; kNoClass for anything else.
uint32_t ParseSpeedClass(std::string_view text);
// The class's name; "" for kNoClass and beyond.
const char* GetSpeedClassName(uint32_t speedClass);
// The class's factor of the maximum speed; 0 for an unknown class.
float GetSpeedClassFactor(uint32_t speedClass);
// The classes of a posture below kPostureCount.
const PostureSpeedClasses& GetPostureSpeedClasses(uint32_t posture);
// The number 0..11 of an allowed pair, in the order (0,0), (0,1), (1,0), (1,2)...; kPairCount
// when the posture does not allow the class.
uint32_t GetPostureSpeedClassIndex(uint32_t speedClass, uint32_t posture);
// The base class moved by the posture speed modifier's sum `modifier` (-1 below -0.9, +1 above
// 0.9, +2 above 1.9) when the posture allows the result; 6 or more gives the posture's top
// class, 0 its second class.
uint32_t AdjustSpeedClassBy(uint32_t posture, uint32_t baseClass, float modifier);
}  // namespace speedclass
