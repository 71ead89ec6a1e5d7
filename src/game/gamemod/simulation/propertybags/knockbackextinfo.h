#pragma once

// An entity that can be knocked back ("knockback_ext", group type 0, not required): the chance
// that one knock-back of each kind succeeds on it, before its modifiers.
//
//   knockback_ext = { ability = 1, weapon = 0.5, domino = 1, light_weapon = 0.25,
//                     medium_weapon = 0.5 }   -- probabilities 0..1, 1 when absent

#include <array>
#include <cstdint>

#include "engine/corvane/propertysystem/propertybag.h"

class KnockbackExtInfo final : public PropertyBagTemplate<KnockbackExtInfo, 0, false>
{
public:
    static const PropertyBagKey kKey;

    // The kinds as the knock-back action stores them ("knockback_type").
    enum Kind : int32_t
    {
        KK_Ability = 0,
        KK_Weapon = 1,
        KK_Domino = 2,
        KK_LightWeapon = 3,
        KK_MediumWeapon = 4,
    };
    static constexpr int32_t kKindCount = 5;

    // The key of the kind's chance ("ability"...); null outside the kinds.
    static const char* GetChanceKey(int32_t kind);

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    std::array<float, kKindCount> chances = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};
