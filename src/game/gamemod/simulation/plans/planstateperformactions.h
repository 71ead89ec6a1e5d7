#pragma once

// The "perform_actions" step: runs its action list (owner the squad) on the targets its
// description names: the plan target, a position at it, each arriving member, the squad, or
// the squad's leader when it arrives. It completes whoever arrived; unless it acts on each
// member, it acts once, and later members pass it by.

#include "game/gamemod/simulation/plans/squadplanstate.h"

class PlanStatePerformActions final : public SquadPlanState
{
public:
    using SquadPlanState::SquadPlanState;

    bool AcceptsEntity(const Entity& entity) const override;
    void Update() override;
    const char* GetName() const override { return "PlanStatePerformActions"; }
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

    bool IsExecuted() const { return m_executed; }

private:
    bool m_executed = false;
};
