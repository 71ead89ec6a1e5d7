#pragma once

// The game's player over the simulation core's player. Its resources, population and commands
// arrive with their owners; until then it is the core's player made by the game world.

#include <cstdint>

#include "engine/corvane/player.h"

class ModPlayer : public Player
{
public:
    explicit ModPlayer(uint32_t id);
    ~ModPlayer() override;
};
