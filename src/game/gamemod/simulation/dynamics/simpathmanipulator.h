#pragma once

// A step of the chain every new path passes through before the unit follows it. A manipulator
// runs when its mask shares a bit with the path style. The path helpers of the chain live here.

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/customdata/commandrecords.h"

class SimPath;
struct SPMData;

class SimPathManipulator
{
public:
    static constexpr uint32_t kAllStyles = 0xFFFFFFFFu;

    explicit SimPathManipulator(uint32_t mask) : m_mask(mask) {}
    virtual ~SimPathManipulator() = default;

    virtual void Manipulate(SimPath& path, const SPMData& context) = 0;

    uint32_t GetMask() const { return m_mask; }
    bool RunsFor(uint32_t style) const { return (m_mask & style) != 0; }

    // The sum of the segment lengths.
    static float PathLength(const SimPath& path);
    // Inserts the point lying `distance` along the path before its end, with its segment's
    // direction, flags 0x1, duration 0 and parameter 0, and returns its index; nothing (index
    // 0) when the path is not longer than the distance.
    static size_t InsertPointAtDistanceFromEnd(SimPath& path, float distance);
    // The path's points become `points`; its current waypoint is kept where it still names a
    // point, else 0.
    static void ReplacePoints(SimPath& path, const std::vector<SimPathPoint>& points);

private:
    uint32_t m_mask;
};
