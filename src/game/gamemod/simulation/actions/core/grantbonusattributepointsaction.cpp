/*
 * Adds a configured number of attribute points to the levelling object found for the target. Load
 * turns the category name into its number once, Execute finds the object and Apply makes the
 * change, so code that already holds a levelling object can call Apply directly.
 */
#include "game/gamemod/simulation/actions/core/grantbonusattributepointsaction.h"

#include <string>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/levelingtarget.h"
#include "game/gamemod/simulation/prerequisites/levelingprerequisite.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"

namespace
{
constexpr size_t kMaxCategoryLength = 31;
}  // namespace

bool GrantBonusAttributePointsAction::Load(AttributesInterface& attributes)
{
    prop::GetIntWithDefault(attributes, "add_attribute_points", 0, amount);
    std::string name;
    prop::GetStringWithDefault(attributes, "attrib_points_category", "", kMaxCategoryLength, name);
    category = ParseAttributeCategory(name);
    return true;
}

bool GrantBonusAttributePointsAction::CheckTarget(const ConstOwnerPointer&,
                                                  const Target& target) const
{
    return GetTargetLevelingBase(target) != nullptr;
}

std::unique_ptr<Action> GrantBonusAttributePointsAction::Execute(const ConstOwnerPointer& owner,
                                                                 const Target& target,
                                                                 const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    // The check above made the same lookup, so the pointer is not null here.
    Apply(*GetTargetLevelingBase(target));
    // Null is returned after a grant as well as after a refusal, so the result does not tell a
    // caller which happened.
    return nullptr;
}

void GrantBonusAttributePointsAction::Apply(Leveling::LevelingBase& leveling) const
{
    leveling.AddBonusAttributePoints(category, amount);
}
