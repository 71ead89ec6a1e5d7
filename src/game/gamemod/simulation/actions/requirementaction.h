#pragma once

// The description of an action that runs its sub-actions only while its requirements hold
// ("actions\ability\requirement_action"). Here it carries what the squad screens sum up; the
// running gate arrives with the action states.

#include "game/gamemod/simulation/actions/actioninfo.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"

class RequirementAction : public ActionInfo
{
public:
    // "requirements" and "subactions".
    bool Load(AttributesInterface& attributes) override;

    PrerequisiteList requirements;
    ActionList subactions;
};
