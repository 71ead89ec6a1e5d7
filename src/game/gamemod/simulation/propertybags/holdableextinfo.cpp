/*
 * Reads the one setting of a holdable unit, its slot offset, which is 0 when the table omits it.
 */
#include "game/gamemod/simulation/propertybags/holdableextinfo.h"

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey HoldableExtInfo::kKey{"holdable_ext"};

void HoldableExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetFloatWithDefault(attributes, "slot_offset", 0.0f, slotOffset);
}
