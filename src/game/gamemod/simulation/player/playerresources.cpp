/*
 * Reaches a player's resources with a run-time cast, which gives null for a null player or one
 * without them.
 */
#include "game/gamemod/simulation/player/playerresources.h"

#include "engine/corvane/player.h"

PlayerResources* PlayerResources::Of(const Player* player)
{
    return dynamic_cast<PlayerResources*>(const_cast<Player*>(player));
}
