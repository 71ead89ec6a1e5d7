#pragma once

// How many instances of an upgrade an owner has at a scope (its own, its squad's, its
// player's, its team's), and whether that count lies in a range; is_present false turns the
// answer round. A chain of upgrade requirements that comes back to one being evaluated counts
// that one as met (the outer evaluation decides); the evaluation stack is per thread, so a
// check on the UI thread never disturbs one of the simulation.

#include <string_view>

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class UpgradePrerequisite final : public PrerequisiteTempl<PK_Upgrade>
{
public:
    // Null for a template name that is none of the four upgrade templates.
    static std::shared_ptr<UpgradePrerequisite> Load(std::string_view templateName,
                                                     AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* blueprint,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    const PropertyBagGroup* upgrade = nullptr;
    int32_t scope = 0;  // PrerequisiteOwnerQueries::kScope*
    bool isPresent = true;
    bool onlyCheckInProgress = false;
    int32_t minCompleted = 1;
    int32_t maxCompleted = INT32_MAX;
    bool skipUpgradeRequirementCheck = false;

private:
    bool InRange(int32_t count) const { return count >= minCompleted && count <= maxCompleted; }
    void AppendFailureText(std::vector<LocString>* texts) const;
};

// True when the upgrade's requirements lead, through upgrade requirements (also inside
// expressions), back to the upgrade itself.
bool UpgradeRequirementsComeBackTo(const PropertyBagGroup& upgrade);
