#pragma once

// Close combat of an entity ("melee_ext", group type 0, not required): its melee skill, the
// charge and the leap, and its base size (the distance at which it meets its foe).
//
//   melee_ext = {
//       weapon_skill = 40,                         -- 1 to 100000
//       in_combat_ranged_damage_modifier = 0.5,
//       charge = { range = 20, minimum_range = 4, cooldown = 10, ignore_melee_skill = false,
//                  on_charge_actions = { ... }, on_completion_actions = { ... },
//                  on_completion_target_actions = { ... } },
//       leap = { can_leap = true, jump_info = { ... }, on_start_actions = { ... },
//                on_completion_actions = { ... }, on_completion_target_actions = { ... } },
//       melee_base_size = "small",                 -- small, medium, large, very_large,
//                                                  -- very_very_large
//       has_melee_right_of_way = false,
//   }

#include <cstdint>
#include <string_view>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/jumpinfo.h"

class MeleeExtInfo final : public PropertyBagTemplate<MeleeExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr float kSmallBaseSize = 1.35f;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // The size of a base size name, ignoring case; that of "small" for any other name.
    static float GetMeleeBaseSize(std::string_view name);

    int32_t weaponSkill = 1;
    float inCombatRangedDamageModifier = 0.0f;
    float chargeRange = 0.0f;
    float chargeMinimumRange = 0.0f;
    int32_t chargeCooldown = 0;  // ticks
    bool chargeIgnoreMeleeSkill = false;
    bool hasMeleeRightOfWay = false;
    ActionList chargeOnChargeActions;
    ActionList chargeOnCompletionActions;
    ActionList chargeOnCompletionTargetActions;
    dca::Key meleeBaseSizeKey;
    bool canLeap = false;
    JumpInfo leapJumpInfo;
    float meleeBaseSize = 0.0f;
    ActionList leapOnStartActions;
    ActionList leapOnCompletionActions;
    ActionList leapOnCompletionTargetActions;
};
