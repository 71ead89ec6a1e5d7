/*
 * Sets the heading for one drive step from the current waypoint: a pivot if the point is flagged
 * for it, else a turn in place, else a turn spread over the rest of the leg.
 */
#include "game/gamemod/simulation/dynamics/turnunitmodule.h"

#include <cmath>

#include "engine/math/vector2helpers.h"
#include "game/gamemod/simulation/dynamics/driveloop.h"
#include "game/gamemod/simulation/dynamics/drivestate.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

int32_t TurnUnitModule::Drive(DriveState& state)
{
    const SimPath& path = *state.path;
    const SimPathPoint& point = path[path.GetCurrentWaypoint()];
    if ((point.flags & DriveLoop::kPivotPoint) != 0)
    {
        DriveLoop::PivotAtPoint(state);
        return kContinue;
    }
    const bool onPoint =
        state.position.x == point.position.x && state.position.y == point.position.y;
    if (onPoint || DriveLoop::IsAtStopPoint(state))
    {
        DriveLoop::TurnInPlace(state, point.direction);
        return kContinue;
    }
    const float step = state.timeLeft * state.speed;
    const float dx = point.position.x - state.position.x;
    const float dy = point.position.y - state.position.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    Math::Vector2f wanted;
    Math::Vector2NormalizeSafe(point.direction, wanted);
    // The point is within reach of this step, so the heading takes the final direction; past here
    // step / d is below 1.
    if (step >= d)
    {
        state.heading = wanted;
        return kContinue;
    }
    // With 8 units left, a step of 2 and 1 radian to turn, this step turns 0.25; the next has 6
    // left and 0.75 to turn, again 0.25, so the turn ends at the point.
    const float turn = step / d * DriveLoop::AngleBetween(wanted, state.heading);
    if (turn > 0.0f)
    {
        state.heading = DriveLoop::RotateTowards(wanted, state.heading, turn);
    }
    return kContinue;
}
