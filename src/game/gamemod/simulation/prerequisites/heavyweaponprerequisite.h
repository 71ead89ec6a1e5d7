#pragma once

// Holds when the owner entity has a weapon that needs set-up; with "check_all_in_squad", or
// for a squad owner, when any member of the owner's squad has one. A record holds when one of
// its weapons has a set-up or tear-down time.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class HeavyWeaponPrerequisite final : public PrerequisiteTempl<PK_HeavyWeapon>
{
public:
    // Reads "check_all_in_squad" (false).
    explicit HeavyWeaponPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

private:
    bool m_checkAllInSquad = false;
};
