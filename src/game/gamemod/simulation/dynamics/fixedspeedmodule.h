#pragma once

// Speed control of a unit without acceleration or deceleration: always at its step's limit.

#include <cstdint>

#include "game/gamemod/simulation/dynamics/drivermodule.h"

class FixedSpeedModule final : public DriverModule
{
public:
    int32_t Drive(DriveState& state) override;
};
