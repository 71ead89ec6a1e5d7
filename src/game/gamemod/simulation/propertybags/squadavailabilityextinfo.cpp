/*
 * Reads a single integer; a bag that leaves out "availability_max" gets 0, and no range is passed
 * for it.
 */
#include "game/gamemod/simulation/propertybags/squadavailabilityextinfo.h"

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey SquadAvailabilityExtInfo::kKey{"squad_availability_ext"};

void SquadAvailabilityExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetIntWithDefault(attributes, "availability_max", 0, availabilityMax);
}
