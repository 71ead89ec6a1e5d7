#pragma once

// Holds when the squad type of the owner's squad blueprint (its loadout's "squad_type") is one
// of the listed types ("type_list", names of the "squad_type" family; an unknown name is
// reported and stands for type 0). A record tests its base squad blueprint and names the
// requirement (string 9105436) when it fails.

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class SquadTypePrerequisite final : public PrerequisiteTempl<PK_SquadType>
{
public:
    explicit SquadTypePrerequisite(AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    // The display names of the squad types come with the squad tuning; until then empty.
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    // True when the squad blueprint's squad type is listed.
    bool IsListed(const PropertyBagGroup* squadBlueprint) const;

    const std::vector<int32_t>& GetTypes() const { return m_types; }

private:
    std::vector<int32_t> m_types;
};
