#include "game/gamemod/simulation/actions/applymodifiersaction.h"

#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"

bool ApplyModifiersAction::Load(AttributesInterface& attributes)
{
    attributes.EnterTable("modifiers");
    LoadModifierList(modifiers, attributes);
    attributes.LeaveTable();
    return true;
}
