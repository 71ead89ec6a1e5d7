/*
 * Reads how an entity may be targeted by out-of-control units: a chance, a retarget delay turned
 * from seconds into ticks, and a text that SetValidFor turns into two attacker flags.
 */
#include "game/gamemod/simulation/propertybags/ooctargetextinfo.h"

#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

const PropertyBagKey OOCTargetExtInfo::kKey{"ooc_target_ext"};

void OOCTargetExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetFloatWithDefault(attributes, "chance_to_target", 0.0f, 1.0f, 1.0f, chanceToTarget);
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "secs_before_allowing_retarget", -1.0f, 10000.0f, 0.0f,
                              seconds);
    // Any negative time becomes exactly -1 without conversion, so -0.01 seconds can't round to 0
    // and lose its meaning of never again.
    retargetDelay = seconds < 0.0f ? -1 : SecondsToTicks()(seconds);
    std::string validFor;
    prop::GetStringWithDefault(attributes, "valid_for", "all", kMaxValidForLength, validFor);
    SetValidFor(validFor);
}

void OOCTargetExtInfo::SetValidFor(std::string_view text)
{
    // Each text clears the opposite flag, so the two flags can't both end up false.
    validForVehicles = !base::EqualsNoCase(text, "infantry_only");
    validForInfantry = !base::EqualsNoCase(text, "vehicles_only");
}

bool HasOOCTargetExtInfo(const PropertyBagGroup* group)
{
    return group != nullptr && QueryOOCTargetExtInfo(*group) != nullptr;
}
