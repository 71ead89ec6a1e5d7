/*
 * Fills a weapon's property bag from its blueprint table and works out its damage output. Load
 * reads the table section by section, turning seconds into ticks and building the action lists as
 * it goes. PostLoadValidate then corrects contradictory values and finishes those that depend on
 * other blueprints or on several fields, so damageHp, rangeMax and gibThreshold can differ before
 * and after it. The damage rate methods read these finished fields and therefore need both steps
 * to have run. Problems in the data are logged and loading goes on.
 */
#include "game/gamemod/simulation/propertybags/weaponbag.h"

#include <algorithm>
#include <string>

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/simmanager.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/actions/core/delayactioninfo.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"

const PropertyBagKey WeaponBag::kKey{"weapon_bag"};

namespace
{
// The group type handed to prop::GetPropertyBagGroup for "weapon_family", in the place where the
// projectile passes BGT_Entity. It is not a count of families.
constexpr int32_t kWeaponFamilies = 10;
constexpr float kMaxValue = 10000.0f;
constexpr float kFloatMax = 3.4028235e38f;
constexpr size_t kMaxTextLength = 255;
constexpr size_t kMaxReferenceLength = 1023;

// A duration in seconds within [minimum, maximum] as ticks.
int32_t ReadTicks(const AttributesInterface& attributes, const char* name, float defaultSeconds,
                  float minimum = 0.0f, float maximum = kMaxValue)
{
    float seconds = defaultSeconds;
    prop::GetFloatWithDefault(attributes, name, minimum, maximum, defaultSeconds, seconds);
    return SecondsToTicks()(seconds);
}

// A duration in seconds without limits, as ticks (negative ones as 0).
int32_t ReadUnlimitedTicks(const AttributesInterface& attributes, const char* name)
{
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, name, 0.0f, seconds);
    return std::max(SecondsToTicks()(seconds), 0);
}

float ReadFloat(const AttributesInterface& attributes, const char* name, float defaultValue)
{
    // Preset to the default so that the result is defined even if the reader leaves its output
    // argument alone.
    float value = defaultValue;
    prop::GetFloatWithDefault(attributes, name, defaultValue, value);
    return value;
}

// The limits come before the default here, while ReadTicks takes the default first. All of them
// are floats, so swapped arguments still compile.
float ReadLimited(const AttributesInterface& attributes, const char* name, float minimum,
                  float maximum, float defaultValue)
{
    float value = defaultValue;
    prop::GetFloatWithDefault(attributes, name, minimum, maximum, defaultValue, value);
    return value;
}

bool ReadBool(const AttributesInterface& attributes, const char* name, bool defaultValue)
{
    bool value = defaultValue;
    prop::GetBoolWithDefault(attributes, name, defaultValue, value);
    return value;
}

// A key read from a text of at most 255 characters: INVALID for an empty text.
dca::Key ReadTextKey(const AttributesInterface& attributes, const char* name,
                     const char* defaultText)
{
    std::string text;
    prop::GetStringWithDefault(attributes, name, defaultText, kMaxTextLength, text);
    return text.empty() ? dca::Key::INVALID : dca::GetKey(text);
}

// The child table names a template.
bool HasTemplate(const AttributesInterface& attributes, const char* table)
{
    // The value of the table itself is its template reference. A "burst_info" with an empty
    // reference therefore leaves hasBurst false, whatever fields it holds.
    std::string reference;
    return attributes.GetTableValue(table, reference, kMaxReferenceLength) && !reference.empty();
}

void Warn(const PropertyBagGroup& group, const char* text)
{
    // Logged as an error, but nothing is thrown: the caller goes on and either corrects the value
    // or keeps it. The text goes through "%s" so that a percent sign in it is not taken as a
    // format.
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, group.GetFilename().c_str(),
                          "%s", text);
}

