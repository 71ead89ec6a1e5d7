#pragma once

// The description of an action that runs sub-actions on what it finds around its target
// ("actions\ability\target_action"). Here it carries what the squad screens sum up: whether the
// caster itself is left out, and the sub-actions; the area search arrives with the action states.

#include "game/gamemod/simulation/actions/actioninfo.h"

class TargetAction : public ActionInfo
{
public:
    bool IsTargetAction() const override { return true; }
    // "targets" / "exclude_self" (default true) and "subactions".
    bool Load(AttributesInterface& attributes) override;

    bool excludeSelf = true;
    ActionList subactions;
};
