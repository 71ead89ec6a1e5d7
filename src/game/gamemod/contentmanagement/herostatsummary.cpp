/*
 * Builds a hero's stat figures by folding blueprint data into one HeroStatSummary. Additions go
 * into a figure and multiplications into the multiplier beside it, so the two are never combined
 * here. BuildHeroStatSummary drives the work: levelling rows, two passes over the available
 * wargear that share one set of simulation variables, the armour curve, hardpoint weapons,
 * always-on abilities and finally upgrades. Action trees, modifier lists and weapons each have a
 * fold method that the later stages reuse. The order matters in two places: the second wargear
 * pass reads variables set by the first, and the armour curve reads the armour summed before it.
 */
#include "game/gamemod/contentmanagement/herostatsummary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/levelinglookups.h"
#include "game/gamemod/simulation/actions/requirementaction.h"
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"
#include "game/gamemod/simulation/actions/specialattackaction.h"
#include "game/gamemod/simulation/actions/targetaction.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/attributepoints.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/levelingextinfo.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"
#include "game/gamemod/simulation/propertybags/squadabilityextinfo.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"

namespace
{
// Modifier kinds the summary reads, by family.
constexpr uint32_t kHealthMaximum = 0;
constexpr uint32_t kHealthRegeneration = 1;
constexpr uint32_t kDefence = 46;
// Kind numbers are unique only within a family: 14 is the energy maximum on a squad and melee
// damage on a weapon. Fold therefore checks the family before it looks at the kind.
constexpr uint32_t kEnergyMaximum = 14;
constexpr uint32_t kEnergyRegeneration = 12;
constexpr uint32_t kWeaponAccuracy = 5;
constexpr uint32_t kWeaponDamage = 7;
constexpr uint32_t kMeleeDamage = 14;
constexpr uint32_t kRangedDamage = 15;

// Weapon times are stored in ticks, ten to the second, so 30 ticks become 3 seconds.
constexpr float kSecondsPerTick = 0.1f;

// An armour addition: the value truncated toward zero, kept within the 32-bit range (NaN adds
// nothing).
int32_t TruncateArmour(float value)
{
    // This test has to come before the clamp, because std::clamp hands NaN through and converting
    // NaN to an integer is undefined.
    if (std::isnan(value))
    {
        return 0;
    }
    constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
    // The clamp keeps the conversion defined for huge values and infinities. The cast then drops
    // the fraction, so 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int32_t>(std::clamp(value, -kLimit, kLimit));
}

// Armour sums saturate instead of wrapping.
int32_t AddArmour(int32_t armour, int64_t amount)
{
    // The sum is formed in 64 bits so that it can pass the 32-bit limits before being cut back:
    // 2147483647 plus 1 stays 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{armour} + amount,
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Sorts one modifier into the summary by application type, target family and kind, in that order.
// A combination without a branch leaves the summary unchanged.
void Fold(const Modifier& modifier, HeroStatSummary& summary)
{
    const int32_t usage = modifier.GetUsageType();
    if (usage != Modifier::UT_Addition && usage != Modifier::UT_Multiplication)
    {
        return;
    }
    const bool add = usage == Modifier::UT_Addition;
    const float value = modifier.GetValue();
    // Sums and products are kept apart, so the order of modifiers does not matter beyond float
    // rounding: +100, times 1.5, +50 leaves a sum of 150 and a multiplier of 1.5 in any order.
    const auto apply = [add, value](float& sum, float& multiplier)
    { add ? sum += value : multiplier *= value; };

    const int32_t application = modifier.GetApplicationType();
    const int32_t family = modifier.GetTargetFamily();
    const uint32_t kind = modifier.GetKindIndex();
    if (application == Modifier::AT_Entity && family == Modifier::TF_Entity)
    {
        switch (kind)
        {
            case kHealthMaximum:
                apply(summary.health, summary.healthMult);
                break;
            case kHealthRegeneration:
                apply(summary.healthRegen, summary.healthRegenMult);
                break;
            case kDefence:
                // Armour is an integer and cannot go through the float helper. Each addition is
                // truncated on its own, so two modifiers of +0.6 add nothing, where their sum of
                // 1.2 would have added 1.
                if (add)
                {
                    summary.armour = AddArmour(summary.armour, TruncateArmour(value));
                }
                else
                {
                    summary.armourMult *= value;
                }
                break;
            default:
                break;
        }
    }
    else if (application == Modifier::AT_Squad && family == Modifier::TF_Squad)
    {
        switch (kind)
        {
            case kEnergyMaximum:
                apply(summary.energy, summary.energyMult);
                break;
            case kEnergyRegeneration:
                apply(summary.energyRegen, summary.energyRegenMult);
                break;
            default:
                break;
        }
    }
    else if ((application == Modifier::AT_Weapon || application == Modifier::AT_Squad) &&
             family == Modifier::TF_Weapon)
    {
        // Squad-applied modifiers reach this switch only when they target weapons; those that
        // target the squad itself were taken by the branch above.
        switch (kind)
        {
            // General damage counts for both kinds of weapon, so one modifier is applied to the
            // ranged and the melee pair.
            case kWeaponDamage:
                apply(summary.rangedDamage, summary.rangedDamageMult);
                apply(summary.meleeDamage, summary.meleeDamageMult);
                break;
            case kMeleeDamage:
                apply(summary.meleeDamage, summary.meleeDamageMult);
                break;
            case kRangedDamage:
                apply(summary.rangedDamage, summary.rangedDamageMult);
                break;
            case kWeaponAccuracy:
                // The summary holds only a multiplier for accuracy and has no sum an addition
                // could go into.
                if (!add)
                {
                    summary.rangedModifierMult *= value;
                }
                break;
            default:
                break;
        }
    }
}

// The two on-equip lists of an item, entity actions first.
std::array<const ActionList*, 2> OnEquipLists(const Wargear& wargear)
{
    // The pointers refer to the lists inside the wargear bag, so the array must not outlive it.
    return {&wargear.onEquipEntityActions, &wargear.onEquipSquadActions};
}

// The hero's attribute levels: the points its squad levelling allocates at its level by the
// survival-mode allocation set; none without levelling data.
AttributePoints DeriveAttributeLevels(const PropertyBagGroup& hero, int32_t level,
                                      const LevelXPTable* table)
{
    AttributePoints levels;
    const SquadLevelingExtInfo* leveling = QuerySquadLevelingExtInfo(hero);
    if (leveling != nullptr)
    {
        // The level is raised to at least 0 before the cast, since -1 as an unsigned number would
        // be 4294967295. Without a level table the level-zero table stands in.
        GetAutoAllocatedAttributePoints(*leveling, ModSetup::kSurvivalTypes,
                                        table != nullptr ? *table : GetLevelZeroTable(), levels,
                                        static_cast<uint32_t>(std::max(level, 0)));
    }
    return levels;
}
}  // namespace

const PropertyBagGroup* GetHeroLoadoutUnit(const PropertyBagGroup* hero)
{
    const auto* loadout = QueryOfGroupType<SquadLoadoutExtInfo>(hero);
    return loadout != nullptr ? loadout->GetUnitEBP(0) : nullptr;
}

void HeroStatSummary::FoldModifiers(const std::vector<const Modifier*>& modifiers)
{
    for (const Modifier* modifier : modifiers)
    {
        if (modifier != nullptr)
        {
            Fold(*modifier, *this);
        }
    }
}

// Picks the branch by the action's dynamic type. A null action fails each cast and so adds
// nothing. Requirement actions have no branch here because their sub-actions depend on variables;
// FoldRequirementActions handles them.
void HeroStatSummary::FoldAction(const ActionInfo* action)
{
    if (const auto* apply = dynamic_cast<const ApplyModifiersAction*>(action))
    {
        FoldModifiers(apply->modifiers);
    }
    else if (const auto* target = dynamic_cast<const TargetAction*>(action))
    {
        // Whom the action targets is not looked at; its children are folded as if they applied to
        // the hero.
        FoldActions(target->subactions);
    }
    else if (const auto* special = dynamic_cast<const SpecialAttackAction*>(action))
    {
        // A negative chance is the marker that removes an override: no chance of its own.
        if (special->overrideChance > 0.0f)
        {
            specialAttackChance += special->overrideChance;
        }
    }
}

void HeroStatSummary::FoldActions(const ActionList& actions)
{
    for (const ActionInfo* action : actions)
    {
        FoldAction(action);
    }
}

void HeroStatSummary::FoldWeapon(const WeaponBag& weapon)
{
    // The three tick counts are added in 64 bits so that large values cannot overflow before the
    // conversion to float.
    const auto swing =
        static_cast<float>(int64_t{weapon.windUp} + weapon.windDown + weapon.cooldown);
    if (weapon.isMelee)
    {
        meleeDamage += weapon.damageHp;
        // Melee cycles add up over the weapons, just as their damage does, whereas the ranged
        // cycle further down is overwritten by each weapon.
        meleeCycleSeconds += swing * kSecondsPerTick;
        return;
    }
    rangedDamage += weapon.damageHp;
    if (weapon.familyBag != nullptr)
    {
        rangedDamageTypeValue += weapon.familyBag->weaponSpeedUI;
    }
    float cycle = swing;
    // The midpoint of the reload frequency range, used as the number of swings between two
    // reloads.
    const float frequency =
        static_cast<float>(int64_t{weapon.reloadFrequencyMin} + weapon.reloadFrequencyMax) * 0.5f;
    if (frequency > 0.0f)
    {
        // A full cycle is all swings up to the reload plus the average reload time. With a swing
        // of 5 ticks, a frequency of 4 to 6 and a reload of 20 to 30 ticks this is 5 * 5 + 25 = 50
        // ticks, or 5 seconds. With a frequency of zero the cycle stays one swing, 0.5 seconds.
        cycle = cycle * frequency +
                static_cast<float>(int64_t{weapon.reloadTimeMin} + weapon.reloadTimeMax) * 0.5f;
    }
    rangedCycleSeconds = cycle * kSecondsPerTick;
    // The floor of 1 applies after each weapon. A rate of fire of 0.05 lifts a score of 0 to 1,
    // not 0.5, and a following weapon with rate 2 brings it to 21.
    rangedRangeScore = std::max(1.0f, rangedRangeScore + 10.0f * weapon.rateOfFire);
}

void HeroStatSummary::FoldWeapons(const std::vector<const PropertyBagGroup*>& weapons)
{
    for (const PropertyBagGroup* group : weapons)
    {
        if (const WeaponBag* weapon = QueryOfGroupType<WeaponBag>(group))
        {
            FoldWeapon(*weapon);
        }
    }
}

void HeroStatSummary::FoldLevelRows(const LevelingExtInfo& rows, const AttributePoints& levels)
{
    // An empty table has no row to refer to, so the figures stay as they are.
    if (rows.rows.empty())
    {
        return;
    }
    // Each attribute picks its own row, so a hero with health 5 and energy 2 takes health figures
    // from one row and energy figures from another.
    const AttribLevelRow& healthRow = rows.GetAttribLevel(levels.Get(AttributePoints::kHealth));
    health += healthRow.health;
    healthRegen += healthRow.healthRegeneration;
    const AttribLevelRow& energyRow = rows.GetAttribLevel(levels.Get(AttributePoints::kEnergy));
    energy += energyRow.energy;
    energyRegen += energyRow.energyRegeneration;
    // The row values are factors and are multiplied in, which lets them stack with the multipliers
    // of modifiers.
    meleeDamageMult *= rows.GetAttribLevel(levels.Get(AttributePoints::kMelee)).meleeDamageModifier;
    rangedDamageMult *=
        rows.GetAttribLevel(levels.Get(AttributePoints::kRanged)).rangedDamageModifier;
}

void HeroStatSummary::FoldWargear(const Wargear& wargear, const PropertyBagGroup* hero,
                                  SimVarCont& variables)
{
    armour = AddArmour(armour, wargear.defence);
    if (wargear.kind == kWargearWeapon)
    {
        FoldWeapons(wargear.GetWeapons(hero));
    }
    FoldModifiers(wargear.ownerModifiers);
    for (const ActionList* list : OnEquipLists(wargear))
    {
        // Entity actions run before squad actions. The order counts for variables, since a later
        // operation works on what an earlier one left.
        for (const ActionInfo* action : *list)
        {
            FoldAction(action);
            // FoldAction gives a set-variable action no figure of its own; its effect is on the
            // variables that FoldRequirementActions tests later.
            if (const auto* setVariable = dynamic_cast<const SetSimVarActionInfo*>(action))
            {
                ApplySimVarOperation(*setVariable, variables);
            }
        }
    }
}

void HeroStatSummary::FoldRequirementActions(const Wargear& wargear, const SimVarCont& variables)
{
    // The record carries only the variables, so the requirements are judged on them without a
    // world behind them.
    PrerequisiteRecord record;
    record.simVars = &variables;
    for (const ActionList* list : OnEquipLists(wargear))
    {
        for (const ActionInfo* action : *list)
        {
            const auto* requirement = dynamic_cast<const RequirementAction*>(action);
            if (requirement != nullptr &&
                CheckPrerequisiteListForRecord(requirement->requirements, record, 0,
                                               Prerequisite::kReasonUsage))
            {
                FoldActions(requirement->subactions);
            }
        }
    }
}

void HeroStatSummary::ApplyArmourCurve(const ModTuning::CombatInfo& combat)
{
    // The magnitude is taken in 64 bits because the absolute value of the lowest 32-bit integer,
    // 2147483648, does not fit in 32 bits. It is then capped at 2147483647.
    const int64_t magnitude =
        std::min<int64_t>(std::abs(int64_t{armour}), std::numeric_limits<int32_t>::max());
    // The curve is given the magnitude, so the sign of the armour survives only in this choice of
    // scale.
    const float scale = armour < 0 ? combat.minimumMitigation : combat.maximumMitigation;
    damageReduction +=
        ComputeArmourMitigation(static_cast<int32_t>(magnitude), 0, scale,
                                combat.maximumEffectiveDefence, combat.mitigationCurveFactor);
}

void BuildHeroStatSummary(const HeroStatSources& sources, HeroStatSummary& summary)
{
    // The reset comes first, so a reused summary carries nothing over, and an early return leaves
    // the starting values.
    summary.Reset();
    if (sources.hero == nullptr || sources.hero->GetType() != BGT_Squad)
    {
        return;
    }
    const PropertyBagGroup& hero = *sources.hero;
    const PropertyBagGroup* unit = GetHeroLoadoutUnit(&hero);

    // Levelling and wargear.
    if (const LevelingExtInfo* rows = unit != nullptr ? GetLevelingExtInfo(*unit) : nullptr)
    {
        summary.FoldLevelRows(*rows,
                              DeriveAttributeLevels(hero, sources.level, sources.levelTable));
    }
    // One set of variables serves all items, so an item can meet a requirement through a variable
    // that another item sets.
    SimVarCont variables;
    for (const PropertyBagGroup* item : sources.availableWargear)
    {
        if (const Wargear* wargear = QueryWargearBag(item))
        {
            summary.FoldWargear(*wargear, &hero, variables);
        }
    }
    // This needs a pass of its own after the first: if item A requires a variable that item B sets
    // further down the list, a single pass would test A too early.
    for (const PropertyBagGroup* item : sources.availableWargear)
    {
        if (const Wargear* wargear = QueryWargearBag(item))
        {
            summary.FoldRequirementActions(*wargear, variables);
        }
    }
    if (sources.combat != nullptr)
    {
        // The curve works on the armour sum of the wargear passes, without armourMult. Armour
        // folded after this point changes the armour figure but not the damage reduction.
        summary.ApplyArmourCurve(*sources.combat);
    }
    if (const CombatExtInfo* combat = unit != nullptr ? QueryCombatExtInfo(*unit) : nullptr)
    {
        for (const CombatExtInfo::HardpointInfo& hardpoint : combat->hardpoints)
        {
            for (const CombatExtInfo::WeaponEntry& entry : hardpoint.weapons)
            {
                // The hardpoint weapons come on top of any weapons the wargear contributed.
                summary.FoldWeapons({entry.weapon});
            }
        }
    }

    // Always-on abilities.
    if (const SquadAbilityExtInfo* abilities = QuerySquadAbilityExtInfo(hero))
    {
        for (const PropertyBagGroup* group : abilities->abilities)
        {
            const AbilityBag* ability = QueryOfGroupType<AbilityBag>(group);
            // Abilities with another activation depend on play, so only always-on ones count
            // towards standing figures.
            if (ability != nullptr && ability->activation == AbilityBag::AA_AlwaysOn)
            {
                summary.FoldActions(ability->startSelfActions);
            }
        }
    }

    // The upgrades the hero's levelling makes available.
    const AttributePoints none;
    std::vector<const PropertyBagGroup*> upgrades;
    // Upgrades are collected from the hero's real attribute points, with an empty set as fallback,
    // while the levelling rows above used automatically allocated ones.
    CollectLevelUpgrades(&hero, &hero, sources.level,
                         sources.attributePoints != nullptr ? *sources.attributePoints : none,
                         nullptr, upgrades, sources.weapons, sources.equippedWargear);
    for (const PropertyBagGroup* upgrade : upgrades)
    {
        if (const UpgradeBag* bag = QueryOfGroupType<UpgradeBag>(upgrade))
        {
            summary.FoldActions(bag->actions);
        }
    }
}
