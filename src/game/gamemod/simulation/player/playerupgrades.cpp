/*
 * Finds a player's upgrade interface by a run-time cast, dropping the const.
 */
#include "game/gamemod/simulation/player/playerupgrades.h"

#include "engine/corvane/player.h"

PlayerUpgrades* PlayerUpgrades::Of(const Player* player)
{
    return dynamic_cast<PlayerUpgrades*>(const_cast<Player*>(player));
}
