#pragma once

// The turning behaviour bag ("turn_plan_bag", group type 3, required) of a turn plan: the
// bonuses of a pivot and of arriving in the final direction, and the manoeuvres to try in
// order.
//
//   turn_plan_bag = { pivot_bonus_seconds = -1, match_direction_bonus_seconds = 5,
//                     turn_plan = { { turn_type = "curve_turn", radius_multiplier = 1.5 } } }

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class TurningBehaviorBag final : public PropertyBagTemplate<TurningBehaviorBag, BGT_TurnPlan, true>
{
public:
    static const PropertyBagKey kKey;

    struct Entry
    {
        float maxDistanceToTry = 10000.0f;
        float delayBonusSeconds = 0.0f;
        float radiusMultiplier = 1.0f;
        int32_t turnType = 0;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // The turn type of the name ("pivot" 0 ... "reverse_pivot" 6); -1 for another name.
    static int32_t ParseTurnType(std::string_view name);

    float pivotBonusSeconds = -1.0f;
    float matchDirectionBonusSeconds = 5.0f;
    std::vector<Entry> entries;
};
