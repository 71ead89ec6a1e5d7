#pragma once

// Moves the unit along the leg to the current point by its speed for the time left; a refused
// position stops it and answers blocked.

#include <cstdint>

#include "game/gamemod/simulation/dynamics/drivermodule.h"

class MoveUnitModule final : public DriverModule
{
public:
    int32_t Drive(DriveState& state) override;
};
