/*
 * Resolves an executer and a target from the environment and launches one action list on them;
 * validation, visiting and gathering are forwarded to that same list.
 */
#include "game/gamemod/simulation/actions/functional/callaction.h"

#include "game/gamemod/simulation/actions/functional/contextmap.h"

namespace FunctionalActions
{
bool CallAction::Load(AttributesInterface& attributes)
{
    LoadExecuterAndTarget(attributes, GetReservedKeys().target);
    LoadTiming(attributes);
    LoadActionListInTable(actions, attributes, ActionInfoRegistry::Global(), "actions");
    return true;
}

bool CallAction::PostLoadValidate(const PropertyBagGroup& group)
{
    return ValidateChildLists(group, {&actions});
}

bool CallAction::VisitChildren(IActionInfoCallback& callback) const
{
    return VisitActionList(actions, callback);
}

bool CallAction::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                        const ActionQueryOutput& output, int32_t mode) const
{
    return GatherFromActionList(actions, owner, queryKind, output, mode);
}

std::unique_ptr<Action> CallAction::Execute(const ConstOwnerPointer& owner, const Target& target,
                                            const ActionExecuteContext& context) const
{
    const Target executer = ResolveExecuter(owner, context);
    const Target resolved = ResolveTarget(target, context);
    // Both are resolved before this test because it judges the resolved pair, not the owner and
    // target passed in.
    if (!AcceptsExecuter(executer, resolved))
    {
        return nullptr;
    }
    // Delay and duration are turned into ticks once, at launch, so later changes to the
    // environment do not alter them.
    return Launch(executer, resolved, context,
                  {{&actions, ResolveTicks(m_delay, context), ResolveTicks(m_duration, context)}});
}
}  // namespace FunctionalActions
