/*
 * Keeps members that have finished their phase fighting until the phase ends. Enter turns the mode
 * into a set of fight parts, and Update then passes the current members to those parts without
 * completing anyone.
 */
#include "game/gamemod/simulation/plans/planstatefinished.h"

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/propertybags/squadplanbag.h"

// The base gets no description, so nothing here may ask for one. The fight states are built with
// all three parts, and Enter narrows them to those the mode needs.
PlanStateFinished::PlanStateFinished(SquadPlanProcessor& processor)
    : SquadPlanState(nullptr, processor),
      m_fight(processor,
              PlanFightStates::kMeleeApproach | PlanFightStates::kMelee | PlanFightStates::kCombat,
              false)
{
}

// The mode must be set before this call: SetMode only stores the number, and the parts are chosen
// here.
void PlanStateFinished::Enter()
{
    switch (m_mode)
    {
        case SquadPlanPhase::FM_MeleeCombat:
            m_fight.Enable(PlanFightStates::kMeleeApproach | PlanFightStates::kMelee);
            break;
        case SquadPlanPhase::FM_RangedCombat:
            m_fight.Enable(PlanFightStates::kMelee | PlanFightStates::kCombat);
            break;
        // Mode 2 and unknown values end here with no part enabled.
        default:
            m_fight.Enable(0);
            break;
    }
    m_fight.SetForcedFromPlan();
    m_fight.Enter();
}

void PlanStateFinished::Exit()
{
    m_fight.Exit();
}

void PlanStateFinished::Update()
{
    m_fight.Update(GetCurrentEntities());
}

void PlanStateFinished::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("PlanStateFinished");
    static const Dictionary::Key s_mode = keyedCRCEntry::s_dictionary.GetKey("m_mode");
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_mode, m_mode);
    m_fight.GetSyncToken(block);
    PopCRCSection(block);
}

void PlanStateFinished::AppendDebugString(std::string& text) const
{
    text += "***\n    \n***\n";
}

void PlanStateFinished::SaveTo(WorldCommandWriteStream& stream) const
{
    stream.Transfer(m_mode);
    m_fight.SaveTo(stream);
}

void PlanStateFinished::LoadFrom(WorldCommandReadStream& stream)
{
    // The mode and the fight states must be read in the order SaveTo wrote them.
    stream.Transfer(m_mode);
    m_fight.LoadFrom(stream);
}
