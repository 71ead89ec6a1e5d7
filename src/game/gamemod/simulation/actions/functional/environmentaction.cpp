/*
 * Runs two action lists inside a private set of named variables. Execute builds that set, binds it
 * to a copy of the caller's context and hands both to a new state, whose first Update launches the
 * lists. Later updates only advance the children, until none is left or the duration has passed.
 * The state refers to the loaded action instead of copying it, so the action must outlive its
 * states.
 */
#include "game/gamemod/simulation/actions/functional/environmentaction.h"

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/functional/environmentactionstate.h"
#include "game/gamemod/simulation/actions/functional/executoraction.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"

using namespace FunctionalActions;

bool EnvironmentAction::Load(AttributesInterface& attributes)
{
    attributes.EnterTable("context");
    ReadNamedValueList(attributes, context);
    attributes.LeaveTable();
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "duration", 0.0f, 1000.0f, 0.0f, seconds);
    durationTicks = SecondsToTicks()(seconds);
    LoadActionListInTable(operations, attributes, ActionInfoRegistry::Global(), "operations");
    LoadActionListInTable(subactions, attributes, ActionInfoRegistry::Global(), "subactions");
    return true;
}

bool EnvironmentAction::PostLoadValidate(const PropertyBagGroup& group)
{
    return ValidateChildLists(group, {&operations, &subactions});
}

bool EnvironmentAction::VisitChildren(IActionInfoCallback& callback) const
{
    return VisitActionList(operations, callback) && VisitActionList(subactions, callback);
}

bool EnvironmentAction::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                               const ActionQueryOutput& output, int32_t mode) const
{
    if (mode == AGM_First)
    {
        // The subactions are asked only when the operations gathered nothing.
        return GatherFirstFromActionList(operations, owner, queryKind, output) ||
               GatherFirstFromActionList(subactions, owner, queryKind, output);
    }
    if (mode == AGM_All)
    {
        // The first answer is stored before the second call so that both lists are gathered;
        // joining the two calls directly with || would skip the subactions after a success.
        const bool fromOperations = GatherAllFromActionList(operations, owner, queryKind, output);
        return GatherAllFromActionList(subactions, owner, queryKind, output) || fromOperations;
    }
    return false;
}

std::unique_ptr<Action> EnvironmentAction::Execute(const ConstOwnerPointer& owner,
                                                   const Target& target,
                                                   const ActionExecuteContext& caller) const
{
    const Target ownerTarget = OwnerAsTarget(owner);
    // Without a caller environment the map starts empty and holds just the entries added below.
    auto environment = std::make_shared<ContextMap>();
    if (caller.GetEnvironment() != nullptr)
    {
        CopyContextMap(*environment, *caller.GetEnvironment());
    }
    // These two are written after the copy, so a nested environment replaces the outer run's
    // executer and target with its own. The assignments that follow may in turn replace them.
    const ReservedKeys& keys = GetReservedKeys();
    (*environment)[keys.executer] = MakeValue(ownerTarget);
    (*environment)[keys.target] = MakeValue(target);
    EvaluateNamedValues(context, *environment);
    ActionExecuteContext ownContext(caller);
    // The context takes its pointer before the move below empties the local one, so the state and
    // the children's context refer to the same map.
    ownContext.SetEnvironment(environment);
    auto state = std::make_unique<EnvironmentActionState>(ownerTarget, target, *this,
                                                          std::move(environment), ownContext);
    state->Update();  // its answer is ignored
    return state;
}

EnvironmentActionState::EnvironmentActionState(const Target& owner, const Target& target,
                                               const EnvironmentAction& action,
                                               ContextMapPtr environment,
                                               const ActionExecuteContext& context)
    : ActionState(owner, target),
      m_action(action),
      m_environment(std::move(environment)),
      m_context(context)
{
}

EnvironmentActionState::~EnvironmentActionState()
{
    // Members are destroyed in reverse order, which would end m_context before m_children.
    // Clearing here stops the children while the context and the environment still exist.
    m_children.Clear();
}

bool EnvironmentActionState::Update()
{
    // The call made inside Execute counts too. With durationTicks 3, the calls that find the
    // counter at 0, 1 and 2 update the children, and the fourth answers false.
    if (m_action.durationTicks != 0 && m_counter >= m_action.durationTicks)
    {
        return false;
    }
    if (m_counter == 0)
    {
        const ConstOwnerPointer owner = TargetAsOwner(GetOwner());
        // For any other owner nothing is launched, so the list of children stays empty and this
        // first update already answers false.
        if (IsOwnerValid(owner))
        {
            m_children.AddActionList(m_action.operations, owner, GetTarget(), m_context, 3);
            m_children.AddActionList(m_action.subactions, owner, GetTarget(), m_context, 3);
        }
    }
    // Counting up also keeps the launch above from happening a second time.
    ++m_counter;
    m_children.UpdateLiveTargets();
    return !m_children.IsEmpty();
}

void EnvironmentActionState::AppendDebugDetails(std::string& text) const
{
    text += "ChildActions:\n";
    m_children.GetDebugString(text);
}
