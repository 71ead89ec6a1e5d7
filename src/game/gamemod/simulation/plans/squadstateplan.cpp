/*
 * Runs one squad plan as a squad state, leaving the phases and steps to the processor it owns.
 * Target and plan index arrive either from a plan command through Begin or from another state
 * through Setup, and both must be stored before the enter event, which starts the processor with
 * them. Each update event then drives the processor, passes on its refund request at most once per
 * run, and decides whether the state ends. The exit event stops the processor. The same four
 * members and the processor feed both the sync token and the saved record.
 */
#include "game/gamemod/simulation/plans/squadstateplan.h"

#include <atomic>
#include <cinttypes>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/controller/modevent.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/modcommandids.h"

namespace
{
// Counters for the match summary; the simulation runs one step at a time.
std::atomic<uint32_t> s_refundEvents{0};
// Relaxed order is enough for these counters: each stands alone, and no other data is published
// through them.
std::atomic<uint32_t> s_steps{0};
std::atomic<uint32_t> s_runs{0};
}  // namespace

SquadStatePlan::SquadStatePlan(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStatePlan"), m_processor(controller.GetSquad())
{
    AddInternalState(
        STATE_PLAN, 0, IK_Plain, [this](const Event& event) { return OnPlanState(event); },
        "STATE_PLAN");
}

std::unique_ptr<BaseState> SquadStatePlan::Create(SquadController& controller)
{
    return std::make_unique<SquadStatePlan>(controller);
}

uint32_t SquadStatePlan::GetRefundEventCount()
{
    return s_refundEvents.load(std::memory_order_relaxed);
}

uint32_t SquadStatePlan::GetRunCount()
{
    return s_runs.load(std::memory_order_relaxed);
}

uint32_t SquadStatePlan::GetStepCount()
{
    return s_steps.load(std::memory_order_relaxed);
}

void SquadStatePlan::CountStep()
{
    s_steps.fetch_add(1, std::memory_order_relaxed);
}

bool SquadStatePlan::ReadPlanCommandData(const WorldCommand& command, Target& target,
                                         int32_t& planIndex)
{
    PlanData data;
    // On failure both outputs keep the caller's values, so callers set their own defaults first.
    if (!UnpackCustomData(command, data))
    {
        return false;
    }
    target = data.target;
    planIndex = data.planIndex;
    return true;
}

bool SquadStatePlan::AcceptsCommand(const WorldCommand* command) const
{
    if (command == nullptr || command->GetCommandID() != SCMD_Plan)
    {
        return false;
    }
    // The target read here is dropped; only the index is tested. Begin reads the data again when
    // it is handed the command.
    Target target;
    int32_t planIndex = -1;
    if (!ReadPlanCommandData(*command, target, planIndex))
    {
        dbTracef("MOD -- Squad %" PRIu32 " refuses a plan order without plan data",
                 GetSquad().GetID());
        return false;
    }
    if (!SquadPlanProcessor::CanRunPlan(planIndex))
    {
        prop::Warning("squad_plan",
                      "plan %d names no plan blueprint with phases; squad %u keeps "
                      "its order",
                      planIndex, GetSquad().GetID());
        return false;
    }
    return true;
}

bool SquadStatePlan::HandleCommand(const WorldCommand& command, bool /*queued*/)
{
    Target target;
    int32_t planIndex = -1;
    // IsActive comes first because the members keep the values of an earlier run. The read must
    // precede the comparisons, as it fills both locals. While plan 4 runs, a repeated order for
    // plan 4 on the same target gives true, and one for plan 5 gives false.
    return IsActive() && ReadPlanCommandData(command, target, planIndex) && target == m_target &&
           planIndex == m_planIndex;
}

int32_t SquadStatePlan::Begin(const WorldCommand* command)
{
    if (command != nullptr)
    {
        Target target;
        int32_t planIndex = -1;
        // Unreadable data leaves a reset target and index -1, so the outcome is decided by the
        // CanRunPlan check on entry.
        if (!ReadPlanCommandData(*command, target, planIndex))
        {
            target.Reset();
            planIndex = -1;
        }
        m_target = target;
        m_planIndex = planIndex;
        // A command never marks its target as forced; only Setup can.
        m_forcedTarget = false;
        m_refundPrevented = false;
    }
    // A nested start keeps what Setup stored.
    return STATE_PLAN;
}

int32_t SquadStatePlan::Setup(const Target& target, bool forced, int32_t planIndex)
{
    m_target = target;
    m_planIndex = planIndex;
    m_forcedTarget = forced;
    // Cleared for each run, so that the next one can send its refund event again.
    m_refundPrevented = false;
    return 0;
}

int32_t SquadStatePlan::OnPlanState(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            // Checked here too, because Setup stores its index untested and does not pass through
            // AcceptsCommand.
            if (!SquadPlanProcessor::CanRunPlan(m_planIndex))
            {
                dbTracef("MOD -- Squad %" PRIu32 " has no plan %d to run", GetSquad().GetID(),
                         m_planIndex);
                return END_STATE;
            }
            m_processor.Start(m_target, GetSquad().GetMemberIDs(), m_forcedTarget, m_planIndex);
            s_runs.fetch_add(1, std::memory_order_relaxed);
            return NO_TRANSITION;
        case SEV_Update:
        {
            // Tested before the processor runs, so its steps are not updated on a tick where the
            // target is gone.
            const Target::Kind kind = m_target.GetKind();
            if (kind == Target::TK_None || kind == Target::TK_Invalid)
            {
                return END_STATE;
            }
            m_processor.Update(GetSquad().GetMemberIDs());
            // Asked after the update, which may have just finished a phase, and before the end
            // test below, so a request raised by the last phase is still sent. The mark keeps
            // later updates from sending it again.
            if (!m_refundPrevented && m_processor.GetPreventRefund())
            {
                GetSquadController().SendModEvent(ModEvent(ModEvent_PlanPreventRefund));
                m_refundPrevented = true;
                s_refundEvents.fetch_add(1, std::memory_order_relaxed);
            }
            // The conditional applies to the whole `||` expression: either the state is ending or
            // the processor has no current phase (-1), and both give END_STATE.
            return IsEnding() || m_processor.GetCurrentPhase() == -1 ? END_STATE : NO_TRANSITION;
        }
        case SEV_Exit:
            m_processor.Stop();
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

void SquadStatePlan::DebugRender() const
{
    m_processor.DebugRender();
}

void SquadStatePlan::AppendDebugString(std::string& text) const
{
    text += "Plan";
    m_processor.AppendDebugString(text);
}

void SquadStatePlan::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_plan = keyedCRCEntry::s_dictionary.GetKey("PlanID");
    static const Dictionary::Key s_forced = keyedCRCEntry::s_dictionary.GetKey("isForcedTarget");
    static const Dictionary::Key s_refund = keyedCRCEntry::s_dictionary.GetKey("bPreventedRefund");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    // The cast keeps the bit pattern, so the index -1 enters the token as 4294967295.
    AddCRCValues(block, CRCField{s_plan, static_cast<uint32_t>(m_planIndex)},
                 CRCField{s_forced, m_forcedTarget}, CRCField{s_refund, m_refundPrevented});
    m_target.GetSyncToken(block);
    m_processor.GetSyncToken(block);
    PopCRCSection(block);
}

std::vector<uint8_t> SquadStatePlan::SaveMembers() const
{
    // Members of an inactive state are left over from an earlier run or unset, so the record stays
    // empty.
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        {
            // RestoreMembers reads in exactly this order; a value added here must be added there
            // at the same place.
            stream.Transfer(m_target, m_planIndex, m_forcedTarget, m_refundPrevented);
            m_processor.SaveTo(stream);
        });
}

bool SquadStatePlan::RestoreMembers(std::span<const uint8_t> bytes)
{
    WorldCommandReadStream stream(bytes);
    stream.Transfer(m_target, m_planIndex, m_forcedTarget, m_refundPrevented);
    m_processor.LoadFrom(stream);
    // Asked last, once the processor has read its part, because the result covers the whole
    // record.
    if (stream.Finish("squad plan state"))
    {
        return true;
    }
    // What was half read goes: the plan runs out at the next update.
    m_processor.Stop();
    return false;
}
