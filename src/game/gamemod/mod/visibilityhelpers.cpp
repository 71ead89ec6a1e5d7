/*
 * Answers who sees, owns or opposes what by combining the player's control test, camouflage, fog
 * of war and the alliance table. Squad questions are mostly put to the members through
 * ForEachMember, whose visitor can stop the walk early, while ownership and hostility use the
 * squad's own owner. Relationship answers pass through Mutual, which needs both sides to agree.
 * The sight tests at the end reduce a target to its closest point and compare squared distances.
 */
#include "game/gamemod/mod/visibilityhelpers.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/scopedcontrollogdisabler.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/math/intersection3.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/extensions/sightext.h"
#include "game/gamemod/simulation/player/camouflagerecord.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"

namespace
{
// Reads the alliance table in both directions and keeps the value only if they match. If A holds B
// as an ally but B holds A as an enemy, the result is R_UNDEFINED, so the two are neither allied
// nor hostile. An unknown ID or an absent world gives the same result.
ModAlliance::Relationship Mutual(const Player& a, uint32_t otherID)
{
    const ModWorld* world = ModWorld::Instance();
    const Player* other = world != nullptr ? world->GetPlayerFromID(otherID) : nullptr;
    if (other == nullptr)
    {
        return ModAlliance::R_UNDEFINED;
    }
    const ModAlliance& alliance = world->GetAlliance();
    const ModAlliance::Relationship there = alliance.GetRelationship(&a, other);
    return there == alliance.GetRelationship(other, &a) ? there : ModAlliance::R_UNDEFINED;
}

// Without a world the fog counts as shown, the stricter of the two answers.
bool FogOfWarShown()
{
    const ModWorld* world = ModWorld::Instance();
    return world == nullptr || world->IsFogOfWarShown();
}

// The squad's members that exist, in member order.
template <typename Visit>
void ForEachMember(const Squad& squad, Visit visit)
{
    // Without a world nothing is visited, so callers keep the value they started with.
    const ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        return;
    }
    for (uint32_t id : squad.GetMemberIDs())
    {
        // IDs that no longer resolve to an entity are skipped. Spawned state is not checked here;
        // visitors that care must test EF_Spawned themselves.
        if (const Entity* member = world->GetEntityFromID(id))
        {
            if (!visit(*member))
            {
                return;
            }
        }
    }
}
}  // namespace

bool IsEntityVisibleToPlayer(const ModPlayer* player, const Entity* entity, bool useFogOfWar,
                             bool ignoreAlwaysRevealed)
{
    if (player == nullptr || entity == nullptr)
    {
        return false;
    }
    // An entity without a controller is visible to every player, and this is settled before
    // camouflage or fog is looked at.
    if (entity->GetController() == nullptr || player->CanControlEntity(entity, false))
    {
        return true;
    }
    // Camouflage comes before the fog switch, so turning the fog off does not reveal camouflaged
    // entities. It also settles the answer: an ally's camouflaged entity is seen without asking
    // the fog of war.
    if (IsEntityCamouflaged(entity))
    {
        return IsEntityOwnedOrAllied(player, entity);
    }
    if (!useFogOfWar)
    {
        return true;
    }
    return player->GetFOW().IsVisible(entity, ignoreAlwaysRevealed);
}

bool IsEntityVisibleToPlayerUnlogged(const ModPlayer* player, const Entity* entity)
{
    // The disabler has to be a named local, so that it stays in force until the whole return
    // expression has been evaluated.
    const ScopedControlLogDisabler unlogged;
    return IsEntityVisibleToPlayer(player, entity, FogOfWarShown(), false);
}

bool IsSquadVisibleToPlayer(const ModPlayer* player, const Squad* squad, bool requireAll,
                            bool useFogOfWar)
{
    if (squad == nullptr)
    {
        return false;
    }
    // The first spawned member that differs from requireAll decides. With requireAll, members
    // seen, unseen, seen stop at the second with false; without it, unseen, seen stops at the
    // second with true. A null player sees no member, but a squad with no spawned member still
    // answers requireAll.
    bool answer = requireAll;
    ForEachMember(*squad,
                  [&](const Entity& member)
                  {
                      if (!member.HasEntityFlag(Entity::EF_Spawned))
                      {
                          return true;
                      }
                      const bool seen =
                          IsEntityVisibleToPlayer(player, &member, useFogOfWar, false);
                      if (seen != requireAll)
                      {
                          answer = seen;
                          return false;
                      }
                      return true;
                  });
    return answer;
}

