#pragma once

// The match as the actors of a cinematic see it: the entities an actor stream can designate
// and the visual each one shows, and the terrain an actor can snap to. The cinematic glue
// implements it over the match's entities, squads, scripted entity groups and terrain; the
// cinematic only reads through it and never changes the match.
//
// How a designation picks its entity (FindDesignatedEntity), every step in entity id order:
// 1. The candidates: the entities of the entity group `entityGroup` when it is named (of any
//    player), else every entity of player `playerIndex`.
// 2. Only those of entity blueprint `ebpName` and of squad blueprint `squadName`, when named
//    (names compared without regard to ASCII letter case).
// 3. `squadLeader`: only the leaders of their squads.
// 4. `element` 0 or more: the element-th of what is left; -1: the first.
// 5. `elementLeader`: the leader of the picked entity's squad instead (when it has one).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/nis/visualservices.h"

namespace NIS
{
struct ActorDesignation;

class ActorWorld
{
public:
    struct Entity
    {
        uint32_t id = 0;
        uint32_t squadId = 0;        // 0: in no squad
        uint32_t squadLeaderId = 0;  // the leader of its squad; 0 when none
        int32_t player = -1;
        std::string blueprint;       // entity blueprint
        std::string squadBlueprint;  // "" when in no squad
    };

    virtual ~ActorWorld() = default;

    // Appends the entities of the scripted entity group, in entity id order.
    virtual void GetEntityGroup(std::string_view /*group*/, std::vector<Entity>& /*out*/) const {}
    // Appends the entities of the player of that index, in entity id order.
    virtual void GetPlayerEntities(int32_t /*playerIndex*/, std::vector<Entity>& /*out*/) const {}
    // The visual the entity shows; kNoVisual when it has none or is gone.
    virtual VisualHandle GetEntityVisual(uint32_t /*entityId*/) const { return kNoVisual; }
    // The terrain height under (x, z); false where there is no terrain.
    virtual bool QueryTerrainHeight(float /*x*/, float /*z*/, float& /*height*/) const
    {
        return false;
    }
};

// Whether the designation names something of the match to look for (an entity blueprint, a
// squad blueprint or an entity group).
bool DesignatesEntity(const ActorDesignation& designation);
// The designated entity's id (rules above); 0 when nothing matches.
uint32_t FindDesignatedEntity(const ActorDesignation& designation, const ActorWorld& world);
}  // namespace NIS
