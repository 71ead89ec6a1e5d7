/*
 * Fills the bag's modifier list from the "modifiers" table, then leaves that table so the reader
 * ends where it began.
 */
#include "game/gamemod/simulation/propertybags/modifierapplyextinfo.h"

#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"

const PropertyBagKey ModifierApplyExtInfo::kKey{"modifier_apply_ext"};

void ModifierApplyExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    attributes.EnterTable("modifiers");
    LoadModifierList(modifiers, attributes);
    attributes.LeaveTable();
}
