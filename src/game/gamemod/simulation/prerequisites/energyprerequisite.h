#pragma once

// The energy the owner's squad may spend (through its energy modifier, never below 0): in
// absolute points ("measure" "value", the default) or as a fraction of the squad's maximum
// ("percent"), at least "level" (cap "min", the default) or at most it (any other cap). A
// missing squad or SquadEnergyExt fails, as does a percent while the maximum is unknown or 0.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class EnergyPrerequisite final : public PrerequisiteTempl<PK_Energy>
{
public:
    // Reads "level" (1), "cap" ("min") and "measure" ("value").
    explicit EnergyPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

private:
    float m_level = 1.0f;
    bool m_minimum = true;
    bool m_percent = false;
};
