#pragma once

// How a weapon's missed shots land: one weapon blueprint's "scatter" section, read by the weapon
// blueprint and by the shot scatter's own callers.

#include <cstdint>

class AttributesInterface;

// One weapon blueprint's "scatter" section. Angles in degrees, distances in world units.
struct ScatterSettings
{
    float angleScatter = 5.0f;
    float fowAngleMultiplier = 1.0f;
    float distanceScatterMax = 10.0f;
    float distanceScatterOffset = 0.0f;
    float distanceScatterRatio = 0.3f;
    float fowDistanceMultiplier = 1.0f;
    float maxTiltAngle = 0.0f;
    float minTiltAngle = 0.0f;
    float tiltMaxDistance = 10.0f;
    float tiltScatterChance = 0.0f;
    bool burstPatternEnable = false;
    int32_t groundBracketCount = 1;
    int32_t airBracketCount = 0;
    float delayBracketChangeChance = 0.0f;
    bool patternDirectionForward = true;
    bool randomizeStartingPatternBracket = true;

    // Reads the section's tables "angle", "distance", "tilt" and "pattern" (the attributes
    // stand in the section). The minimum tilt is held within 0 .. the maximum, the tilt reach
    // raised to the distance maximum, and negative bracket counts become 0; a ground bracket
    // count of 0 counts as 1 (the pattern divides by it) with a content warning naming
    // `source`.
    void Load(AttributesInterface& attributes, const char* source);
};
