#pragma once

// Holds when the owner entity's set-up weapon is set up; with "check_all_in_squad", or for a
// squad owner, when any member of the owner's squad has its set-up weapon set up. Records
// fail. Text: string 9110389.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class IsWeaponSetupPrerequisite final : public PrerequisiteTempl<PK_IsWeaponSetup>
{
public:
    // Reads "check_all_in_squad" (false).
    explicit IsWeaponSetupPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

private:
    bool m_checkAllInSquad = false;
};
