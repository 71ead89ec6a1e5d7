#pragma once

// An entity that can be knocked back ("knockback_ext", group type 0, not required): the chance
// that one knock-back of each kind succeeds on it, before its modifiers; how long it takes to
// stand up after a throw; and the knock-back it deals to the units it passes in flight (the
// domino), when its domino strength exceeds the threshold, weakened by the reduction.
//
//   knockback_ext = { ability = 1, weapon = 0.5, domino = 1, light_weapon = 0.25,
//                     medium_weapon = 0.5,            -- probabilities 0..1, 1 when absent
//                     stand_up_time = 1.5,            -- seconds
//                     domino_strength_threshold = 1, domino_strength_reduction = 50,  -- %
//                     domino_knockback = { flight_distance = 2, flight_loft = 0.5, ... } }

#include <array>
#include <cstdint>

#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/knockbacksettings.h"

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

    // The strength the domino knock-back of a thrown unit of this blueprint is dealt with.
    float ReduceDominoStrength(float strength) const { return strength * dominoReduction; }

    std::array<float, kKindCount> chances = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    int32_t standUpTicks = 10;          // "stand_up_time", 0..100 s, default 1
    float dominoThreshold = 0.0f;       // "domino_strength_threshold", 0..100
    float dominoReduction = 1.0f;       // 1 - "domino_strength_reduction" (0..100 %) / 100
    KnockbackSettings dominoKnockback;  // "domino_knockback"
};
