#pragma once

// Holds when the owner is of the named type ("entity", "squad", "player", "invalid"). A record
// describes a squad, so a record holds exactly when the type is squad.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class ExecuterTypePrerequisite final : public PrerequisiteTempl<PK_ExecuterType>
{
public:
    enum OwnerType : int32_t
    {
        kEntity = 0,
        kSquad = 1,
        kPlayer = 2,
        kInvalid = 3,
    };

    // Reads "type_owner"; an unknown text is reported and gives kInvalid.
    explicit ExecuterTypePrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    OwnerType GetOwnerType() const { return m_type; }

private:
    OwnerType m_type = kInvalid;
};

// The owner's type in the numbering of the requirement data (entity 0, squad 1, player 2,
// anything else 3).
ExecuterTypePrerequisite::OwnerType GetPrerequisiteOwnerType(const ConstOwnerPointer& owner);
