#pragma once

// Holds by chance: a draw from the synchronised random stream ('RPRQ') at most "chance". Only
// simulation callers draw; a presentation caller (a menu, the command proxy) is answered true
// without touching the stream, so a screen check never moves one machine's stream ahead of the
// others. A record always holds.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class RandomPrerequisite final : public PrerequisiteTempl<PK_Random>
{
public:
    // Reads "chance" (0, held within 0 .. 1) of the current entry.
    explicit RandomPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    float GetChance() const { return m_chance; }

private:
    float m_chance = 0.0f;
};
