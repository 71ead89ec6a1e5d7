#pragma once

// Holds for an entity owner whose camouflage is concealed (CamouflageExt state 3), and for a
// squad owner all of whose members are (an empty squad holds). Other owners fail; records
// hold. Text: string 9091006.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class IsInfiltratedPrerequisite final : public PrerequisiteTempl<PK_IsInfiltrated>
{
public:
    // No keys.
    explicit IsInfiltratedPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;
};
