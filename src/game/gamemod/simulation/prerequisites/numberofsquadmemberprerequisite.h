#pragma once

// Compares the size of the owner's squad (an entity owner's squad, a squad owner itself) with
// "number_of_members". An owner without a squad fails; so does an unknown comparison.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class NumberOfSquadMemberPrerequisite final : public PrerequisiteTempl<PK_NumberOfSquadMembers>
{
public:
    enum Comparison : int32_t
    {
        kEqualTo = 0,
        kLessThan = 1,
        kGreaterThan = 2,
        kLessThanOrEqualTo = 3,
        kGreaterThanOrEqualTo = 4,
        kUnknown = 5,  // never holds
    };

    // Reads "number_of_members" (8) and "comparison" ("equal_to"; empty is equal_to).
    explicit NumberOfSquadMemberPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    // String 38084.
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    // True when `size` compares true with the number.
    bool Compare(int64_t size) const;

    int32_t GetNumber() const { return m_number; }
    Comparison GetComparison() const { return m_comparison; }

private:
    int32_t m_number = 8;
    Comparison m_comparison = kEqualTo;
};
