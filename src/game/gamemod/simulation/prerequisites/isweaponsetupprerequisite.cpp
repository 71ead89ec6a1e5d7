/*
 * Tests whether the owner's weapon is set up, asking PrerequisiteOwnerQueries for each entity
 * concerned. The flag read in the constructor decides whether an entity owner answers for itself
 * or through its squad. The squad path needs just one member that qualifies.
 */
#include "game/gamemod/simulation/prerequisites/isweaponsetupprerequisite.h"

#include <algorithm>

#include "engine/corvane/squad/squad.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

namespace
{
constexpr uint32_t kFailureTextID = 9110389;
}  // namespace

IsWeaponSetupPrerequisite::IsWeaponSetupPrerequisite(const AttributesInterface& attributes)
{
    prop::GetBoolWithDefault(attributes, "check_all_in_squad", false, m_checkAllInSquad);
}

bool IsWeaponSetupPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                                    std::vector<LocString>*) const
{
    return false;
}

bool IsWeaponSetupPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                                   const PropertyBagGroup*, int32_t,
                                                   PrerequisiteCaller) const
{
    const PrerequisiteOwnerQueries& queries = PrerequisiteOwnerQueries::Instance();
    // With the flag set, an entity owner skips this branch and is judged by its squad, so it can
    // pass on a squadmate's weapon while its own is not set up.
    if (owner.GetKind() == OwnerPointer::OP_Entity && !m_checkAllInSquad)
    {
        return owner.GetEntity() != nullptr && queries.IsEntitySetupWeaponSetUp(*owner.GetEntity());
    }
    const Squad* squad = GetPrerequisiteOwnerSquad(owner);
    // No squad means failure, also for an entity owner that got here because of the flag.
    if (squad == nullptr)
    {
        return false;
    }
    const std::vector<const Entity*> members = GetPrerequisiteSquadMembers(*squad);
    // any_of is false for an empty list, so a squad without members fails. One set-up weapon among
    // four members is enough, and the search stops there.
    return std::any_of(members.begin(), members.end(),
                       [&queries](const Entity* member)
                       { return queries.IsEntitySetupWeaponSetUp(*member); });
}

void IsWeaponSetupPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out = Localizer::GetString(kFailureTextID);
}
