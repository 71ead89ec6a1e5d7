/*
 * Hands a configured amount of experience to the levelling object found for the target, in one
 * step within Execute. Apply needs no target and serves a levelling object already at hand.
 */
#include "game/gamemod/simulation/actions/core/grantexperienceaction.h"

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/levelingtarget.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"

bool GrantExperienceAction::Load(AttributesInterface& attributes)
{
    // This call sets no lower or upper bound, since a negative amount has a meaning too.
    prop::GetFloatWithDefault(attributes, "experience_to_grant", 0.0f, experience);
    return true;
}

bool GrantExperienceAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return GetTargetLevelingBase(target) != nullptr;
}

std::unique_ptr<Action> GrantExperienceAction::Execute(const ConstOwnerPointer& owner,
                                                       const Target& target,
                                                       const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    // Dereferenced without a test because CheckTarget has just found the same object.
    Apply(*GetTargetLevelingBase(target));
    return nullptr;
}

void GrantExperienceAction::Apply(Leveling::LevelingBase& leveling) const
{
    leveling.GrantExperience(experience);
}
