#pragma once

// The figures the survival-mode inventory shows for a hero, computed without a world: health,
// energy and their regeneration, armour and the damage share it takes away, ranged and melee
// damage with their cycle times. Each figure that can be scaled keeps its multiplier beside it;
// the screen decides how to show them. The record is filled by folding blueprint data into it:
// modifier lists, action trees, weapons, the levelling rows, wargear and the armour curve.

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class AttributePoints;
class LevelingExtInfo;
class LevelXPTable;
class Modifier;
class PropertyBagGroup;
class SimVarCont;
class Wargear;
class WeaponBag;

namespace ModTuning
{
class CombatInfo;
}

struct HeroStatSummary
{
    // Every figure back to its starting value: sums 0, multipliers 1.
    void Reset() { *this = HeroStatSummary(); }
    friend bool operator==(const HeroStatSummary&, const HeroStatSummary&) = default;

    // Folding rules. Entries that match no rule add nothing.
    // Entity modifiers on an entity (health 0, health regeneration 1, armour 46, whose
    // additions are truncated), squad modifiers on a squad (energy 14, energy regeneration 12)
    // and weapon modifiers on a weapon or a squad (damage 7 feeds both damages, melee damage 14,
    // ranged damage 15, accuracy 5 multiplies only).
    void FoldModifiers(const std::vector<const Modifier*>& modifiers);
    // A modifier action's list, a target action's children (all of them, recursively), a
    // special attack's chance; other actions add nothing.
    void FoldAction(const ActionInfo* action);
    void FoldActions(const ActionList& actions);
    // A melee weapon adds its damage and swing time; a ranged one adds its damage, its family's
    // weapon-speed figure and its rate of fire to the range score, and sets the ranged cycle.
    void FoldWeapon(const WeaponBag& weapon);
    // The weapons of a list; null entries and groups that are no weapon add nothing.
    void FoldWeapons(const std::vector<const PropertyBagGroup*>& weapons);
    // The levelling rows the attribute levels select (the last row beyond the table): health
    // and energy with their regeneration, the melee and ranged damage multipliers.
    void FoldLevelRows(const LevelingExtInfo& rows, const AttributePoints& levels);
    // A worn item: its armour value, its weapons for the hero's squad blueprint (weapon items
    // only), its owner modifiers and its on-equip actions; the variables its set-variable
    // actions set go into `variables`.
    void FoldWargear(const Wargear& wargear, const PropertyBagGroup* hero, SimVarCont& variables);
    // The sub-actions of the item's on-equip requirement actions whose requirements the
    // variables meet.
    void FoldRequirementActions(const Wargear& wargear, const SimVarCont& variables);
    // The damage reduction of the armour on the combat tuning's mitigation curve: the maximum
    // mitigation for positive armour, the minimum mitigation for negative armour.
    void ApplyArmourCurve(const ModTuning::CombatInfo& combat);

    // The 22 figures, in the order the screen reads them.
    float health = 0.0f;
    float healthMult = 1.0f;
    float healthRegen = 0.0f;  // per tick
    float healthRegenMult = 1.0f;
    float energy = 0.0f;
    float energyMult = 1.0f;
    float energyRegen = 0.0f;  // per tick
    float energyRegenMult = 1.0f;
    int32_t armour = 0;
    float armourMult = 1.0f;
    float damageReduction = 0.0f;  // share of damage taken away
    float damageReductionMult = 1.0f;
    float rangedDamage = 0.0f;
    float rangedDamageMult = 1.0f;
    float rangedRangeScore = 0.0f;
    float rangedDamageTypeValue = 0.0f;
    float rangedModifierMult = 1.0f;
    float rangedCycleSeconds = 0.0f;  // of the last ranged weapon folded
    float meleeDamage = 0.0f;
    float meleeDamageMult = 1.0f;
    float specialAttackChance = 0.0f;
    float meleeCycleSeconds = 0.0f;
};

// What a hero's summary is built from: its squad blueprint, level and attribute points, the
// wargear it may draw on, its weapons and worn wargear (for the upgrades its levelling
// offers), the survival level table and the combat tuning (no armour curve without it).
struct HeroStatSources
{
    const PropertyBagGroup* hero = nullptr;
    int32_t level = 0;
    const AttributePoints* attributePoints = nullptr;  // none: no points
    std::vector<const PropertyBagGroup*> availableWargear;
    std::vector<const PropertyBagGroup*> weapons;
    std::vector<const PropertyBagGroup*> equippedWargear;
    const LevelXPTable* levelTable = nullptr;  // none: level 0 only
    const ModTuning::CombatInfo* combat = nullptr;
};

// The entity blueprint of the first entry of a hero's squad loadout; null for none.
const PropertyBagGroup* GetHeroLoadoutUnit(const PropertyBagGroup* hero);

// Resets the summary and folds into it: the levelling rows of the hero's attribute levels
// (those the survival levelling allocates at its level) and the available wargear, both with the
// loadout's first unit; the wargear's requirement actions; the armour curve; the unit's
// hardpoint weapons; the self start actions of the always-on abilities; the actions of the
// upgrades its levelling makes available. A hero without a squad blueprint stays at the
// starting values.
void BuildHeroStatSummary(const HeroStatSources& sources, HeroStatSummary& summary);
