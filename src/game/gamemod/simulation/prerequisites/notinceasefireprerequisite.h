#pragma once

// Holds unless the owner's squad is under cease-fire (its SquadCombatStanceExt count above 0).
// An owner without squad and records hold; a squad without the extension fails. Text: string
// 9041865.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class NotInCeaseFirePrerequisite final : public PrerequisiteTempl<PK_NotInCeaseFire>
{
public:
    // No keys.
    explicit NotInCeaseFirePrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;
};
