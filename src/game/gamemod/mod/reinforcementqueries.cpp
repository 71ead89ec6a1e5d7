/*
 * Answers reinforcement questions by walking players' entity lists and putting each entity through
 * CanEntityReinforceAt, the one place that holds the rules. The allied search stops at the first
 * entity that passes, while the own search goes on and keeps the smallest squared distance. The
 * squad query first reduces the squad to the mean of its members' positions and then runs the
 * allied search from there. Nothing is stored between calls; player lists and entity ids are
 * resolved through the world each time.
 */
#include "game/gamemod/mod/reinforcementqueries.h"

#include <algorithm>
#include <cstdint>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modifiervalues.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"

namespace
{
constexpr uint32_t kReinforceRadiusModifier = 43;

Math::Vector3f Mean(const Math::Vector3f& sum, size_t count)
{
    const float n = static_cast<float>(count);
    // The zero count is answered before the divisions are evaluated, so an empty group gives the
    // zero vector rather than NaN.
    return count == 0 ? Math::Vector3f{} : Math::Vector3f{sum.x / n, sum.y / n, sum.z / n};
}
}  // namespace

// The tests run in sequence and the first failure ends them; `squaredDistance` is written only
// after the last one passes, so callers must not read it after a false result.
bool CanEntityReinforceAt(const Entity* entity, const Math::Vector3f& position, bool excludeMovers,
                          const PropertyBagGroup* squadBlueprint, float* squaredDistance)
{
    if (entity == nullptr || !entity->IsAliveAndSpawned() || entity->GetBlueprint() == nullptr)
    {
        return false;
    }
    const SpawnerExtInfo* spawner = QuerySpawnerExtInfo(*entity->GetBlueprint());
    if (spawner == nullptr)
    {
        return false;
    }
    const EntityController* controller = entity->GetController();
    // What counts is whether the controller offers a moving extension, so a unit that could move
    // is excluded even while it stands still. An entity without a controller passes.
    if (excludeMovers && controller != nullptr && controller->QI(EXTID_Moving) != nullptr)
    {
        return false;
    }
    if (IsEntityUnderConstruction(*entity))
    {
        return false;
    }
    // The blueprint's radius is only the base value; modifiers on this entity can widen or shrink
    // it, so the range has to be worked out per entity.
    const float radius =
        ModifyEntityValue(spawner->reinforceRadius, entity, kReinforceRadiusModifier);
    // Written as a negated comparison so that a NaN radius is rejected along with zero and
    // negative ones.
    if (!(radius > 0.0f))
    {
        return false;
    }
    const Math::Vector3f& at = entity->GetPosition();
    const float dx = at.x - position.x;
    const float dy = at.y - position.y;
    const float dz = at.z - position.z;
    const float distance = dx * dx + dy * dy + dz * dz;
    // Both sides are squared, which spares the root, and the edge counts as inside: with radius 10
    // and an offset of (6, 0, 8), 100 <= 100 passes.
    if (!(distance <= radius * radius))
    {
        return false;
    }
    // An empty table serves every squad blueprint; a filled one must contain the given one.
    if (!spawner->squadTable.empty() &&
        std::ranges::find(spawner->squadTable, squadBlueprint) == spawner->squadTable.end())
    {
        return false;
    }
    if (squaredDistance != nullptr)
    {
        *squaredDistance = distance;
    }
    return true;
}

