/*
 * Wraps a second plan processor, one level deeper, in a single step. Two flags steer it: the
 * nested plan starts at the first update that has members, is then updated with this step's
 * current members, and is stopped when its phase drops to -1. After that the step only passes
 * members on.
 */
#include "game/gamemod/simulation/plans/planstatesubplan.h"

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "game/gamemod/simulation/propertybags/squadplanstepinfos.h"

PlanStateSubPlan::PlanStateSubPlan(std::shared_ptr<const SquadPlanStateInfo> info,
                                   SquadPlanProcessor& processor)
    : SquadPlanState(std::move(info), processor),
      m_nested(std::make_unique<SquadPlanProcessor>(processor.GetSquad(), processor.GetDepth() + 1))
{
}

PlanStateSubPlan::~PlanStateSubPlan() = default;

void PlanStateSubPlan::Exit()
{
    // Setting the finished flag makes a repeated exit do nothing and keeps a later update from
    // running the stopped plan.
    if (m_entered && !m_finished)
    {
        m_nested->Stop();
        m_finished = true;
    }
}

void PlanStateSubPlan::Update()
{
    const int32_t planIndex = InfoAs<PlanStateSubPlanInfo>().planIndex;
    // The nested depth is the parent's plus one: with a limit of 4, a parent at depth 4 gives 5
    // and its members pass straight through.
    const bool tooDeep = m_nested->GetDepth() > SquadPlanProcessor::kMaxDepth;
    // Whether the plan can run is asked only before entry; a running one keeps its own phase list.
    if (planIndex < 0 || tooDeep || m_finished ||
        (!m_entered && !SquadPlanProcessor::CanRunPlan(planIndex)))
    {
        CompleteEntities(GetCurrentEntities());
        return;
    }
    if (!m_entered)
    {
        // Starting with no members would use the plan up at once, since zero members equal zero
        // finished ones and its phases would run out.
        if (GetCurrentEntities().empty())
        {
            return;
        }
        // The nested processor's own forced flag: false on a fresh step.
        m_nested->Start(GetProcessor().GetTarget(), GetCurrentEntities(),
                        m_nested->IsForcedTarget(), planIndex);
        m_entered = true;
    }
    m_nested->Update(GetCurrentEntities());
    if (m_nested->GetCurrentPhase() == -1)
    {
        m_nested->Stop();
        CompleteEntities(GetCurrentEntities());
        m_finished = true;
    }
}

void PlanStateSubPlan::DebugRender() const
{
    m_nested->DebugRender();
}

void PlanStateSubPlan::GetSyncToken(CRCBlock& block) const
{
    m_nested->GetSyncToken(block);
}

void PlanStateSubPlan::AppendDebugString(std::string& text) const
{
    text += "****\n";
    if (!m_entered)
    {
        text += "    Not entered yet\n";
    }
    else if (m_finished)
    {
        text += "    Plan finished\n";
    }
    else
    {
        std::string nested;
        m_nested->AppendDebugString(nested);
        std::string indented = "    ";
        // Indents each line by four spaces: "a\nb\n" becomes "    a\n    b\n", with nothing added
        // after the last newline.
        for (size_t i = 0; i < nested.size(); ++i)
        {
            indented += nested[i];
            if (nested[i] == '\n' && i + 1 < nested.size())
            {
                indented += "    ";
            }
        }
        text += indented;
    }
    text += "****\n";
}

void PlanStateSubPlan::SaveTo(WorldCommandWriteStream& stream) const
{
    stream.Transfer(m_entered, m_finished);
    m_nested->SaveTo(stream);
}

void PlanStateSubPlan::LoadFrom(WorldCommandReadStream& stream)
{
    // The flags come first, in the order SaveTo wrote them, then the nested processor's data.
    stream.Transfer(m_entered, m_finished);
    m_nested->LoadFrom(stream);
}
