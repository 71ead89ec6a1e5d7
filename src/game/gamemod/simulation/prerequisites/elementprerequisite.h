#pragma once

// Holds for an entity owner whose formation element (its ElementExt) is the one named by
// "element" ("core", "support", "left_flank", "right_flank"; "core" by default). Other owners,
// entities without the extension and records fail.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class ElementPrerequisite final : public PrerequisiteTempl<PK_Element>
{
public:
    // Reads "element"; an unknown name keeps element 0.
    explicit ElementPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    int32_t GetElement() const { return m_element; }

private:
    int32_t m_element = 0;
};
