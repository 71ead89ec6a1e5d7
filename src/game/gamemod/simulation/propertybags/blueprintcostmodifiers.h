#pragma once

// What the bag getters and the simulation's queries ask of a live owner: the modifier entries
// its player keeps per blueprint, upgrade and ability, its squad's cost entries, its entity and
// squad modifiers, the player's reduced-build-time cheat, its resources, population and
// ability states. The default is neutral (every value unchanged, no cheat, no resources,
// population or ability states known); the game-mod world installs the answers of its players,
// entities and squads.

#include <cstdint>

#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class AbilityContainer;
class ModifierContainer;
class PropertyBagGroup;

class BlueprintCostModifiers
{
public:
    virtual ~BlueprintCostModifiers() = default;

    // The value through the player's entry for that upgrade or ability (modifier `index`).
    virtual float ModifyPlayerUpgradeCost(uint32_t index, const Player* player, uint32_t upgradeID,
                                          float value) const;
    virtual float ModifyPlayerAbilityCost(uint32_t index, const Player* player, uint32_t abilityID,
                                          float value) const;
    // The value through the player's entity-modifier entry `index` for that blueprint id.
    virtual float ModifyPlayerProductionCost(uint32_t index, const Player* player,
                                             uint32_t blueprintID, float value) const;
    // The value through the squad's upgrade cost entry `index`.
    virtual float ModifySquadUpgradeCost(const Squad* squad, uint32_t index, float value) const;
    // The value through entity or squad modifier `index`.
    virtual float ModifyEntityValue(float value, const Entity* entity, uint32_t index) const;
    virtual float ModifySquadValue(float value, const Squad* squad, uint32_t index) const;
    // The value through the player's own modifier `index` (its game team's when shared).
    virtual float ModifyPlayerValue(float value, const Player* player, uint32_t index) const;
    // The value through weapon modifier `index`: the weapon's own table (when given) and the
    // entity's weapon tables; `kind` tells melee (0), ranged (1) and projectile (2) weapons.
    virtual float ModifyWeaponValue(const ModifierContainer* weaponTable, int32_t kind, float value,
                                    const Entity* entity, uint32_t index) const;
    // damage_weapon_modifier (7) of the weapon kind over the entity's and its squad's weapon
    // tables, or over the squad's alone.
    virtual float ModifyEntityWeaponDamage(int32_t kind, float value, const Entity* entity) const;
    virtual float ModifySquadWeaponDamage(const Squad* squad, int32_t kind, float value) const;
    // The enable counts of weapon modifier `index` summed over the entity's and its squad's
    // weapon tables (the weapon adds its own).
    virtual float SumWeaponModifierEnableCount(const Entity* entity, uint32_t index) const;
    // Whether entity modifier `index` is enabled (with `allowZero`, an untouched one is).
    virtual bool IsEntityModifierEnabled(const Entity* entity, uint32_t index,
                                         bool allowZero) const;
    // Whether squad modifier `index` is enabled (with `allowZero`, an untouched one is).
    virtual bool IsSquadModifierEnabled(const Squad* squad, uint32_t index, bool allowZero) const;
    virtual bool HasReducedBuildTimeCheat(const Player* player) const;
    // The player's resources in hand; false when they are not known.
    virtual bool GetPlayerResources(const Player* player, ResourceAmount& out) const;
    // The player's current and maximum population; false when they are not known.
    virtual bool GetPlayerPopulation(const Player* player, PopulationPair& current,
                                     PopulationPair& maximum) const;
    // The player's state for the ability blueprint: 0 locked, 1 granted, 2 unavailable; -1
    // without an entry.
    virtual int32_t GetPlayerAbilityState(const Player* player,
                                          const PropertyBagGroup* ability) const;
    // The player's own ability container; null when none is known.
    virtual const AbilityContainer* GetPlayerAbilities(const Player* player) const;
    virtual AbilityContainer* GetMutablePlayerAbilities(Player* player) const;
    // Sets the player's state for the ability blueprint (-1 removes the entry); nothing when
    // the player is not known.
    virtual void SetPlayerAbilityState(Player* player, const PropertyBagGroup* ability,
                                       int32_t state) const;

    // The installed answers (the neutral default when none is installed).
    static const BlueprintCostModifiers& Instance();
    // Null restores the default. The caller keeps the object alive while it is installed.
    static void Install(const BlueprintCostModifiers* modifiers);
};
