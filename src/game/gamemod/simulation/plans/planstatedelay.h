#pragma once

// The "delay" step: holds members for a drawn number of ticks ('PSDI'), per member or once for
// the squad (PlanStateCountdown), while they fire from where they stand and strike back at
// close attackers.
//
// Sync token: the section "PlanStateDelay": the processor's token (not the countdowns).

#include "game/gamemod/simulation/plans/planstatecountdown.h"

class PlanStateDelay final : public PlanStateCountdown
{
public:
    PlanStateDelay(const std::shared_ptr<const SquadPlanStateInfo>& info,
                   SquadPlanProcessor& processor);
    void Enter() override;
    const char* GetName() const override { return "PlanStateDelay"; }
    void GetSyncToken(CRCBlock& block) const override;
};
