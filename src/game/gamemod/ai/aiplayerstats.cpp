/*
 * Keeps the figures the AI reads about one player: nearby players, squads, military points, base
 * and summed ratings. The constructor fixes the nearest ally and enemy, and Update() then
 * refreshes the points, adds the squads and finishes with SumRatings(), which reads the lists the
 * earlier steps left. The base is looked up apart from that cycle, on request, and cached in two
 * entity pointers. World and player are held by reference, so both must outlive the record.
 */
#include "game/gamemod/ai/aiplayerstats.h"

#include <limits>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
// Mapping null to the neutral team lets callers compare two players without null checks of their
// own.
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
        // The blueprint test comes before IsEntityHQ, which therefore sees only entities that have
        // a blueprint.
        if (entity->GetOwnerID() == player.GetID() && entity->GetBlueprint() != nullptr &&
            IsEntityHQ(entity))
        {
            return entity;
        }
    }
    return nullptr;
}

// The search is static and takes the constructor's arguments, so it needs no member to be ready.
// Its two results are not chosen again, even if teams change later.
AIPlayerStats::AIPlayerStats(const ModWorld& world, const ModPlayer& player)
    : m_world(world),
      m_player(player),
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
        // Skips a player whose team relation is not the wanted one. For a teammate, PC_Ally gives
        // true != true and keeps him, while PC_Enemy gives true != false and skips him.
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
        // The null test accepts the first candidate even if its squared distance overflowed to
        // infinity. Offsets (3, 0, 4) and (0, 0, 6) compare as 25 and 36, so the first wins
        // without a square root.
        if (best == nullptr || distance < bestDistance)
        {
            best = other;
            bestDistance = distance;
        }
    }
    return best;
}

void AIPlayerStats::Update()
{
    m_points.Purge();
    for (AIStatsMilitaryPoint* point : m_points.GetObjects())
    {
        point->Update();
    }
    // Purged again because Update() may have changed a point. A record dropped here frees its id,
    // so the calls below can make a new one in the same cycle.
    m_points.Purge();
    AddMilitaryPointsOf(m_player);
    if (m_nearestAlly != nullptr)
    {
        AddMilitaryPointsOf(*m_nearestAlly);
    }
    AddSquads();
    m_squads.Purge();
    SumRatings();
}

void AIPlayerStats::AddMilitaryPointsOf(const Player& owner)
{
    for (const uint32_t id : owner.GetEntities())
    {
        // Points of the player and of the ally share one list, and this test keeps it to one
        // record per entity id.
        if (m_points.FindById(id) != nullptr)
        {
            continue;
        }
        const Entity* entity = m_world.GetEntityFromID(id);
        // The dereference below relies on this call answering false for a null entity.
        if (AIStatsMilitaryPoint::IsMilitaryPointOf(entity, &owner))
        {
            m_points.Add(new AIStatsMilitaryPoint(*entity, &owner));
        }
    }
}

void AIPlayerStats::AddSquads()
{
    for (const uint32_t id : m_player.GetSquads())
    {
        const Squad* squad = m_world.GetSquadFromID(id);
        // A squad without members gets no record yet, but is looked at again in the next cycle.
        if (squad != nullptr && squad->GetMemberCount() > 0 &&
            squad->GetOwnerID() == m_player.GetID() && m_squads.FindById(id) == nullptr)
        {
            m_squads.Add(new AIStatsSquad(*squad, m_player));
        }
    }
}

void AIPlayerStats::SumRatings()
{
    m_totalRating.Clear();
    m_squadRating.Clear();
    m_pointRating.Clear();
    m_killRating.Clear();
    for (AIStatsSquad* squad : m_squads.GetObjects())
    {
        if (squad->IsValid())
        {
            // Squads are updated here, not in Update(), and before their ratings are read. Kill
            // credit goes into its own sum and stays out of the total.
            squad->Update();
            m_totalRating.Add(squad->GetRating());
            m_squadRating.Add(squad->GetRating());
            m_killRating.Add(squad->GetKillCredit());
        }
    }
    for (const AIStatsMilitaryPoint* point : m_points.GetObjects())
    {
        if (point->IsValid())
        {
            m_totalRating.Add(point->GetRating());
            m_pointRating.Add(point->GetRating());
        }
    }
}

const Entity* AIPlayerStats::GetBaseEntity()
{
    // A cached base wins as long as its pointer resolves, so a fallback entity stays the base even
    // if a headquarters appears later.
    if (const Entity* base = m_base.Get())
    {
        return base;
    }
    const Entity* headquarters = m_headquarters.Get();
    if (headquarters == nullptr)
    {
        headquarters = FindPlayerHQEntity(m_world, m_player);
        m_headquarters = ConstEntityPointer(headquarters);
    }
    const Entity* base = headquarters;
    if (base == nullptr && !m_player.GetEntities().empty())
    {
        base = m_world.GetEntityFromID(m_player.GetEntities().front());
    }
    // A null result is stored too, and the next call then searches again.
    m_base = ConstEntityPointer(base);
    return base;
}

Math::Vector3f AIPlayerStats::GetBasePosition()
{
    const Entity* base = GetBaseEntity();
    return base != nullptr ? base->GetPosition() : m_player.GetStartingPosition();
}

bool AIPlayerStats::IsEnemyOf(const AIPlayerStats* other) const
{
    const ModAlliance& alliance = m_world.GetAlliance();
    const ModAlliance::TeamID team = TeamOf(alliance, &m_player);
    // The relation is not symmetric: a player on a real team is an enemy of a neutral one, but the
    // neutral one is an enemy of nobody.
    return team != ModAlliance::TEAM_NEUTRAL &&
           (other == nullptr || TeamOf(alliance, &other->GetPlayer()) != team);
}

std::vector<std::unique_ptr<AIPlayerStats>> MakeAIPlayerStats(const ModWorld& world)
{
    std::vector<std::unique_ptr<AIPlayerStats>> records;
    for (size_t i = 0; i < world.GetPlayerCount(); ++i)
    {
        // Players of another class get no record, so an index into the result can differ from the
        // world's player index.
        if (const auto* player = dynamic_cast<const ModPlayer*>(world.GetPlayerAt(i)))
        {
            records.push_back(std::make_unique<AIPlayerStats>(world, *player));
        }
    }
    return records;
}
