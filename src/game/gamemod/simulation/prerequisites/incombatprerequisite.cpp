/*
 * Decides whether the owner's squad is fighting in the wanted way. The constructor stores a stance
 * and a forced-target flag; the owner check fetches the squad's activity once and tests movement,
 * then melee, then ranged combat against them.
 */
#include "game/gamemod/simulation/prerequisites/incombatprerequisite.h"

#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

namespace
{
constexpr size_t kMaxNameLength = 63;
}  // namespace

InCombatPrerequisite::InCombatPrerequisite(const AttributesInterface& attributes)
{
    std::string stance;
    prop::GetStringWithDefault(attributes, "stance", "any", kMaxNameLength, stance);
    // Only the two narrower stances are matched; other text leaves m_stance at kAny.
    if (ast::StringEqualNoCase(stance.c_str(), "melee"))
    {
        m_stance = kMelee;
    }
    else if (ast::StringEqualNoCase(stance.c_str(), "range"))
    {
        m_stance = kRange;
    }
    prop::GetBoolWithDefault(attributes, "required_force_target", false, m_requireForcedTarget);
}

bool InCombatPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                               std::vector<LocString>*) const
{
    return true;
}

bool InCombatPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                              const PropertyBagGroup*, int32_t,
                                              PrerequisiteCaller) const
{
    const Squad* squad = GetPrerequisiteOwnerSquad(owner);
    if (squad == nullptr)
    {
        return false;
    }
    const PrerequisiteOwnerQueries::SquadActivity activity =
        PrerequisiteOwnerQueries::Instance().GetSquadActivity(*squad);
    // Movement overrides the tests below: a moving squad fails even when it fights a forced
    // target.
    if (activity.moving)
    {
        return false;
    }
    // A failed melee test does not end the check. With stance kAny and a forced target required,
    // unforced melee falls through, and forced ranged combat can still satisfy the requirement.
    if (activity.melee && m_stance != kRange && (!m_requireForcedTarget || activity.meleeForced))
    {
        return true;
    }
    return activity.combat && m_stance != kMelee &&
           (!m_requireForcedTarget || activity.combatForced);
}

void InCombatPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out.Clear();
}
