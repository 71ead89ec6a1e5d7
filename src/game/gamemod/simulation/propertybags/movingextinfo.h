#pragma once

// How an entity moves ("moving_ext", group type 0, not required): top speed, acceleration,
// turning, passability and jumping.
//
//   moving_ext = {
//       speed_max = 4.5,                      -- up to 300
//       acceleration = 2, deceleration = 3,   -- up to 1000; -1 when not set
//       skid_look_ahead_time = 0.5,
//       rotation_rate = 270,                  -- degrees per second, kept in radians
//       turn_plan = "turn_plan\infantry",
//       pass_type = "passability\land",
//       orient_to_terrain = true, disable_walker_sliding = false,
//       allow_forced_combat_reverse = true, combat_hack_avoid_facing_average_squad_pos = false,
//       jumping = { enable = true, burrow_mode = false, jump_info = { ... },
//                   jump_pass_type = "passability\jumper", look_ahead_time = 2,
//                   post_obstacle_time = 0.5 },
//   }

#include <cstdint>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/jumpinfo.h"

class MovingExtInfo final : public PropertyBagTemplate<MovingExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr float kNotSet = -1.0f;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    std::string turnPlanName;                    // as the file names it
    const PropertyBagGroup* turnPlan = nullptr;  // a turn plan blueprint, or null
    float acceleration = kNotSet;
    float deceleration = kNotSet;
    float skidLookAheadTime = kNotSet;
    float fixedMovementValue = 25.0f;  // handed to the movement code as it stands
    bool orientToTerrain = true;
    bool disableWalkerSliding = false;
    bool jumpingEnabled = false;
    bool burrowMode = false;
    JumpInfo jumpInfo;
    float lookAheadTime = 2.0f;
    float postObstacleTime = 0.5f;
    int32_t passType = -1;      // a passability blueprint's id
    int32_t jumpPassType = -1;  // a passability blueprint's id
    float speedMax = 0.0f;
    float rotationRate = 0.0f;  // radians per second
    bool allowForcedCombatReverse = true;
    bool combatHackAvoidFacingAverageSquadPos = false;
};
