#pragma once

// A moving entity that weaves along its path ("undulate_ext", group type 0, not required).
//
//   undulate_ext = { fade_distance = 1.5, min_path_distance = 5, wave_amplitude = 1.3,
//                    wave_length = 10 }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class UndulateExtInfo final : public PropertyBagTemplate<UndulateExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    float fadeDistance = 1.5f;
    float waveLength = 10.0f;
    float waveAmplitude = 1.3f;
    float minPathDistance = 5.0f;
};
