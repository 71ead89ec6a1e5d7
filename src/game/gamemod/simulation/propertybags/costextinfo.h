#pragma once

// What an entity blueprint costs to build and to keep ("cost_ext", group type 0, not
// required).
//
//   cost_ext = {
//       time_cost = {
//           cost = { requisition = 100, power = 0, popcap = 0, grakka = 0 },  -- 0..50000 each
//           time_seconds = 20,                                                -- 0..600
//           energy = 0,                                                       -- 0..10000
//       },
//       upkeep = { requisition = 1, power = 0, popcap = 0, grakka = 0 },
//       xp_points = 50,                                                       -- 0..1000000
//   }
//
// A "cost" table that leaves a key out costs the most of that resource (50000), with a warning;
// with no "cost" table the blueprint costs nothing.

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class Entity;
class Player;
class PropertyBagGroup;

class CostExtInfo final : public PropertyBagTemplate<CostExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr float kMaxCost = 50000.0f;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // `cost` with requisition and power through the entity's cost modifiers (entity modifiers
    // 2 and 3).
    ResourceAmount GetCostForEntity(const Entity& entity) const;
    // `cost` with requisition and power through the player's cost entries (2 and 3) for the
    // blueprint; unchanged without a player.
    ResourceAmount GetCostForPlayer(const PropertyBagGroup& blueprint, const Player* player) const;

    ResourceAmount upkeep;
    float xpPoints = 0.0f;
    int32_t time = 0;  // ticks
    float energy = 0.0f;
    ResourceAmount cost;
};

// The entries' cost for the player (requisition and power through its cost entries; as written
// without a player) times "num" (one fewer of the excluded blueprint); zero without a loadout.
ResourceAmount GetSquadLoadoutCost(const PropertyBagGroup* squadBlueprint,
                                   const PropertyBagGroup* excluded,
                                   const Player* player = nullptr);
// The cost of `count` entities of the blueprint: its "cost_ext" cost for the owner (or none)
// plus the loadout cost of its on-construction squad without the blueprint itself, times count.
ResourceAmount GetEntityBlueprintTotalCost(const PropertyBagGroup& blueprint, uint32_t count,
                                           const Player* owner = nullptr);
