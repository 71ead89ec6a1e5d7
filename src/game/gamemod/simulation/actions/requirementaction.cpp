#include "game/gamemod/simulation/actions/requirementaction.h"

#include "engine/util/attrib/attributesinterface.h"

bool RequirementAction::Load(AttributesInterface& attributes)
{
    LoadPrerequisites(attributes, "requirements", requirements);
    attributes.EnterTable("subactions");
    LoadActionList(subactions, attributes, ActionInfoRegistry::Global(), true);
    attributes.LeaveTable();
    return true;
}
