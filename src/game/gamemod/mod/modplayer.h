#pragma once

// The game's player over the simulation core's player: its fog-of-war view, its reactions to
// team changes, and its economy: the stockpile with income, upkeep and caps, spending, and the
// population model. When the set-up shares team resources and the player has a game team, the
// stockpile, population, player modifiers and rally point are its team's shared record.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/observable.h"
#include "engine/corvane/player.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/mod/constructionplanmanager.h"
#include "game/gamemod/mod/constructionrechargetimers.h"
#include "game/gamemod/mod/imodplayerobserver.h"
#include "game/gamemod/mod/playerfow.h"
#include "game/gamemod/mod/squadavailabilitytracker.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/modifiercontainer.h"
#include "game/gamemod/simulation/hold/playersharedholds.h"
#include "game/gamemod/simulation/player/playercapturedpoints.h"
#include "game/gamemod/simulation/player/playerresources.h"
#include "game/gamemod/simulation/player/playerupgrades.h"
#include "game/gamemod/simulation/propertybags/raceresourcetable.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"
#include "game/gamemod/simulation/propertybags/simvarholder.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"

class CRCBlock;
class Entity;
class Squad;
class ModAlliance;
class ModWorld;
class Modifier;
namespace fs
{
class Chunky;
}
class PropertyBagGroup;
class WorldCommand;
class ProductionQueue;
class StartingMarkerExtInfo;
struct RaceBlueprint;

// An ability lock-out zone's marker: a circle (distance below the radius) or a rectangle
// (offsets along its two axes within the half extents, inclusive); other kinds hold nothing.
struct ModLockoutMarker
{
    enum Kind : int32_t
    {
        None,
        Circle,
        Rectangle
    };
    int32_t id = -1;
    Kind kind = None;
    Math::Vector3f position{};
    float radius = 0.0f;
    Math::Vector3f axisX{1.0f, 0.0f, 0.0f};  // unit axes of a rectangle
    Math::Vector3f axisZ{0.0f, 0.0f, 1.0f};
    float halfWidth = 0.0f;   // along axisX
    float halfLength = 0.0f;  // along axisZ

    bool Contains(const Math::Vector3f& point) const;
};

// A zone where the player may not build: a marker's area, tied to an object (an entity id) or
// to none (0), which every check honours.
struct ModNoBuildMarker
{
    ModLockoutMarker marker;
    uint32_t associatedObject = 0;
};

struct ModEvent;

// GameEventSys::GE_PlayerKilled: the killed player and its kill type.
struct PlayerKilledGameEvent : GameEventSys::Event
{
    PlayerKilledGameEvent(const Player* player, int32_t type)
        : Event(GameEventSys::GE_PlayerKilled, player), killType(type)
    {
    }
    int32_t killType;
};

