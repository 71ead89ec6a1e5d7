#pragma once

// Keeps its sub-actions running for a fixed time, then stops them, finished or not.
//
//   <actions\ability\timed_action> { duration = 10, subactions = { ... } },

#include <cstdint>

#include "game/gamemod/simulation/actions/compositeactioninfo.h"
#include "game/gamemod/simulation/actions/subactionstate.h"

class TimedAction final : public CompositeActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\timed_action";

    // "duration" (seconds, 0 to 10000, default 10; SecondsToTicks) and "subactions".
    bool Load(AttributesInterface& attributes) override;
    // Always true (the base check).
    bool CheckTarget(const ConstOwnerPointer&, const Target&) const override { return true; }
    bool VisitChildren(IActionInfoCallback&) const override { return true; }
    bool Gather(const ConstOwnerPointer&, int32_t, const ActionQueryOutput&, int32_t) const override
    {
        return false;
    }
    // Always a TimedActionState.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    int32_t durationTicks = 100;
};

// Counts the ticks down, updating the sub-states while any are left; the answer is true while
// ticks remain, so a duration of 0 finishes at the first update without updating them.
class TimedActionState final : public SubActionState
{
public:
    TimedActionState(const Target& owner, const Target& target, int32_t ticks);

    bool Update() override;
    void Stop() override { GetUpdater().Clear(); }

private:
    uint32_t m_remaining;
};
