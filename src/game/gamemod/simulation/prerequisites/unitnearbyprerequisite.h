#pragma once

// Holds when an entity within "distance" of the owner (an entity owner's position, the centre
// of a squad owner's members) is the owner player's own or an ally's ("allied") or hostile to
// it ("enemy"). The owner itself and the owner's squad never count; with
// "ignore_entities_without_squads" neither do entities without a squad. With neither flag it
// never holds. An owner that is neither entity nor squad is a content fault of the blueprint:
// the check fails and the blueprint is named in one content error.

#include <string>

#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

class UnitNearbyPrerequisite final : public PrerequisiteTempl<PK_UnitNearby>
{
public:
    // The collision attributes of the search (entities with health).
    static constexpr uint32_t kQueryFlags = 0x2000;

    // Reads "allied", "enemy", "ignore_entities_without_squads" (false) and "distance" (50).
    explicit UnitNearbyPrerequisite(const AttributesInterface& attributes);

    bool IsSatisfiedByRecord(const PrerequisiteRecord& record, int32_t reasonFilter,
                             std::vector<LocString>* texts) const override;
    bool IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup* subject,
                            int32_t reasonFilter, PrerequisiteCaller caller) const override;
    void GetFailureText(LocString& out, const ConstOwnerPointer& owner) const override;

private:
    bool m_allied = false;
    bool m_enemy = false;
    float m_distance = 50.0f;
    bool m_ignoreEntitiesWithoutSquads = false;
    std::string m_source;  // the blueprint, for the content error
};
