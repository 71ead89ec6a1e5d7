#pragma once

// The simulation's answers to the requirement kinds: levelling from the levelling extensions,
// health from HealthExt, energy from SquadEnergyExt, construction from ConstructionExt, the
// remaining entity and squad state from their extensions and states, holds from the hold
// queries, races from the match rules, relationships from the world's relationship queries.
// Installed at mod start (and by tests that check requirements against a match).

#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

class ModPrerequisiteOwnerQueries : public PrerequisiteOwnerQueries
{
public:
    // A squad's SquadLevelingExt; for an entity, its squad's when it has a squad (a member's own
    // levelling is not in use), else its own LevelingExt.
    std::optional<LevelingPoints> GetLevelingPoints(const ConstOwnerPointer& owner) const override;
    std::optional<HealthValues> GetEntityHealth(const Entity& entity) const override;
    std::optional<float> GetSquadAvailableEnergy(const Squad& squad) const override;
    bool IsEntityUnderConstruction(const Entity& entity) const override;
    // The table of an entity's modifier extension, a squad's squad modifier extension, or a
    // player's own; null for other owners and without the extension.
    const SimVarCont* GetSimVars(const ConstOwnerPointer& owner) const override;
    bool IsEntityOwnedOrAllied(const Player& player, const Entity& entity) const override;
    bool IsEntityHostileToPlayer(const Entity& entity, const Player& player) const override;
    // The match rules' game team.
    int32_t GetGameTeamID(const Player& player) const override;
    std::optional<float> GetSquadMaxEnergy(const Squad& squad) const override;

    const Entity* GetStrategicPointEntity(const Entity& point) const override;
    std::optional<int32_t> GetEntityElement(const Entity& entity) const override;
    int32_t GetEntityCoverType(const Entity& entity) const override;
    std::optional<int32_t> GetEntityCamouflageState(const Entity& entity) const override;
    bool IsEntityInKnockback(const Entity& entity) const override;
    void GetEntityWeapons(const Entity& entity, std::vector<const WeaponBag*>& out) const override;
    bool EntityHasSetupWeapon(const Entity& entity) const override;
    bool IsEntitySetupWeaponSetUp(const Entity& entity) const override;
    void GetEntityWargear(const Entity& entity,
                          std::vector<const PropertyBagGroup*>& out) const override;
    std::optional<int32_t> GetSquadCeaseFire(const Squad& squad) const override;
    SquadActivity GetSquadActivity(const Squad& squad) const override;
    bool IsSquadInBuilding(const Squad& squad) const override;
    bool IsPlayerHeroInSharedHold(const Player& player) const override;
    const PropertyBagGroup* GetPlayerRace(const Player& player) const override;
    // Spawn orders of the squad blueprint in the production queues of the player's entities, in
    // entity order.
    int32_t CountQueuedSquads(const Player& player, const PropertyBagGroup& squad) const override;
    std::optional<int32_t> GetHeldSlotItemCount(const ConstOwnerPointer& owner,
                                                const PropertyBagGroup& item) const override;

    // The object ModStartup installs.
    static const ModPrerequisiteOwnerQueries& Get();
};