// A delay of `ticks` running a copy of `actions`; null when the factory has none.
ActionInfo* MakeDelayedCopy(ActionInfoRegistry& registry, const ActionList& actions, int32_t ticks)
{
    // The cast gives null both when the factory returns nothing and when it returns another type,
    // so callers must test the result. The list is copied at this moment: entries added to the
    // source list later do not reach the delay.
    auto* delay = dynamic_cast<DelayActionInfo*>(
        registry.CreateActionInfo(DelayActionInfo::kTemplatePath, nullptr));
    if (delay != nullptr)
    {
        delay->delayTicks = ticks;
        delay->displayProgressBar = false;
        delay->delayedActions = actions;
    }
    return delay;
}
}  // namespace

// Gives a bag that has not been loaded the same effect names that LoadFx falls back to; the
// defaults in both places have to stay in step.
WeaponBag::WeaponBag()
{
    fx.munitionName = dca::GetKey("default");
    fx.secondaryMunitionName = fx.munitionName;
    fx.upgradeMunitionName = fx.munitionName;
    fx.swingSize = dca::GetKey("unspecified");
}

WeaponBag::Fx WeaponBag::LoadFx(const AttributesInterface& attributes)
{
    Fx fx;
    fx.actionTargetName = ReadTextKey(attributes, "fx_action_target_name", "");
    fx.tracerName = ReadTextKey(attributes, "fx_tracer_name", "");
    fx.munitionName = ReadTextKey(attributes, "fx_munition_name", "default");
    fx.secondaryMunitionName = ReadTextKey(attributes, "fx_secondary_munition_name", "default");
    fx.upgradeMunitionName = ReadTextKey(attributes, "fx_upgrade_munition_name", "default");
    fx.swingSize = ReadTextKey(attributes, "fx_swing_size", "unspecified");
    fx.tracerSpeed = ReadLimited(attributes, "fx_tracer_speed", 0.0f, kMaxValue, 0.0f);
    return fx;
}

