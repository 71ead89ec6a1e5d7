#pragma once

// The step that closes every phase: it takes every member and never completes one; the phase
// ends when it holds them all. While members wait in it they fight as the phase's finished
// mode says: 0 ranged combat (fire, and strike back at close attackers), 1 melee combat (the
// melee approach and strikes), 2 nothing. One is made per processor and reused every phase.
//
// Sync token: the section "PlanStateFinished": "m_mode", the processor's token.

#include <cstdint>

#include "game/gamemod/simulation/plans/planfightstates.h"
#include "game/gamemod/simulation/plans/squadplanstate.h"

class PlanStateFinished final : public SquadPlanState
{
public:
    explicit PlanStateFinished(SquadPlanProcessor& processor);

    void SetMode(int32_t mode) { m_mode = mode; }
    int32_t GetMode() const { return m_mode; }

    void Enter() override;
    void Exit() override;
    void Update() override;
    const char* GetName() const override { return "PlanStateFinished"; }
    void GetSyncToken(CRCBlock& block) const override;
    void AppendDebugString(std::string& text) const override;
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

private:
    int32_t m_mode = 0;
    PlanFightStates m_fight;
};
