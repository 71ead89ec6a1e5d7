#pragma once

// The player bag of the tuning blueprint ("player", group type 7, required): starting
// resources, the donation penalty, the object that stands in for an empty player and the UI of
// the two teams.
//
//   player = {
//       starting_res_normal = { requisition = 400, power = 100, popcap = 0, grakka = 0 },
//       starting_res_quickstart = { requisition = 1200, power = 400, popcap = 0, grakka = 0 },
//       donation_penalty_percentage = 0.1,          -- a fraction 0..1
//       empty_player_replacement_object = "ebps\...",
//       ui_info_team_1 = { screen_name = loc(100) }, ui_info_team_2 = { ... },
//   }
//
// Each starting resource lies in 0..100000; a table that is missing gives 0 for all four, a
// key missing from a present table gives 100000.

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

namespace ModTuning
{
class PlayerInfo final : public PropertyBagTemplate<PlayerInfo, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr float kMaxStartingResource = 100000.0f;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    ResourceAmount startingResourcesNormal;
    ResourceAmount startingResourcesQuickStart;
    float donationPenalty = 0.0f;                                    // fraction
    const PropertyBagGroup* emptyPlayerReplacementObject = nullptr;  // or null
    UIInfoData uiInfoTeam1;
    UIInfoData uiInfoTeam2;
};
}  // namespace ModTuning