void WeaponBag::Load(AttributesInterface& attributes, const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    owner = &group;
    // 1. Names and flags
    aimAtWindows = ReadBool(attributes, "aim_at_windows", false);
    aimAtMovingTargets = ReadBool(attributes, "aim_at_moving_targets", true);
    prop::GetIntWithDefault(attributes, "armour_penetration", 0, armourPenetration);
    std::string text;
    prop::GetStringWithDefault(attributes, "name", "", kMaxTextLength, text);
    name = text.substr(0, std::min(text.size(), kMaxNameLength));
    weaponFamily = prop::GetPropertyBagGroup(attributes, "weapon_family", kWeaponFamilies);
    prop::LoadDCAKey(attributes, "weapon_animator", weaponAnimator);
    isMelee = ReadBool(attributes, "is_melee", false);
    retreatingDamageFactor =
        ReadLimited(attributes, "dmg_to_retreating_units_modifier", 0.0f, kMaxValue, 1.0f);
    canMeleeBuildings = ReadBool(attributes, "can_melee_buildings", true);
    usableWithCharge = ReadBool(attributes, "usable_with_charge", true);

    // 2. Range and damage
    attributes.EnterTable("range");
    rangeMin = ReadLimited(attributes, "min", 0.0f, kMaxValue, 0.0f);
    // The minimum is the lower limit of the maximum, so "min" has to be read first.
    rangeMax = ReadLimited(attributes, "max", rangeMin, kMaxValue, 30.0f);
    attributes.LeaveTable();
    // Takes the "range" table by name, as the modifier calls below do with theirs, so it runs
    // after LeaveTable.
    ReadRangeBands("range", attributes, rangeDistances, kMaxValue);
    damageHp = ReadLimited(attributes, "damage_hp", 0.0f, kMaxValue, 1.0f);
    damageCourage = ReadLimited(attributes, "damage_courage", 0.0f, kMaxValue, 0.0f);
    ReadRangeBands("damage_hp_range_modifier", attributes, damageHpRangeModifier, kMaxValue);
    ReadRangeBands("damage_courage_range_modifier", attributes, damageCourageRangeModifier,
                   kMaxValue);

    // 3. Suppression, accuracy, priority, area effect
    suppressionRadius = ReadLimited(attributes, "suppression_radius", 0.0f, kMaxValue, 0.0f);
    mobAccuracyMultiplier = ReadLimited(attributes, "mob_accuracy_multiplier", 0.0f, 10.0f, 1.0f);
    targetingPriority =
        ReadLimited(attributes, "targetting_priority_priority", -kFloatMax, kFloatMax, 0.0f);
    hasAreaEffect = HasTemplate(attributes, "area_effect");
    LoadWeaponAreaEffect(attributes, areaEffect, registry);

    // 4. On-hit lists
    LoadActionListInTable(onHitActions, attributes, registry, "on_hit_actions");
    LoadActionListInTable(onHitSelfActions, attributes, registry, "on_hit_actions_self");
    LoadActionListInTable(chargeAttackActions, attributes, registry, "charge_attack");

    // 5. Special attacks
    specialAttacks.clear();
    attributes.EnterTable("special_attacks");
    const size_t attackCount = attributes.GetChildCount();
    specialAttacks.reserve(attackCount);
    for (size_t i = 0; i < attackCount; ++i)
    {
        attributes.EnterChild(i);
        SpecialAttack attack;
        prop::LoadDCAKey(attributes, "name", attack.name);
        attack.chance = ReadFloat(attributes, "chance", 0.0f);
        attack.duration = ReadTicks(attributes, "duration", 0.0f);
        LoadActionListInTable(attack.actions, attributes, registry, "actions");
        LoadActionListInTable(attack.selfActions, attributes, registry, "self_actions");
        const int32_t delay = ReadTicks(attributes, "on_hit_action_delay", 0.0f);
        if (ReadBool(attributes, "trigger_on_hit_actions", false))
        {
            // With a delay of at least one tick, the on-hit actions are wrapped in a delay action,
            // one for the target list and one for the attacker's own. Both on-hit lists must
            // already be loaded, which is why step 4 comes before this one.
            if (delay >= 1)
            {
                if (ActionInfo* info = MakeDelayedCopy(registry, onHitActions, delay))
                {
                    attack.actions.push_back(info);
                }
                if (ActionInfo* info = MakeDelayedCopy(registry, onHitSelfActions, delay))
                {
                    attack.selfActions.push_back(info);
                }
            }
            else
            {
                // Less than one tick leaves nothing to wait for, so the on-hit entries are
                // appended directly, after the attack's own actions.
                attack.actions.insert(attack.actions.end(), onHitActions.begin(),
                                      onHitActions.end());
                attack.selfActions.insert(attack.selfActions.end(), onHitSelfActions.begin(),
                                          onHitSelfActions.end());
            }
        }
        attributes.LeaveTable();
        specialAttacks.push_back(std::move(attack));
    }
    attributes.LeaveTable();

    // 6. Death type and extreme kills
    attributes.EnterTable("death_type");
    ragdollChance = ReadFloat(attributes, "ragdoll", 0.0f);
    // Still a plain chance here, despite the name. PostLoadValidate adds the ragdoll chance to
    // make it a threshold.
    gibThreshold = ReadFloat(attributes, "gibbing", 0.0f);
    attributes.LeaveTable();
    attributes.EnterTable("extreme_kills");
    extremeKills = ExtremeDeathExtInfo::ReadKillChoices(attributes);
    attributes.LeaveTable();

    // 7. Scatter, projectile, burst, effects
    attributes.EnterTable("scatter");
    scatter.Load(attributes, group.GetFilename().c_str());
    attributes.LeaveTable();

    // HasTemplate looks the table up by name from its parent, so it must be asked before
    // EnterTable moves inside.
    const bool namesProjectile = HasTemplate(attributes, "projectile_info");
    attributes.EnterTable("projectile_info");
    projectile =
        namesProjectile ? prop::GetPropertyBagGroup(attributes, "projectile", BGT_Entity) : nullptr;
    prop::GetIntWithDefault(attributes, "projectiles_per_shot", 1, 10000, 1, projectilesPerShot);
    attributes.LeaveTable();

    hasBurst = HasTemplate(attributes, "burst_info");
    // Values for a weapon without bursts, set on each load so that nothing is left over from an
    // earlier one.
    allowTracking = true;
    burstTimeMin = 0;
    burstTimeMax = 0;
    rateOfFire = 0.0f;
    if (hasBurst)
    {
        attributes.EnterTable("burst_info");
        attributes.EnterTable("duration");
        // A burst lasts at least one tick and its maximum is never below its minimum: min 0 and
        // max 0 give 1 and 1. This keeps the burst length in GetDamageRate above zero.
        burstTimeMin = std::max(ReadTicks(attributes, "min", 0.0f), 1);
        burstTimeMax = std::max(ReadTicks(attributes, "max", 0.0f), burstTimeMin);
        attributes.LeaveTable();
        // Kept per tick, so 8 shots per second are stored as 0.8. Code that needs the rate per
        // second has to multiply by 10 again, as PostLoadValidate does.
        rateOfFire =
            PerSecondToPerTick()(ReadLimited(attributes, "rate_of_fire", 0.0f, kMaxValue, 0.0f));
        allowTracking = ReadBool(attributes, "allow_tracking", true);
        attributes.LeaveTable();
    }

    attributes.EnterTable("fx");
    fx = LoadFx(attributes);
    attributes.LeaveTable();

    // 8. On-kill lists
    attributes.EnterTable("on_kill_actions");
    LoadActionListInTable(onKillSelfActions, attributes, registry, "on_self");
    LoadActionListInTable(onKillTargetActions, attributes, registry, "on_target");
    attributes.LeaveTable();

    // 9. Behaviour, moving, the cycle
    attributes.EnterTable("behaviour");
    attackGround = ReadBool(attributes, "attack_ground", false);
    pointBlank = ReadBool(attributes, "point_blank", false);
    updateTargetPerBurst = ReadBool(attributes, "update_target_per_burst", false);
    alwaysSetup = ReadBool(attributes, "always_setup", false);
    allowAutomaticSetup = ReadBool(attributes, "allow_automatic_setup", true);
    instantResponse = ReadBool(attributes, "is_instant_response_weapon", false);
    attributes.LeaveTable();
    attributes.EnterTable("moving");
    disableMovingFiring = ReadBool(attributes, "disable_moving_firing", false);
    movingAccuracyMultiplier =
        ReadLimited(attributes, "accuracy_multiplier", 0.0f, kMaxValue, 1.0f);
    attributes.LeaveTable();
    cooldown = ReadTicks(attributes, "cooldown", 0.5f);
    recoveryStandupTime = ReadTicks(attributes, "recovery_standup_time", 1.0f, 0.0f, 10.0f);
    attributes.EnterTable("setup");
    setupTime = ReadUnlimitedTicks(attributes, "duration");
    // The default of -1 is converted to radians too and becomes about -0.017, so a rate that was
    // not given can be told by its sign but not by comparing with -1.
    setupRotationRate = DegreesPerSecToRadiansPerSec()(
        ReadLimited(attributes, "rotation_rate", -1.0f, kMaxValue, -1.0f));
    attributes.LeaveTable();
    attributes.EnterTable("setup_ui");
    useSetupArc = ReadBool(attributes, "use_setup_arc", true);
    attributes.LeaveTable();
    attributes.EnterTable("teardown");
    teardownTime = ReadUnlimitedTicks(attributes, "duration");
    attributes.LeaveTable();
    // Tested once both times are known. A setup of 0 with a teardown of 20 ticks becomes a setup
    // of 1 tick, and the teardown stays as read.
    if (teardownTime > 0 && setupTime == 0)
    {
        Warn(group, "A zero setup time with a non-zero teardown time is illegal.");
        setupTime = 1;
    }
    attributes.EnterTable("fire");
    windUp = ReadTicks(attributes, "wind_up", 0.0f);
    windDown = ReadTicks(attributes, "wind_down", 0.0f);
    postIdleDelay = ReadTicks(attributes, "post_idle_delay", 0.0f);
    attributes.LeaveTable();
    attributes.EnterTable("reload");
    attributes.EnterTable("duration");
    reloadTimeMin = ReadTicks(attributes, "min", 0.0f);
    // A maximum below the minimum is raised to it: min 3 and max 1 seconds give 3 seconds for
    // both.
    reloadTimeMax = std::max(ReadTicks(attributes, "max", 0.0f), reloadTimeMin);
    attributes.LeaveTable();
    attributes.EnterTable("frequency");
    prop::GetIntWithDefault(attributes, "min", 0, static_cast<int32_t>(kMaxValue), 0,
                            reloadFrequencyMin);
    // The minimum serves as lower limit and as default, so a table that gives only "min" has a
    // fixed frequency and RollReloadFrequency needs no draw.
    prop::GetIntWithDefault(attributes, "max", reloadFrequencyMin, static_cast<int32_t>(kMaxValue),
                            reloadFrequencyMin, reloadFrequencyMax);
    attributes.LeaveTable();
    attributes.LeaveTable();

    // 10. LOS and tracking
    ignoreLOS = ReadBool(attributes, "ignore_los", false);
    attributes.EnterTable("tracking");
    attributes.EnterTable("normal");
    // Only the two speeds are converted, to a rate per tick. The angle limits and rest angles
    // below are stored as written in the table.
    tracking.speedHorizontal =
        PerSecondToPerTick()(ReadLimited(attributes, "speed_horizontal", 0.0f, kMaxValue, 360.0f));
    tracking.speedVertical =
        PerSecondToPerTick()(ReadLimited(attributes, "speed_vertical", 0.0f, kMaxValue, 90.0f));
    tracking.maxLeft = ReadLimited(attributes, "max_left", -180.0f, 180.0f, -180.0f);
    tracking.maxRight = ReadLimited(attributes, "max_right", -180.0f, 180.0f, 180.0f);
    tracking.maxUp = ReadLimited(attributes, "max_up", -90.0f, 90.0f, 90.0f);
    tracking.maxDown = ReadLimited(attributes, "max_down", -90.0f, 90.0f, -90.0f);
    tracking.restHorizontal = ReadLimited(attributes, "rest_horizontal", -90.0f, 90.0f, -90.0f);
    tracking.restVertical = ReadLimited(attributes, "rest_vertical", -90.0f, 90.0f, -90.0f);
    attributes.LeaveTable();
    // The table gives the whole cone and the bag keeps half of it: the default of 3 is stored as
    // 1.5.
    fireConeHalfAngle = ReadLimited(attributes, "fire_cone_angle", 0.0f, 360.0f, 3.0f) * 0.5f;
    attributes.LeaveTable();

    // 11. Animation
    attributes.EnterTable("anim_table");
    animStateName = ReadTextKey(attributes, "state_name", "");
    trackHorizontal = ReadTextKey(attributes, "track_horizontal", "");
    trackVertical = ReadTextKey(attributes, "track_vertical", "");
    trackHorizontalSpeed = ReadTextKey(attributes, "track_horizontal_speed", "");
    trackVerticalSpeed = ReadTextKey(attributes, "track_vertical_speed", "");
    visibilityName = ReadTextKey(attributes, "visibility_name", "");
    trackWhenIdle = ReadBool(attributes, "track_when_idle", true);
    firingCrouchChance = ReadLimited(attributes, "firing_crouch_chance", 0.0f, 1.0f, 0.0f);
    // -1 marks a weapon that never crouches to fire; its delay is not read at all. Otherwise the
    // delay is at least 0.1 seconds.
    firingCrouchDelay = firingCrouchChance > 0.0f
                            ? ReadTicks(attributes, "firing_crouch_delay", 0.1f, 0.1f, kMaxValue)
                            : -1;
    attributes.EnterTable("on_equip");
    onEquipStateMachine = ReadTextKey(attributes, "on_equip_state_machine", "");
    onEquipValue = ReadTextKey(attributes, "on_equip_value", "");
    onUnequipValue = ReadTextKey(attributes, "on_unequip_value", "");
    attributes.LeaveTable();
    attributes.LeaveTable();

    // 12. Sync kills
    LoadSyncKillList(attributes, "sync_kills", syncKills);

    // 13. On-hit buffs, compiled into the on-hit lists
    LoadOnHitBuffs(attributes);
    // Needs the on-hit lists from step 4. The special attacks took their copies in step 5, before
    // this call, while the validation of the on-hit lists in PostLoadValidate comes after it.
    InstallWeaponBuffList(onHitBuffs, onHitActions, onHitSelfActions, group.GetFilename());
}

