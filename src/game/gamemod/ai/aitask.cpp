/*
 * Drives a task between idle, running and finished. HostTryStart takes an idle task into its state
 * machine, UpdateTask advances it, and a task that stops either finishes or goes back to idle
 * through ResetToPending, open to another start. ShuffleCheck can send it back the same way.
 */
#include "game/gamemod/ai/aitask.h"

std::unique_ptr<AITaskInfo> AITask::CreateTaskInfo() const
{
    return std::make_unique<AITaskInfo>(GetTaskType(), GetCurrentState());
}

void AITask::AppendDebugHeader(std::string& text) const
{
    text += GetTypeName();
    text += ": ";
}

void AITask::HostTryStart(const ResourceAmount& available)
{
    if (m_status != TS_Idle)
    {
        return;
    }
    // TryStart is asked even when the cost is out of reach, so it can still give up; ready but
    // unaffordable leaves the task idle for a later try.
    const bool affordable = ResourceAmount::CanAfford(GetCost(), available);
    const int32_t answer = TryStart(available);
    if (answer == SC_GiveUp)
    {
        m_status = TS_Finished;
    }
    else if (answer == SC_Ready && affordable)
    {
        m_status = BeginMachine() ? TS_Running : TS_Finished;
    }
}

int32_t AITask::UpdateTask()
{
    if (m_status == TS_Idle)
    {
        return SR_Running;
    }
    if (m_status == TS_Finished)
    {
        return SR_Done;
    }
    if (IsStillValid())
    {
        const int32_t result = Step();
        SetLastResult(result);
        if (result == SR_Running || result == SR_Repeat)
        {
            ApplyTacticClass();
            return result;
        }
        SetCurrentState(STATE_DONE);
    }
    // A task that resets here reports SR_Running although it is idle again.
    if (!EndsWhenStopped())
    {
        ResetToPending();
        return SR_Running;
    }
    m_status = TS_Finished;
    return SR_Done;
}

void AITask::ShuffleCheck()
{
    if (HasActiveTactic())
    {
        return;
    }
    const Record* record = GetCurrentRecord();
    if (record != nullptr && record->canShuffle && record->canShuffle(*this))
    {
        ResetToPending();
    }
}

float AITask::ComputeEffectivePriority() const
{
    const int32_t state = GetCurrentState();
    if (m_status == TS_Finished || state == STATE_DONE || state == STATE_DONE_KEEP_INERTIA)
    {
        return 0.0f;
    }
    float priority = m_basePriority;
    if (m_status == TS_Running)
    {
        priority += kRunningPriority;
        // The bonus counts only once the machine has left STATE_START.
        if (state != STATE_START)
        {
            priority += GetPriorityBonus();
        }
    }
    return priority;
}

void AITask::ResetToPending()
{
    // Resources are released first, while the old state and status are still set.
    ReleaseResources();
    SetCurrentState(STATE_START);
    m_status = TS_Idle;
}
