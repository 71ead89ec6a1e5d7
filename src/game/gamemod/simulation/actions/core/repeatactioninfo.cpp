/*
 * Turns a repeat description from a blueprint into running RepeatAction objects and passes its sub
 * actions to checks, visits and queries. Load fills the fields, PostLoadValidate then refuses
 * unusable ones, and the Execute methods build an action that reads its settings and sub actions
 * from this object while it runs. The description must therefore outlive every action made from
 * it.
 */
#include "game/gamemod/simulation/actions/core/repeatactioninfo.h"

#include <utility>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/repeataction.h"

bool RepeatActionInfo::Load(AttributesInterface& attributes)
{
    float seconds = 1.0f;
    prop::GetFloatWithDefault(attributes, "frequency", 1.0f, seconds);
    frequencyTicks = SecondsToTicks()(seconds);
    prop::GetIntWithDefault(attributes, "number_of_repeats", 0, numberOfRepeats);
    LoadActionListInTable(subActions, attributes, ActionInfoRegistry::Global(), "sub_actions");
    prop::GetBoolWithDefault(attributes, "validate", true, validate);
    return true;
}

// The test is on the converted ticks, not on the seconds in the blueprint. The sub actions are
// validated first, so they are checked even when the frequency is then refused.
bool RepeatActionInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, subActions);
    if (frequencyTicks == 0)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(), "Frequency cannot be 0.");
        return false;
    }
    return true;
}

bool RepeatActionInfo::CheckOwner(const ConstOwnerPointer& owner) const
{
    return !validate || ActionListCheckOwner(subActions, owner);
}

bool RepeatActionInfo::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    return !validate || ActionListCheckTarget(subActions, owner, target);
}

bool RepeatActionInfo::VisitChildren(IActionInfoCallback& callback) const
{
    return VisitActionList(subActions, callback);
}

bool RepeatActionInfo::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                              const ActionQueryOutput& output, int32_t mode) const
{
    return GatherFromActionList(subActions, owner, queryKind, output, mode);
}

// The context goes along into the action, which hands it to the sub actions at each firing that
// has an owner.
std::unique_ptr<Action> RepeatActionInfo::Execute(const ConstOwnerPointer& owner,
                                                  const Target& target,
                                                  const ActionExecuteContext& context) const
{
    if (frequencyTicks == 0 || (validate && !CheckTarget(owner, target)))
    {
        return nullptr;
    }
    return std::make_unique<RepeatAction>(OwnerAsTarget(owner), target, *this, context);
}

// With no owner, CheckTarget is not consulted. With number_of_repeats at 0, such an action ends at
// its first firing, because RepeatAction::Update returns false for an unlimited repeat without an
// owner.
std::unique_ptr<Action> RepeatActionInfo::ExecuteOnTarget(const Target& target) const
{
    if (frequencyTicks == 0)
    {
        return nullptr;
    }
    return std::make_unique<RepeatAction>(Target(), target, *this, DefaultActionExecuteContext());
}

// Sub actions already present stay in front of the added ones, so a second call extends the list
// while replacing the count.
void RepeatActionInfo::Configure(int32_t repeats, const ActionList& descriptions)
{
    numberOfRepeats = repeats;
    frequencyTicks = 1;
    validate = true;
    subActions.insert(subActions.end(), descriptions.begin(), descriptions.end());
}

std::unique_ptr<Action> RepeatActionInfo::RestoreRunning(const Target& owner, const Target& target,
                                                         fs::Chunky& chunky) const
{
    // The empty context only fills the constructor's parameter; RepeatAction::ReadState overwrites
    // it with the saved one. Saved repeats must still fit numberOfRepeats, or reading throws.
    auto action = std::make_unique<RepeatAction>(owner, target, *this, ActionExecuteContext());
    return ReadRestoredState(std::move(action), chunky);
}
