#pragma once

// Holds when an entity modifier ("modifier", a modifier type name or its full template path) is
// enabled for the owner entity, or for every member of a squad owner (an empty squad holds). A
// missing or unknown modifier never holds; other owners and records fail.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class ModifierEnabledPrerequisite final : public PrerequisiteTempl<PK_ModifierEnabled>
{
public:
    explicit ModifierEnabledPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    // The entity modifier index; the table's count when none is named.
    size_t GetModifier() const { return m_modifier; }

private:
    size_t m_modifier;
};
