#pragma once

// What the executors share: the "executer" and "target" operands, read from the environment
// when the run has one (else the owner and the given target), the delay and duration in
// seconds, and the launch of a CallState that is updated once inside Execute.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/functional/callstate.h"
#include "game/gamemod/simulation/actions/functional/value.h"

namespace FunctionalActions
{
class ExecutorAction : public ActionInfo
{
protected:
    // "executer" (default "_executer") and "target" (default `defaultTarget`).
    void LoadExecuterAndTarget(AttributesInterface& attributes, Dictionary::Key defaultTarget);
    // "delay" and "duration".
    void LoadTiming(AttributesInterface& attributes);

    // The executer (the owner unless the environment gives a target) and the target (the given
    // one unless the environment gives one).
    Target ResolveExecuter(const ConstOwnerPointer& owner,
                           const ActionExecuteContext& context) const;
    Target ResolveTarget(const Target& target, const ActionExecuteContext& context) const;
    // Seconds of the environment as executor ticks; 0 without an environment or a number.
    static int32_t ResolveTicks(const ValuePtr& seconds, const ActionExecuteContext& context);
    // The owner of an entity, squad or player executer that CheckTarget accepts against the
    // target; false otherwise.
    bool AcceptsExecuter(const Target& executer, const Target& target) const;
    // A CallState of one frame sharing the caller's environment, updated once.
    static std::unique_ptr<Action> Launch(const Target& executer, const Target& target,
                                          const ActionExecuteContext& context,
                                          std::vector<CallStep> steps);
    static std::unique_ptr<Action> Launch(const Target& executer, const Target& target,
                                          std::vector<CallFrame> frames,
                                          std::vector<CallStep> steps);

    ValuePtr m_executer;
    ValuePtr m_target;
    ValuePtr m_delay;
    ValuePtr m_duration;
};

// Validates every list (the answer is always true).
bool ValidateChildLists(const PropertyBagGroup& group, std::initializer_list<ActionList*> lists);
}  // namespace FunctionalActions