bool IsAnySquadMemberVisibleUnlogged(const ModPlayer* player, const Squad* squad)
{
    const ScopedControlLogDisabler unlogged;
    return IsSquadVisibleToPlayer(player, squad, false, FogOfWarShown());
}

bool IsPositionVisibleToPlayer(const ModPlayer* player, const Math::Vector3f& position)
{
    if (player == nullptr)
    {
        return false;
    }
    const PlayerFOW& fow = player->GetFOW();
    // The grid is tested first, so the fog is asked about a position only when there is a grid to
    // look in.
    return fow.GetGrid() == nullptr || fow.IsPositionVisible(position);
}

bool IsPositionVisibleToPlayerUnlogged(const ModPlayer* player, const Math::Vector3f& position)
{
    const ScopedControlLogDisabler unlogged;
    return IsPositionVisibleToPlayer(player, position);
}

bool IsEntityOwnedOrAllied(const ModPlayer* player, const Entity* entity)
{
    if (player == nullptr || entity == nullptr)
    {
        return false;
    }
    // Control is tested before ownership, so a controllable entity passes whatever its owner ID or
    // the alliance table says.
    if (player->CanControlEntity(entity, false))
    {
        return true;
    }
    return entity->GetOwnerID() != Player::InvalidID &&
           Mutual(*player, entity->GetOwnerID()) == ModAlliance::R_ALLY;
}

bool IsSquadOwnedOrAllied(const ModPlayer* player, const Squad* squad)
{
    if (player == nullptr || squad == nullptr)
    {
        return false;
    }
    if (player->CanControlSquad(squad, false))
    {
        return true;
    }
    return squad->GetOwnerID() != Player::InvalidID &&
           Mutual(*player, squad->GetOwnerID()) == ModAlliance::R_ALLY;
}

// The entity comes first here, unlike in the neighbouring helpers, which take the player first.
bool IsEntityHostileToPlayer(const Entity* entity, const ModPlayer* player)
{
    if (player == nullptr || entity == nullptr || player->CanControlEntity(entity, false) ||
        entity->GetOwnerID() == Player::InvalidID)
    {
        return false;
    }
    // An enemy owner alone is not enough: the entity must also pass the hold occupant test. The
    // squad form below has no such step, so a squad can be hostile while one of its members is
    // not.
    return Mutual(*player, entity->GetOwnerID()) == ModAlliance::R_ENEMY &&
           PassesHoldOccupantTest(*entity, *player);
}

bool IsSquadHostileToPlayer(const ModPlayer* player, const Squad* squad)
{
    if (player == nullptr || squad == nullptr || player->CanControlSquad(squad, false) ||
        squad->GetOwnerID() == Player::InvalidID)
    {
        return false;
    }
    return Mutual(*player, squad->GetOwnerID()) == ModAlliance::R_ENEMY;
}

bool CanPlayerControlAllEntities(const ModPlayer* player,
                                 const std::vector<const Entity*>& entities)
{
    // Tested ahead of the loop, so an empty list still fails for a null player or one out of the
    // game.
    if (player == nullptr || player->IsOutOfGame())
    {
        return false;
    }
    for (const Entity* entity : entities)
    {
        if (!player->CanControlEntity(entity, false))
        {
            return false;
        }
    }
    return true;
}

bool CanPlayerControlAllSquads(const ModPlayer* player, const std::vector<const Squad*>& squads,
                               bool ignoreRetreat)
{
    for (const Squad* squad : squads)
    {
        // These player tests sit inside the loop on purpose of the empty-list rule; moving them
        // ahead of it would change that answer.
        if (player == nullptr || player->IsOutOfGame() ||
            !player->CanControlSquad(squad, ignoreRetreat))
        {
            return false;
        }
    }
    return true;
}

