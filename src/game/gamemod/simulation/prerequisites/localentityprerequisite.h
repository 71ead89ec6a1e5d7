#pragma once

// Counts the owner's entities of a blueprint ("entity"): an entity or squad owner counts its
// squad's members, a player owner all its entities; the count must lie within
// ["minimum_allowed", "maximum_allowed"]. An entity without squad and an empty owner fail. A
// record counts the loadout entries of its squad blueprint that make that entity.

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class LocalEntityPrerequisite final : public PrerequisiteTempl<PK_LocalEntity>
{
public:
    explicit LocalEntityPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

    // For requirements made in code.
    void SetEntity(const PropertyBagGroup* entity) { m_entity = entity; }

private:
    bool InRange(int64_t count) const { return count >= m_minimum && count <= m_maximum; }

    const PropertyBagGroup* m_entity = nullptr;
    int32_t m_minimum = 1;
    int32_t m_maximum = INT32_MAX;
};
