#include "game/gamemod/simulation/actions/targetaction.h"

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

bool TargetAction::Load(AttributesInterface& attributes)
{
    attributes.EnterTable("targets");
    prop::GetBoolWithDefault(attributes, "exclude_self", true, excludeSelf);
    attributes.LeaveTable();
    attributes.EnterTable("subactions");
    LoadActionList(subactions, attributes, ActionInfoRegistry::Global(), true);
    attributes.LeaveTable();
    return true;
}