void WeaponBag::LoadOnHitBuffs(AttributesInterface& attributes)
{
    LoadWeaponBuffList(onHitBuffs, attributes);
}

// Must run once after each Load. It changes fields in place, so a second run on the same values
// would scale the burst damage, add the range buffer and add the ragdoll chance again.
void WeaponBag::PostLoadValidate(const PropertyBagGroup& group)
{
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    if (isMelee && rangeMin > 0.0f)
    {
        Warn(group, "Weapon 'range.min' should be 0.0 for melee weapons - resetting to 0.0.");
        rangeMin = 0.0f;
    }
    ValidateActionList(registry, group, onKillSelfActions);
    ValidateActionList(registry, group, onKillTargetActions);
    if (projectile != nullptr)
    {
        if (!projectile->IsLoadComplete() || Query<ProjectileExtInfo>(*projectile) == nullptr)
        {
            Warn(group, "Projectiles must have a 'projectile_ext'!");
        }
        // A weapon with a projectile keeps no tracer speed; the value from the table is dropped
        // even when the projectile lacks its extension.
        if (fx.tracerSpeed > 0.0f)
        {
            Warn(group,
                 "fx_tracer_speed is greater than 0 and a projectile is present.  Forcing "
                 "fx_tracer_speed to 0");
            fx.tracerSpeed = 0.0f;
        }
    }
    if (mobAccuracyMultiplier <= 0.0f)
    {
        Warn(group, "mob_accuracy_multiplier needs to be greater than 0.0!");
    }
    if (hasBurst)
    {
        // Turns damage per second of firing into damage per shot, at ten ticks to a second. With
        // damage_hp 40 and 8 shots per second, rateOfFire is 0.8, perShot is 1/8 and damageHp
        // becomes 5. A rate of zero leaves the damage as it was.
        const float perShot = rateOfFire > 0.0f ? 1.0f / (rateOfFire * 10.0f) : 1.0f;
        damageHp *= perShot;
        damageCourage *= perShot;
    }
    ValidateActionList(registry, group, onHitActions);
    ValidateActionList(registry, group, onHitSelfActions);
    ValidateActionList(registry, group, chargeAttackActions);
    for (SpecialAttack& attack : specialAttacks)
    {
        ValidateActionList(registry, group, attack.actions);
        ValidateActionList(registry, group, attack.selfActions);
    }
    ValidateActionList(registry, group, areaEffect.onDetonateActions);
    // May stay null after the error below, so code that uses familyBag has to allow for that.
    familyBag = weaponFamily != nullptr ? RequireWeaponFamilyBag(*weaponFamily) : nullptr;
    if (familyBag == nullptr)
    {
        dbContent::LogMessage(
            dbContent::MT_Error, dbContent::CT_Blueprint, group.GetFilename().c_str(),
            "weapon_family is not valid in weapon %s", group.GetFilename().c_str());
    }
    const PropertyBagGroup* tuning = GetTuningGroup();
    const ModTuning::CombatInfo* combat = tuning != nullptr && tuning->IsLoadComplete()
                                              ? Query<ModTuning::CombatInfo>(*tuning)
                                              : nullptr;
    if (combat != nullptr)
    {
        // Added whether or not the weapon is melee: a maximum of 30 with a buffer of 2 becomes 32.
        // The distances in rangeDistances are not moved with it.
        rangeMax += combat->meleeMaxDistanceBuffer;
    }
    else
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint, "ModTuning::CombatInfo",
                              "ModTuning::GetCombatInfo tuning table is missing.");
    }
    // Chances that sum to more than 1 are scaled to sum to 1, then made cumulative. Ragdoll 0.9
    // and gibbing 0.6 become 0.6 and 0.4, and gibThreshold ends at 1. The scaling must come first,
    // as it needs the two separate chances.
    const float deathSum = ragdollChance + gibThreshold;
    if (deathSum > 1.0f)
    {
        ragdollChance /= deathSum;
        gibThreshold /= deathSum;
    }
    gibThreshold += ragdollChance;
    onHitHelpText.clear();
    onHitDrawbackText.clear();
    CollectBuffHelpTexts(onHitHelpText, onHitBuffs, {});
    CollectBuffDrawbackHelpTexts(onHitDrawbackText, onHitBuffs, {});
    for (SyncKillInfo& kill : syncKills)
    {
        ValidateActionList(registry, group, kill.actionsToRun);
    }
}

