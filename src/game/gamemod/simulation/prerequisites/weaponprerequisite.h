#pragma once

// Holds when one of the weapons carried (the current weapons of an entity owner's hardpoints,
// of every member for a squad owner, or the record's weapon list) matches: a weapon blueprint
// "weapon" matches itself, a weapon-family blueprint matches the weapons of that family;
// without "weapon", "require_instant_response_weapon" matches instant-response weapons. With
// neither key it always holds.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class WeaponBag;

class WeaponPrerequisite final : public PrerequisiteTempl<PK_Weapon>
{
public:
    // Reads "weapon" and "require_instant_response_weapon" (false).
    explicit WeaponPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    const PropertyBagGroup* GetWeapon() const { return m_weapon; }

private:
    bool Matches(const WeaponBag* weapon) const;

    const PropertyBagGroup* m_weapon = nullptr;
    bool m_requireInstantResponse = false;
    bool m_always = false;
};
