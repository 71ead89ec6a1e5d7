/*
 * Jumps straight to the state's maximum speed, with no ramp, and returns kContinue.
 */
#include "game/gamemod/simulation/dynamics/fixedspeedmodule.h"

#include "game/gamemod/simulation/dynamics/drivestate.h"

int32_t FixedSpeedModule::Drive(DriveState& state)
{
    state.speed = state.maxSpeed;
    return kContinue;
}
