/*
 * Gives the neutral answer to each query and keeps the process-wide pointer to the object that
 * answers in its place. Callers go through Instance(), which returns the installed object or the
 * neutral one, so they need no null test. A query that an installed subclass does not override
 * falls back to the bodies here, which hand the value back unchanged or report nothing known.
 */
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"

#include <atomic>

namespace
{
const BlueprintCostModifiers kNeutral;
// Not owned: Install only swaps the pointer, and the atomic covers that swap, not the lifetime of
// the object behind it.
std::atomic<const BlueprintCostModifiers*> g_installed{nullptr};
}  // namespace

float BlueprintCostModifiers::ModifyPlayerUpgradeCost(uint32_t, const Player*, uint32_t,
                                                      float value) const
{
    return value;
}

float BlueprintCostModifiers::ModifyPlayerAbilityCost(uint32_t, const Player*, uint32_t,
                                                      float value) const
{
    return value;
}

float BlueprintCostModifiers::ModifyPlayerProductionCost(uint32_t, const Player*, uint32_t,
                                                         float value) const
{
    return value;
}

float BlueprintCostModifiers::ModifySquadUpgradeCost(const Squad*, uint32_t, float value) const
{
    return value;
}

float BlueprintCostModifiers::ModifyEntityValue(float value, const Entity*, uint32_t) const
{
    return value;
}

float BlueprintCostModifiers::ModifySquadValue(float value, const Squad*, uint32_t) const
{
    return value;
}

float BlueprintCostModifiers::ModifyPlayerValue(float value, const Player*, uint32_t) const
{
    return value;
}

float BlueprintCostModifiers::ModifyWeaponValue(const ModifierContainer*, int32_t, float value,
                                                const Entity*, uint32_t) const
{
    return value;
}

float BlueprintCostModifiers::ModifyEntityWeaponDamage(int32_t, float value, const Entity*) const
{
    return value;
}

float BlueprintCostModifiers::ModifySquadWeaponDamage(const Squad*, int32_t, float value) const
{
    return value;
}

float BlueprintCostModifiers::SumWeaponModifierEnableCount(const Entity*, uint32_t) const
{
    return 0.0f;
}

bool BlueprintCostModifiers::IsEntityModifierEnabled(const Entity*, uint32_t, bool allowZero) const
{
    // With no entries, every modifier counts as untouched, so the answer is whatever the caller
    // accepts for an untouched one.
    return allowZero;
}

bool BlueprintCostModifiers::IsSquadModifierEnabled(const Squad*, uint32_t, bool allowZero) const
{
    return allowZero;
}

bool BlueprintCostModifiers::HasReducedBuildTimeCheat(const Player*) const
{
    return false;
}

bool BlueprintCostModifiers::GetPlayerResources(const Player*, ResourceAmount&) const
{
    // The output is left as the caller had it, so it means something only after a true result.
    return false;
}

bool BlueprintCostModifiers::GetPlayerPopulation(const Player*, PopulationPair&,
                                                 PopulationPair&) const
{
    return false;
}

int32_t BlueprintCostModifiers::GetPlayerAbilityState(const Player*, const PropertyBagGroup*) const
{
    // Not 0, since 0 would report the ability as locked.
    return -1;
}

AbilityContainer* BlueprintCostModifiers::GetMutablePlayerAbilities(Player*) const
{
    return nullptr;
}

void BlueprintCostModifiers::SetPlayerAbilityState(Player*, const PropertyBagGroup*, int32_t) const
{
}

const AbilityContainer* BlueprintCostModifiers::GetPlayerAbilities(const Player*) const
{
    return nullptr;
}

const BlueprintCostModifiers& BlueprintCostModifiers::Instance()
{
    // Loaded once into a local, so an Install(nullptr) between the test and the dereference cannot
    // lead to a null reference.
    const BlueprintCostModifiers* installed = g_installed.load();
    return installed != nullptr ? *installed : kNeutral;
}

void BlueprintCostModifiers::Install(const BlueprintCostModifiers* modifiers)
{
    g_installed.store(modifiers);
}
