#pragma once

// The match rules the game's controllers ask, answered by the game-mod world: the game type of
// the match set-up, ownership and alliances through the world's relationships, and payments to
// a player's stockpile. The world installs its rules while it lives.

#include "game/gamemod/simulation/queries/modmatchrules.h"

class Target;

class ModWorldRules : public ModMatchRules
{
public:
    uint32_t GetGameType() const override;
    // A refund: added to the player's stockpile as it is (kind 3), within the race's caps.
    void AddResources(uint32_t playerID, const ResourceAmount& amount) const override;
    void ReservePopulation(uint32_t playerID, const PopulationPair& amount) const override;
    void ReserveSquad(uint32_t playerID, const PropertyBagGroup& squadBlueprint) const override;
    bool ReleaseSquadReservation(uint32_t playerID,
                                 const PropertyBagGroup& squadBlueprint) const override;
    // The player's difficulty health multiplier (1 without a player).
    float GetPlayerHealthMultiplier(uint32_t playerID) const override;
    // The player's survival-mode invulnerability switch (off without a player).
    bool IsPlayerSelfInvulnerable(uint32_t playerID) const override;
    // The owner's ModPlayer::NotifySquadAdded (nothing for a squad without one).
    void NotifySquadAdded(Squad& squad) const override;
    // The team-colour manager's colouring of the entity (nothing without the manager).
    void ApplyEntityTeamColours(const Entity& entity) const override;
    void SuppressTeamColours(bool suppress) const override;
    // ModPlayer::GetStartingPosition; false without the player.
    bool GetPlayerStartingPosition(uint32_t playerID, Math::Vector3f& out) const override;
    // 4 (water) where water stands over the ground of the game interface's terrain, else 0.
    uint8_t GetTerrainAttribute(float x, float z) const override;
    // The player's control test (ModPlayer::CanControlEntity, retreat not ignored); false
    // without a player.
    bool CanPlayerControlEntity(uint32_t playerID, const Entity& entity) const override;
    // The world's cheat permission (false without a world).
    bool AreCheatCommandsAllowed() const override;
    // The world's switch (off without a world).
    bool DoAllWeaponsAttackGround() const override;
    // The world's boring-melee switch (off without a world).
    bool IsBoringMeleeMode() const override;
    // The match set-up's survival flag (off without a set-up).
    bool IsSurvivalModeActive() const override;
    // The world's alliance (ModAlliance::kNoTeam without a world or team).
    int32_t GetGameTeamID(uint32_t playerID) const override;
    // The alliance's players at war with the player's game team (GetEnemyPlayerMask of the
    // player masks; the neutral team for no player).
    uint32_t GetEnemyPlayerMask(uint32_t playerID) const override;
    // The player's difficulty multiplier (1 without a world or player).
    float GetDamageReceivedMultiplier(uint32_t playerID) const override;
    // The player's own list (allowed without a player).
    bool IsRetreatAllowed(uint32_t playerID, uint32_t squadBlueprintID) const override;
    void DisableRetreat(uint32_t playerID, uint32_t squadBlueprintID) const override;
    void EnableRetreat(uint32_t playerID, uint32_t squadBlueprintID) const override;
    // The retreat points' choice (GetRetreatTarget).
    bool FindRetreatTarget(const Squad& squad, Target& target, bool probeOnly) const override;
    // The player's rally target (ModPlayer::GetRallyTarget); none without the player.
    Target* GetCommonRallyTarget(uint32_t playerID) const override;
    // The spawners of the player's game team (FindAlliedReinforcePoint of the reinforcement
    // queries), and the player's resources.
    Entity* FindAlliedReinforcePoint(uint32_t playerID, const Math::Vector3f& position,
                                     const PropertyBagGroup* squadBlueprint) const override;
    bool CanPlayerAfford(uint32_t playerID, const ResourceAmount& cost) const override;
    // Every game player has its view.
    bool HasFogOfWarView(uint32_t playerID) const override;
    // On the view of every player of the world on the player's game team, in player order.
    void RevealAreaForTeam(uint32_t playerID, float x, float z, float radius, int32_t ticks,
                           uint8_t kind) const override;
    void UnrevealAreaForTeam(uint32_t playerID, float x, float z, float radius,
                             uint8_t kind) const override;
    void RevealEntityForTeam(uint32_t playerID, const Entity& entity, int32_t ticks) const override;
    void RevealSquadForTeam(uint32_t playerID, const Squad& squad, int32_t ticks) const override;
    // Through the modifier applier, each application kept in an applied-modifier list and
    // watched by the validity test of its own target.
    std::unique_ptr<AppliedModifierSet> ApplyModifiers(
        const std::vector<const Modifier*>& modifiers, Entity& target) const override;
    std::unique_ptr<AppliedModifierSet> ApplyModifiersToSquad(
        const std::vector<const Modifier*>& modifiers, Squad& target) const override;
    std::unique_ptr<AppliedModifierSet> MakeAppliedModifierSet() const override;
    // The player's ConstructionPlanManager; its construction checks (constructionchecks.h).
    bool GetConstructionPlan(uint32_t playerID, uint32_t handle,
                             ConstructionPlanView& out) const override;
    uint32_t FindConstructionPlanOfEntity(uint32_t playerID, uint32_t entityID) const override;
    uint32_t PlaceConstructionItem(uint32_t playerID, uint32_t handle,
                                   uint32_t structureHandle) const override;
    void CancelConstructionItem(uint32_t playerID, uint32_t handle,
                                uint32_t structureHandle) const override;
    bool CheckSquadConstruction(const Squad& squad, const PropertyBagGroup& structure,
                                std::vector<int32_t>& reasons) const override;
    int32_t GetProductionAvailability(uint32_t playerID,
                                      const PropertyBagGroup* blueprint) const override;
    int32_t GetSquadAvailabilityLeft(uint32_t playerID,
                                     const PropertyBagGroup* squadBlueprint) const override;
    const PropertyBagGroup* GetPlayerRace(uint32_t playerID) const override;
    bool IsSquadAtAlliedReinforcePoint(const Squad& squad, uint32_t playerID) const override;
    const Entity* FindNearestOwnReinforcePoint(
        uint32_t playerID, const Math::Vector3f& position,
        const PropertyBagGroup* squadBlueprint) const override;
    // A high route over the world's path sectors for the entity's footprint and pass type.
    bool IsPathReachable(const Entity& entity, const Math::Vector3f& point, float maxDistance,
                         int32_t budget) const override;
    bool IsTargetReachable(const Entity& entity, const Target& target, float maxDistance,
                           int32_t budget) const override;
    // A high route for the entity's footprint and pass type.
    bool IsReachableWithinPathLength(const Entity& entity, const Math::Vector2f& from,
                                     const Math::Vector2f& to, float maxLength,
                                     int32_t steps) const override;
    bool HasSectorRouteToEntity(const Entity& entity, const Entity& target) const override;
    // The game world's hero group; without a game world the default's walk.
    void GetHeroIDs(std::vector<uint32_t>& out) const override;

private:
    static std::unique_ptr<AppliedModifierSet> ApplyToTarget(
        const std::vector<const Modifier*>& modifiers, const Target& target);
};