class ModPlayer : public Player,
                  public ast::Observable<IModPlayerObserver>,
                  public SimVarHolder,
                  public PlayerUpgrades,
                  public PlayerResources,
                  public PlayerCapturedPoints,
                  public PlayerSharedHolds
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

    // The kinds of AddResources are PlayerResources::ResourceKind (RK_Plain .. RK_Refund).

    // Availability of blueprints, commands and menus: 3 means no override.
    static constexpr int32_t kAvailabilityDefault = 3;
    static constexpr size_t kCommandCodes = 100;

    // Places a starting marker's units for the player (with the hero squad blueprint, or
    // null): the position the hero got, or false when nothing was placed.
    using StartingUnitsPlacer =
        std::function<bool(ModPlayer& player, Entity& marker, const std::string* heroSquad,
                           Math::Vector3f& heroPosition)>;

    // The player's view takes the next field of the world's fog grid; without a grid (a world
    // without terrain) it owns the field of its id's offset and sees nothing.
    explicit ModPlayer(uint32_t id, WorldFOW* fogGrid = nullptr);
    ~ModPlayer() override;

    // Set-up
    // The race and its resource table; `keepState` false also gives the starting resources.
    // An improper id (255) defaults to the race of id 0; a race the mod lacks leaves the player
    // without race resources (traced).
    void SetRace(uint8_t raceId, bool keepState);
    uint8_t GetRaceID() const { return m_raceID; }
    const RaceBlueprint* GetRaceBlueprint() const;
    // The race's blueprint group ("racebps\<name>"); null without a race.
    const PropertyBagGroup* GetRaceGroup() const;
    int32_t GetHeroIndex() const { return m_heroIndex; }
    bool GetWasRandom() const { return m_wasRandom; }
    bool IsReferee() const { return m_isReferee; }
    int32_t GetOnlineLevel() const { return m_onlineLevel; }
    // A script's level; the entities given later choose their online-level attachments by it.
    void SetOnlineLevel(int32_t level) { m_onlineLevel = level; }
    int32_t GetAIBonusLevel() const { return m_aiBonusLevel; }
    // The mood mode (0 to 2) scripts give the player's new squads; 0 at creation, not saved.
    int32_t GetDefaultSquadMoodMode() const { return m_defaultSquadMoodMode; }
    void SetDefaultSquadMoodMode(int32_t mode) { m_defaultSquadMoodMode = mode; }
    // The sparse-grid planes (a mask of plane bits, -1 for none) applied to the movement
    // dynamics of all the player's units. A new mask clears the old one's bits on every
    // entity of the player with ground or flight dynamics (unless it was -1), then sets its
    // own (unless it is -1); the same mask changes nothing.
    int32_t GetSparseGridPlanes() const { return m_sparseGridPlanes; }
    void SetSparseGridPlanes(int32_t mask);
    // Once when the match starts: start position, name, race, hero and flags from the set-up,
    // the starting units, the pending rally target and lock-out zones.
    virtual void InitFromGameSetup();
    // The first primary starting marker the player owns gives the start position; further
    // ones are traced.
    void FindStartingPosition();
    // Each starting marker places its units (the hero squad with the first marker only), then
    // the marker is deleted.
    void SpawnStartingUnits();
    // The entity's starting-marker bag; null for an entity of another blueprint.
    static const StartingMarkerExtInfo* GetStartingMarker(const Entity& entity);
    // Replaces the placement of starting units (null: the markers' own placement, which
    // traces each squad that finds no room). Process-wide.
    static void SetStartingUnitsPlacer(StartingUnitsPlacer placer);
    bool HasHeroSpawnPosition() const { return m_hasHeroSpawnPosition; }
    const Math::Vector3f& GetHeroSpawnPosition() const { return m_heroSpawnPosition; }
    float GetDifficultyHealthMultiplier() const { return m_difficultyHealthMultiplier; }
    float GetDifficultyDamageReceivedMultiplier() const
    {
        return m_difficultyDamageReceivedMultiplier;
    }

    // Killing: kill types other than 0 and 2 hand the units to the first human team mate
    // still alive; without one they stay. Kill type 0 leaves the tuning's replacement object
    // (unowned, at the starting position) when the player still lists entities. Then the core
    // kill; kill type 0 or the survival mode kill the units still listed; the observers hear
    // OnPlayerCode; game event 70 with the kill type, or 71 once a concession has a winner;
    // kill types other than 0 and 3 without an heir, outside the survival mode, end the game.
    void KillPlayer(int32_t killType) override;
    // The player's units die: each listed entity dies as by order (through its health), over
    // the ids taken before the first death.
    void KillOwned();
    // The code of the event that announces a player killed once a concession has a winner.
    static constexpr int32_t kPlayerConcededEvent = 71;
    // The heir of a killed player: the first other player, not killed, on the same game team
    // (neither neutral) that the set-up marks human; null when none.
    ModPlayer* FindHeir() const;

    // Save, load and checksum
    // The folder "SIGP": lock-out zones ("SIPD"), availabilities ("VESK"), the rally target
    // with the interface's entity ("UISP"), ..., the retreat prohibitions ("RTRT") and the
    // no-build markers ("NBMK").
    virtual void Save(fs::Chunky& chunky) const;
    // Throws fs::Chunky::Exception for another chunk, an unsupported version or a count the
    // chunk's bytes cannot hold; the zones and rally target are resolved at the match start.
    virtual void Load(fs::Chunky& chunky);
    // The core player's entries, then by the world's sync level: at 0 the resources, the
    // population, the health multiplier and the (empty) fog section; at 1 those, then the
    // construction plans, "AIBonus", "CapturedPoints", the fog section again, the blueprint
    // modifier tables and the sim variables; at other levels nothing more.
    void GetSyncToken(CRCBlock& block) const override;
    // The local interface's entity written into every player's save (read back on load).
    static void SetUIFocusEntity(uint32_t entityId);
    uint32_t GetLoadedUIFocusEntity() const { return m_uiFocusEntity; }

    // Availability (scenario scripts)
    void SetBlueprintAvailability(const PropertyBagGroup* group, int32_t value);
    int32_t GetBlueprintAvailability(const PropertyBagGroup* group) const;
    // False (traced as the script error) for a code outside 0..99.
    bool SetCommandAvailability(int32_t code, int32_t value);
    int32_t GetCommandAvailability(int32_t code) const;  // the default outside 0..99
    void SetMenuAvailability(int32_t menuIndex, int32_t value);
    int32_t GetMenuAvailability(int32_t menuIndex) const;
    void ClearAvailabilities();
    size_t GetBlueprintAvailabilityCount() const { return m_blueprintAvailability.size(); }
    // Structure recharges and squad limits (construction checks)
    ConstructionRechargeTimers& GetConstructionRechargeTimers() { return m_constructionRecharges; }
    const ConstructionRechargeTimers& GetConstructionRechargeTimers() const
    {
        return m_constructionRecharges;
    }
    // The player's state for an ability blueprint (0 locked, 1 granted, 2 unavailable); -1
    // without an entry, which a state of -1 removes.
    void SetAbilityState(const PropertyBagGroup* ability, int32_t state);
    int32_t GetAbilityState(const PropertyBagGroup* ability) const;
    SquadAvailabilityTracker& GetSquadAvailability() { return m_squadAvailability; }
    const SquadAvailabilityTracker& GetSquadAvailability() const { return m_squadAvailability; }
    // The player's own abilities (player-wide abilities and their shared timers).
    AbilityContainer& GetAbilities() { return m_abilities; }
    const AbilityContainer& GetAbilities() const { return m_abilities; }
    // The player's own slot items (items whose "owner_type" is player).
    // The upgrades of the whole player, and the counts of queued and completed upgrades that
    // every container of the player feeds, by upgrade id (lowering never goes below 0; ids
    // beyond the upgrade blueprints are ignored).
    UpgradeContainer& GetUpgrades() override { return *m_upgrades; }
    // The player's own production queue for player-wide upgrades (the race's "upgrades"), made
    // anew whenever the race is set; null before.
    ProductionQueue* GetProductionQueue() const { return m_productionQueue.get(); }
    // The structures this player has planned and paid for and not finished yet.
    ConstructionPlanManager& GetConstructionPlans() { return *m_constructionPlans; }
    const ConstructionPlanManager& GetConstructionPlans() const { return *m_constructionPlans; }
    void AdjustUpgradeCount(uint32_t upgradeID, bool completed, bool raise) override;
    int32_t GetUpgradeCount(uint32_t upgradeID, bool completed) const override;
    SlotItemContainer& GetSlotItems() { return m_slotItems; }
    const SlotItemContainer& GetSlotItems() const { return m_slotItems; }

    // Ability lock-out zones; a null ability stands for any ability.
    void AddLockoutZone(const PropertyBagGroup* ability, const ModLockoutMarker& marker);
    void RemoveLockoutZone(const PropertyBagGroup* ability, int32_t markerId);
    bool IsInLockoutZone(const PropertyBagGroup* ability, const Math::Vector3f& position) const;
    size_t GetLockoutZoneCount() const { return m_lockoutZones.size(); }
    // Zones read by a load, resolved by InitFromGameSetup through the marker lookup (a marker
    // the scenario no longer has drops its zone).
    using MarkerLookup = std::function<bool(int32_t markerId, ModLockoutMarker& out)>;
    static void SetMarkerLookup(MarkerLookup lookup);

    // No-build markers, tested in the order added; a marker id added again replaces its zone.
    void AddNoBuildMarker(const ModNoBuildMarker& marker);
    void RemoveNoBuildMarker(int32_t markerId);
    // Inside a marker whose associated object is none or `associatedObject` (0: none).
    bool IsInsideNoBuildMarker(uint32_t associatedObject, const Math::Vector3f& position) const;
    const std::vector<ModNoBuildMarker>& GetNoBuildMarkers() const { return m_noBuildMarkers; }

    // Entities: an entity joining the player's list counts its population and, while the
    // player is over an upkeep threshold, its upkeep; one leaving takes them off again, and
    // its sight off the player's fog of war (the fog sees through the listed entities only).
    // The observers hear both.
    bool AddEntity(Entity& entity) override;
    bool RemoveEntity(Entity& entity) override;
    // Squads: the observers hear of a squad joining (OnSquadOwnerChanged) or leaving
    // (OnSquadRemoved) before the list changes.
    bool AddSquad(Squad& squad) override;
    bool RemoveSquad(Squad& squad) override;
    // Tells the observers that the player gained a finished squad (OnSquadAdded); ownership
    // does not change.
    void NotifySquadAdded(Squad& squad);
    // The heir of a killed player takes its squads (from the last that joined; none under the
    // survival mode), then its entities (from the last; under the survival mode only those in
    // no squad, in the order they joined) and its construction plans.
    void PassOwnedToHeir(ModWorld& world, ModPlayer& heir);
    // The player tuning's "empty_player_replacement_object", unowned, on the ground at the
    // starting position; nothing without either.
    void PlaceReplacementObject();

    // Control: the player's own entity, an unowned one whose blueprint has a control override,
    // or a hold that carries one of the player's squads; a squad the player owns. False for
    // null. (The retreat and downed rules arrive with their extensions.)
    bool CanControlEntity(const Entity* entity, bool ignoreRetreat) const;
    bool CanControlSquad(const Squad* squad, bool ignoreRetreat) const;

    PlayerFOW& GetFOW() { return m_fow; }
    const PlayerFOW& GetFOW() const { return m_fow; }
    // Reveal requests: while enabled (from the player's creation), the entity, or each entity
    // of the squad, is revealed for `ticks` in the fog of war of every player of this
    // player's game team, in player order. Nothing for a player of no team (TEAM_NEUTRAL); a
    // player without a map team counts as a team of its own.
    void EnableRevealRequests(bool enable) { m_revealRequestsEnabled = enable; }
    bool AreRevealRequestsEnabled() const { return m_revealRequestsEnabled; }
    void RequestRevealEntity(const Entity* entity, int32_t ticks);
    void RequestRevealSquad(const Squad* squad, int32_t ticks);

    // Team changes
    // The alliance gave this player, or one of its team mates, a new game team.
    virtual void OnGameTeamChanged(ModAlliance& alliance);
    // The player had no game team before joining one: its used population joins the team's.
    virtual void MoveUsedPopulationToTeam();
    // The set-up shares team resources and the player has a game team with a record.
    bool UsesTeamResources() const override;

    // The race's economy; a player without one earns nothing and is never over upkeep.
    void SetResourceTable(const RaceResourceTable& table);
    bool HasResourceTable() const { return m_hasResourceTable; }
    // The computer player's income bonus: its level (-1 for none) and the level's multipliers.
    void SetAIBonus(int32_t level, const ResourceAmount& multipliers);
    // The level with the multipliers the AI tuning blueprint gives it (1 each without one).
    void SetAIBonusLevel(int32_t level);
    const ResourceAmount& GetAIBonusMultipliers() const { return m_aiBonus; }

    // Resources (the team's when shared)
    ResourceAmount GetResources() const override;
    void SetResources(const ResourceAmount& amount);
    // No scaling, capping or notification (starting resources).
    void AddResourcesRaw(const ResourceAmount& amount);
    // Scaled by kind, capped by the race's stockpile caps, observers told.
    void AddResources(ResourceKind kind, const ResourceAmount& amount) override;
    // Never leaves a negative component: when any would go below 0, those that do become 0.
    void SubtractResources(const ResourceAmount& amount) override;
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
    // Gathers this step's yield of the resource points of the player and its allies (an
    // ally's only where its bag shares with allies) into what the player generated, recording
    // each collection on its point. Players and entities are visited in id order.
    void CollectIncome();
    // The income step: gathering (none without a race), the capped income, then the
    // availability caps, abilities, production queue, slot items and construction plans.
    virtual void SimulateIncome();
    // The player's part of every step: its income.
    void Simulate() override;
    ResourceAmount GetIncomeCap() const;
    ResourceAmount GetIncome() const;
    const ResourceAmount& GetLastIncome() const { return m_lastIncome; }
    const ResourceAmount& GetPendingIncome() const { return m_pendingIncome; }
    const ResourceAmount& GetUpkeep() const { return m_upkeep; }

    // The player modifiers in force (the team's when shared): (value + addition) x multiplier.
    ModifierContainer& GetPlayerModifiers();
    float ModifyPlayerValue(PlayerModifier kind, float value) const;
    // Applying answers the handle that removing takes back.
    uint32_t ApplyPlayerModifier(const Modifier* modifier);
    void RemovePlayerModifier(const Modifier* modifier, uint32_t handle);
    // The player's simulation variables (actions set them).
    SimVarCont& GetSimVars() override { return m_simVars; }

    // Sends the event, at once, to the controller of every entity (squad) the player owns, in
    // id order; a player without any sends nothing.
    static void SendModEventToEntities(const Player& player, const ModEvent& event);
    static void SendModEventToSquads(const Player& player, const ModEvent& event);

    // The modifiers the player keeps per blueprint: entity (57 kinds), squad (24), upgrade (3)
    // and ability (5) tables keyed by blueprint id, each made on the first modifier for its
    // blueprint. Applying answers a handle; removing a modifier of a blueprint without a table
    // does nothing. A change of an entity or squad table tells the player's entities or squads
    // (ModEvent_ModifiersChanged).
    enum BlueprintModifierMap : uint32_t
    {
        BM_Entity,
        BM_Squad,
        BM_Upgrade,
        BM_Ability,
        BM_Count
    };
    uint32_t ApplyBlueprintModifier(BlueprintModifierMap map, const Modifier* modifier,
                                    uint32_t blueprintID);
    void RemoveBlueprintModifier(BlueprintModifierMap map, const Modifier* modifier,
                                 uint32_t blueprintID, uint32_t handle);
    // The entry of that kind in the blueprint's table; a neutral entry when there is none.
    const ModifierEntry& GetBlueprintModifier(BlueprintModifierMap map, uint32_t blueprintID,
                                              size_t index) const;

    // Player commands (codes 78 to 99), after the core's: a killed player takes every command
    // and ignores it. The sender must be this player, except for donations (the donor, never
    // this player), pings (anyone) and hero resurrection and the retreat point (this player
    // or a team mate); a command of another sender or custom-data kind does nothing.
    bool AcceptCommand(const WorldCommand& command) override;
    // The set-up allows cheats (its cheats option is 0).
    static bool AreCheatsAllowedBySetup();
    // And the game type allows cheat commands: what instant builds, instant upgrades and the
    // ability cheat flag need.
    static bool AreCheatsAllowed();
    // On the same game team (neither none nor neutral); never this player itself.
    bool IsTeammate(uint32_t playerID) const;
    bool IsInstantBuild() const { return m_instantBuild; }
    bool IsBastionInvulnerable() const { return m_bastionInvulnerable; }
    struct CmdPing;

    Target& GetRallyTarget();
    // The preferred retreat point; empty until one is chosen.
    Target& GetRetreatTarget() { return m_retreatTarget; }
    const Target& GetRetreatTarget() const { return m_retreatTarget; }
    // Squad blueprints whose squads may not retreat: DisableRetreat appends the id,
    // EnableRetreat removes its first occurrence, so two prohibitions need two allowances.
    void DisableRetreat(uint32_t squadBlueprintID);
    void EnableRetreat(uint32_t squadBlueprintID);
    bool IsRetreatAllowed(uint32_t squadBlueprintID) const;

    // The position of the player's primary starting marker, once found.
    bool HasStartingPosition() const { return m_hasStartingPosition; }
    const Math::Vector3f& GetStartingPosition() const { return m_startingPosition; }

