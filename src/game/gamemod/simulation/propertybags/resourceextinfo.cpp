#include "game/gamemod/simulation/propertybags/resourceextinfo.h"

#include <limits>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey ResourceExtInfo::kKey{"resource_ext"};

void ResourceExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    ReadIncomeCap(attributes, "resource_choice_per_second", resourceChoicePerSecond);
    prop::GetBoolWithDefault(attributes, "share_with_allies", false, shareWithAllies);
    ReadResourceAmount(attributes, "total_amount_of_resources", ResourceAmount{},
                       totalAmountOfResources);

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

float ResourceExtInfo::GetTeamRate(size_t kind, uint32_t teamPlayers) const
{
    const float rate = resourceChoicePerSecond[kind];
    if (teamPlayers == kNoOwner)
    {
        return rate;
    }
    return teamPlayers >= 1 && teamPlayers <= kMaxTeamPlayers
               ? rate * teamResourceMultipliers[teamPlayers - 1]
               : 0.0f;
}
