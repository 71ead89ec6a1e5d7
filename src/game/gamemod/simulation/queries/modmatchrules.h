#pragma once

// What the game's controllers ask of the match: its game type, whether a player may give
// orders to what another owns, and to pay a player resources. The game-mod world answers; the
// default is a single-player match where a player is allied to itself only and to those the
// world's QueryRelationship calls allies (1), and whose players keep no resources yet.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/modifiers/appliedmodifierset.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class Entity;
class Modifier;
class PropertyBagGroup;
class Player;
class Squad;
class Target;

// What the squad construction state reads of a player's construction plan: its blueprint, its
// builder squad and, in order, each structure still planned (its handle, where it stands and
// the structure once placed, 0 before).
struct ConstructionPlanView
{
    static constexpr uint32_t kInvalidHandle = 0xFFFFFFFFu;
    struct Item
    {
        uint32_t structureHandle = kInvalidHandle;
        Math::Vector3f position;
        uint32_t entityID = 0;
    };
    uint32_t constructionHandle = kInvalidHandle;
    const PropertyBagGroup* blueprint = nullptr;
    uint32_t builderSquadID = 0;
    std::vector<Item> items;
};

class ModMatchRules
{
public:
    // The game types whose commands are filtered by owner: the multiplayer skirmish, survival
    // and the two free-for-all kinds, not the multiplayer campaign.
    static constexpr uint32_t kOwnerFilteredGameTypes = 0x550;
    // The team of no player, and the answer for a player the match gives no team.
    static constexpr int32_t kTeamNeutral = 10000;
    static constexpr int32_t kNoTeam = 0x7FFFFFFE;

    virtual ~ModMatchRules() = default;
    // A GT_ bit of the match description; 0 when none is known.
    virtual uint32_t GetGameType() const;
    // True when `playerID` owns (is `ownerID`) or is allied to `ownerID`.
    virtual bool IsOwnedOrAllied(uint32_t playerID, uint32_t ownerID) const;

    // Adds the amount to the player's resources (plain addition); nothing by default.
    virtual void AddResources(uint32_t playerID, const ResourceAmount& amount) const;
    // Adds the amount (negative to give back) to the player's reserved population; nothing by
    // default.
    virtual void ReservePopulation(uint32_t playerID, const PopulationPair& amount) const;
    // A squad the player's ability will spawn: one pending squad of the blueprint and its
    // population reserved; nothing by default.
    virtual void ReserveSquad(uint32_t playerID, const PropertyBagGroup& squadBlueprint) const;
    // Gives back one such reservation when the player has one pending for the blueprint; false
    // (nothing changed) otherwise and by default.
    virtual bool ReleaseSquadReservation(uint32_t playerID,
                                         const PropertyBagGroup& squadBlueprint) const;

