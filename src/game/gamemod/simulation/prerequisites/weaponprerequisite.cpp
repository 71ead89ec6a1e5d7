/*
 * Resolves a weapon or weapon-family blueprint and an instant-response flag when the requirement
 * is built, then looks for one carried weapon that fits. Records hold blueprints and owners yield
 * weapon bags, so each check brings its weapons to bag form and leaves the decision to Matches. A
 * requirement built with neither key is marked as met and skips the search.
 */
#include "game/gamemod/simulation/prerequisites/weaponprerequisite.h"

#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

namespace
{
constexpr size_t kMaxNameLength = 1023;
}  // namespace

WeaponPrerequisite::WeaponPrerequisite(const AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "weapon", "", kMaxNameLength, name);
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    // An empty name is not looked up. A name the manager does not know leaves null here without a
    // warning.
    const PropertyBagGroup* group =
        !name.empty() && manager != nullptr ? manager->GetGroup(name) : nullptr;
    if (group != nullptr && group->GetType() != BGT_Weapon && group->GetType() != BGT_WeaponFamily)
    {
        prop::Warning(attributes, "'%s' is neither a weapon nor a weapon family", name.c_str());
        group = nullptr;
    }
    m_weapon = group;
    prop::GetBoolWithDefault(attributes, "require_instant_response_weapon", false,
                             m_requireInstantResponse);
    // This tests the name, not the resolved blueprint. A name that resolves to nothing therefore
    // does not make the requirement hold: Matches then accepts instant-response weapons if the
    // flag is set, and otherwise nothing.
    m_always = name.empty() && !m_requireInstantResponse;
    if (m_always)
    {
        prop::Warning(attributes, "Weapon attribute should not be empty.");
    }
}

// The flag counts only while no blueprint is set; with one, the blueprint alone decides.
// Blueprints are compared by pointer, a weapon with the bag's owner and a family with the bag's
// weaponFamily.
bool WeaponPrerequisite::Matches(const WeaponBag* weapon) const
{
    if (weapon == nullptr)
    {
        return false;
    }
    if (m_weapon == nullptr)
    {
        return m_requireInstantResponse && weapon->instantResponse;
    }
    return m_weapon->GetType() == BGT_Weapon ? weapon->owner == m_weapon
                                             : weapon->weaponFamily == m_weapon;
}

bool WeaponPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t,
                                             std::vector<LocString>*) const
{
    if (m_always)
    {
        return true;
    }
    for (const PropertyBagGroup* weapon : record.weapons)
    {
        // The list may hold null or blueprints of other types; both are passed over before the bag
        // is queried.
        if (weapon != nullptr && weapon->GetType() == BGT_Weapon &&
            Matches(Query<WeaponBag>(*weapon)))
        {
            return true;
        }
    }
    return false;
}

bool WeaponPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup*,
                                            int32_t, PrerequisiteCaller) const
{
    if (m_always)
    {
        return true;
    }
    // Stays empty for an owner that is neither an entity nor a squad, which ends in false.
    std::vector<const Entity*> carriers;
    if (owner.GetKind() == OwnerPointer::OP_Entity && owner.GetEntity() != nullptr)
    {
        carriers.push_back(owner.GetEntity());
    }
    else if (owner.GetKind() == OwnerPointer::OP_Squad && owner.GetSquad() != nullptr)
    {
        carriers = GetPrerequisiteSquadMembers(*owner.GetSquad());
    }
    std::vector<const WeaponBag*> weapons;
    for (const Entity* carrier : carriers)
    {
        weapons.clear();
        PrerequisiteOwnerQueries::Instance().GetEntityWeapons(*carrier, weapons);
        for (const WeaponBag* weapon : weapons)
        {
            if (Matches(weapon))
            {
                return true;
            }
        }
    }
    return false;
}

void WeaponPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    // This requirement has no text of its own, and the record check leaves its text list alone.
    out.Clear();
}
