/*
 * Reads a squad's default wargear and a re-equip flag, then prunes overlapping pieces in a second
 * step. Load fills the list and PostLoadValidate edits that same list in place, so it must run
 * after Load.
 */
#include "game/gamemod/simulation/propertybags/squadwargearextinfo.h"

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/wargearextinfo.h"

const PropertyBagKey SquadWargearExtInfo::kKey{"squad_wargear_ext"};

void SquadWargearExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // Emptied first so that a repeated Load cannot keep pieces from an earlier one.
    defaultWargear.clear();
    prop::LoadPropertyBagGroupList(attributes, "default_wargear", BGT_Wargear, defaultWargear);
    prop::GetBoolWithDefault(attributes, "should_reequip_nonleaders_when_equipping_leaders", true,
                             shouldReequipNonleadersWhenEquippingLeaders);
}

void SquadWargearExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    RemoveOverlappingWargear(defaultWargear, group, WargearWearer::Squad);
}