Entity* FindAlliedReinforcePoint(const Player* player, const Math::Vector3f& position,
                                 bool excludeMovers, const PropertyBagGroup* squadBlueprint)
{
    const ModWorld* world = ModWorld::Instance();
    if (player == nullptr || world == nullptr)
    {
        return nullptr;
    }
    const ModAlliance& alliance = world->GetAlliance();
    const ModAlliance::TeamID team = alliance.GetGameTeamID(player->GetID());
    // Without this stop, players who share the neutral or the missing team value would match each
    // other below and count as allies.
    if (team == ModAlliance::TEAM_NEUTRAL || team == ModAlliance::kNoTeam)
    {
        return nullptr;
    }
    // Player by player, each player's entities in its list's order.
    for (size_t i = 0; i < world->GetPlayerCount(); ++i)
    {
        const Player* member = world->GetPlayerAt(i);
        if (member->IsOutOfGame() || alliance.GetGameTeamID(member->GetID()) != team)
        {
            continue;
        }
        for (const uint32_t id : member->GetEntities())
        {
            Entity* entity = world->GetEntityFromID(id);
            // An id that no longer resolves gives a null entity, which the check itself turns
            // down.
            if (CanEntityReinforceAt(entity, position, excludeMovers, squadBlueprint))
            {
                return entity;
            }
        }
    }
    return nullptr;
}

Entity* FindNearestOwnReinforcePoint(const Player* player, const Math::Vector3f& position,
                                     const PropertyBagGroup* squadBlueprint)
{
    const ModWorld* world = ModWorld::Instance();
    if (player == nullptr || world == nullptr)
    {
        return nullptr;
    }
    Entity* nearest = nullptr;
    float best = 0.0f;
    for (const uint32_t id : player->GetEntities())
    {
        Entity* entity = world->GetEntityFromID(id);
        float distance = 0.0f;
        // The check must stay on the left of the &&, since it fills `distance`. The strict
        // comparison keeps the earlier entity on a tie: squared distances 25, 9, 9 give the
        // second.
        if (CanEntityReinforceAt(entity, position, false, squadBlueprint, &distance) &&
            (nearest == nullptr || distance < best))
        {
            nearest = entity;
            best = distance;
        }
    }
    return nearest;
}

bool CanPlayerReinforceSquadHere(const Squad* squad, const Player* player)
{
    if (squad == nullptr)
    {
        return false;
    }
    std::vector<const Entity*> members;
    for (const uint32_t id : squad->GetMemberIDs())
    {
        if (const Entity* member = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr)
        {
            members.push_back(member);
        }
    }
    return FindAlliedReinforcePoint(player, GetMeanPosition(members), false,
                                    squad->GetBlueprint()) != nullptr;
}

Math::Vector3f GetMeanPosition(const std::vector<const Entity*>& entities)
{
    Math::Vector3f sum{};
    for (const Entity* entity : entities)
    {
        sum.x += entity->GetPosition().x;
        sum.y += entity->GetPosition().y;
        sum.z += entity->GetPosition().z;
    }
    return Mean(sum, entities.size());
}

Math::Vector3f GetMeanSquadPosition(const std::vector<const Squad*>& squads)
{
    Math::Vector3f sum{};
    for (const Squad* squad : squads)
    {
        std::vector<const Entity*> members;
        for (const uint32_t id : squad->GetMemberIDs())
        {
            if (const Entity* member = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr)
            {
                members.push_back(member);
            }
        }
        // Each squad weighs the same whatever its size: one member at x = 0 and a squad of three
        // at x = 8 give 4, not the 6 of a mean over all four.
        const Math::Vector3f mean = GetMeanPosition(members);
        sum.x += mean.x;
        sum.y += mean.y;
        sum.z += mean.z;
    }
    return Mean(sum, squads.size());
}

bool IsAnyEntityWithinRadius(const std::vector<const Entity*>& entities, float radius,
                             const Math::Vector3f& position)
{
    return std::ranges::any_of(entities,
                               [&](const Entity* entity)
                               {
                                   // Height is left out, unlike in CanEntityReinforceAt: with
                                   // radius 5, an offset of (3, 40, 4) is within, as 9 + 16 <= 25.
                                   const float dx = entity->GetPosition().x - position.x;
                                   const float dz = entity->GetPosition().z - position.z;
                                   return dx * dx + dz * dz <= radius * radius;
                               });
}
