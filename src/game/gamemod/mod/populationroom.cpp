/*
 * Hands a player's current population and cap to CheckPopulationRoomWith; a null player gets 2
 * without any check.
 */
#include "game/gamemod/mod/populationroom.h"

#include "game/gamemod/mod/modplayer.h"

int32_t CheckPopulationRoom(const ModPlayer* player, const PopulationPair& needed)
{
    if (player == nullptr)
    {
        return 2;
    }
    return CheckPopulationRoomWith(player->GetCurrentPopulation(), player->GetMaxPopulation(),
                                   needed);
}
