#pragma once

// A running action that only waits for an outside command to be undone: every update goes on
// and it is always alive.

#include "game/gamemod/simulation/actions/core/action.h"

class ActionCommand : public Action
{
public:
    using Action::Action;

    bool Update() override { return true; }
    bool IsAlive() const override { return true; }
};
