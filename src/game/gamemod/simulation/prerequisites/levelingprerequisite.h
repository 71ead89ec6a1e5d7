#pragma once

// A level threshold and, for one attribute category, a range of attribute points. A stored
// record is checked against its discretionary points only; a live owner against its
// discretionary or its total points, as the requirement says. So the two checks may disagree on
// one owner: a record passes a category requirement only with consider_only_discretionary_points.

#include <string_view>

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class LevelingPrerequisite final : public PrerequisiteTempl<PK_Leveling>
{
public:
    static std::shared_ptr<LevelingPrerequisite> Load(AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* blueprint,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    // Both ends included.
    bool AttributePointsInRange(int64_t value) const
    {
        return value >= attribPointsMin && value <= attribPointsMax;
    }

    int32_t levelThreshold = 0;
    int32_t attribPointsMin = 0;
    int32_t attribPointsMax = 100000;
    uint32_t category = 5;  // AttributePoints::Category; 5 none
    bool considerOnlyDiscretionaryPoints = false;
};

// "health" 0, "energy" 1, "melee" 2, "ranged" 3, "offense" 4 (ignoring case); anything else 5.
uint32_t ParseAttributeCategory(std::string_view name);
