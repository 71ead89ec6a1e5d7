#pragma once

// Steering of a vehicle that does not skid: pivots at pivot points (telling the entity when
// the turn is above 3 degrees), turns in place at stop points at its rotation rate, and while
// driving turns its heading towards the point's direction in proportion to the leg covered.

#include <cstdint>

#include "game/gamemod/simulation/dynamics/drivermodule.h"

class TurnUnitModule final : public DriverModule
{
public:
    int32_t Drive(DriveState& state) override;
};