// A weapon may have no family or projectile, so null groups are left out. The lists are passed by
// address, even when empty.
void WeaponBag::CollectDependencies(IPBGDependencyCollector& collector) const
{
    if (weaponFamily != nullptr)
    {
        collector.AddGroup(weaponFamily);
    }
    collector.AddActionList(&onHitActions);
    collector.AddActionList(&onHitSelfActions);
    collector.AddActionList(&chargeAttackActions);
    if (projectile != nullptr)
    {
        collector.AddGroup(projectile);
    }
    collector.AddActionList(&onKillSelfActions);
    collector.AddActionList(&onKillTargetActions);
    collector.AddActionList(&areaEffect.onDetonateActions);
}

// Melee weapons count only wind-up, wind-down and cooldown, leaving reloads and bursts out. Damage
// 30 over 3 + 2 + 5 ticks gives 30 / 10 * 10 = 30 per second. With a cycle of zero the damage of
// one hit is returned. Other weapons use GetDamageRate.
float WeaponBag::GetEffectiveDamageRate() const
{
    if (!isMelee)
    {
        return GetDamageRate();
    }
    const int32_t cycle = windDown + windUp + cooldown;
    return cycle > 0 ? damageHp / static_cast<float>(cycle) * 10.0f : damageHp;
}

