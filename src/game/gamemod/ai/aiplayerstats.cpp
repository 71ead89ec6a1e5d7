#include "game/gamemod/ai/aiplayerstats.h"

#include <limits>

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
ModAlliance::TeamID TeamOf(const ModAlliance& alliance, const Player* player)
{
    return player != nullptr ? alliance.GetGameTeamID(player->GetID()) : ModAlliance::TEAM_NEUTRAL;
}
}  // namespace

bool ArePlayersOnSameGameTeam(const ModAlliance& alliance, const Player* a, const Player* b)
{
    return TeamOf(alliance, a) == TeamOf(alliance, b);
}

Entity* FindPlayerHQEntity(const ModWorld& world, const Player& player)
{
    for (Entity* entity : world.GetEntitiesInIdOrder())
    {
        if (entity->GetOwnerID() == player.GetID() && entity->GetBlueprint() != nullptr &&
            IsEntityHQ(entity))
        {
            return entity;
        }
    }
    return nullptr;
}

AIPlayerStats::AIPlayerStats(const ModWorld& world, const ModPlayer& player)
    : m_player(player),
      m_nearestAlly(FindNearestPlayerByStart(world, player, PC_Ally)),
      m_nearestEnemy(FindNearestPlayerByStart(world, player, PC_Enemy))
{
}

const ModPlayer* AIPlayerStats::FindNearestPlayerByStart(const ModWorld& world,
                                                         const ModPlayer& player, Choice choice)
{
    const ModPlayer* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    const Math::Vector3f& from = player.GetStartingPosition();
    for (size_t i = 0; i < world.GetPlayerCount(); ++i)
    {
        const auto* other = dynamic_cast<const ModPlayer*>(world.GetPlayerAt(i));
        if (other == nullptr || other == &player ||
            ArePlayersOnSameGameTeam(world.GetAlliance(), &player, other) != (choice == PC_Ally))
        {
            continue;
        }
        const Math::Vector3f& at = other->GetStartingPosition();
        const float dx = at.x - from.x;
        const float dy = at.y - from.y;
        const float dz = at.z - from.z;
        const float distance = dx * dx + dy * dy + dz * dz;
        if (best == nullptr || distance < bestDistance)
        {
            best = other;
            bestDistance = distance;
        }
    }
    return best;
}

std::vector<AIPlayerStats> MakeAIPlayerStats(const ModWorld& world)
{
    std::vector<AIPlayerStats> records;
    for (size_t i = 0; i < world.GetPlayerCount(); ++i)
    {
        if (const auto* player = dynamic_cast<const ModPlayer*>(world.GetPlayerAt(i)))
        {
            records.emplace_back(world, *player);
        }
    }
    return records;
}
