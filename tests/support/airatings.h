#pragma once

// A force for the computer player's tests and benchmarks: one member with the same durability
// and the same ranged damage on every armour type.

#include "game/gamemod/ai/aiclassrating.h"

namespace testsupport
{
inline AIClassRating UniformForce(float durability, float damage)
{
    AIClassRating rating;
    rating.durability.fill(durability);
    rating.rangedDamage.fill(damage);
    rating.members = 1;
    return rating;
}
}  // namespace testsupport
