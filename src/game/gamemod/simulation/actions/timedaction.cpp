#include "game/gamemod/simulation/actions/timedaction.h"

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/propreaders.h"

bool TimedAction::Load(AttributesInterface& attributes)
{
    float seconds = 10.0f;
    prop::GetFloatWithDefault(attributes, "duration", 0.0f, 10000.0f, 10.0f, seconds);
    durationTicks = SecondsToTicks()(seconds);
    LoadSubActions(attributes, "subactions");
    return true;
}

std::unique_ptr<Action> TimedAction::Execute(const ConstOwnerPointer& owner, const Target& target,
                                             const ActionExecuteContext&) const
{
    auto state = std::make_unique<TimedActionState>(OwnerAsTarget(owner), target, durationTicks);
    state->Start(subActions, DefaultActionExecuteContext(), true);
    return state;
}

TimedActionState::TimedActionState(const Target& owner, const Target& target, int32_t ticks)
    : SubActionState("TimedActionState", owner, target, DefaultActionExecuteContext()),
      m_remaining(ticks > 0 ? static_cast<uint32_t>(ticks) : 0u)
{
}

bool TimedActionState::Update()
{
    if (m_remaining > 0)
    {
        --m_remaining;
        GetUpdater().Update();
    }
    return m_remaining != 0;
}
