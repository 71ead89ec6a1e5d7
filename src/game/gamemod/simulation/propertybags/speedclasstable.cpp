/*
 * Keeps the names, factors and per-posture class lists in constant tables and answers lookups on
 * them. A class number is the index into both the name and the factor table, so the two must stay
 * in the same order. Unknown classes get a fallback answer, but GetPostureSpeedClasses indexes its
 * table directly and needs a valid posture.
 */
#include "game/gamemod/simulation/propertybags/speedclasstable.h"

#include <strings.h>

#include <string>

namespace speedclass
{
namespace
{
const char* const kNames[kClassCount] = {"stopped", "veryslow", "slow",
                                         "medium",  "fast",     "veryfast"};
const float kFactors[kClassCount] = {0.0f, 0.37f, 0.5f, 1.0f, 1.5f, 1.87f};

// Each row holds the classes, their count and the top class. The counts 2 + 5 + 5 make up
// kPairCount, which has to follow any change here.
const PostureSpeedClasses kRows[kPostureCount] = {
    {{0, 1}, 2, 1},
    {{0, 2, 3, 4, 5}, 5, 5},
    {{0, 2, 3, 4, 5}, 5, 5},
};

bool IsAllowed(const PostureSpeedClasses& row, uint32_t speedClass)
{
    for (uint32_t i = 0; i < row.count; ++i)
    {
        if (row.classes[i] == speedClass)
        {
            return true;
        }
    }
    return false;
}
}  // namespace

uint32_t ParseSpeedClass(std::string_view text)
{
    // strcasecmp needs a terminating zero, which a string_view does not promise.
    const std::string name(text);
    for (uint32_t i = 0; i < kClassCount; ++i)
    {
        if (strcasecmp(name.c_str(), kNames[i]) == 0)
        {
            return i;
        }
    }
    return kNoClass;
}

const char* GetSpeedClassName(uint32_t speedClass)
{
    return speedClass < kClassCount ? kNames[speedClass] : "";
}

float GetSpeedClassFactor(uint32_t speedClass)
{
    return speedClass < kClassCount ? kFactors[speedClass] : 0.0f;
}

const PostureSpeedClasses& GetPostureSpeedClasses(uint32_t posture)
{
    return kRows[posture];
}

uint32_t GetPostureSpeedClassIndex(uint32_t speedClass, uint32_t posture)
{
    uint32_t index = 0;
    for (uint32_t p = 0; p < kPostureCount; ++p)
    {
        // The index runs on across the rows: posture 0 uses 0 and 1, so class 2 of posture 1 gets
        // 3.
        for (uint32_t i = 0; i < kRows[p].count; ++i, ++index)
        {
            if (p == posture && kRows[p].classes[i] == speedClass)
            {
                return index;
            }
        }
    }
    return kPairCount;
}

uint32_t AdjustSpeedClassBy(uint32_t posture, uint32_t baseClass, float modifier)
{
    if (baseClass == 0 || posture >= kPostureCount)
    {
        return baseClass;
    }
    // The 1.9 limit is tested before 0.9, since a larger modifier passes both.
    const int32_t step = modifier < -0.9f ? -1 : modifier > 1.9f ? 2 : modifier > 0.9f ? 1 : 0;
    const int32_t r = static_cast<int32_t>(baseClass) + step;
    const PostureSpeedClasses& row = kRows[posture];
    if (r >= static_cast<int32_t>(kClassCount))
    {
        return row.top;
    }
    // A moving unit is not slowed to a stop: class 1 with step -1 gives 1 for posture 0 and 2 for
    // the others.
    if (r == 0)
    {
        return row.classes[1];
    }
    // Without a step the base class is returned even when the posture does not list it.
    if (step == 0)
    {
        return baseClass;
    }
    // A result the posture lacks leaves the base class: class 2 in posture 1 with step -1 would be
    // 1, which is not in the row, so it stays 2.
    return IsAllowed(row, static_cast<uint32_t>(r)) ? static_cast<uint32_t>(r) : baseClass;
}
}  // namespace speedclass
