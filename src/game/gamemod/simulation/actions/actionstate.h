#pragma once

// A running action that keeps an effect in place until it is stopped: stopping does nothing of
// its own and it is always alive.

#include "game/gamemod/simulation/actions/core/action.h"

class ActionState : public Action
{
public:
    using Action::Action;

    void Stop() override {}
    bool IsAlive() const override { return true; }
};