// The index must be below the number of special attacks; it is not checked, and is not used when
// boringMelee is set.
float WeaponBag::GetSpecialAttackChance(size_t index, bool boringMelee) const
{
    return boringMelee ? 0.0f : specialAttacks[index].chance;
}

// With 3 and 6 the result is 3, 4 or 5. Equal limits return before the draw, so the random stream
// does not advance for such a weapon; changing that would shift the draws that follow.
int32_t WeaponBag::RollReloadFrequency(SimManager& sim) const
{
    if (reloadFrequencyMin == reloadFrequencyMax)
    {
        return reloadFrequencyMin;
    }
    // The draw never yields the maximum itself: GetRandMax answers below its bound.
    return reloadFrequencyMin + static_cast<int32_t>(sim.GetRandMax(
                                    static_cast<uint32_t>(reloadFrequencyMax - reloadFrequencyMin),
                                    FourLetterID("RLOD")));
}

// Average damage per second over a whole cycle of shots or bursts plus one reload, from the
// midpoints of the ranges. A frequency of zero means no reload: the cycle is then a single shot or
// burst.
float WeaponBag::GetDamageRate() const
{
    float frequency = static_cast<float>(reloadFrequencyMin + reloadFrequencyMax) * 0.5f;
    const float reload = static_cast<float>(reloadTimeMin + reloadTimeMax) * 0.5f;
    const float cool = static_cast<float>(cooldown);
    float cycle = 0.0f;
    float total = 0.0f;
    if (hasBurst)
    {
        // For a burst weapon the frequency counts bursts, and the wind times are not included.
        // With damageHp 5, rateOfFire 0.8, a burst of 20 ticks, a cooldown of 20 and no reload,
        // the total is 80 over 40 ticks, which comes to 20 per second.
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
        // With wind times of 1 + 1, cooldown 8, frequency 4 and reload 20, the cycle is 10 * 4 +
        // 20 = 60 ticks. Damage 15 gives a total of 60, so the rate is 10 per second.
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
    // The cycle is in ticks, hence the factor 10 for a rate per second. An empty cycle would
    // divide by zero, so the total is used as it is.
    const float rate = cycle > 0.0f ? total / cycle * 10.0f : total;
    return rate > 0.0f ? rate : 0.0f;
}
