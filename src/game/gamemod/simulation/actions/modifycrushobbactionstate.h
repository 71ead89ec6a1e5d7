#pragma once

// The running crush box change: stopping it gives the target's entities with a crush
// extension their neutral box back.

#include "game/gamemod/simulation/actions/actionstate.h"

class ModifyCrushOBBActionState final : public ActionState
{
public:
    using ActionState::ActionState;

    bool Update() override { return true; }
    void Stop() override;
    const char* GetName() const override { return "ModifyCrushOBBActionState"; }
};
