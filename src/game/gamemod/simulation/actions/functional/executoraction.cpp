/*
 * Resolves the operands that executor actions have in common and starts the CallState that carries
 * out their steps. The load methods store unresolved values, and the resolve methods read them
 * against the environment of each run, so loading has to come first. Nothing resolved is kept in
 * the action, which lets one loaded action serve several runs with different variables.
 */
#include "game/gamemod/simulation/actions/functional/executoraction.h"

#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"

namespace FunctionalActions
{
void ExecutorAction::LoadExecuterAndTarget(AttributesInterface& attributes,
                                           Dictionary::Key defaultTarget)
{
    m_executer = ReadKeyOrExpression("executer", attributes, GetReservedKeys().executer);
    m_target = ReadKeyOrExpression("target", attributes, defaultTarget);
}

void ExecutorAction::LoadTiming(AttributesInterface& attributes)
{
    m_delay = ReadFloatValue("delay", attributes);
    m_duration = ReadFloatValue("duration", attributes);
}

Target ExecutorAction::ResolveExecuter(const ConstOwnerPointer& owner,
                                       const ActionExecuteContext& context) const
{
    // The fallback is set first because GetTargetValue writes its output only on success; a
    // missing environment or a value that is no target leaves the owner in place.
    Target executer = OwnerAsTarget(owner);
    GetTargetValue(m_executer, context.GetEnvironment().get(), executer);
    return executer;
}

Target ExecutorAction::ResolveTarget(const Target& target,
                                     const ActionExecuteContext& context) const
{
    Target resolved = target;
    GetTargetValue(m_target, context.GetEnvironment().get(), resolved);
    return resolved;
}

int32_t ExecutorAction::ResolveTicks(const ValuePtr& seconds, const ActionExecuteContext& context)
{
    float value = 0.0f;
    // The conversion is reached only with a number, so an unusable delay or duration counts as 0
    // ticks and does not stop the launch.
    return GetFloatValue(seconds, context.GetEnvironment().get(), value)
               ? ExecutorSecondsToTicks(value)
               : 0;
}

bool ExecutorAction::AcceptsExecuter(const Target& executer, const Target& target) const
{
    const ConstOwnerPointer owner = TargetAsOwner(executer);
    // The validity test comes first, so CheckTarget is asked only with a valid owner.
    return IsOwnerValid(owner) && CheckTarget(owner, target);
}

std::unique_ptr<Action> ExecutorAction::Launch(const Target& executer, const Target& target,
                                               const ActionExecuteContext& context,
                                               std::vector<CallStep> steps)
{
    std::vector<CallFrame> frames(1);
    // The single frame receives the context made by DeeperContext, not the caller's own; the other
    // overload uses the contexts of its frames as they are.
    frames[0].context = DeeperContext(context);
    return Launch(executer, target, std::move(frames), std::move(steps));
}

std::unique_ptr<Action> ExecutorAction::Launch(const Target& executer, const Target& target,
                                               std::vector<CallFrame> frames,
                                               std::vector<CallStep> steps)
{
    auto state = std::make_unique<CallState>(executer, target, std::move(frames), std::move(steps));
    state->Update();  // its answer is ignored: the receiving updater drops a finished state
    return state;
}

bool ValidateChildLists(const PropertyBagGroup& group, std::initializer_list<ActionList*> lists)
{
    for (ActionList* list : lists)
    {
        ValidateActionList(ActionInfoRegistry::Global(), group, *list);
    }
    return true;
}
}  // namespace FunctionalActions