    // The player's health multiplier (its entities' maximum health); 1 by default.
    virtual float GetPlayerHealthMultiplier(uint32_t playerID) const;
    // The player's self-invulnerability switch (survival mode); off by default.
    virtual bool IsPlayerSelfInvulnerable(uint32_t playerID) const;
    // The achievement check of a kill by `killerPlayerID` of `victim`, whose squad was
    // retreating when the hit brought it to 0 hit points; the achievement layer counts it when
    // the killer is the local player and the victim an enemy. Nothing reaches the simulation
    // back; nothing by default.
    virtual void CheckRetreatingKillAchievement(uint32_t killerPlayerID,
                                                const Entity& victim) const;
    // Tells the observers of the squad's owner that it gained the squad; nothing by default.
    virtual void NotifySquadAdded(Squad& squad) const;
    // Colours the entity's actor with its owner's team colours (the team-colour manager's
    // rules); nothing by default.
    virtual void ApplyEntityTeamColours(const Entity& entity) const;
    // While suppressed (calls nest), entities a player gains keep their colours; nothing by
    // default.
    virtual void SuppressTeamColours(bool suppress) const;
    // The starting position the player's record keeps; false (out unchanged) by default.
    virtual bool GetPlayerStartingPosition(uint32_t playerID, Math::Vector3f& out) const;
    // The terrain attribute at (x, z) (4 is water); 0 by default.
    virtual uint8_t GetTerrainAttribute(float x, float z) const;
    // Whether the player may give orders to the entity; by default only to its own.
    virtual bool CanPlayerControlEntity(uint32_t playerID, const Entity& entity) const;
    // Whether the match lets its players run cheat commands; false by default.
    virtual bool AreCheatCommandsAllowed() const;
    // Whether a cheat command let every weapon attack the ground; off by default.
    virtual bool DoAllWeaponsAttackGround() const;
    // The player's game team; by default every player is a team of its own (its id).
    virtual int32_t GetGameTeamID(uint32_t playerID) const;
    // What the damage the player's units receive is multiplied by; 1 by default.
    virtual float GetDamageReceivedMultiplier(uint32_t playerID) const;
    // Whether the squad sits in the pool of the player's shared holds (PlayerSharedHolds); false
    // for a player that keeps none.
    virtual bool IsSquadInSharedHold(uint32_t playerID, const Squad& squad) const;
    // Whether the player lets squads of the blueprint retreat; true by default.
    virtual bool IsRetreatAllowed(uint32_t playerID, uint32_t squadBlueprintID) const;
    // The player's list of squad blueprints that may not retreat: DisableRetreat appends the
    // id, EnableRetreat removes its first occurrence. Nothing by default.
    virtual void DisableRetreat(uint32_t playerID, uint32_t squadBlueprintID) const;
    virtual void EnableRetreat(uint32_t playerID, uint32_t squadBlueprintID) const;
    // The point the squad retreats to (its owner's retreat points); `probeOnly` only answers
    // whether there is one. The target is emptied first; none (false) by default.
    virtual bool FindRetreatTarget(const Squad& squad, Target& target, bool probeOnly) const;
    // The rally target the player's producers that use the common rally point share (its
    // team's while the team shares one); none by default.
    virtual Target* GetCommonRallyTarget(uint32_t playerID) const;
    // Reinforcement: the first entity of the player's game team that serves reinforcements of
    // the squad blueprint at the position (movers included); null when none, and by default.
    virtual Entity* FindAlliedReinforcePoint(uint32_t playerID, const Math::Vector3f& position,
                                             const PropertyBagGroup* squadBlueprint) const;
    // Whether the player can pay the amount now; true by default (and for no player).
    virtual bool CanPlayerAfford(uint32_t playerID, const ResourceAmount& cost) const;
    // Whether the player has a fog-of-war view; false by default.
    virtual bool HasFogOfWarView(uint32_t playerID) const;
    // A disc revealed in (or taken out of) the fog-of-war view of every player on the game
    // team of `playerID`, with the reveal kind as its channel; `ticks` -1 keeps it until it is
    // taken out. Nothing for the neutral team, and nothing by default.
    virtual void RevealAreaForTeam(uint32_t playerID, float x, float z, float radius, int32_t ticks,
                                   uint8_t kind) const;
    virtual void UnrevealAreaForTeam(uint32_t playerID, float x, float z, float radius,
                                     uint8_t kind) const;
    // The entity (each member of the squad, despawned ones too) stays revealed in the
    // fog-of-war view of every player on the game team of `playerID` for `ticks` (negative: for
    // ever; 0: not at all). Nothing for the neutral team, and nothing by default.
    virtual void RevealEntityForTeam(uint32_t playerID, const Entity& entity, int32_t ticks) const;
    virtual void RevealSquadForTeam(uint32_t playerID, const Squad& squad, int32_t ticks) const;
    // The player bits (GetPlayerBit) of every player at war with the player's game team; a
    // player id of no player asks for the neutral team. By default the players the world's
    // QueryRelationship calls at war (0) with the player, and every player for none.
    virtual uint32_t GetEnemyPlayerMask(uint32_t playerID) const;
    // The match-wide switch that stops every infantry crush; off by default.
    virtual bool IsInfantryCrushSuppressed() const;
    // The world's boring-melee switch: while it is on nobody charges, no knock-back starts and
    // (outside the survival mode) melee special attacks have no chance. Off by default.
    virtual bool IsBoringMeleeMode() const;
    // Whether the survival mode runs; off by default.
    virtual bool IsSurvivalModeActive() const;
    // Applies the modifiers to the entity (for no time limit) and returns the applications for
    // the caller to take back; null (nothing applied) by default.
    virtual std::unique_ptr<AppliedModifierSet> ApplyModifiers(
        const std::vector<const Modifier*>& modifiers, Entity& target) const;
    // The same on a squad; null by default.
    virtual std::unique_ptr<AppliedModifierSet> ApplyModifiersToSquad(
        const std::vector<const Modifier*>& modifiers, Squad& target) const;
    // An empty set to load saved applications into; null by default.
    virtual std::unique_ptr<AppliedModifierSet> MakeAppliedModifierSet() const;

