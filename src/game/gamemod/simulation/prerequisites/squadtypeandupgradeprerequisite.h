#pragma once

// A squad-type requirement and an upgrade requirement that must both hold, the squad type
// first. Each part is read from its own table ("squad_type", "squad_upgrade"); a part that
// cannot be made is a content error, and the requirement then fails every check.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class SquadTypeAndUpgradePrerequisite final : public PrerequisiteTempl<PK_SquadTypeAndUpgrade>
{
public:
    static std::shared_ptr<SquadTypeAndUpgradePrerequisite> Load(AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* blueprint,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    // The squad type's text in string 9105584; empty when the squad type has none.
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    // Null when the part could not be made.
    std::shared_ptr<const Prerequisite> squadType;
    std::shared_ptr<const Prerequisite> squadUpgrade;
};
