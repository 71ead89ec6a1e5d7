/*
 * Resolves an actor designation to an entity id: it gathers candidates through one of two world
 * queries, sorts them, drops those that fail the filters and indexes into what is left. The
 * candidates are a local list of records, so the match itself is only read. An id of 0 answers
 * both an empty designation and a search without a match.
 */
#include "game/nis/actorworld.h"

#include <algorithm>

#include "engine/base/asciicase.h"
#include "game/nis/streams/streaminfos.h"

namespace NIS
{
bool DesignatesEntity(const ActorDesignation& designation)
{
    return !designation.ebpName.empty() || !designation.squadName.empty() ||
           !designation.entityGroup.empty();
}

uint32_t FindDesignatedEntity(const ActorDesignation& designation, const ActorWorld& world)
{
    if (!DesignatesEntity(designation))
    {
        // A player index, element or leader flag alone names nothing, so it must not fall through
        // to picking some entity of that player.
        return 0;
    }
    std::vector<ActorWorld::Entity> candidates;
    if (!designation.entityGroup.empty())
    {
        world.GetEntityGroup(designation.entityGroup, candidates);
    }
    else
    {
        world.GetPlayerEntities(designation.playerIndex, candidates);
    }
    // Whatever order the world gave, the pick goes by entity id.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const ActorWorld::Entity& a, const ActorWorld::Entity& b)
                     { return a.id < b.id; });
    std::erase_if(candidates,
                  [&](const ActorWorld::Entity& e)
                  {
                      if (!designation.ebpName.empty() &&
                          !base::EqualsNoCase(e.blueprint, designation.ebpName))
                      {
                          return true;
                      }
                      if (!designation.squadName.empty() &&
                          !base::EqualsNoCase(e.squadBlueprint, designation.squadName))
                      {
                          return true;
                      }
                      // With squadLeader set, an entity in no squad is dropped just like a
                      // follower.
                      return designation.squadLeader && (e.squadId == 0 || e.squadLeaderId != e.id);
                  });
    // Any negative element counts as 0. With ids 9, 4 and 7 left, the order is 4, 7, 9: element 1
    // picks 7, and element 3 is past the end and gives 0.
    const size_t index = designation.element < 0 ? 0 : static_cast<size_t>(designation.element);
    if (index >= candidates.size())
    {
        return 0;
    }
    const ActorWorld::Entity& picked = candidates[index];
    // The leader comes from the picked entity's record and does not pass the filters again, so its
    // blueprint may differ from ebpName.
    if (designation.elementLeader && picked.squadLeaderId != 0)
    {
        return picked.squadLeaderId;
    }
    return picked.id;
}
}  // namespace NIS
