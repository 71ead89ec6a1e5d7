#pragma once

// The game's player over the simulation core's player: its fog-of-war view, its reactions to
// team changes, and its economy: the stockpile with income, upkeep and caps, spending, and the
// population model. When the set-up shares team resources and the player has a game team, the
// stockpile, population, player modifiers and rally point are its team's shared record.

#include <cstdint>

#include "engine/base/observable.h"
#include "engine/corvane/player.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/mod/imodplayerobserver.h"
#include "game/gamemod/mod/playerfow.h"
#include "game/gamemod/simulation/modifiers/modifiercontainer.h"
#include "game/gamemod/simulation/propertybags/raceresourcetable.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class ModAlliance;

class ModPlayer : public Player, public ast::Observable<IModPlayerObserver>
{
public:
    // The player modifier kinds, in their order.
    enum PlayerModifier : uint32_t
    {
        PM_PersonnelCap,
        PM_VehicleCap,
        PM_IncomeCapRequisition,
        PM_IncomeCapPower,
        PM_MaxPersonnelCap,
        PM_MaxVehicleCap,
        PM_IncomeRequisition,
        PM_IncomePower,
        PM_GiftRequisition,
        PM_GiftPower,
        PM_IncomeUpkeepRequisition,
        PM_IncomeUpkeepPower,
        PM_ProductionSpeed,
        PM_Count
    };

    // The kinds of AddResources.
    enum ResourceKind : int32_t
    {
        RK_Plain = 0,   // script gifts, cheats, donations
        RK_Gift = 1,    // scaled by the gift modifiers
        RK_Income = 2,  // scaled by the computer player's bonus
        RK_Refund = 3,  // cancelled production and construction
    };

    explicit ModPlayer(uint32_t id);
    ~ModPlayer() override;

    PlayerFOW& GetFOW() { return m_fow; }
    const PlayerFOW& GetFOW() const { return m_fow; }

    // Team changes
    // The alliance gave this player, or one of its team mates, a new game team.
    virtual void OnGameTeamChanged(ModAlliance& alliance);
    // The player had no game team before joining one: its used population joins the team's.
    virtual void MoveUsedPopulationToTeam();
    // The set-up shares team resources and the player has a game team with a record.
    bool UsesTeamResources() const;

    // The race's economy; a player without one earns nothing and is never over upkeep.
    void SetResourceTable(const RaceResourceTable& table);
    bool HasResourceTable() const { return m_hasResourceTable; }
    // The computer player's income bonus: its level (-1 for none) and the level's multipliers.
    void SetAIBonus(int32_t level, const ResourceAmount& multipliers);

    // Resources (the team's when shared)
    ResourceAmount GetResources() const;
    void SetResources(const ResourceAmount& amount);
    // No scaling, capping or notification (starting resources).
    void AddResourcesRaw(const ResourceAmount& amount);
    // Scaled by kind, capped by the race's stockpile caps, observers told.
    void AddResources(ResourceKind kind, const ResourceAmount& amount);
    // Never leaves a negative component: when any would go below 0, those that do become 0.
    void SubtractResources(const ResourceAmount& amount);
    // The stockpile covers `amount` in every component.
    bool CanAfford(const ResourceAmount& amount) const;

    // Population (the team's when shared)
    PopulationPair GetUsedPopulation() const;
    void SetUsedPopulation(const PopulationPair& pair);
    PopulationPair GetBasePopulationCap() const;
    void SetBasePopulationCap(const PopulationPair& pair);
    // (-1, -1): no override.
    PopulationPair GetForcedPopulationCap() const;
    void SetForcedPopulationCap(const PopulationPair& pair);
    PopulationPair GetReservedPopulation() const;
    void SetReservedPopulation(const PopulationPair& pair);
    void ReleaseReservedPopulation(const PopulationPair& pair);
    // Reserved + used.
    PopulationPair GetCurrentPopulation() const;
    PopulationPair GetMaxPopulation() const;
    // An entity of `population` joined (added) or left; crossing an upkeep threshold sends
    // event 81 and resets the upkeep.
    void UpdatePopulation(const PopulationPair& population, bool added);
    // `upkeep` x factor (+1 joining, -1 leaving), counted only while over a threshold.
    void AddUpkeep(const ResourceAmount& upkeep, float factor);
    bool IsOverUpkeepThreshold() const;

    // Income, once per step
    // What the player's and its allies' resource points generated this step.
    void SetGenerated(const ResourceAmount& generated) { m_generated = generated; }
    virtual void SimulateIncome();
    ResourceAmount GetIncomeCap() const;
    ResourceAmount GetIncome() const;
    const ResourceAmount& GetLastIncome() const { return m_lastIncome; }
    const ResourceAmount& GetPendingIncome() const { return m_pendingIncome; }
    const ResourceAmount& GetUpkeep() const { return m_upkeep; }

    // The player modifiers in force (the team's when shared): (value + addition) x multiplier.
    ModifierContainer& GetPlayerModifiers();
    float ModifyPlayerValue(PlayerModifier kind, float value) const;

    Target& GetRallyTarget();

private:
    struct SharedState;
    // The record in force: the team's when shared, else the player's own.
    SharedState Shared() const;

    PlayerFOW m_fow;
    bool m_hasResourceTable = false;
    RaceResourceTable m_resourceTable;
    int32_t m_aiBonusLevel = -1;
    ResourceAmount m_aiBonus;

    ResourceAmount m_resources;
    ResourceAmount m_lastIncome;
    ResourceAmount m_pendingIncome;
    ResourceAmount m_upkeep;
    ResourceAmount m_generated;
    PopulationPair m_usedPopulation;
    PopulationPair m_basePopulationCap;
    PopulationPair m_forcedPopulationCap{-1, -1};
    PopulationPair m_reservedPopulation;
    ModifierContainer m_playerModifiers{PM_Count};
    Target m_rallyTarget;
};
