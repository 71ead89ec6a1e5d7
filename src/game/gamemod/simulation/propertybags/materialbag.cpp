#include "game/gamemod/simulation/propertybags/materialbag.h"

#include "engine/util/attrib/propreaders.h"

const PropertyBagKey MaterialBag::kKey{"material_bag"};

void MaterialBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetIntWithDefault(attributes, "priority", 0, kMaxPriority, 0, priority);
}
