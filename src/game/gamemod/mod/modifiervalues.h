#pragma once

// The value functions: every modifiable game value is read through one of these. Each gathers
// the entries of one modifier index from the holders that apply (the owner's per-blueprint
// table, the object's own modifier extension, its squad's), then follows ModifierSum's rule:
// (value + addition) x multiplier, both totals limited to -10000..10000. None changes state; a
// missing object or holder leaves its part neutral.

#include <cstdint>

class Entity;
class ModifierContainer;
class ModifierExt;
class Player;
class Squad;
class SquadModifierExt;
class Weapon;
class WeaponBag;
struct ModifierSum;

// The modifier extensions; null for none, a missing controller or extension. The entity's can
// be asked for while it is disabled.
ModifierExt* GetEntityModifierExt(const Entity* entity, bool includeDisabled = false);
SquadModifierExt* GetSquadModifierExt(const Squad* squad);

// The owner's table for the entity's blueprint, the entity's ModifierExt, its squad's
// SquadModifierExt entity table.
float ModifyEntityValue(float value, const Entity* entity, uint32_t index,
                        bool includeDisabled = false);
// The owner's table for the squad's blueprint, the squad's SquadModifierExt squad table.
float ModifySquadValue(float value, const Squad* squad, uint32_t index);

// The squad's maximum health: the owner's entity-blueprint table of the squad's blueprint and
// its SquadModifierExt entity table, both at health_maximum_modifier (0).
float ModifySquadMaxHealth(float value, const Squad* squad);
// The player's table for a squad blueprint (availability counts and the like).
float ModifySquadBlueprintValue(const Player* player, uint32_t squadBlueprintID, uint32_t index,
                                float value);
// The player's table for the squad blueprint at availability_count_squad_modifier (5).
float ModifySquadAvailabilityCount(const Player* player, uint32_t squadBlueprintID, float value);

// The weapon kinds the weapon modifiers tell apart.
enum WeaponKind : int32_t
{
    WK_Melee = 0,
    WK_Ranged = 1,
    WK_Projectile = 2,
};
// One weapon-modifier entry into the sum, with the kind gates (14, 24, 26 only for melee; 15,
// 25, 27 only for ranged; 16 only for projectiles) and the companions (7 folds in the kind's
// damage entry, 5 its accuracy, 6 its lifesteal, 23 the range entry 1).
void AccumulateWeaponModifier(const ModifierContainer& table, uint32_t index, int32_t kind,
                              ModifierSum& sum);
// The weapon's own table (when given), the entity's ModifierExt weapon table, its squad's
// SquadModifierExt weapon table. The player adds nothing to weapon values.
float ModifyWeaponValue(const ModifierContainer* weaponTable, int32_t kind, float value,
                        const Entity* entity, uint32_t index);
// The kind of a weapon (its own answer), or, without one, of its blueprint: melee when the
// blueprint is a melee weapon's, else projectile when it fires one, else ranged (also without
// a blueprint).
int32_t GetWeaponKind(const Weapon* weapon, const WeaponBag* blueprint);
// The weapon's own table when given, its kind (the blueprint is read only without a weapon),
// then the entity's and its squad's weapon tables.
float ModifyWeaponValue(const Weapon* weapon, const WeaponBag* blueprint, float value,
                        const Entity* entity, uint32_t index);
// damage_weapon_modifier (7) of the kind over the entity's ModifierExt and its squad's
// SquadModifierExt weapon tables, or over the squad's alone.
float ModifyEntityWeaponDamage(int32_t kind, float value, const Entity* entity);
float ModifySquadWeaponDamage(const Squad* squad, int32_t kind, float value);
// The enable counts of the index summed over the weapon's own table, the entity's and its
// squad's weapon tables; no gates, companions or limits (the weapon compares the sum with 0).
float GetWeaponModifierEnableCount(const ModifierContainer* weaponTable, uint32_t index,
                                   const Entity* entity);

// The player's modifier table in force (its team's when shared); unchanged without a player.
float ModifyPlayerValue(const Player* player, uint32_t index, float value);
// The player's per-blueprint entity, upgrade or ability table of that blueprint id.
float ModifyPlayerProductionCost(const Player* player, uint32_t blueprintID, uint32_t index,
                                 float value);
float ModifyPlayerUpgradeCost(const Player* player, uint32_t upgradeID, uint32_t index,
                              float value);
float ModifyPlayerAbilityCost(const Player* player, uint32_t abilityID, uint32_t index,
                              float value);
// The squad's SquadModifierExt upgrade table.
float ModifySquadUpgradeCost(const Squad* squad, uint32_t index, float value);

// The enable counts of the index summed over the same holders as ModifyEntityValue (the
// squad's: its SquadModifierExt and the owner's table); above 0, or at least 0 with
// `allowZero`, so that with it an untouched modifier counts as enabled.
bool IsEntityModifierEnabled(const Entity* entity, uint32_t index, bool allowZero);
bool IsSquadModifierEnabled(const Squad* squad, uint32_t index, bool allowZero);
