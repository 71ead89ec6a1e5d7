#pragma once

// Holds when the squad type of the owner's squad blueprint (its loadout's "squad_type") is one
// of the listed types ("type_list", names of the "squad_type" family; an unknown name is
// reported and stands for type 0). A record tests its base squad blueprint and names the
// requirement (string 9105436) when it fails. Its failure text, built at load, names the listed
// types by the squad tuning's display names.

#include <cstdint>
#include <span>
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
    // The display names of the listed types, in list order, string 38071 and a blank between
    // two names (empty without the squad tuning).
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;
    // The same text restricted to the listed types that are in `shown` (the war-room screens).
    void GetRestrictedTypeText(LocString& out, std::span<const int32_t> shown) const;

    // True when the squad blueprint's squad type is listed.
    bool IsListed(const PropertyBagGroup* squadBlueprint) const;

    const std::vector<int32_t>& GetTypes() const { return m_types; }

private:
    // All listed types, or only those in `shown`.
    LocString BuildTypeText(const std::span<const int32_t>* shown) const;

    std::vector<int32_t> m_types;
    LocString m_text;
};
