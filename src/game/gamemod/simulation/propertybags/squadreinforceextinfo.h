#pragma once

// How a squad reinforces its lost members ("squad_reinforce_ext", group type 1, not required):
// the share of the reinforcing unit's build time and cost that one member takes (each a
// multiplier as read, 0..100), the actions run on each new member, the button's texts and
// whether the squad reinforces by itself in campaign games.
//
//   squad_reinforce_ext = {
//       time_cost_percentage = { time_percentage = 0.5, cost_percentage = 0.75 },
//       on_reinforce_actions = { ... },
//       ui_info = { screen_name = loc(3201), icon_name = "reinforce" },
//       auto_reinforce = true,
//   }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

class SquadReinforceExtInfo final
    : public PropertyBagTemplate<SquadReinforceExtInfo, BGT_Squad, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr float kMaxPercentage = 100.0f;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    float timePercentage = 1.0f;
    float costPercentage = 1.0f;
    ActionList onReinforceActions;
    UIInfoData ui;
    bool autoReinforce = true;
};
