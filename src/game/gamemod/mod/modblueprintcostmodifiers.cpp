/*
 * Answers modifier and player queries without keeping any state of its own. The value methods pass
 * their arguments to global functions, in a different order where those functions expect one. The
 * player methods cast the Player to ModPlayer and read or change it there. A null player, or one
 * of another type, fails the cast and gets a fixed fallback: false, -1, a null pointer, or no
 * change.
 */
#include "game/gamemod/mod/modblueprintcostmodifiers.h"

#include "game/gamemod/mod/modifiervalues.h"
#include "game/gamemod/mod/modplayer.h"

float ModBlueprintCostModifiers::ModifyPlayerUpgradeCost(uint32_t index, const Player* player,
                                                         uint32_t upgradeID, float value) const
{
    // The leading :: is needed because the plain name would find this member first. The global
    // function takes the upgrade ID before the index; both are uint32_t, so swapping them would
    // still compile.
    return ::ModifyPlayerUpgradeCost(player, upgradeID, index, value);
}

float ModBlueprintCostModifiers::ModifyPlayerAbilityCost(uint32_t index, const Player* player,
                                                         uint32_t abilityID, float value) const
{
    // The ability ID goes ahead of the index here too, and the compiler can't catch a mix-up of
    // the two.
    return ::ModifyPlayerAbilityCost(player, abilityID, index, value);
}

float ModBlueprintCostModifiers::ModifySquadUpgradeCost(const Squad* squad, uint32_t index,
                                                        float value) const
{
    // No upgrade ID is handed over, so the answer depends on the squad, the index and the value,
    // not on which upgrade is being priced.
    return ::ModifySquadUpgradeCost(squad, index, value);
}

float ModBlueprintCostModifiers::ModifyEntityValue(float value, const Entity* entity,
                                                   uint32_t index) const
{
    // The member and the global function take the same arguments in the same order, so without ::
    // this would compile and call itself without end.
    return ::ModifyEntityValue(value, entity, index);
}

float ModBlueprintCostModifiers::ModifySquadValue(float value, const Squad* squad,
                                                  uint32_t index) const
{
    return ::ModifySquadValue(value, squad, index);
}

float ModBlueprintCostModifiers::ModifyWeaponValue(const ModifierContainer* weaponTable,
                                                   int32_t kind, float value, const Entity* entity,
                                                   uint32_t index) const
{
    // An int32_t and a float convert into each other silently, so kind and value must keep this
    // order.
    return ::ModifyWeaponValue(weaponTable, kind, value, entity, index);
}

float ModBlueprintCostModifiers::ModifyEntityWeaponDamage(int32_t kind, float value,
                                                          const Entity* entity) const
{
    return ::ModifyEntityWeaponDamage(kind, value, entity);
}

float ModBlueprintCostModifiers::ModifySquadWeaponDamage(const Squad* squad, int32_t kind,
                                                         float value) const
{
    return ::ModifySquadWeaponDamage(squad, kind, value);
}

float ModBlueprintCostModifiers::SumWeaponModifierEnableCount(const Entity* entity,
                                                              uint32_t index) const
{
    // The caller supplies no weapon table, so the first argument is null and only the index and
    // the entity select the count.
    return ::GetWeaponModifierEnableCount(nullptr, index, entity);
}

float ModBlueprintCostModifiers::ModifyPlayerValue(float value, const Player* player,
                                                   uint32_t index) const
{
    // The value moves from first to last place, unlike in the entity and squad versions above.
    return ::ModifyPlayerValue(player, index, value);
}

bool ModBlueprintCostModifiers::HasReducedBuildTimeCheat(const Player* player) const
{
    // dynamic_cast turns a null player into null, so the one test below covers both a missing
    // player and one of another type.
    const ModPlayer* modPlayer = dynamic_cast<const ModPlayer*>(player);
    return modPlayer != nullptr && modPlayer->IsInstantBuild();
}

bool ModBlueprintCostModifiers::IsEntityModifierEnabled(const Entity* entity, uint32_t index,
                                                        bool allowZero) const
{
    return ::IsEntityModifierEnabled(entity, index, allowZero);
}

bool ModBlueprintCostModifiers::IsSquadModifierEnabled(const Squad* squad, uint32_t index,
                                                       bool allowZero) const
{
    return ::IsSquadModifierEnabled(squad, index, allowZero);
}

float ModBlueprintCostModifiers::ModifyPlayerProductionCost(uint32_t index, const Player* player,
                                                            uint32_t blueprintID, float value) const
{
    // As with upgrades and abilities, the blueprint ID comes before the index, and both have the
    // same type.
    return ::ModifyPlayerProductionCost(player, blueprintID, index, value);
}

bool ModBlueprintCostModifiers::GetPlayerResources(const Player* player, ResourceAmount& out) const
{
    const ModPlayer* modPlayer = dynamic_cast<const ModPlayer*>(player);
    if (modPlayer == nullptr)
    {
        // Returns before out is written, so the caller's amount keeps its earlier content.
        return false;
    }
    out = modPlayer->GetResources();
    return true;
}

bool ModBlueprintCostModifiers::GetPlayerPopulation(const Player* player, PopulationPair& current,
                                                    PopulationPair& maximum) const
{
    const ModPlayer* modPlayer = dynamic_cast<const ModPlayer*>(player);
    if (modPlayer == nullptr)
    {
        // Neither pair has been touched at this point: the caller gets both values or none.
        return false;
    }
    current = modPlayer->GetCurrentPopulation();
    maximum = modPlayer->GetMaxPopulation();
    return true;
}

int32_t ModBlueprintCostModifiers::GetPlayerAbilityState(const Player* player,
                                                         const PropertyBagGroup* ability) const
{
    const ModPlayer* modPlayer = dynamic_cast<const ModPlayer*>(player);
    return modPlayer != nullptr ? modPlayer->GetAbilityState(ability) : -1;
}

AbilityContainer* ModBlueprintCostModifiers::GetMutablePlayerAbilities(Player* player) const
{
    ModPlayer* modPlayer = dynamic_cast<ModPlayer*>(player);
    // Hands out the address of the player's own container, not a copy, so edits through it take
    // effect on the player at once.
    return modPlayer != nullptr ? &modPlayer->GetAbilities() : nullptr;
}

void ModBlueprintCostModifiers::SetPlayerAbilityState(Player* player,
                                                      const PropertyBagGroup* ability,
                                                      int32_t state) const
{
    // For another kind of player the request is dropped, and the caller gets no sign of it.
    if (ModPlayer* modPlayer = dynamic_cast<ModPlayer*>(player))
    {
        modPlayer->SetAbilityState(ability, state);
    }
}

const AbilityContainer* ModBlueprintCostModifiers::GetPlayerAbilities(const Player* player) const
{
    const ModPlayer* modPlayer = dynamic_cast<const ModPlayer*>(player);
    return modPlayer != nullptr ? &modPlayer->GetAbilities() : nullptr;
}
