#pragma once

// Whether a squad may capture strategic points and how fast
// ("squad_capture_strategic_point_ext", group type 1, not required). Only squads whose
// blueprint has this bag get the squad capture state.
//
//   squad_capture_strategic_point_ext = {
//       can_capture = true,              -- defaults: true, true, 1
//       can_uncapture = true,
//       capture_rate_multiplier = 1,
//   }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class SquadCaptureExtInfo final : public PropertyBagTemplate<SquadCaptureExtInfo, BGT_Squad, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    bool canCapture = true;
    bool canUncapture = true;
    float captureRateMultiplier = 1.0f;
};
