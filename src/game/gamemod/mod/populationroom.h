#pragma once

// Whether a player has room for more population: the answer of CheckPopulationRoomWith over
// the player's current population and cap (2, "fits", without a player).

#include <cstdint>

#include "game/gamemod/simulation/propertybags/resourceamount.h"

class ModPlayer;

int32_t CheckPopulationRoom(const ModPlayer* player, const PopulationPair& needed);
