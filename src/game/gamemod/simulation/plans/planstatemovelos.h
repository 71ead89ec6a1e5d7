#pragma once

// The "move_los" step: brings members into line of fire of the plan target. Members without it
// first wait where they stand for "wait_for_los_time" (CombatWaitForLOSState), then walk
// towards the target in formation (CombatMoveToLOSState) at "speed_multiplier" (a speed
// multiplier keyed 'LOSM' on their moving extension, taken off when they are done or the phase
// ends). Members with line of fire are completed.
//
// Sync token: the section "PlanStateMoveLOS" with its processor's token.

#include "game/gamemod/simulation/plans/combatwaitforlosstate.h"
#include "game/gamemod/simulation/plans/squadplanstate.h"
#include "game/gamemod/simulation/states/combatmovetolosstate.h"
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"

class PlanStateMoveLOS final : public SquadPlanState
{
public:
    static constexpr uint32_t kSpeedKey = 0x4C4F534D;  // 'LOSM'

    PlanStateMoveLOS(std::shared_ptr<const SquadPlanStateInfo> info, SquadPlanProcessor& processor);

    void Enter() override;
    void Exit() override;
    void Update() override;
    const char* GetName() const override { return "PlanStateMoveLOS"; }
    void GetSyncToken(CRCBlock& block) const override;
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

    const CombatWaitForLOSState& GetWait() const { return m_wait; }

private:
    std::vector<uint32_t> m_group;  // the current entities of this update
    CombatWaitForLOSState m_wait;
    CombatMoveToLOSState m_move;
    ModSquadParallelStateProcessor m_processor;
};
