/*
 * Turns speed and time left into a position on the current leg, has DriveLoop try it, and charges
 * only the time used; the path index is not advanced here.
 */
#include "game/gamemod/simulation/dynamics/moveunitmodule.h"

#include <cmath>

#include "game/gamemod/simulation/dynamics/driveloop.h"
#include "game/gamemod/simulation/dynamics/drivestate.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

int32_t MoveUnitModule::Drive(DriveState& state)
{
    const float step = state.speed * state.timeLeft;
    // Written as a negation so that a NaN step also ends here. Past it the speed is not zero, so
    // it can be divided by.
    if (!(step > 0.0f))
    {
        return kContinue;
    }
    const SimPath& path = *state.path;
    const Math::Vector2f point = path[path.GetCurrentWaypoint()].position;
    const float dx = point.x - state.position.x;
    const float dy = point.y - state.position.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    Math::Vector2f target = point;
    float used = state.timeLeft;
    // Speed 2 with 1.0 left reaches a point 1.5 away after 0.75, and 0.25 stays for the caller.
    if (step >= d)
    {
        used = d / state.speed;
    }
    else
    {
        target = {state.position.x + dx * step / d, state.position.y + dy * step / d};
    }
    if (!DriveLoop::TryMoveTo(state, target))
    {
        state.speed = 0.0f;
        return kBlocked;
    }
    state.timeLeft -= used;
    return kContinue;
}
