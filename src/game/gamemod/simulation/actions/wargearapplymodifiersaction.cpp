/*
 * Picks modifiers by the wearer's level and hands them to an ordinary apply-modifiers action. Load
 * fills the level-scaled list and the timing; Execute finds the level with WearerLevel, resolves
 * the list with ModifiersForLevel and delegates the rest to a temporary ApplyModifiersAction.
 */
#include "game/gamemod/simulation/actions/wargearapplymodifiersaction.h"

#include <algorithm>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/core/levelingtarget.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

namespace
{
constexpr float kTicksPerSecond = 10.0f;
}  // namespace

bool WargearApplyModifiersAction::Load(AttributesInterface& attributes)
{
    // Cleared first so that loading again replaces the entries instead of adding to them.
    modifiers.clear();
    if (attributes.EnterTable("modifiers"))
    {
        LoadLevelScaledModifiers(modifiers, attributes);
    }
    attributes.LeaveTable();
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "duration", 0.0f, seconds);
    // The upper limit gives 100000000 ticks, which still fits an int32_t. The cast cuts off
    // fractions of a tick: 0.25 seconds is 2.5 ticks and becomes 2.
    seconds = std::clamp(seconds, 0.0f, 10000000.0f);
    duration = static_cast<int32_t>(seconds * kTicksPerSecond);
    prop::GetBoolWithDefault(attributes, "permanent", false, permanent);
    return true;
}

std::vector<const Modifier*> WargearApplyModifiersAction::ModifiersForLevel(int32_t level) const
{
    std::vector<const Modifier*> out;
    for (const LevelScaledModifier& entry : modifiers)
    {
        // Entries with no modifier for this level are skipped, so the result can be shorter than
        // the list, or empty.
        if (const Modifier* modifier = GetModifierForLevel(level, entry))
        {
            out.push_back(modifier);
        }
    }
    return out;
}

int32_t WargearApplyModifiersAction::WearerLevel(const ConstOwnerPointer& owner)
{
    const Leveling::LevelingBase* leveling = nullptr;
    Target squadTarget;
    if (const Entity* entity = owner.GetEntity())
    {
        // Its own levelling extension first, then its squad's.
        const EntityController* controller = entity->GetController();
        leveling =
            controller != nullptr
                ? ExtensionCast<const Leveling::LevelingBase*>(controller->QI(EXTID_Leveling))
                : nullptr;
        // The squad is only a fallback: it is looked up when the entity has no levelling of its
        // own.
        if (const Squad* squad = GetEntitySquad(*entity); leveling == nullptr && squad != nullptr)
        {
            squadTarget.SetSquad(*squad);
        }
    }
    else if (const Squad* squad = owner.GetSquad())
    {
        squadTarget.SetSquad(*squad);
    }
    if (leveling == nullptr && squadTarget.GetKind() == Target::TK_Squad)
    {
        leveling = GetTargetLevelingBase(squadTarget);
    }
    // Level 0 also stands for an owner with neither an entity nor a squad.
    return leveling != nullptr ? static_cast<int32_t>(leveling->GetLevel()) : 0;
}

std::unique_ptr<Action> WargearApplyModifiersAction::Execute(
    const ConstOwnerPointer& owner, const Target& target, const ActionExecuteContext& context) const
{
    ApplyModifiersAction apply;
    apply.modifiers = ModifiersForLevel(WearerLevel(owner));
    apply.duration = duration;
    apply.permanent = permanent;
    // When no entry covers the level there is nothing to apply, so no action is started.
    if (apply.modifiers.empty())
    {
        return nullptr;
    }
    return apply.Execute(owner, target, context);
}
