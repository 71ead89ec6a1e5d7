#pragma once

// The tuning bag "sim_animator_info" (tuning group type 7, required): how far and how long a
// fidget step of each posture (prone, crouch, stand) lasts.
//
//   sim_animator_info = { stand_fidget_distance = 0.5, stand_fidget_duration_in_secs = 1.0 }

#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

namespace ModTuning
{
class SimAnimationInfo final : public PropertyBagTemplate<SimAnimationInfo, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;

    struct Fidget
    {
        float fidgetDistance = 1.0f;
        float fidgetDuration = 1.0f;  // seconds
        float fidgetSpeed = 1.0f;     // distance / duration
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // By posture index; three records after loading.
    std::vector<Fidget> fidgets;
};
}  // namespace ModTuning
