/*
 * Reads a weapon's area effect from its blueprint and later turns a distance from the centre into
 * damage factors. Loading fills a row of four distances and two matching rows of factors, all
 * indexed by Point; the area is read first because its outer radius bounds the distances. The
 * lookup finds the segment a distance falls in and interpolates linearly between its two ends,
 * once for courage and once for hit points.
 */
#include "game/gamemod/simulation/actions/core/weaponareaeffect.h"

#include <cmath>
#include <string>

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

namespace
{
// Bounds the distance row when there is no valid area and so no outer radius to use.
constexpr float kNoAreaMaximum = 10000.0f;
constexpr float kMaxFactor = 10000.0f;
constexpr size_t kMaxSweepNameLength = 32;
// Read in this order: distant first.
constexpr const char* kPointKeys[WeaponAreaEffect::kPointCount] = {"short", "medium", "long",
                                                                   "distant"};
constexpr size_t kReadOrder[WeaponAreaEffect::kPointCount] = {
    WeaponAreaEffect::P_Distant, WeaponAreaEffect::P_Long, WeaponAreaEffect::P_Medium,
    WeaponAreaEffect::P_Short};

// Values are stored by Point, not in the order they are read, so kPointKeys has to stay in the
// order of the enum. A missing key gives 0 at its point.
void ReadRow(AttributesInterface& attributes, const char* table, float maximum,
             std::array<float, WeaponAreaEffect::kPointCount>& row)
{
    attributes.EnterTable(table);
    for (size_t point : kReadOrder)
    {
        prop::GetFloatWithDefault(attributes, kPointKeys[point], 0.0f, maximum, 0.0f, row[point]);
    }
    attributes.LeaveTable();
}

void ReadSweep(AttributesInterface& attributes, WeaponAreaEffect& record)
{
    attributes.EnterTable("sweeping_information");
    std::string name;
    prop::GetStringWithDefault(attributes, "sweep_type", "none", kMaxSweepNameLength, name);
    record.sweepType = FindSweepType(name);
    if (record.sweepType == SM_Invalid)
    {
        prop::Warning(attributes, "Invalid sweep_type %s", name.c_str());
        record.sweepType = SM_None;
    }
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "sweep_duration", 0.0f, 100000.0f, 0.0f, seconds);
    record.sweepDuration = SecondsToTicks()(seconds);
    // Keeps type and duration consistent: a real sweep lasts at least one tick, no sweep lasts
    // none. The test is on ticks, after the conversion, so a sweep type given without a
    // sweep_duration ends up at 1 tick.
    if (record.sweepType != SM_None && record.sweepDuration < 1)
    {
        prop::Warning(attributes,
                      "sweep_type is not set to none and duration is set to 0 or less - forcing "
                      "duration to 1");
        record.sweepDuration = 1;
    }
    else if (record.sweepType == SM_None && record.sweepDuration != 0)
    {
        prop::Warning(attributes,
                      "Sweep set to none and duration is not set to 0 - forcing duration to 0");
        record.sweepDuration = 0;
    }
    attributes.LeaveTable();
}

// Between (a, va) and (b, vb); 0 when b is not beyond a.
float Interpolate(float a, float va, float b, float vb, float d)
{
    // The negated test also catches NaN ends; equal ends would divide by zero below.
    if (!(b > a))
    {
        return 0.0f;
    }
    // From (2, 1) to (4, 0.5) at d = 3 this is 1 + (-0.5 / 2) * 1 = 0.75.
    return va + (vb - va) / (b - a) * (d - a);
}

float Falloff(const std::array<float, WeaponAreaEffect::kPointCount>& distances,
              const std::array<float, WeaponAreaEffect::kPointCount>& values, float d)
{
    const float s = distances[WeaponAreaEffect::P_Short];
    const float m = distances[WeaponAreaEffect::P_Medium];
    const float l = distances[WeaponAreaEffect::P_Long];
    const float t = distances[WeaponAreaEffect::P_Distant];
    // NaN fails the comparisons below and would come out of the last interpolation as NaN.
    if (std::isnan(d) || d < 0.0f)
    {
        return 0.0f;
    }
    // Tested before the far end, so when all four distances are equal the short value wins at that
    // distance. The factor is flat up to short, and from distant outwards it stays at the distant
    // value instead of dropping to 0.
    if (d <= s)
    {
        return values[WeaponAreaEffect::P_Short];
    }
    if (d >= t)
    {
        return values[WeaponAreaEffect::P_Distant];
    }
    if (d < m)
    {
        return Interpolate(s, values[WeaponAreaEffect::P_Short], m,
                           values[WeaponAreaEffect::P_Medium], d);
    }
    if (d < l)
    {
        return Interpolate(m, values[WeaponAreaEffect::P_Medium], l,
                           values[WeaponAreaEffect::P_Long], d);
    }
    // With long = 6 at 0.25 and distant = 8 at 0, d = 7 gives 0.125.
    return Interpolate(l, values[WeaponAreaEffect::P_Long], t, values[WeaponAreaEffect::P_Distant],
                       d);
}
}  // namespace

WeaponAreaEffect::WeaponAreaEffect()
{
    terrainHit.chanceSplatOnly = 1.0f;
}

void LoadWeaponAreaEffect(AttributesInterface& attributes, WeaponAreaEffect& record,
                          ActionInfoRegistry& registry)
{
    attributes.EnterTable("area_effect");
    attributes.EnterTable("area_info");
    record.area = LoadAreaInfo(attributes);
    attributes.LeaveTable();
    const float maximum = record.area != nullptr ? record.area->outerRadius : kNoAreaMaximum;
    prop::GetFloatWithDefault(attributes, "friendly_multiplier", 0.0f, record.friendlyMultiplier);
    ReadRow(attributes, "distance", maximum, record.distances);
    ReadRow(attributes, "hp_damage", kMaxFactor, record.hpDamage);
    ReadRow(attributes, "courage_damage", kMaxFactor, record.courageDamage);
    // Left out of the blueprint this becomes 1, unlike the 0 of a record that was never loaded.
    prop::GetFloatWithDefault(attributes, "reaction_radius_mult", 0.0f, 100.0f, 1.0f,
                              record.reactionRadiusMultiplier);
    prop::GetBoolWithDefault(attributes, "start_effect_at_source", false,
                             record.startEffectAtSource);
    ReadSweep(attributes, record);
    prop::GetBoolWithDefault(attributes, "use_terrain_hit", false, record.useTerrainHit);
    LoadTerrainHitInfo(attributes, record.terrainHit);
    LoadActionListInTable(record.onDetonateActions, attributes, registry, "on_detonate_actions");
    attributes.LeaveTable();
}

AreaEffectFalloff GetAreaEffectFalloff(const WeaponAreaEffect& record, float distance,
                                       bool friendly)
{
    // Returns before the friendly multiplier, so without an area friendly units get the full
    // factors too.
    if (record.area == nullptr)
    {
        return {1.0f, 1.0f};
    }
    // The initialisers follow the member order, courage before hit points; swapping them would
    // still compile but mix up the two kinds of damage.
    AreaEffectFalloff falloff{Falloff(record.distances, record.courageDamage, distance),
                              Falloff(record.distances, record.hpDamage, distance)};
    if (friendly)
    {
        falloff.courage *= record.friendlyMultiplier;
        falloff.hitPoints *= record.friendlyMultiplier;
    }
    return falloff;
}
