#pragma once

// A direct-fire blueprint ("direct_fire_bag", group type 28, required): what switching an
// entity's weapons to the player's aim runs, how the entity faces its aim, the cursor keys the
// interface shows, and the overheat rules of the aimed weapons.
//
//   direct_fire_bag = { target_entity = true, always_face_target_while_aiming = false,
//       on_activate_ability_self_actions = {}, on_activate_upgrade_self_actions = {},
//       on_left_click_actions = {}, ui_directfire_cursor_info = { "cursor_cool", "cursor_hot" },
//       overheat = { enable = true, heat_max = 100, heat_per_shot = 30,
//                    heat_recovery_delay = 1, heat_recovery_per_second = 20,
//                    overheat_threshold = 50, overheat_recovery_delay = 3,
//                    overheat_threshold_chance = 100, overheat_actions = {} } }

#include <cstdint>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class DirectFireBag final : public PropertyBagTemplate<DirectFireBag, BGT_DirectFire, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxCursorNameLength = 1023;

    // No cursor keys give one invalid key and a content message.
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    ActionList onActivateAbilitySelfActions;
    ActionList onActivateUpgradeSelfActions;
    ActionList onLeftClickActions;
    bool alwaysFaceTargetWhileAiming = true;
    bool alwaysTryFaceTargetWhenAimingOutOfAngle = true;
    bool targetEntity = false;  // aim orders may aim at an entity
    std::vector<dca::Key> cursorKeys;
    // "overheat"
    bool overheatEnabled = true;
    float heatMax = 0.0f;
    float heatPerShot = 0.0f;
    int32_t heatRecoveryDelay = 0;     // steps
    float heatRecoveryPerStep = 0.0f;  // read per second
    float overheatThreshold = 0.0f;
    int32_t overheatRecoveryDelay = 0;     // steps
    float overheatThresholdChance = 0.0f;  // percent
    ActionList overheatActions;
};
