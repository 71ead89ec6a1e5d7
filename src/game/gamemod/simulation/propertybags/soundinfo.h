#pragma once

// The sound bag of the tuning blueprint ("sound", group type 7, required).
//
//   sound = { light_rain_density_threshold = 20 }   -- 1 to 50

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

namespace ModTuning
{
class SoundInfo final : public PropertyBagTemplate<SoundInfo, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    float lightRainDensityThreshold = 20.0f;
};
}  // namespace ModTuning
