#pragma once

// Speed limit of the ground a unit crosses: its cover blueprint's speed multiplier for the cover
// type of the terrain under it scales the step's maximum speed and turn rate. Run once per step,
// first; a unit without cover data, a cover type its table does not list and ground without a
// cover map leave both as they are.

#include <cstdint>

#include "game/gamemod/simulation/dynamics/drivermodule.h"

class TerrainSpeedModule final : public DriverModule
{
public:
    int32_t Drive(DriveState& state) override;
};
