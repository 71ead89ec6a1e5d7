#pragma once

// The area a weapon's hit or explosion affects ("area_effect" of a weapon blueprint): its
// shape, how hit-point and courage damage fall off from the centre, the share friendly units
// take, how the area is swept over time, the marks on the ground and the actions run on
// detonation. The weapon bag reads it while it loads; the explosion code looks up the falloff.
//
//   area_effect = { area_info = { area_type = "circle", radius = 8 },
//                   friendly_multiplier = 0,            -- friendly hits do no damage
//                   distance = { short = 2, medium = 4, long = 6, distant = 8 },
//                   hp_damage = { short = 1, medium = 0.5, long = 0.25, distant = 0 },
//                   courage_damage = { ... },
//                   reaction_radius_mult = 1, start_effect_at_source = false,
//                   sweeping_information = { sweep_type = "none", sweep_duration = 0 },
//                   use_terrain_hit = true, terrain_hit = { ... },
//                   on_detonate_actions = { ... } }

#include <array>
#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/areainfo.h"
#include "game/gamemod/simulation/actions/core/terrainhitinfo.h"

class ActionInfoRegistry;

struct WeaponAreaEffect
{
    // The points of the falloff rows, in this order.
    enum Point : size_t
    {
        P_Short = 0,
        P_Medium = 1,
        P_Long = 2,
        P_Distant = 3,
    };
    static constexpr size_t kPointCount = 4;

    WeaponAreaEffect();

    // Shared by copies of the record, never changed after loading; none when the blueprint
    // gives no valid area.
    std::shared_ptr<const AreaInfo> area;
    int32_t sweepType = SM_None;
    int32_t sweepDuration = 0;  // ticks
    std::array<float, kPointCount> distances{};
    float friendlyMultiplier = 0.0f;
    std::array<float, kPointCount> hpDamage{};
    std::array<float, kPointCount> courageDamage{};
    float reactionRadiusMultiplier = 0.0f;
    bool startEffectAtSource = false;
    bool useTerrainHit = false;
    TerrainHitInfo terrainHit;
    ActionList onDetonateActions;
};

struct AreaEffectFalloff
{
    float courage = 0.0f;
    float hitPoints = 0.0f;
};

// The sub-node "area_effect" of the current node into the record; messages name the
// blueprint and the key, and a bad value keeps its default.
void LoadWeaponAreaEffect(AttributesInterface& attributes, WeaponAreaEffect& record,
                          ActionInfoRegistry& registry);
// The factors at distance d from the centre: both 1 without an area; 0 for a negative or NaN
// distance and on a segment whose end is not beyond its start; times the friendly multiplier
// for friendly units.
AreaEffectFalloff GetAreaEffectFalloff(const WeaponAreaEffect& record, float distance,
                                       bool friendly);
