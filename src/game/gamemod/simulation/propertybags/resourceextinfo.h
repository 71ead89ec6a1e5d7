#pragma once

// What a resource point holds and yields ("resource_ext", group type 0, not required).
//
//   resource_ext = {
//       resource_choice_per_second = { requisition = 2, power = 0, popcap = 0, grakka = 0 },
//       share_with_allies = false,
//       total_amount_of_resources = { requisition = 0, power = 0, popcap = 0, grakka = 0 },
//       team_resource_multipliers = { one_player_per_team = 1, two_players_per_team = 0.8, ... },
//       show_income_ui = true,
//   }

#include <array>
#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class Entity;

class ResourceExtInfo final : public PropertyBagTemplate<ResourceExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxTeamPlayers = 8;
    // `mainResource` when no rate is positive.
    static constexpr int32_t kNoMainResource = 4;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    static constexpr uint32_t kNoOwner = 0xFFFFFFFFu;

    // The per-tick rate of `kind` for an owner whose game team has `teamPlayers` players:
    // scaled by that team size's multiplier, 0 for a team size outside 1..8; unscaled for
    // kNoOwner.
    float GetTeamRate(size_t kind, uint32_t teamPlayers) const;
    // GetTeamRate, then requisition and power through the entity's per-tick modifiers (entity
    // modifiers 40 and 39).
    float GetResourceRate(const Entity& entity, size_t kind, uint32_t teamPlayers) const;
    // `totalAmountOfResources`, requisition and power through the entity's contained-resource
    // modifiers (entity modifiers 38 and 37).
    ResourceAmount GetTotalResources(const Entity& entity) const;

    int32_t mainResource = kNoMainResource;  // the kind of the largest positive rate
    bool shareWithAllies = false;
    bool showIncomeUI = true;
    ResourceAmount totalAmountOfResources;
    ResourceAmount resourceChoicePerSecond;                        // per tick, despite the name
    std::array<float, kMaxTeamPlayers> teamResourceMultipliers{};  // by team size minus one
};
