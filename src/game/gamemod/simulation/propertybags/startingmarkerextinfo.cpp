#include "game/gamemod/simulation/propertybags/startingmarkerextinfo.h"

#include "engine/util/attrib/propreaders.h"

const PropertyBagKey StartingMarkerExtInfo::kKey{"starting_marker_ext", true};

void StartingMarkerExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetBoolWithDefault(attributes, "is_primary_start_point", false, isPrimaryStartPoint);
}
