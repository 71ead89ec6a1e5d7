#pragma once

// Holds when the owner's player has the race blueprint "race". No race named, no player and
// records fail (a record adds string 38082, which is also its text).

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class RacePrerequisite final : public PrerequisiteTempl<PK_Race>
{
public:
    // Reads "race".
    explicit RacePrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    const PropertyBagGroup* GetRace() const { return m_race; }

private:
    const PropertyBagGroup* m_race = nullptr;
};
