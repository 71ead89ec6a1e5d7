#pragma once

// The out-of-control bag of the tuning blueprint ("out_of_control", group type 7, required):
// the behaviour of a thrown unit whose blueprint has none of its own.
//
//   out_of_control = { min_distance = 10, max_distance = 25, max_turn_angle = 90,
//                      lowest_speed_from_turn_allowed = 0.5, end_of_path_actions = { ... } }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"

namespace ModTuning
{
class OutOfControlTuningInfo final
    : public PropertyBagTemplate<OutOfControlTuningInfo, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    OutOfControlInfo info;
};
}  // namespace ModTuning
