#pragma once

// Holds when the owner entity's cover type (its CoverExt's current cover, without one the
// cover family's default), or any member's for a squad owner, is one of the cover types listed
// in "cover_type_table" under "cover_type_01", "cover_type_02", ... (read until a key is
// missing). Other owners and an empty list fail; records hold. Text: string 38078.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class Entity;

class InCoverPrerequisite final : public PrerequisiteTempl<PK_InCover>
{
public:
    // Reads the list; names that are empty or not cover types are left out.
    explicit InCoverPrerequisite(AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    const std::vector<int32_t>& GetCoverTypes() const { return m_coverTypes; }

private:
    bool IsInCover(const Entity& entity) const;

    std::vector<int32_t> m_coverTypes;
};
