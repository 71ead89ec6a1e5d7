#pragma once

// The "sub_plan" step: runs another plan for the members that arrive, once per phase, through
// a nested processor, and completes them when that plan has run out. The nested plan gets the
// parent plan's target and runs without a forced target (the nested processor's own flag,
// false on a fresh step; the parent's is not consulted). A description that names no plan, or
// a nesting deeper than SquadPlanProcessor::kMaxDepth, passes members on at once.
//
// Sync token: the nested processor's token.

#include <memory>

#include "game/gamemod/simulation/plans/squadplanprocessor.h"
#include "game/gamemod/simulation/plans/squadplanstate.h"

class PlanStateSubPlan final : public SquadPlanState
{
public:
    PlanStateSubPlan(std::shared_ptr<const SquadPlanStateInfo> info, SquadPlanProcessor& processor);
    ~PlanStateSubPlan() override;

    void Exit() override;
    void Update() override;
    void DebugRender() const override;
    const char* GetName() const override { return "PlanStateSubPlan"; }
    void GetSyncToken(CRCBlock& block) const override;
    void AppendDebugString(std::string& text) const override;
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

    bool IsEntered() const { return m_entered; }
    bool IsFinished() const { return m_finished; }
    const SquadPlanProcessor& GetNested() const { return *m_nested; }

private:
    bool m_entered = false;
    bool m_finished = false;
    std::unique_ptr<SquadPlanProcessor> m_nested;
};
