/*
 * Runs launched steps tick by tick and owns the child actions they start. Update waits out the
 * delay, calls LaunchStep once, then updates the children until the step ends and Advance moves to
 * the next one. m_counter counts the updates within the current step and restarts at zero for each
 * step.
 */
#include "game/gamemod/simulation/actions/functional/callstate.h"

#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"

namespace FunctionalActions
{
int32_t ExecutorSecondsToTicks(float seconds)
{
    // For example, 0.25 seconds gives 2.5 and ends as 2 ticks, and -0.25 seconds ends as -2.
    const float ticks = seconds * 10.0f;
    // Truncated toward zero, held within the integer range (NaN: 0).
    if (!(ticks > -2147483648.0f))
    {
        // NaN fails every comparison, so it lands here too; it is told apart by being unequal to
        // itself.
        return ticks != ticks ? 0 : INT32_MIN;
    }
    // INT32_MAX has no exact float form, so the bound is the next power of two; casting a float at
    // or above it would be undefined.
    return ticks >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(ticks);
}

ActionExecuteContext DeeperContext(const ActionExecuteContext& context)
{
    ActionExecuteContext deeper(context);
    deeper.SetCallDepth(context.GetCallDepth() + 1);
    return deeper;
}

CallState::CallState(const Target& executer, const Target& target, std::vector<CallFrame> frames,
                     std::vector<CallStep> steps)
    : ActionState(executer, target), m_frames(std::move(frames)), m_steps(std::move(steps))
{
}

CallState::~CallState()
{
    m_children.Clear();
}

bool CallState::Update()
{
    if (m_step >= m_steps.size())
    {
        return false;
    }
    const CallStep& step = m_steps[m_step];
    if (m_counter < step.delay)
    {
        ++m_counter;
        return true;
    }
    // With delay 2 and duration 3, the third update launches, the third to fifth update the
    // children, and the sixth finds 5 >= 2 + 3 and ends the step.
    if (m_counter == step.delay)
    {
        LaunchStep();
    }
    // A long duration is counted in 64 bits so that delay + duration cannot wrap.
    if (step.duration != 0 &&
        static_cast<int64_t>(m_counter) >= static_cast<int64_t>(step.delay) + step.duration)
    {
        if (!Advance())
        {
            return false;  // the children are stopped when the state is deleted
        }
        m_children.Clear();
        return true;
    }
    ++m_counter;
    m_children.UpdateLiveTargets();
    if (!m_children.IsEmpty() || step.duration != 0)
    {
        return true;
    }
    return Advance();
}

bool CallState::Advance()
{
    ++m_step;
    m_counter = 0;
    return m_step < m_steps.size();
}

void CallState::LaunchStep()
{
    const CallStep& step = m_steps[m_step];
    if (step.actions == nullptr)
    {
        return;
    }
    const ReservedKeys& keys = GetReservedKeys();
    for (const CallFrame& frame : m_frames)
    {
        // Set anew for each frame, because the lookups below overwrite both with that frame's own
        // pair.
        Target executer = GetOwner();
        Target target = GetTarget();
        if (frame.fromEnvironment &&
            (frame.environment == nullptr ||
             !LookupEnvironmentTarget(keys.executer, *frame.environment, executer) ||
             !LookupEnvironmentTarget(keys.target, *frame.environment, target)))
        {
            continue;
        }
        // A member gone since the snapshot has an empty target: it runs nothing.
        const ConstOwnerPointer owner = TargetAsOwner(executer);
        if (!IsOwnerValid(owner))
        {
            continue;
        }
        m_children.AddActionList(*step.actions, owner, target, frame.context, 3);
    }
}

void CallState::AppendDebugDetails(std::string& text) const
{
    text += "ChildActions:\n";
    m_children.GetDebugString(text);
}
}  // namespace FunctionalActions
