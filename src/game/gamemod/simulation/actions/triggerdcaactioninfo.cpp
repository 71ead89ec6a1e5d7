/*
 * Turns an attribute description of a timed dca action into TriggerDcaAction objects. Load fills
 * the public fields, and the target's kind then decides whether a trigger may be made. The execute
 * and restore methods pass this description on to the action they create. Creating the action
 * starts nothing yet, since the start belongs to its first update.
 */
#include "game/gamemod/simulation/actions/triggerdcaactioninfo.h"

#include <array>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/animatorkeyreader.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/triggerdcaaction.h"

// The name is cut to kMaxAnimatorKeyLength characters before the key is made from it. terrainOnly
// and alignment keep their in-class defaults, so this form accepts a position or an existing
// entity and uses the identity alignment.
TriggerDcaActionInfo::TriggerDcaActionInfo(std::string_view actionName, int32_t ticks)
    : durationTicks(ticks), action(dca::GetKey(actionName.substr(0, kMaxAnimatorKeyLength)))
{
}

int32_t TriggerDcaActionInfo::ParseAlignment(std::string_view name)
{
    // The order must match the Alignment enum, because the index found is returned as the enum
    // value: "towards_executer" sits at index 3, which is AL_TowardsExecuter.
    static constexpr std::array<std::string_view, 5> kNames = {
        "identity", "direction_value", "executers_direction", "towards_executer",
        "away_from_executer"};
    for (size_t i = 0; i < kNames.size(); ++i)
    {
        if (base::EqualsNoCase(name, kNames[i]))
        {
            return static_cast<int32_t>(i);
        }
    }
    return AL_Identity;
}

bool TriggerDcaActionInfo::Load(AttributesInterface& attributes)
{
    action = ReadAnimatorKey(attributes, "dca_action_name");
    float seconds = 1.0f;
    prop::GetFloatWithDefault(attributes, "duration", 0.0f, 1000.0f, 1.0f, seconds);
    durationTicks = SecondsToTicks()(seconds);
    prop::GetBoolWithDefault(attributes, "is_terrain_only", false, terrainOnly);
    std::string align;
    prop::GetStringWithDefault(attributes, "align_with", "identity", kMaxAnimatorKeyLength, align);
    alignment = ParseAlignment(align);
    // Tested last, so the other fields are already filled when a missing action name makes the
    // load fail.
    if (action == dca::Key::INVALID)
    {
        prop::WarningText(attributes, "dca_action_name", "no dca action named");
        return false;
    }
    return true;
}

bool TriggerDcaActionInfo::IsValidDcaTarget(const Target& target) const
{
    // A squad target shows the difference between the two modes: it passes with terrainOnly and
    // fails without it.
    const Target::Kind kind = target.GetKind();
    if (terrainOnly)
    {
        return kind != Target::TK_None && kind != Target::TK_Invalid;
    }
    return kind == Target::TK_Position ||
           (kind == Target::TK_Entity && target.GetEntity() != nullptr);
}

bool TriggerDcaActionInfo::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return IsValidDcaTarget(target);
}

std::unique_ptr<Action> TriggerDcaActionInfo::Execute(const ConstOwnerPointer& owner,
                                                      const Target& target,
                                                      const ActionExecuteContext& context) const
{
    // The virtual check is used here, so an override of CheckTarget also governs this method.
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    return std::make_unique<TriggerDcaAction>(OwnerAsTarget(owner), target, *this, context, false);
}

// There is no owner here, so the target test is called directly and the action gets an empty owner
// target and a default context.
std::unique_ptr<Action> TriggerDcaActionInfo::ExecuteOnTarget(const Target& target) const
{
    if (!IsValidDcaTarget(target))
    {
        return nullptr;
    }
    return std::make_unique<TriggerDcaAction>(Target(), target, *this, ActionExecuteContext(),
                                              false);
}

std::unique_ptr<Action> TriggerDcaActionInfo::RestoreRunning(const Target& owner,
                                                             const Target& target,
                                                             fs::Chunky& chunky) const
{
    // The target is not checked again, so a trigger whose entity has gone since the save is not
    // refused here.
    return TriggerDcaAction::Restore(owner, target, *this, chunky, false);
}
