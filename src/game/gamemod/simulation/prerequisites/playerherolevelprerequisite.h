#pragma once

// The level of the player's hero: the squad of the first entity (in id order) that the owner's
// player owns must have a level within ["minimum_level", "maximum_level"]. Both default to 0,
// so a requirement without keys holds only at level 0. A player without entities, and an entity
// without squad or levelling, fail; a record always fails (and names the requirement).

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class PlayerHeroLevelPrerequisite final : public PrerequisiteTempl<PK_PlayerHeroLevel>
{
public:
    explicit PlayerHeroLevelPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    // String 9058722.
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    int32_t GetMinimumLevel() const { return m_minimumLevel; }
    int32_t GetMaximumLevel() const { return m_maximumLevel; }

private:
    int32_t m_minimumLevel = 0;
    int32_t m_maximumLevel = 0;
};
