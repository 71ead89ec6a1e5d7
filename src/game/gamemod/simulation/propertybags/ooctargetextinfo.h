#pragma once

// What makes an entity a target for units that have gone out of control ("ooc_target_ext",
// entity blueprints, not required): how likely it is chosen, how long it is left alone once
// chosen, and for which attackers it counts.
//
//   ooc_target_ext = {
//       chance_to_target = 1,                  -- 0..1
//       secs_before_allowing_retarget = 0,     -- -1..10000; negative: never again
//       valid_for = "all",                     -- "vehicles_only", "infantry_only", else all
//   }

#include <cstdint>
#include <string_view>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class OOCTargetExtInfo final : public PropertyBagTemplate<OOCTargetExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxValidForLength = 255;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // "vehicles_only" and "infantry_only" (ignoring case) narrow the attackers; any other
    // text leaves both.
    void SetValidFor(std::string_view text);

    float chanceToTarget = 1.0f;
    int32_t retargetDelay = 0;  // ticks; negative: never again
    bool validForVehicles = true;
    bool validForInfantry = true;
};

// Whether the entity blueprint has the bag (the out-of-control target extension's test).
bool HasOOCTargetExtInfo(const PropertyBagGroup* group);
