#pragma once

// An entity that can be knocked back ("knockback_ext", group type 0, not required): the chance
// that one knock-back of each kind succeeds on it, before its modifiers; how long it takes to
// stand up after a throw; and the knock-back it takes from a thrown unit that passes it (the
// domino), when the thrown unit's domino strength exceeds this one's threshold. A thrown unit
// passes its domino strength on to those it knocks over weakened by its own reduction.
//
//   knockback_ext = {
//       chance = { ability = 1, weapon = 0.5, domino = 1, light_weapon = 0.25,
//                  medium_weapon = 0.5 },        -- probabilities 0..1, 1 when absent
//       stand_up_time = 1.5,                     -- seconds, 0..10, 1 when absent
//       domino_strength_threshold = 1,           -- 0..100, 100 when absent: never knocked over
//       domino_strength_reduction = 50,          -- %, 0..100, 100 when absent: passes nothing on
//       domino_knockback = { flight_distance = 2, flight_loft = 0.5, ... } }
//
// "domino_knockback" is read by the knockback action's own loader, whether the table is there
// or not (an absent table gives that loader's defaults).

#include <array>
#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/knockbacksettings.h"

class KnockbackExtInfo final : public PropertyBagTemplate<KnockbackExtInfo, BGT_Entity, false>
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
    float ReduceDominoStrength(float strength) const { return strength * dominoStrengthFactor; }

    std::array<float, kKindCount> chances = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};  // "chance"
    int32_t standUpTicks = 10;               // "stand_up_time", 0..10 s, default 1
    float dominoStrengthThreshold = 100.0f;  // "domino_strength_threshold", 0..100, default 100
    // 1 - "domino_strength_reduction" (0..100 %, default 100) / 100: 0 when loaded without it;
    // a bag made in code passes the whole strength on.
    float dominoStrengthFactor = 1.0f;
    KnockbackSettings dominoKnockback;  // "domino_knockback"
};
