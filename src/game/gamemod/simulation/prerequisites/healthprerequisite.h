#pragma once

// The health of the owner entity (of a strategic point secured by structures: the first of
// them), or of a squad owner's first member: as a fraction of its
// maximum ("measure" "percent", the default) or in hit points (any other measure), at most
// "level" (cap "max", the default) or at least it (cap "min"). Other owners, entities without
// health and a maximum of 0 in percent fail.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class HealthPrerequisite final : public PrerequisiteTempl<PK_Health>
{
public:
    // Reads "level" (0.1), "cap" ("max") and "measure" ("percent").
    explicit HealthPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    float GetLevel() const { return m_level; }
    bool IsMinimum() const { return m_minimum; }
    bool IsPercent() const { return m_percent; }

private:
    float m_level = 0.1f;
    bool m_minimum = false;
    bool m_percent = true;
};
