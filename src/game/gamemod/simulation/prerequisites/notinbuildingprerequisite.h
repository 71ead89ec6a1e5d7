#pragma once

// Holds while the owner's squad is in no hold. A squad owner tests itself; a player owner tests
// the squad of its first entity (in id order) that belongs to a squad, and without one fails
// when one of its squads with a hero is kept by a player's shared holds. Owners without squad
// and records hold.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class NotInBuildingPrerequisite final : public PrerequisiteTempl<PK_NotInBuilding>
{
public:
    // No keys.
    explicit NotInBuildingPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;
};
