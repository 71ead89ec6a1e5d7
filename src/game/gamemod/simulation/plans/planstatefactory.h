#pragma once

// The run-time step of each plan step kind: installed as the descriptions' factory when the
// game registers its states.

#include <memory>

class SquadPlanProcessor;
class SquadPlanState;
class SquadPlanStateInfo;

std::shared_ptr<SquadPlanState> CreatePlanStep(
    const std::shared_ptr<const SquadPlanStateInfo>& info, SquadPlanProcessor& processor);
void RegisterPlanStepFactory();
void UnregisterPlanStepFactory();
