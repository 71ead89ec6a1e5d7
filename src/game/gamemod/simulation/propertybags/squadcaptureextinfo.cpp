/*
 * Reads two flags and a rate whose defaults repeat the initial values of the fields, so an empty
 * bag allows capturing and uncapturing at a multiplier of 1.
 */
#include "game/gamemod/simulation/propertybags/squadcaptureextinfo.h"

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey SquadCaptureExtInfo::kKey{"squad_capture_strategic_point_ext"};

void SquadCaptureExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetBoolWithDefault(attributes, "can_capture", true, canCapture);
    prop::GetBoolWithDefault(attributes, "can_uncapture", true, canUncapture);
    prop::GetFloatWithDefault(attributes, "capture_rate_multiplier", 1.0f, captureRateMultiplier);
}
