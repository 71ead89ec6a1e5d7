/*
 * Sets up the countdown step so that held members may fire and strike back, and leaves the
 * counting and completing to PlanStateCountdown.
 */
#include "game/gamemod/simulation/plans/planstatedelay.h"

#include "engine/util/crc/synccheck.h"
#include "engine/util/fourletterid.h"

// info must be non-null and describe a delay, as it is cast untested; CreatePlanStep checks both.
// The settings are kept by reference into it.
PlanStateDelay::PlanStateDelay(const std::shared_ptr<const SquadPlanStateInfo>& info,
                               SquadPlanProcessor& processor)
    : PlanStateCountdown(info, processor, static_cast<const PlanStateDelayInfo&>(*info).countdown,
                         FourLetterID("PSDI").GetValue(),
                         PlanFightStates::kMelee | PlanFightStates::kCombat, "Squad Delay")
{
}

void PlanStateDelay::Enter()
{
    GetFight().SetForcedFromPlan();
    GetFight().Enter();
}

void PlanStateDelay::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("PlanStateDelay");
    PushCRCSection(block, s_section);
    GetFight().GetSyncToken(block);
    PopCRCSection(block);
}
