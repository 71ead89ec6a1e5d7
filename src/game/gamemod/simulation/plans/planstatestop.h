#pragma once

// The "stop" step: one stop order for every member that arrives, then it completes them.

#include "game/gamemod/simulation/plans/squadplanstate.h"

class PlanStateStop final : public SquadPlanState
{
public:
    using SquadPlanState::SquadPlanState;
    void Update() override;
    const char* GetName() const override { return "PlanStateStop"; }
};
