/*
 * Computes the step's new speed from the path ahead. Drive first settles the case where one
 * braking step still leaves the unit above the maximum, or the maximum is zero. Otherwise it walks
 * the path from the current waypoint and keeps the lowest speed that still allows the stops and
 * corners found within braking distance. Of the state only the speed is written, and the minimum
 * speed is applied last.
 */
#include "game/gamemod/simulation/dynamics/throttlemodule.h"

#include <algorithm>
#include <cmath>

#include "game/gamemod/simulation/dynamics/driveloop.h"
#include "game/gamemod/simulation/dynamics/drivestate.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

int32_t ThrottleModule::Drive(DriveState& state)
{
    const float cap = std::max(state.speed, state.maxSpeed);
    const float decelStep = state.deceleration * state.timeLeft;
    float target = state.maxSpeed;
    if (state.maxSpeed < state.speed - decelStep || state.maxSpeed == 0.0f)
    {
        state.speed = std::max(state.speed - decelStep, 0.0f);
    }
    else
    {
        // The braking distance; a unit that cannot decelerate walks nothing.
        const float brakeDistance =
            state.deceleration > 0.0f ? cap * cap / (2.0f * state.deceleration) : -1.0f;
        const SimPath& path = *state.path;
        Math::Vector2f refPosition = state.position;
        Math::Vector2f refDirection =
            m_useSkidDirection ? path[path.GetCurrentWaypoint()].direction : state.heading;
        float accumulated = 0.0f;
        for (size_t i = path.GetCurrentWaypoint();
             i < path.GetSize() && accumulated <= brakeDistance; ++i)
        {
            const SimPathPoint& point = path[i];
            const float dx = point.position.x - refPosition.x;
            const float dy = point.position.y - refPosition.y;
            const float seg = std::sqrt(dx * dx + dy * dy);
            const bool stop = (point.flags & DriveLoop::kStopBits) != 0;
            float allowed = 0.0f;
            if (stop)
            {
                // From v * v = 2 * a * s: with deceleration 2 and a stop 4 units away, the unit
                // may drive at most 4 now.
                allowed = std::sqrt(2.0f * state.deceleration * (accumulated + seg));
            }
            else
            {
                // The corner speed has to hold over the whole leg, so only the distance before the
                // leg counts for braking.
                const float corner = DriveLoop::CornerSpeed(refPosition, point, refDirection, cap,
                                                            state.rotationRate);
                allowed = std::sqrt(2.0f * state.deceleration * accumulated + corner * corner);
            }
            target = std::min(target, allowed);
            refPosition = point.position;
            refDirection = point.direction;
            accumulated += seg;
            if (stop)
            {
                break;
            }
        }
        if (target < state.speed)
        {
            state.speed = std::max(std::max(state.speed - decelStep, target), 0.0f);
        }
        else
        {
            state.speed = std::min(state.speed + state.acceleration * state.timeLeft, target);
        }
    }
    // The clamp to maxSpeed lets a unit with a minimum speed still come to rest when the maximum
    // is 0.
    if (m_minSpeed > 0.0f && state.speed < m_minSpeed)
    {
        state.speed = std::min(m_minSpeed, state.maxSpeed);
    }
    return kContinue;
}
