/*
 * Loads the description of an area action and creates its running states. Load reads the
 * attributes and adjusts combinations a sweep cannot work with, so the state may rely on a sweep
 * having a duration and recalculating its targets. Execute and ExecuteOnTarget then build a
 * TargetActionState and give it its first update before handing it over, while RestoreRunning
 * fills one from a saved game instead. The states refer back to this description for all their
 * settings.
 */
#include "game/gamemod/simulation/actions/targetaction.h"

#include <string>
#include <utility>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/targetactionstate.h"

namespace
{
constexpr size_t kMaxSweepNameLength = 32;
constexpr size_t kMaxEntityTypeLength = 256;
// Indexed by sweep mode in Load, so the order must follow the SM_ values.
constexpr const char* kSweepNames[] = {"none", "left_to_right", "right_to_left", "in_to_out",
                                       "out_to_in"};

void ContentError(const AttributesInterface& attributes, const std::string& text)
{
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                          attributes.GetRelativeName().c_str(), "%s", text.c_str());
}
}  // namespace

bool TargetAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    if (validation == nullptr)
    {
        return false;  // made in code without a validation: never loaded, it runs nothing
    }
    // With an area the target only places the search; the validation is asked about the entities
    // found there.
    return area != nullptr || validation->Check(owner, target);
}

bool TargetAction::VisitChildren(IActionInfoCallback& callback) const
{
    return VisitActionList(subactions, callback);
}

bool TargetAction::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, subactions);
    return true;
}

bool TargetAction::Load(AttributesInterface& attributes)
{
    area.reset();
    if (attributes.EnterTable("area_info"))
    {
        area = LoadAreaInfo(attributes);
    }
    attributes.LeaveTable();
    prop::GetBoolWithDefault(attributes, "do_recalc_targets", true, recalculateTargets);
    prop::GetBoolWithDefault(attributes, "stationary", false, stationary);
    prop::GetBoolWithDefault(attributes, "use_direction", false, useDirection);
    attributes.EnterTable("subactions");
    LoadActionList(subactions, attributes, ActionInfoRegistry::Global(), true);
    attributes.LeaveTable();
    bool dieWithCreator = true;
    prop::GetBoolWithDefault(attributes, "die_with_creator", true, dieWithCreator);
    // The attribute is stored inverted: die_with_creator = false gives a detached action.
    detached = !dieWithCreator;
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "duration", 0.0f, 1000.0f, 0.0f, seconds);
    duration = SecondsToTicks()(seconds);

    std::string sweepName;
    prop::GetStringWithDefault(attributes, "sweep_type", "none", kMaxSweepNameLength, sweepName);
    sweepMode = FindSweepType(sweepName);
    if (sweepMode == SM_Invalid)
    {
        ContentError(attributes, "Invalid sweep_type " + sweepName);
        // An unknown name is reported and the action loads without a sweep, which also skips the
        // adjustments below.
        sweepMode = SM_None;
    }
    if (sweepMode != SM_None)
    {
        const char* name = kSweepNames[sweepMode];
        // The sweep covers ticks / duration of the area, so it needs at least one tick. Forced to
        // 1, it covers the whole area in its single update (1 / 1).
        if (duration < 1)
        {
            dbTracef(
                "sweep_type is set to %s and duration is set to 0 or less - forcing "
                "duration to 1",
                name);
            duration = 1;
        }
        // Without recalculation only the first update gathers, so a sweep over 4 ticks would stop
        // at a quarter of the area.
        if (!recalculateTargets)
        {
            dbTracef(
                "sweep_type is set to %s and do_recalc_targets is set to false - forcing "
                "do_recalc_targets to be be true",
                name);
            recalculateTargets = true;
        }
    }

    // Cleared first, so that loading again cannot keep a validation or entity type from the
    // previous load.
    validation.reset();
    entityTypeToChoose = nullptr;
    attributes.EnterTable("targets");
    prop::GetBoolWithDefault(attributes, "exclude_self", true, excludeSelf);
    prop::GetBoolWithDefault(attributes, "prefer_squads", true, preferSquads);
    std::string entityType;
    prop::GetStringWithDefault(attributes, "entity_type_to_choose", "", kMaxEntityTypeLength,
                               entityType);
    if (!entityType.empty())
    {
        const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
        // The filter stays null when the name resolves to nothing, and a null filter lets the
        // gathering take entities of every blueprint.
        entityTypeToChoose = groups != nullptr ? groups->GetGroup(entityType) : nullptr;
        if (entityTypeToChoose == nullptr)
        {
            ContentError(attributes, "Could not find the entity blueprint for " + entityType);
        }
    }
    if (attributes.EnterTable("target_info"))
    {
        validation = LoadTargetValidation(attributes);
    }
    // Closes "target_info", and the next call closes "targets"; both run whether or not the inner
    // table could be entered.
    attributes.LeaveTable();
    attributes.LeaveTable();

    // The same condition as RunsUnbounded. It is only traced; the description still loads, and the
    // state ends itself when its target is lost.
    if (recalculateTargets && detached && duration < 1)
    {
        dbTracef(
            "**** target action has do_recalc_targets=true, die_with_creator=false and "
            "duration<=0");
    }
    return validation != nullptr;
}

std::unique_ptr<Action> TargetAction::Execute(const ConstOwnerPointer& owner, const Target& target,
                                              const ActionExecuteContext& context) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    auto state = std::make_unique<TargetActionState>(OwnerAsTarget(owner), target, context, *this);
    state->SetSavedSource(this);
    // The result is not used: the state is returned even if this update already ended it, and its
    // sub-actions have been started by then.
    state->Update();
    return state;
}

std::unique_ptr<Action> TargetAction::ExecuteOnTarget(const Target& target) const
{
    if (validation == nullptr)
    {
        return nullptr;
    }
    // The empty owner makes the state start its sub-actions through the no-owner path, and
    // exclude_self then matches nothing.
    auto state =
        std::make_unique<TargetActionState>(Target(), target, DefaultActionExecuteContext(), *this);
    state->SetSavedSource(this);
    state->Update();
    return state;
}

std::unique_ptr<Action> TargetAction::RestoreRunning(const Target& owner, const Target& target,
                                                     fs::Chunky& chunky) const
{
    // The placeholder context is replaced by the saved one. No first update is made here, as the
    // saved tick count already includes it.
    auto state = std::make_unique<TargetActionState>(owner, target, ActionExecuteContext(), *this);
    return ReadRestoredState(std::move(state), chunky);
}
