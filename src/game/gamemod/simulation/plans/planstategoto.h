#pragma once

// The "goto_phase" step: asks the processor for the phase its description names as soon as a member
// arrives; it completes no one, the processor leaves the phase at once. A "next_phase" of -1
// asks for nothing: its members stay, and the phase waits until the plan state is left.

#include "game/gamemod/simulation/plans/squadplanstate.h"

class PlanStateGoto final : public SquadPlanState
{
public:
    using SquadPlanState::SquadPlanState;
    void Update() override;
    const char* GetName() const override { return "PlanStateGoto"; }
};