bool IsSquadFullyCamouflaged(const Squad* squad)
{
    if (squad == nullptr)
    {
        return false;
    }
    bool all = true;
    ForEachMember(*squad,
                  [&all](const Entity& member)
                  {
                      // Members that are not spawned are passed over, and the first spawned one
                      // without camouflage ends the walk.
                      if (member.HasEntityFlag(Entity::EF_Spawned) && !IsEntityCamouflaged(&member))
                      {
                          all = false;
                          return false;
                      }
                      return true;
                  });
    return all;
}

float GetSquadMaxSightRadius(const Squad* squad)
{
    float largest = 0.0f;
    if (squad == nullptr)
    {
        return largest;
    }
    ForEachMember(*squad,
                  [&largest](const Entity& member)
                  {
                      // Members without a sight extension add nothing. As the search starts from
                      // 0, the result is never negative.
                      if (const SightExt* sight = SightExt::Of(member))
                      {
                          largest =
                              sight->GetSightRadius() > largest ? sight->GetSightRadius() : largest;
                      }
                      return true;
                  });
    return largest;
}

namespace
{
// The squared distance from the point to the target's closest point to it: an entity's box, the
// nearest box of a squad's spawned members, else the target's position. False for a target
// without a place (none, a direction, a player) or a squad without a spawned member.
bool DistanceSqToClosestPoint(const Math::Vector3f& point, const Target& target, float& out)
{
    switch (target.GetKind())
    {
        case Target::TK_Entity:
        {
            const Entity* entity = target.GetEntity();
            if (entity == nullptr)
            {
                return false;
            }
            out = Math::PointAABBDistanceSq(point, entity->GetBounds());
            return true;
        }
        case Target::TK_Squad:
        {
            const Squad* squad = target.GetSquad();
            bool found = false;
            if (squad != nullptr)
            {
                ForEachMember(*squad,
                              [&](const Entity& member)
                              {
                                  if (member.HasEntityFlag(Entity::EF_Spawned))
                                  {
                                      const float d =
                                          Math::PointAABBDistanceSq(point, member.GetBounds());
                                      // The caller's value must not enter the minimum, so the
                                      // first spawned member overwrites it. Squared distances 9, 4
                                      // and 16 leave 9, then 4, then 4.
                                      out = found ? std::min(out, d) : d;
                                      found = true;
                                  }
                                  return true;
                              });
            }
            return found;
        }
        case Target::TK_Position:
        {
            // The offset is taken in all three axes, so height counts: an offset of (3, 0, 4)
            // gives 25.
            const Math::Vector3f offset = target.GetPosition() - point;
            out = Math::Dot(offset, offset);
            return true;
        }
        default:
            return false;
    }
}

// Comparing squares avoids a square root, but a radius of -5 would square to 25 and pass, hence
// the test for a positive radius. The limit itself is outside: radius 5 with squared distance 25
// gives false.
bool WithinRadius(const Math::Vector3f& point, float radius, const Target& target)
{
    float distanceSq = 0.0f;
    return radius > 0.0f && DistanceSqToClosestPoint(point, target, distanceSq) &&
           distanceSq < radius * radius;
}
}  // namespace

bool IsTargetWithinSightRadius(const Entity* entity, const Target& target)
{
    const SightExt* sight = entity != nullptr ? SightExt::Of(*entity) : nullptr;
    // A null entity leaves sight null, and the short circuit then keeps the entity from being
    // dereferenced.
    return sight != nullptr && WithinRadius(entity->GetPosition(), sight->GetSightRadius(), target);
}

bool IsTargetWithinSquadSightRadius(const Squad* squad, const Target& target)
{
    if (squad == nullptr)
    {
        return false;
    }
    // The squad's position is obtained by wrapping it in a Target. The radius may come from a
    // member standing elsewhere, since it is always measured from this one point. If no member has
    // sight, the radius is 0 and the answer is false.
    Target at;
    at.SetSquad(*squad);
    return WithinRadius(at.GetPosition(), GetSquadMaxSightRadius(squad), target);
}
