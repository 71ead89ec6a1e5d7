#pragma once

// A fired projectile ("projectile_ext", group type 0, not required): whether it flies as
// artillery (a ballistic arc) or as a missile (accelerating and steering), its collision class,
// timers, impact distance and launch marker. Speeds are kept per tick, times in ticks.
//
//   projectile_ext = {
//       projectile_type = "artillery",        -- or "missile" (the default)
//       table_artillery = { speed_max = 30, speed_min = 30, trajectory_height_max = 20,
//                           trajectory_height_min = 10, hit_ground_at_target = false },
//       table_missile = { acceleration = 5, max_speed = 30, muzzle_speed = 30,
//                         rotation_speed = 30, altitude_correction = "speed_and_distance" },
//       collision_type = "shell",             -- "type_collision_projectile"
//       death_timer = 10, min_impact_distance = 10, launcher_marker = "muzzle",
//   }
//
// An unknown projectile type is read as a missile, an unknown altitude correction as
// "speed_and_distance", each with a warning.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/dcakey.h"

class ProjectileExtInfo final : public PropertyBagTemplate<ProjectileExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    enum FlightKind : int32_t
    {
        kArtillery = 0,
        kTurningMissile = 1,
        kStraightMissile = 2,
    };
    enum AltitudeCorrection : int32_t
    {
        kSpeedAndDistance = 0,
        kDistance = 1,
        kNoCorrection = 2,
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    int32_t deathTimer = 0;
    int32_t delayDetonateTime = 0;
    int32_t collisionDelay = 0;
    bool delayDetonateUIEnabled = false;
    dca::Key launcherMarker;
    int32_t collisionType = 0;  // index in "type_collision_projectile"
    bool ignoreTerrainWhenTargetValid = false;
    float minImpactDistance = 10.0f;
    bool minImpactDistanceIgnoreWalkableSurfaces = false;
    bool clampToWorldHorizontal = false;
    int32_t flightKind = kTurningMissile;

    // Artillery
    bool hitGroundAtTarget = false;
    float trajectoryHeightMin = 0.0f;
    float trajectoryHeightMax = 0.0f;
    float speedMin = 0.0f;
    float speedMax = 0.0f;
    float skewProgressFraction = 0.0f;
    float skewTailendSpeedFraction = 0.0f;

    // Missile
    int32_t altitudeCorrection = kSpeedAndDistance;
    float acceleration = 0.0f;   // a fraction
    float rotationSpeed = 0.0f;  // radians per tick
    float muzzleSpeed = 0.0f;
    float maxSpeed = 0.0f;
    bool ignoreLOS = false;
};

// "simulate_weapon_hit" 0, "apply_damage" 1, "set_hp_damage" 2 (ignoring case); 3 otherwise.
int32_t ParseDamageApplication(std::string_view text);

// The four range bands of the table `table`: "short", "medium", "long" and "distant" (each
// 0..maximum, default 0) into out[0..3]; read from the farthest band in.
void ReadRangeBands(std::string_view table, AttributesInterface& attributes,
                    std::array<float, 4>& out, float maximum);
