/*
 * Supplies the melee settings for a countdown step: the base class keeps the countdowns and the
 * fight, and the constructor gives it the range to draw from, the random id and the two melee
 * fight states. What remains here is entering the fight and writing both the fight and the
 * countdowns into the sync token.
 */
#include "game/gamemod/simulation/plans/planstatemelee.h"

#include "engine/util/crc/synccheck.h"
#include "engine/util/fourletterid.h"

// The static_cast is unchecked, so info must really be a PlanStateMeleeInfo.
PlanStateMelee::PlanStateMelee(const std::shared_ptr<const SquadPlanStateInfo>& info,
                               SquadPlanProcessor& processor)
    : PlanStateCountdown(info, processor, static_cast<const PlanStateMeleeInfo&>(*info).countdown,
                         FourLetterID("PSML").GetValue(),
                         PlanFightStates::kMeleeApproach | PlanFightStates::kMelee,
                         "Squad Duration")
{
}

void PlanStateMelee::Enter()
{
    // Unlike PlanStateShootCount::Enter, this does not call SetForcedFromPlan first.
    GetFight().Enter();
}

void PlanStateMelee::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("PlanStateMelee");
    static const Dictionary::Key s_durations = keyedCRCEntry::s_dictionary.GetKey("m_durations");
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("Count");
    static const Dictionary::Key s_duration = keyedCRCEntry::s_dictionary.GetKey("Duration");
    static const Dictionary::Key s_entity = keyedCRCEntry::s_dictionary.GetKey("Entity ID");
    static const Dictionary::Key s_value = keyedCRCEntry::s_dictionary.GetKey("Value");
    PushCRCSection(block, s_section);
    GetFight().GetSyncToken(block);
    PushCRCSection(block, s_durations);
    AddCRCValue(block, s_count, static_cast<uint32_t>(GetCountdowns().size()));
    for (const Countdown& countdown : GetCountdowns())
    {
        PushCRCSection(block, s_duration);
        AddCRCValues(block, CRCField{s_entity, countdown.entityID},
                     CRCField{s_value, countdown.ticks});
        PopCRCSection(block);
    }
    // Each countdown closed its own section in the loop, so these two pops close "m_durations" and
    // then "PlanStateMelee".
    PopCRCSection(block);
    PopCRCSection(block);
}
