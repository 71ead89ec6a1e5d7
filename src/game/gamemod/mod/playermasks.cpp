/*
 * Builds bit masks of the players that stand in a given relationship to a team; the per-player
 * functions first turn the player into its team, then run the team query.
 */
#include "game/gamemod/mod/playermasks.h"

#include <vector>

#include "engine/corvane/player.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/controllers/modgathercollisionattributes.h"

uint32_t GetPlayerMaskByRelationship(ModAlliance::TeamID team,
                                     ModAlliance::Relationship relationship)
{
    const ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        return 0;
    }
    std::vector<Player*> players;
    world->GetAlliance().CollectPlayersByRelationship(team, false, relationship, players);
    uint32_t mask = 0;
    // Bits are ORed, so a player collected twice counts once, and an empty list gives 0.
    for (const Player* player : players)
    {
        mask |= GetPlayerBit(player->GetID());
    }
    return mask;
}

namespace
{
ModAlliance::TeamID TeamOf(const Player* player)
{
    const ModWorld* world = ModWorld::Instance();
    // A null player counts as neutral, so with a world the callers still run the query and their
    // mask need not be 0.
    if (player == nullptr || world == nullptr)
    {
        return ModAlliance::TEAM_NEUTRAL;
    }
    return world->GetAlliance().GetGameTeamID(player->GetID());
}
}  // namespace

uint32_t GetAllyPlayerMask(const Player* player)
{
    return GetPlayerMaskByRelationship(TeamOf(player), ModAlliance::R_ALLY);
}

uint32_t GetEnemyPlayerMask(const Player* player)
{
    return GetPlayerMaskByRelationship(TeamOf(player), ModAlliance::R_ENEMY);
}