    // Construction plans: a player's own plans only (the handle of another player's plan is
    // none of this player's). By default a player has none.
    virtual bool GetConstructionPlan(uint32_t playerID, uint32_t handle,
                                     ConstructionPlanView& out) const;
    // The handle of the player's plan that holds the structure; kInvalidHandle when none.
    virtual uint32_t FindConstructionPlanOfEntity(uint32_t playerID, uint32_t entityID) const;
    // Places the planned structure (checks, payment already made, the entity under
    // construction); its entity id, 0 when it was not placed (the plan then dropped it).
    virtual uint32_t PlaceConstructionItem(uint32_t playerID, uint32_t handle,
                                           uint32_t structureHandle) const;
    // Gives the unplaced structure up, refunding it; nothing for one placed or unknown.
    virtual void CancelConstructionItem(uint32_t playerID, uint32_t handle,
                                        uint32_t structureHandle) const;
    // The construction checks of the structure for the squad (its player, count 1): true when
    // they pass; the reasons found either way. By default every check passes.
    virtual bool CheckSquadConstruction(const Squad& squad, const PropertyBagGroup& structure,
                                        std::vector<int32_t>& reasons) const;

    // Production and reinforcement
    // The player's override for the blueprint: 0 locked, 1 unlocked (requirements skipped),
    // 2 removed, 3 none (the default).
    virtual int32_t GetProductionAvailability(uint32_t playerID,
                                              const PropertyBagGroup* blueprint) const;
    // How many more squads of the blueprint the player may field; -1 (the default) for no
    // limit.
    virtual int32_t GetSquadAvailabilityLeft(uint32_t playerID,
                                             const PropertyBagGroup* squadBlueprint) const;
    // The player's race blueprint ("race_bag"); none by default.
    virtual const PropertyBagGroup* GetPlayerRace(uint32_t playerID) const;
    // Whether the squad stands where the player or its team may reinforce it; false by
    // default.
    virtual bool IsSquadAtAlliedReinforcePoint(const Squad& squad, uint32_t playerID) const;
    // The nearest of the player's own entities that reinforce squads of the blueprint at the
    // position; none by default.
    virtual const Entity* FindNearestOwnReinforcePoint(
        uint32_t playerID, const Math::Vector3f& position,
        const PropertyBagGroup* squadBlueprint) const;
    // Whether the pathfinder finds the entity a way to the point: a complete route no longer
    // than `maxDistance`, searched with `budget`. Without a pathfinder every point is reachable.
    virtual bool IsPathReachable(const Entity& entity, const Math::Vector3f& point,
                                 float maxDistance, int32_t budget) const;
    // The same for a target: a building entity may be entered; any other target must stand on
    // a cell the entity can pass. False for a target without a position.
    virtual bool IsTargetReachable(const Entity& entity, const Target& target, float maxDistance,
                                   int32_t budget) const;
    // Whether the entity could walk from one point to another along a complete route no longer
    // than `maxLength`, the route search cut after `steps` steps. Without a pathfinder every
    // point is reachable.
    virtual bool IsReachableWithinPathLength(const Entity& entity, const Math::Vector2f& from,
                                             const Math::Vector2f& to, float maxLength,
                                             int32_t steps) const;
    // Whether the pathfinder finds the entity a complete sector route to the target entity.
    // Without a pathfinder no route is searched: false.
    virtual bool HasSectorRouteToEntity(const Entity& entity, const Entity& target) const;
    // The world's heroes into `out` (replacing what it held): entities with a controller whose
    // type lists "hero", in id order. The game world keeps them in a group; here the world's
    // entities are walked.
    virtual void GetHeroIDs(std::vector<uint32_t>& out) const;

    bool IsOwnerFiltered() const { return (GetGameType() & kOwnerFilteredGameTypes) != 0; }

    static const ModMatchRules& Instance();
    // Null restores the default. The caller keeps ownership.
    static void SetInstance(const ModMatchRules* rules);
};

// The player's game team through the installed rules; kTeamNeutral for a null player.
int32_t GetPlayerTeamID(const Player* player);
