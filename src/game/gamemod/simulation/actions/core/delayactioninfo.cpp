/*
 * Loads a delay and a list of actions, passes questions about owners, targets, children and
 * queries on to that list, and creates the DelayAction that does the waiting. The running action
 * keeps a reference to this description and reads the list from it when the wait ends, so the
 * description must outlive the action.
 */
#include "game/gamemod/simulation/actions/core/delayactioninfo.h"

#include <utility>

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/delayaction.h"

bool DelayActionInfo::Load(AttributesInterface& attributes)
{
    float seconds = 1.0f;
    prop::GetFloatWithDefault(attributes, "delay", 0.01f, 1000.0f, 1.0f, seconds);
    // The wait is kept in ticks because DelayAction::Update counts one per call.
    delayTicks = SecondsToTicks()(seconds);
    prop::GetBoolWithDefault(attributes, "display_progress_bar", false, displayProgressBar);
    LoadActionListInTable(delayedActions, attributes, ActionInfoRegistry::Global(),
                          "delayed_actions");
    return true;
}

bool DelayActionInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, delayedActions);
    return true;
}

bool DelayActionInfo::CheckOwner(const ConstOwnerPointer& owner) const
{
    return ActionListCheckOwner(delayedActions, owner);
}

bool DelayActionInfo::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    return ActionListCheckTarget(delayedActions, owner, target);
}

bool DelayActionInfo::VisitChildren(IActionInfoCallback& callback) const
{
    return VisitActionList(delayedActions, callback);
}

bool DelayActionInfo::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                             const ActionQueryOutput& output, int32_t mode) const
{
    return GatherFromActionList(delayedActions, owner, queryKind, output, mode);
}

std::unique_ptr<Action> DelayActionInfo::Execute(const ConstOwnerPointer& owner,
                                                 const Target& target,
                                                 const ActionExecuteContext& context) const
{
    // The target is checked before the wait begins; DelayAction does not call this check again
    // when the delay has passed.
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    return std::make_unique<DelayAction>(OwnerAsTarget(owner), target, *this, context);
}

std::unique_ptr<Action> DelayActionInfo::ExecuteOnTarget(const Target& target) const
{
    // With no owner given, DelayAction starts its list through AddActionListNoOwner. No target
    // check is made here.
    return std::make_unique<DelayAction>(Target(), target, *this, DefaultActionExecuteContext());
}

std::unique_ptr<Action> DelayActionInfo::RestoreRunning(const Target& owner, const Target& target,
                                                        fs::Chunky& chunky) const
{
    // The empty context is only a placeholder, which DelayAction::ReadState replaces with the
    // saved one; the delay comes from this description, not from the save.
    auto action = std::make_unique<DelayAction>(owner, target, *this, ActionExecuteContext());
    return ReadRestoredState(std::move(action), chunky);
}
