/*
 * Steers a heading along a path in two stages: it walks ahead from the current waypoint to choose
 * a look direction, then turns the heading towards it by a limited angle. Position and speed are
 * only read here. The path must hold at least one point and its current waypoint must name one.
 */
#include "game/gamemod/simulation/dynamics/skidmodule.h"

#include <cmath>

#include "engine/math/vector2helpers.h"
#include "game/gamemod/simulation/dynamics/driveloop.h"
#include "game/gamemod/simulation/dynamics/drivestate.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

namespace
{
float Distance(const Math::Vector2f& a, const Math::Vector2f& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

int32_t SkidModule::Drive(DriveState& state)
{
    const SimPath& path = *state.path;
    if (DriveLoop::IsAtStopPoint(state))
    {
        DriveLoop::TurnInPlace(state, path[path.GetCurrentWaypoint()].direction);
    }
    float lookDistance = m_lookAheadTime * state.speed;
    Math::Vector2f ref = state.position;
    size_t index = path.GetCurrentWaypoint();
    // Stays in use when the look-ahead outruns the path without meeting a stop point.
    Math::Vector2f look = path[path.GetSize() - 1].direction;
    for (; index < path.GetSize(); ++index)
    {
        const SimPathPoint& point = path[index];
        const float seg = Distance(ref, point.position);
        const bool stop = (point.flags & DriveLoop::kStopBits) != 0;
        if (seg < lookDistance && !stop)
        {
            lookDistance -= seg;
            ref = point.position;
            continue;
        }
        const bool previousStop = index > 0 && (path[index - 1].flags & 0x1) != 0;
        // A zero-length segment has to be caught here, before the division by its length. A stop
        // nearer than the look-ahead, or a stop just behind, gives the point's direction without
        // blending.
        if (seg == 0.0f || (stop && lookDistance > seg) || previousStop)
        {
            look = point.direction;
        }
        else
        {
            const Math::Vector2f prev = index == 0 ? state.heading : path[index - 1].direction;
            // At most 1 here. With 3 left to look and a segment of 4, f is 0.75, so directions 40
            // degrees apart give a look turned 30 degrees from the previous one.
            const float f = lookDistance / seg;
            look = f == 0.0f ? prev
                             : DriveLoop::RotateTowards(
                                   point.direction, prev,
                                   f * DriveLoop::AngleBetween(prev, point.direction));
        }
        break;
    }
    const SimPathPoint& current = path[path.GetCurrentWaypoint()];
    const float d = Distance(state.position, current.position);
    const float travel = state.speed * state.timeLeft;
    // Turning is limited to the time needed to reach the waypoint: at speed 10 with 0.1 left and
    // 0.5 to go, travel is 1 and the turn gets 0.05.
    const float turnTime = travel <= d ? state.timeLeft : d / travel * state.timeLeft;
    Math::Vector2f normalisedLook;
    Math::Vector2NormalizeSafe(look, normalisedLook);
    state.heading =
        DriveLoop::RotateTowards(normalisedLook, state.heading, state.rotationRate * turnTime);
    return kContinue;
}
