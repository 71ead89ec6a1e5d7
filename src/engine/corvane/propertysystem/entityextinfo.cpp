#include "engine/corvane/propertysystem/entityextinfo.h"

#include <limits>

#include "engine/util/attrib/propreaders.h"

const PropertyBagKey EntityExtInfo::kKey{"entity_blueprint_ext"};

void EntityExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    prop::GetStringWithDefault(attributes, "art_name", "", kMaxArtNameLength, artName);
    prop::GetBoolWithDefault(attributes, "spatial_bucket", true, spatialBucket);
    attributes.EnterTable("sim_box");
    prop::GetFloatWithDefault(attributes, "x", 0.0f, kLargest, 1.0f, simBoxX);
    prop::GetFloatWithDefault(attributes, "z", 0.0f, kLargest, 1.0f, simBoxZ);
    attributes.LeaveTable();
    prop::GetBoolWithDefault(attributes, "always_revealed_in_fow", false, alwaysRevealedInFOW);
}
