#pragma once

// Fails while the owner entity, or any member of a squad owner, is knocked back; every other
// owner and every record holds.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class NotInKnockbackPrerequisite final : public PrerequisiteTempl<PK_NotInKnockback>
{
public:
    // No keys.
    explicit NotInKnockbackPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;
};
