#pragma once

// One way point of an entity's path (a path is a vector of them). The meaning of the two pairs,
// the value and the extra word belongs to the path code.

#include <cstdint>

struct PathWayPoint
{
    struct Pair
    {
        int32_t a = 0;
        int32_t b = 0;
        bool operator==(const Pair&) const = default;
    };

    Pair first;
    Pair second;
    uint32_t flags = 0;
    float value = 0.0f;
    int32_t extra = 0;

    bool operator==(const PathWayPoint&) const = default;
};

// Fills `out` (first pair, second pair, flags, value, extra) and returns it. Note the order of
// the arguments: the second pair comes before the first.
PathWayPoint& MakePathWayPoint(const PathWayPoint::Pair& second, const PathWayPoint::Pair& first,
                               float value, PathWayPoint& out, uint32_t flags, int32_t extra);
