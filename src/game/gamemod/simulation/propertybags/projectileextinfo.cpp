/*
 * Reads a projectile's flight settings and converts them to simulation units as they are read, so
 * users of the bag see ticks and per-tick speeds. Load first picks the artillery or the missile
 * table, and the chosen reader fills only its own fields; the other kind's fields are left
 * untouched. The settings common to both kinds follow, and one of them depends on the flight kind
 * already being known. Two free helpers parse a damage mode and a set of range bands for other
 * callers.
 */
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"

#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey ProjectileExtInfo::kKey{"projectile_ext"};

namespace
{
constexpr size_t kMaxNameLength = 255;
constexpr size_t kMaxShortNameLength = 63;

// Returns the value instead of filling an output, so that a read can be scaled or converted within
// one expression.
float ReadFloat(const AttributesInterface& attributes, const char* name, float minimum,
                float maximum, float defaultValue)
{
    float value = defaultValue;
    prop::GetFloatWithDefault(attributes, name, minimum, maximum, defaultValue, value);
    return value;
}

// Reads seconds from 0 to the maximum and converts them to ticks; an absent attribute counts as 0
// seconds.
int32_t ReadTicks(const AttributesInterface& attributes, const char* name, float maximum)
{
    return SecondsToTicks()(ReadFloat(attributes, name, 0.0f, maximum, 0.0f));
}

// The range 0..1000 and the default of 30 are per second and apply before the conversion, so an
// absent speed is 30 a second, not 30 a tick.
float ReadPerTick(const AttributesInterface& attributes, const char* name)
{
    return PerSecondToPerTick()(ReadFloat(attributes, name, 0.0f, 1000.0f, 30.0f));
}

void ReadArtillery(ProjectileExtInfo& bag, AttributesInterface& attributes)
{
    // Each EnterTable needs its LeaveTable, or the common settings that Load reads afterwards
    // would be looked up inside this table.
    attributes.EnterTable("table_artillery");
    prop::GetBoolWithDefault(attributes, "hit_ground_at_target", false, bag.hitGroundAtTarget);
    bag.speedMax = ReadPerTick(attributes, "speed_max");
    bag.speedMin = ReadPerTick(attributes, "speed_min");
    bag.trajectoryHeightMax = ReadFloat(attributes, "trajectory_height_max", 0.0f, 2000.0f, 20.0f);
    // Read after the maximum height, which is its upper limit: with trajectory_height_max = 50 the
    // range here is 0..50.
    bag.trajectoryHeightMin =
        ReadFloat(attributes, "trajectory_height_min", 0.0f, bag.trajectoryHeightMax, 10.0f);
    bag.skewProgressFraction = ReadFloat(attributes, "skew_progress_fraction", 0.0f, 1.0f, 1.0f);
    bag.skewTailendSpeedFraction =
        ReadFloat(attributes, "skew_tailend_speed_fraction", 0.0f, 1.0f, 1.0f);
    attributes.LeaveTable();
}

void ReadMissile(ProjectileExtInfo& bag, AttributesInterface& attributes)
{
    attributes.EnterTable("table_missile");
    // The attribute is a percentage and the field a fraction: the default 5 is stored as 0.05.
    bag.acceleration = ReadFloat(attributes, "acceleration", 0.0f, 1000.0f, 5.0f) * 0.01f;
    bag.maxSpeed = ReadPerTick(attributes, "max_speed");
    bag.muzzleSpeed = ReadPerTick(attributes, "muzzle_speed");
    // The attribute is in degrees per second: the helper makes it per tick, and the factor, pi /
    // 180, makes it radians.
    bag.rotationSpeed = ReadPerTick(attributes, "rotation_speed") * 0.017453292f;
    std::string correction;
    prop::GetStringWithDefault(attributes, "altitude_correction", "speed_and_distance",
                               kMaxShortNameLength, correction);
    if (base::EqualsNoCase(correction, "speed_and_distance"))
    {
        bag.altitudeCorrection = ProjectileExtInfo::kSpeedAndDistance;
    }
    else if (base::EqualsNoCase(correction, "distance"))
    {
        bag.altitudeCorrection = ProjectileExtInfo::kDistance;
    }
    else if (base::EqualsNoCase(correction, "none"))
    {
        bag.altitudeCorrection = ProjectileExtInfo::kNoCorrection;
    }
    else
    {
        // A misspelt value does not fail the load; it is noted and gets the same result as an
        // absent one.
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "projectile_ext: unknown altitude_correction '%s', using "
                              "speed_and_distance",
                              correction.c_str());
        bag.altitudeCorrection = ProjectileExtInfo::kSpeedAndDistance;
    }
    prop::GetBoolWithDefault(attributes, "ignore_los", false, bag.ignoreLOS);
    attributes.LeaveTable();
    // Only an explicit rotation_speed of 0 gives a straight missile. An absent one reads as 30
    // degrees a second, so the missile turns.
    bag.flightKind = bag.rotationSpeed != 0.0f ? ProjectileExtInfo::kTurningMissile
                                               : ProjectileExtInfo::kStraightMissile;
}
}  // namespace

void ProjectileExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    std::string type;
    prop::GetStringWithDefault(attributes, "projectile_type", "missile", kMaxNameLength, type);
    if (base::EqualsNoCase(type, "artillery"))
    {
        // ReadArtillery does not set the kind, so it is set here; ReadMissile sets its own,
        // because the kind depends on the rotation speed it reads.
        flightKind = kArtillery;
        ReadArtillery(*this, attributes);
    }
    else
    {
        if (!base::EqualsNoCase(type, "missile"))
        {
            dbContent::LogMessage(
                dbContent::MT_Note, dbContent::CT_Blueprint, attributes.GetRelativeName().c_str(),
                "projectile_ext: unknown projectile_type '%s', read as a missile", type.c_str());
        }
        ReadMissile(*this, attributes);
    }
    // Static, so that the reference below has a lasting empty table to bind to when there is no
    // family manager.
    static const FamilyTable kNoFamily;
    const FamilyManager* families = FamilyManager::Instance();
    const FamilyTable& collisions =
        families != nullptr ? families->GetFamily(FamilyManager::kTypeCollisionProjectile)
                            : kNoFamily;
    std::string collision;
    prop::GetStringWithDefault(attributes, "collision_type", "", kMaxNameLength, collision);
    collisionType = FindFamilyTypeIndex(collisions, collision);
    // A negative index means the name was not found. Index 0 replaces it, so collisionType is not
    // negative after loading.
    if (collisionType < 0)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Entity '%s' - 'projectile_ext': Invalid collision type in '%s'",
                              attributes.GetRelativeName().c_str(), collision.c_str());
        collisionType = 0;
    }
    prop::GetBoolWithDefault(attributes, "ignore_terrain_when_target_valid", false,
                             ignoreTerrainWhenTargetValid);
    collisionDelay = ReadTicks(attributes, "collision_delay", 100.0f);
    deathTimer = ReadTicks(attributes, "death_timer", 100.0f);
    // This limit is 10000 seconds, against 100 for the two timers above.
    delayDetonateTime = ReadTicks(attributes, "delay_detonate_time", 10000.0f);
    prop::GetBoolWithDefault(attributes, "delay_detonate_ui_enabled", false,
                             delayDetonateUIEnabled);
    minImpactDistance = ReadFloat(attributes, "min_impact_distance", 0.0f, 20.0f, 10.0f);
    prop::GetBoolWithDefault(attributes, "min_impact_distance_ignore_walkable_surfaces", false,
                             minImpactDistanceIgnoreWalkableSurfaces);
    prop::GetBoolWithDefault(attributes, "clamp_to_world_horizontal", false,
                             clampToWorldHorizontal);
    // Relies on flightKind having been set above. For a missile the flag is switched off again and
    // an error logged, so after loading it can be true only for artillery.
    if (clampToWorldHorizontal && flightKind != kArtillery)
    {
        clampToWorldHorizontal = false;
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "clamp_to_world_horizontal should only be used for artillery "
                              "projectiles!");
    }
    std::string marker;
    prop::GetStringWithDefault(attributes, "launcher_marker", "", kMaxShortNameLength, marker);
    launcherMarker = dca::GetKey(marker);
}

// The position in kNames is the returned number, so the order of the names is part of the
// contract: "apply_damage" is at 1 and returns 1. The 3 for an unknown name is one past the last
// entry; adding a name means changing it too.
int32_t ParseDamageApplication(std::string_view text)
{
    static constexpr std::string_view kNames[] = {"simulate_weapon_hit", "apply_damage",
                                                  "set_hp_damage"};
    for (size_t i = 0; i < std::size(kNames); ++i)
    {
        if (base::EqualsNoCase(text, kNames[i]))
        {
            return static_cast<int32_t>(i);
        }
    }
    return 3;
}

void ReadRangeBands(std::string_view table, AttributesInterface& attributes,
                    std::array<float, 4>& out, float maximum)
{
    static constexpr const char* kBands[] = {"short", "medium", "long", "distant"};
    attributes.EnterTable(table);
    // The test compares before it decrements, so the body sees 3, 2, 1, 0 and the unsigned counter
    // ends the loop without a negative value. kBands must keep as many names as out has elements.
    for (size_t band = out.size(); band-- > 0;)
    {
        prop::GetFloatWithDefault(attributes, kBands[band], 0.0f, maximum, 0.0f, out[band]);
    }
    attributes.LeaveTable();
}
