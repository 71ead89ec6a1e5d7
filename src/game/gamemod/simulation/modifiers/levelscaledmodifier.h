#pragma once

// A blueprint list of modifiers whose strength follows a level: each entry holds within a level
// range and scales its value linearly from the value at the range's low end to that at its high
// end; outside the range it gives nothing. The entry's "modifier" gives every parameter but the
// value.
//
//   modifiers = {
//       { modifier = { ... }, minimum_application_level = 1, maximum_application_level = 5,
//         value_at_minimum_application_level = 10, value_at_maximum_application_level = 50 },
//   }

#include <cstdint>
#include <vector>

class AttributesInterface;
class Modifier;

struct LevelScaledModifier
{
    int32_t minimumLevel = 0;
    int32_t maximumLevel = 0;
    float valueAtMinimum = 0.0f;
    float valueAtMaximum = 0.0f;
    const Modifier* modifier = nullptr;  // the template; its own value is not used
};

// Empties the list, then reads each entry of the current table in order; an entry whose
// "modifier" does not read is left out.
void LoadLevelScaledModifiers(std::vector<LevelScaledModifier>& list,
                              AttributesInterface& attributes);
// The shared modifier of the entry for the level; null outside the range (and without a
// modifier manager). A range of one level gives the value at its low end.
const Modifier* GetModifierForLevel(int32_t level, const LevelScaledModifier& entry);
