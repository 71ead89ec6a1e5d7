#pragma once

// Speed control of a unit with acceleration and deceleration: it brakes for the stop points
// and the corners ahead within its braking distance (a corner allows the speed at which the
// leg to it takes as long as the turn), accelerates otherwise, and holds a minimum speed.
// Always continues.

#include <cstdint>

#include "game/gamemod/simulation/dynamics/drivermodule.h"

class ThrottleModule final : public DriverModule
{
public:
    ThrottleModule(float minSpeed, bool useSkidDirection)
        : m_minSpeed(minSpeed), m_useSkidDirection(useSkidDirection)
    {
    }
    int32_t Drive(DriveState& state) override;

private:
    float m_minSpeed;
    bool m_useSkidDirection;
};
