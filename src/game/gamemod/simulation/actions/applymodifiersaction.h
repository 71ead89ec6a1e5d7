#pragma once

// The description of an action that applies a list of modifiers to its target
// ("actions\ability\apply_modifiers_action"). Here it carries what the squad screens sum up; the
// running action arrives with the action states.

#include <vector>

#include "game/gamemod/simulation/actions/actioninfo.h"

class Modifier;

class ApplyModifiersAction : public ActionInfo
{
public:
    // "modifiers": the modifier list.
    bool Load(AttributesInterface& attributes) override;

    std::vector<const Modifier*> modifiers;
};
