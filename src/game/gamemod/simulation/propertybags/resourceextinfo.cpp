/*
 * Loads what a resource point yields and holds, then answers queries about it for a given entity
 * and team size. Load converts the rates to per tick and picks the main resource from them. At
 * query time GetTeamRate applies the team multiplier and GetResourceRate puts the entity's
 * modifiers on top, so the loaded values themselves never change. Totals take the entity's
 * modifiers but no team multiplier.
 */
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"

#include <limits>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"

const PropertyBagKey ResourceExtInfo::kKey{"resource_ext"};

void ResourceExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    ReadIncomeCap(attributes, "resource_choice_per_second", resourceChoicePerSecond);
    prop::GetBoolWithDefault(attributes, "share_with_allies", false, shareWithAllies);
    ReadResourceAmount(attributes, "total_amount_of_resources", ResourceAmount{},
                       totalAmountOfResources);

    // The order matters: entry i fills multiplier i, which GetTeamRate reads for a team of i + 1
    // players.
    static constexpr const char* kTeamSizes[kMaxTeamPlayers] = {
        "one_player_per_team",    "two_players_per_team",  "three_players_per_team",
        "four_players_per_team",  "five_players_per_team", "six_players_per_team",
        "seven_players_per_team", "eight_players_per_team"};
    attributes.EnterTable("team_resource_multipliers");
    for (size_t i = 0; i < kMaxTeamPlayers; ++i)
    {
        prop::GetFloatWithDefault(attributes, kTeamSizes[i], 0.0f,
                                  std::numeric_limits<float>::max(), 1.0f,
                                  teamResourceMultipliers[i]);
    }
    attributes.LeaveTable();
    prop::GetBoolWithDefault(attributes, "show_income_ui", true, showIncomeUI);

    // Must follow ReadIncomeCap, which fills the rates compared here. The strict comparison lets
    // the lower kind win a tie: requisition 2 and power 2 give kind 0. With no rate above zero,
    // kNoMainResource stays.
    float best = 0.0f;
    mainResource = kNoMainResource;
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        if (resourceChoicePerSecond[kind] > best)
        {
            best = resourceChoicePerSecond[kind];
            mainResource = static_cast<int32_t>(kind);
        }
    }
}

namespace
{
constexpr uint32_t kContainedPowerModifier = 37;        // resource_contained_power_modifier
constexpr uint32_t kContainedRequisitionModifier = 38;  // resource_contained_requisition_modifier
constexpr uint32_t kPowerPerTickModifier = 39;          // power_resource_per_tick_modifier
constexpr uint32_t kRequisitionPerTickModifier = 40;    // requisition_resource_per_tick_modifier
}  // namespace

float ResourceExtInfo::GetResourceRate(const Entity& entity, size_t kind,
                                       uint32_t teamPlayers) const
{
    const float rate = GetTeamRate(kind, teamPlayers);
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    // Only requisition and power have a per-tick modifier; popcap and grakka return the plain team
    // rate.
    switch (kind)
    {
        case ResourceAmount::RK_Requisition:
            return modifiers.ModifyEntityValue(rate, &entity, kRequisitionPerTickModifier);
        case ResourceAmount::RK_Power:
            return modifiers.ModifyEntityValue(rate, &entity, kPowerPerTickModifier);
        default:
            return rate;
    }
}

ResourceAmount ResourceExtInfo::GetTotalResources(const Entity& entity) const
{
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    // Works on a copy, because the bag belongs to the blueprint and the modifiers depend on the
    // entity passed in.
    ResourceAmount total = totalAmountOfResources;
    total.requisition =
        modifiers.ModifyEntityValue(total.requisition, &entity, kContainedRequisitionModifier);
    total.power = modifiers.ModifyEntityValue(total.power, &entity, kContainedPowerModifier);
    return total;
}

float ResourceExtInfo::GetTeamRate(size_t kind, uint32_t teamPlayers) const
{
    const float rate = resourceChoicePerSecond[kind];
    // Tested before the range check, which would otherwise treat kNoOwner as an invalid team size
    // and return 0.
    if (teamPlayers == kNoOwner)
    {
        return rate;
    }
    // A rate of 0.5 with a two-player multiplier of 0.8 gives 0.4. The lower bound also protects
    // the index: 0 players would wrap around in the unsigned subtraction.
    return teamPlayers >= 1 && teamPlayers <= kMaxTeamPlayers
               ? rate * teamResourceMultipliers[teamPlayers - 1]
               : 0.0f;
}
