#pragma once

// The "melee" step: members charge and fight hand to hand (the melee approach and strikes) for
// a drawn number of ticks ('PSML'), per member or once for the squad (PlanStateCountdown).
//
// Sync token: the section "PlanStateMelee": the processor's token; the section "m_durations":
// "Count", and for each countdown a section "Duration" with "Entity ID" and "Value".

#include "game/gamemod/simulation/plans/planstatecountdown.h"

class PlanStateMelee final : public PlanStateCountdown
{
public:
    PlanStateMelee(const std::shared_ptr<const SquadPlanStateInfo>& info,
                   SquadPlanProcessor& processor);
    void Enter() override;
    const char* GetName() const override { return "PlanStateMelee"; }
    void GetSyncToken(CRCBlock& block) const override;
};
