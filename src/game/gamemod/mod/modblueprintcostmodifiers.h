/*
 * Declares the mod's overrides of the BlueprintCostModifiers interface. Callers work through the
 * base class and pass the player, squad or entity with each call, since nothing is remembered
 * between calls. Parameter order varies from method to method, so check the signature before
 * adding a call.
 */
#pragma once

// The game-mod world's answers to what the bag getters and the simulation's queries ask of a
// live owner's modifiers: the value functions over the players' per-blueprint tables and the
// entities' and squads' modifier extensions. The world installs it for its lifetime.

#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"

// Has no data members, so one object can serve all players and its methods can be const even where
// they change a player.
class ModBlueprintCostModifiers : public BlueprintCostModifiers
{
public:
    float ModifyPlayerUpgradeCost(uint32_t index, const Player* player, uint32_t upgradeID,
                                  float value) const override;
    float ModifyPlayerAbilityCost(uint32_t index, const Player* player, uint32_t abilityID,
                                  float value) const override;
    float ModifySquadUpgradeCost(const Squad* squad, uint32_t index, float value) const override;
    float ModifyEntityValue(float value, const Entity* entity, uint32_t index) const override;
    float ModifySquadValue(float value, const Squad* squad, uint32_t index) const override;
    float ModifyPlayerValue(float value, const Player* player, uint32_t index) const override;
    float ModifyWeaponValue(const ModifierContainer* weaponTable, int32_t kind, float value,
                            const Entity* entity, uint32_t index) const override;
    float ModifyEntityWeaponDamage(int32_t kind, float value, const Entity* entity) const override;
    float ModifySquadWeaponDamage(const Squad* squad, int32_t kind, float value) const override;
    // The count comes back as a float, like the modified values.
    float SumWeaponModifierEnableCount(const Entity* entity, uint32_t index) const override;
    bool IsEntityModifierEnabled(const Entity* entity, uint32_t index,
                                 bool allowZero) const override;
    bool IsSquadModifierEnabled(const Squad* squad, uint32_t index, bool allowZero) const override;
    // The player's fast-build cheat (ModPlayer::IsInstantBuild).
    bool HasReducedBuildTimeCheat(const Player* player) const override;
    float ModifyPlayerProductionCost(uint32_t index, const Player* player, uint32_t blueprintID,
                                     float value) const override;
    // The return value must be checked first: on false, out has not been filled in.
    bool GetPlayerResources(const Player* player, ResourceAmount& out) const override;
    bool GetPlayerPopulation(const Player* player, PopulationPair& current,
                             PopulationPair& maximum) const override;
    // Returns -1 when the player is null or not a ModPlayer.
    int32_t GetPlayerAbilityState(const Player* player,
                                  const PropertyBagGroup* ability) const override;
    // Null for a player that is not a ModPlayer; otherwise a borrowed pointer the caller must not
    // delete.
    const AbilityContainer* GetPlayerAbilities(const Player* player) const override;
    void SetPlayerAbilityState(Player* player, const PropertyBagGroup* ability,
                               int32_t state) const override;
    // The writable counterpart of GetPlayerAbilities, with the same null result; it needs a
    // non-const player.
    AbilityContainer* GetMutablePlayerAbilities(Player* player) const override;
};
