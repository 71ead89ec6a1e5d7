/*
 * Decides whether a player controls, is allied with or is at war with an entity or squad. Control
 * is tested first: entities go through the match rules, squads compare owner ids. Only when that
 * does not settle the answer is the owner's id resolved to a player and the world's relationship
 * read in both directions. An enemy entity must also pass the occupant test of its hold.
 */
#include "game/gamemod/simulation/queries/relationshipqueries.h"

#include <cstdint>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

namespace
{

const Player* PlayerOf(uint32_t ownerID)
{
    // An unowned object or an absent world gives null here, which RelatedBothWays turns into
    // false.
    if (g_World == nullptr || ownerID == Player::InvalidID)
    {
        return nullptr;
    }
    return g_World->GetPlayerFromID(ownerID);
}

bool RelatedBothWays(const Player* a, const Player* b, int32_t relationship)
{
    // Both directions must match: if a counts b as an enemy but b does not count a as one, the
    // answer is false.
    return a != nullptr && b != nullptr && g_World != nullptr &&
           g_World->QueryRelationship(*a, *b) == relationship &&
           g_World->QueryRelationship(*b, *a) == relationship;
}
}  // namespace

bool CanPlayerControlEntity(const Player* player, const Entity* entity)
{
    return player != nullptr && entity != nullptr &&
           ModMatchRules::Instance().CanPlayerControlEntity(player->GetID(), *entity);
}

bool CanPlayerControlSquad(const Player* player, const Squad* squad)
{
    return player != nullptr && squad != nullptr && squad->GetOwnerID() == player->GetID();
}

bool IsEntityOwnedOrAllied(const Player* player, const Entity* entity)
{
    // Ownerless entities are turned away before the control test, so the match rules cannot make
    // one count as owned.
    if (player == nullptr || entity == nullptr || entity->GetOwnerID() == Player::InvalidID)
    {
        return false;
    }
    return CanPlayerControlEntity(player, entity) ||
           RelatedBothWays(PlayerOf(entity->GetOwnerID()), player, WorldBase::REL_Ally);
}

bool IsSquadOwnedOrAllied(const Player* player, const Squad* squad)
{
    if (player == nullptr || squad == nullptr)
    {
        return false;
    }
    return CanPlayerControlSquad(player, squad) ||
           RelatedBothWays(PlayerOf(squad->GetOwnerID()), player, WorldBase::REL_Ally);
}

bool IsEntityHostileToPlayer(const Entity* entity, const Player* player)
{
    // Control rules out hostility even when the owner is an enemy, as with an enemy's hold that
    // the match rules let this player control.
    if (player == nullptr || entity == nullptr || CanPlayerControlEntity(player, entity))
    {
        return false;
    }
    return RelatedBothWays(PlayerOf(entity->GetOwnerID()), player, WorldBase::REL_Enemy) &&
           PassesHoldOccupantTest(*entity, *player);
}

bool PassesHoldOccupantTest(const Entity& entity, const Player& player)
{
    // An enemy hold with squads inside, none of them visible to the player, fails here and so is
    // not reported as hostile; an empty one passes.
    const HoldExt* hold = GetEntityHoldExt(&entity);
    return hold == nullptr || !hold->GetHold().HasSquadsHeld() ||
           hold->GetHold().HasVisibleOccupant(&player);
}

bool IsSquadHostileToPlayer(const Player* player, const Squad* squad)
{
    if (player == nullptr || squad == nullptr || CanPlayerControlSquad(player, squad))
    {
        return false;
    }
    return RelatedBothWays(PlayerOf(squad->GetOwnerID()), player, WorldBase::REL_Enemy);
}
