#include "game/gamemod/simulation/propertybags/weaponbag.h"

#include <algorithm>
#include <string>

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"

const PropertyBagKey WeaponBag::kKey{"weapon_bag"};

namespace
{
constexpr int32_t kWeaponFamilies = 10;
constexpr float kMaxValue = 10000.0f;
constexpr size_t kMaxNameLength = 255;

// A duration in seconds (0..10000) as ticks.
int32_t ReadTicks(const AttributesInterface& attributes, const char* name, float defaultSeconds)
{
    float seconds = defaultSeconds;
    prop::GetFloatWithDefault(attributes, name, 0.0f, kMaxValue, defaultSeconds, seconds);
    return SecondsToTicks()(seconds);
}

// A duration in seconds without limits, as ticks (negative ones as 0).
int32_t ReadUnlimitedTicks(const AttributesInterface& attributes, const char* name)
{
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, name, 0.0f, seconds);
    return std::max(SecondsToTicks()(seconds), 0);
}
}  // namespace

void WeaponBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    weaponFamily = prop::GetPropertyBagGroup(attributes, "weapon_family", kWeaponFamilies);
    prop::GetFloatWithDefault(attributes, "damage_hp", 0.0f, kMaxValue, 1.0f, damageHp);
    attributes.EnterTable("range");
    prop::GetFloatWithDefault(attributes, "min", 0.0f, kMaxValue, 0.0f, rangeMin);
    prop::GetFloatWithDefault(attributes, "max", rangeMin, kMaxValue, 30.0f, rangeMax);
    attributes.LeaveTable();
    ReadRangeBands("damage_courage_range_modifier", attributes, damageCourageRangeModifier,
                   kMaxValue);
    prop::GetBoolWithDefault(attributes, "is_melee", false, isMelee);
    prop::GetBoolWithDefault(attributes, "usable_with_charge", true, usableWithCharge);
    prop::GetFloatWithDefault(attributes, "suppression_radius", 0.0f, kMaxValue, 0.0f,
                              suppressionRadius);

    cooldown = ReadTicks(attributes, "cooldown", 0.5f);
    attributes.EnterTable("setup");
    setupTime = ReadUnlimitedTicks(attributes, "duration");
    attributes.LeaveTable();
    attributes.EnterTable("teardown");
    teardownTime = ReadUnlimitedTicks(attributes, "duration");
    attributes.LeaveTable();
    attributes.EnterTable("fire");
    windUp = ReadTicks(attributes, "wind_up", 0.0f);
    windDown = ReadTicks(attributes, "wind_down", 0.0f);
    attributes.LeaveTable();

    attributes.EnterTable("reload");
    attributes.EnterTable("duration");
    reloadTimeMin = ReadTicks(attributes, "min", 0.0f);
    reloadTimeMax = std::max(ReadTicks(attributes, "max", 0.0f), reloadTimeMin);
    attributes.LeaveTable();
    attributes.EnterTable("frequency");
    prop::GetIntWithDefault(attributes, "min", 0, static_cast<int32_t>(kMaxValue), 0,
                            reloadFrequencyMin);
    prop::GetIntWithDefault(attributes, "max", reloadFrequencyMin, static_cast<int32_t>(kMaxValue),
                            reloadFrequencyMin, reloadFrequencyMax);
    attributes.LeaveTable();
    attributes.LeaveTable();

    std::string burstTemplate;
    hasBurst = attributes.GetTableValue("burst_info", burstTemplate, kMaxNameLength) &&
               !burstTemplate.empty();
    burstTimeMin = 0;
    burstTimeMax = 0;
    rateOfFire = 0.0f;
    if (hasBurst)
    {
        attributes.EnterTable("burst_info");
        attributes.EnterTable("duration");
        burstTimeMin = std::max(ReadTicks(attributes, "min", 0.0f), 1);
        burstTimeMax = std::max(ReadTicks(attributes, "max", 0.0f), burstTimeMin);
        attributes.LeaveTable();
        float perSecond = 0.0f;
        prop::GetFloatWithDefault(attributes, "rate_of_fire", 0.0f, kMaxValue, 0.0f, perSecond);
        rateOfFire = PerSecondToPerTick()(perSecond);
        attributes.LeaveTable();
    }

    attributes.EnterTable("anim_table");
    prop::LoadDCAKey(attributes, "state_name", animStateName);
    attributes.LeaveTable();

    prop::GetBoolWithDefault(attributes, "attack_ground", false, attackGround);
    prop::GetBoolWithDefault(attributes, "disable_moving_firing", false, disableMovingFiring);
    prop::LoadDCAKey(attributes, "weapon_animator", weaponAnimator);

    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    attributes.EnterTable("on_kill_actions");
    attributes.EnterTable("on_self");
    LoadActionList(onKillSelfActions, attributes, registry, true);
    attributes.LeaveTable();
    attributes.EnterTable("on_target");
    LoadActionList(onKillTargetActions, attributes, registry, true);
    attributes.LeaveTable();
    attributes.LeaveTable();
}

void WeaponBag::PostLoadValidate(const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    ValidateActionList(registry, group, onKillSelfActions);
    ValidateActionList(registry, group, onKillTargetActions);
    familyBag = weaponFamily != nullptr ? Require<WeaponFamilyBag>(*weaponFamily) : nullptr;
    if (isMelee)
    {
        rangeMin = 0.0f;
    }
}

void WeaponBag::CollectDependencies(IPBGDependencyCollector& collector) const
{
    if (weaponFamily != nullptr)
    {
        collector.AddGroup(weaponFamily);
    }
}

float WeaponBag::GetDamageRate() const
{
    float frequency = static_cast<float>(reloadFrequencyMin + reloadFrequencyMax) * 0.5f;
    const float reload = static_cast<float>(reloadTimeMin + reloadTimeMax) * 0.5f;
    const float cool = static_cast<float>(cooldown);
    float cycle = 0.0f;
    float total = 0.0f;
    if (hasBurst)
    {
        const float length = static_cast<float>(burstTimeMin + burstTimeMax) * 0.5f;
        if (frequency > 0.0f)
        {
            cycle = reload + (cool + length) * frequency;
        }
        else
        {
            cycle = cool + length;
            frequency = 1.0f;
        }
        const float perTick = rateOfFire > 0.0f ? rateOfFire * damageHp : damageHp;
        total = frequency * perTick * length;
    }
    else
    {
        cycle = static_cast<float>(windUp + windDown) + cool;
        if (frequency > 0.0f)
        {
            cycle = cycle * frequency + reload;
        }
        else
        {
            frequency = 1.0f;
        }
        total = frequency * damageHp;
    }
    const float rate = cycle > 0.0f ? total / cycle * 10.0f : total;
    return rate > 0.0f ? rate : 0.0f;
}
