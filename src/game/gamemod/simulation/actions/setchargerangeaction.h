#pragma once

// The running charge range override: while its target is valid, stopping it sets the charge
// range of the entity (or of each member with a melee extension) back to no override.

#include "game/gamemod/simulation/actions/actioncommand.h"

class SetChargeRangeAction final : public ActionCommand
{
public:
    using ActionCommand::ActionCommand;

    void Stop() override;
    const char* GetName() const override { return "SetChargeRangeAction"; }
};