private:
    bool AcceptsSender(const WorldCommand& command) const;
    void CmdConstruct(const WorldCommand& command);
    void CmdDonation(const WorldCommand& command);
    void CmdCheat(const WorldCommand& command);
    void CmdAbility(const WorldCommand& command);
    void CmdProduction(const WorldCommand& command);
    void CmdPingCommand(const WorldCommand& command);
    void CmdConcession(const WorldCommand& command);
    void RevealAllForCheat();

    void NotifyModifiersChanged(BlueprintModifierMap map) const;
    struct SharedState;
    // The record in force: the team's when shared, else the player's own.
    SharedState Shared() const;

    struct LockoutZone
    {
        const PropertyBagGroup* ability;
        ModLockoutMarker marker;
    };
    struct PendingLockoutZone
    {
        const PropertyBagGroup* ability;
        int32_t markerId;
    };

    void UpdateDifficultyMultipliers();
    // "BPMD" inside SIGP: the player's own modifier table and its per-blueprint tables, by the
    // modifier manager's identities. Loading reads all before it replaces any table, and a
    // folder without the chunk leaves the tables as they are.
    void SaveModifierTables(fs::Chunky& chunky) const;
    void LoadModifierTables(fs::Chunky& chunky);
    // "PLST" inside SIGP: the ability states, the player's own abilities, the construction
    // recharges and the squad limits. Loading reads all before it replaces any, and a folder
    // without the chunk leaves them as they are.
    void SaveAbilityAndBuildState(fs::Chunky& chunky) const;
    void LoadAbilityAndBuildState(fs::Chunky& chunky);
    // "RTRT" inside SIGP: the squad blueprints that may not retreat, in the order added. A
    // folder without it (an older save) leaves the list as it is; the whole list is read before
    // it replaces the old one.
    static constexpr uint32_t kRetreatProhibitionsVersion = 1;
    void SaveRetreatProhibitions(fs::Chunky& chunky) const;
    void LoadRetreatProhibitions(fs::Chunky& chunky);
    // "NBMK" inside SIGP, the markers by value. Loading reads all before it replaces the list;
    // a folder without the chunk leaves no markers.
    void SaveNoBuildMarkers(fs::Chunky& chunky) const;
    void LoadNoBuildMarkers(fs::Chunky& chunky);
    // "RVRQ" inside SIGP, the reveal-request switch; a folder without it keeps it enabled.
    static constexpr uint32_t kRevealRequestsVersion = 1;
    void SaveRevealRequests(fs::Chunky& chunky) const;
    void LoadRevealRequests(fs::Chunky& chunky);
    // "CPTS" inside SIGP, the captured points' ids in their order; a folder without it lists
    // none. Points the world no longer holds are dropped.
    static constexpr uint32_t kCapturedPointsVersion = 1;
    void SaveCapturedPoints(fs::Chunky& chunky) const;
    // False (nothing read) when the next chunk is not "CPTS".
    bool LoadCapturedPoints(fs::Chunky& chunky);
    // "PECO" inside SIGP: the race, the entity list and the player's own economy (stockpile,
    // incomes, upkeep, population). Loading reads all before it replaces any; a folder without
    // it lists the player's entities in id order and counts their population anew.
    static constexpr uint32_t kEconomyVersion = 1;
    void SaveEconomy(fs::Chunky& chunky) const;
    void LoadEconomy(fs::Chunky& chunky);
    // Pointers to the economy's five amounts and four population pairs in their saved order.
    template <typename Self>
    static auto EconomyFields(Self& self);
    // The entity's population and upkeep counted on (`added`) or off.
    void CountEntity(const Entity& entity, bool added);
    // The race's id (an improper one defaults to id 0) and its resource table; false, traced,
    // without a race blueprint.
    bool ChooseRace(uint8_t raceId);
    // A new, empty production queue whose items the race offers.
    void MakeProductionQueue();

    PlayerFOW m_fow;
    bool m_revealRequestsEnabled = true;
    uint8_t m_raceID = 255;
    int32_t m_heroIndex = -1;
    bool m_wasRandom = false;
    bool m_heroSeen = false;
    int32_t m_onlineLevel = -1;
    bool m_isReferee = false;
    Math::Vector3f m_startingPosition{};
    bool m_hasStartingPosition = false;
    Math::Vector3f m_heroSpawnPosition{};
    bool m_hasHeroSpawnPosition = false;
    float m_difficultyHealthMultiplier = 1.0f;
    float m_difficultyDamageReceivedMultiplier = 1.0f;
    std::vector<std::pair<const PropertyBagGroup*, int32_t>> m_blueprintAvailability;
    std::vector<int32_t> m_commandAvailability;
    std::map<int32_t, int32_t> m_menuAvailability;
    ConstructionRechargeTimers m_constructionRecharges;
    SquadAvailabilityTracker m_squadAvailability;
    SlotItemContainer m_slotItems;
    std::vector<int32_t> m_completedUpgrades;  // by upgrade id
    std::vector<int32_t> m_queuedUpgrades;
    std::unique_ptr<UpgradeContainer> m_upgrades;
    std::unique_ptr<ConstructionPlanManager> m_constructionPlans;
    std::unique_ptr<ProductionQueue> m_productionQueue;
    AbilityContainer m_abilities;
    std::vector<std::pair<const PropertyBagGroup*, int32_t>> m_abilityStates;  // in the order set
    std::vector<LockoutZone> m_lockoutZones;
    std::vector<PendingLockoutZone> m_pendingLockoutZones;
    std::vector<ModNoBuildMarker> m_noBuildMarkers;
    int32_t m_sparseGridPlanes = -1;  // no planes
    int32_t m_defaultSquadMoodMode = 0;
    uint32_t m_pendingRallyEntity = 0;  // Entity::InvalidID
    uint32_t m_pendingRallySquad = 0;   // Squad::InvalidID
    uint32_t m_uiFocusEntity = 0;
    bool m_hasResourceTable = false;
    RaceResourceTable m_resourceTable;
    int32_t m_aiBonusLevel = -1;
    ResourceAmount m_aiBonus{1.0f, 1.0f, 1.0f, 1.0f};  // no bonus until the tuning gives one

    ResourceAmount m_resources;
    ResourceAmount m_lastIncome;
    ResourceAmount m_pendingIncome;
    ResourceAmount m_upkeep;
    ResourceAmount m_generated;
    // The resource points of one owner as CollectIncome gathers them, in id order; kept
    // between steps so that gathering allocates nothing once it has grown.
    std::vector<uint32_t> m_incomePoints;
    PopulationPair m_usedPopulation;
    PopulationPair m_basePopulationCap;
    PopulationPair m_forcedPopulationCap{-1, -1};
    PopulationPair m_reservedPopulation;
    ModifierContainer m_playerModifiers{PM_Count};
    SimVarCont m_simVars;
    std::array<std::map<uint32_t, ModifierContainer>, BM_Count> m_blueprintModifiers;
    Target m_rallyTarget;
    Target m_retreatTarget;
    std::vector<uint32_t> m_retreatDisabledSquads;  // squad blueprint ids, in the order added
    bool m_instantBuild = false;
    bool m_bastionInvulnerable = false;
};
