/*
 * Measures, cuts and rebuilds a path point by point. The insertion works on a copy of the points
 * and hands it to the rebuild, which is the only step here that changes the path.
 */
#include "game/gamemod/simulation/dynamics/simpathmanipulator.h"

#include <vector>

#include "engine/math/vector2helpers.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

float SimPathManipulator::PathLength(const SimPath& path)
{
    float length = 0.0f;
    for (size_t i = 1; i < path.GetSize(); ++i)
    {
        length += Math::Length(path[i].position - path[i - 1].position);
    }
    return length;
}

// Walks back from the end. With points at 0, 10 and 20 on a line and distance 14, the last segment
// uses up 10, and the new point lands at 10 - 4 = 6, index 1.
size_t SimPathManipulator::InsertPointAtDistanceFromEnd(SimPath& path, float distance)
{
    float walked = 0.0f;
    for (size_t i = path.GetSize(); i-- > 1;)
    {
        const Math::Vector2f segment = path[i].position - path[i - 1].position;
        const float length = Math::Length(segment);
        if (walked + length <= distance)
        {
            walked += length;
            continue;
        }
        SimPathPoint point;
        Math::Vector2NormalizeSafe(segment, point.direction);
        point.position = path[i].position - point.direction * (distance - walked);
        point.flags = 0x1;
        std::vector<SimPathPoint> points(path.begin(), path.end());
        points.insert(points.begin() + static_cast<std::ptrdiff_t>(i), point);
        ReplacePoints(path, points);
        return i;
    }
    return 0;
}

void SimPathManipulator::ReplacePoints(SimPath& path, const std::vector<SimPathPoint>& points)
{
    // Read before the clear, and kept as an index, not as a point: an insertion at or before it
    // makes it name the preceding point.
    const uint32_t waypoint = path.GetCurrentWaypoint();
    path.Clear();
    path.Reserve(points.size());
    for (const SimPathPoint& point : points)
    {
        path.Append(point);
    }
    path.SetCurrentWaypoint(waypoint < points.size() ? waypoint : 0);
}
