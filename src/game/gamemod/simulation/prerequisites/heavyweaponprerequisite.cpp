/*
 * Looks for at least one weapon that needs set-up, by two separate routes. Records are judged from
 * the weapon property bags they list, owners from their entities through the shared owner queries.
 * For an entity owner, the flag read in the constructor decides whether it answers for itself or
 * its whole squad is searched.
 */
#include "game/gamemod/simulation/prerequisites/heavyweaponprerequisite.h"

#include <algorithm>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

HeavyWeaponPrerequisite::HeavyWeaponPrerequisite(const AttributesInterface& attributes)
{
    prop::GetBoolWithDefault(attributes, "check_all_in_squad", false, m_checkAllInSquad);
}

bool HeavyWeaponPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t,
                                                  std::vector<LocString>*) const
{
    // One matching weapon is enough, and a record without weapons fails.
    return std::any_of(record.weapons.begin(), record.weapons.end(),
                       [](const PropertyBagGroup* weapon)
                       {
                           // Null entries and groups of another type give a null bag and are
                           // passed over, so WeaponBag is queried only on weapon groups.
                           const WeaponBag* bag =
                               weapon != nullptr && weapon->GetType() == BGT_Weapon
                                   ? Query<WeaponBag>(*weapon)
                                   : nullptr;
                           return bag != nullptr && bag->HasSetup();
                       });
}

bool HeavyWeaponPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                                 const PropertyBagGroup*, int32_t,
                                                 PrerequisiteCaller) const
{
    const PrerequisiteOwnerQueries& queries = PrerequisiteOwnerQueries::Instance();
    // An entity owner without the flag is settled here, even if a squad mate has such a weapon; a
    // null entity fails.
    if (owner.GetKind() == OwnerPointer::OP_Entity && !m_checkAllInSquad)
    {
        return owner.GetEntity() != nullptr && queries.EntityHasSetupWeapon(*owner.GetEntity());
    }
    // Squad owners come here whatever the flag says, and entity owners only with the flag set.
    const Squad* squad = GetPrerequisiteOwnerSquad(owner);
    if (squad == nullptr)
    {
        return false;
    }
    const std::vector<const Entity*> members = GetPrerequisiteSquadMembers(*squad);
    // The members are dereferenced unchecked, so the list must hold no null pointers; an empty
    // list fails.
    return std::any_of(members.begin(), members.end(),
                       [&queries](const Entity* member)
                       { return queries.EntityHasSetupWeapon(*member); });
}

void HeavyWeaponPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out.Clear();
}
