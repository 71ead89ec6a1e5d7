#pragma once

// The "rotate_squad" step: once per phase, at the first arrival, turns the plan's reference
// position around the target by the description's angle (negated on a draw 'RTSQ' below 0.5
// when the direction is random); it completes every member that arrives.

#include "game/gamemod/simulation/plans/squadplanstate.h"

class PlanStateRotateSquad final : public SquadPlanState
{
public:
    using SquadPlanState::SquadPlanState;
    void Update() override;
    const char* GetName() const override { return "PlanStateRotateSquad"; }
    bool IsRotated() const { return m_rotated; }
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

private:
    bool m_rotated = false;
};
