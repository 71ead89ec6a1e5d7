#pragma once

// The game's world: the movement world with the game's world-level members (alliances, team
// resources) and the core's hooks: the cheat gate, the relationship query, each step, game
// over and the sync token. One per match; ModWorld::Instance is set once construction has
// succeeded and cleared by the destructor. Simulation thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/target/groupobs.h"
#include "game/gamemod/mod/appliedmodifierlist.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modblueprintcostmodifiers.h"
#include "game/gamemod/mod/modplayervisibility.h"
#include "game/gamemod/mod/modproductionqueuelookup.h"
#include "game/gamemod/mod/modshotlinemap.h"
#include "game/gamemod/mod/modteamresources.h"
#include "game/gamemod/mod/modweaponeffects.h"
#include "game/gamemod/mod/modworldrules.h"
#include "game/gamemod/mod/objectivemanager.h"
#include "game/gamemod/mod/simworld.h"
#include "game/gamemod/mod/veskeventsystem.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/cover/terraincoverspots.h"
#include "game/gamemod/simulation/cover/worldcoverqueries.h"
#include "game/gamemod/simulation/weapon/explosionarea.h"

class CorvaneInterface;
class ModPlayer;
class ObjectiveScriptLibrary;
namespace fs
{
class Chunky;
class RamStream;
}  // namespace fs
class LuaGameEventRuleSystem;
namespace MECommand
{
class MECommandImp;
}
namespace NIS
{
class SimTriggerSchedule;
}
class ModNISTriggers;
namespace Dirt
{
class DeformationImp;
struct HeightFieldData;
}  // namespace Dirt
class Vesk;
class VeskScriptHost;
class WorldFOW;

class ModWorld : public SimWorld
{
public:
    // Game-type bits of the match set-up.
    static constexpr int32_t kCampaignGameTypes = 0xA;
    static constexpr int32_t kCompetitiveGameTypes = 0x550;
    static constexpr int32_t kPathfindingSizeMax = 7;

    // Installs the game's command prioritisers, makes its action state current (handles count
    // from 0), makes the scenario's scripting state and seeds the random stream from the match
    // set-up's seed (0 without a set-up).
    ModWorld();
    ~ModWorld() override;

    static ModWorld* Instance();
    // Makes this world the process-wide one (g_World, Instance, its match rules, cost
    // modifiers and action state), as construction does: a process that steps several worlds one at
    // a time (stations of a match in one process) calls it before each world's turn.
    void MakeCurrent();

    // The game's player for the id; null for an id the world does not accept.
    std::unique_ptr<ModPlayer> CreateModPlayer(uint32_t playerId) const;

    // Members
    ModAlliance& GetAlliance() { return m_alliance; }
    const ModAlliance& GetAlliance() const { return m_alliance; }
    ModTeamResources& GetTeamResources() { return m_teamResources; }
    const ModTeamResources& GetTeamResources() const { return m_teamResources; }
    // The world's heroes: entities with a controller whose type lists "hero", in the order
    // they were made (ascending id); one that dies or is deleted leaves.
    const EntityGroupObs& GetHeroes() const { return m_heroes; }
    ExplosionArea& GetExplosions() { return m_explosions; }
    // The scenario's markers, from its marker file.
    MarkerManager& GetMarkerManager() { return m_markers; }
    const MarkerManager& GetMarkerManager() const { return m_markers; }

    // The shared fog-of-war grid: made by Initialise over the terrain, gone with the world's
    // teardown; null otherwise.
    const WorldFOW* GetFogGrid() const { return m_fogGrid.get(); }
    WorldFOW* GetFogGrid() { return m_fogGrid.get(); }

    // The fog-of-war update of the step: first the full rebuild when one was asked for (every
    // cell masked to its explored bits, then every player's counts reset so that it applies all
    // its sources anew), then, in player order, every player, those out of the game included,
    // updates its view from its entities in id order.
    void UpdateFogOfWar();
    // The same with the timed sources expiring as of `now`.
    void UpdateFogOfWar(int32_t now);
    // Whether the fog of war is shown (on at the start); the unlogged visibility helpers
    // apply it only while it is. A change also goes to the fog-of-war texture's display mode.
    void SetFogOfWarEnabled(bool shown);
    bool IsFogOfWarShown() const { return m_fogOfWarShown; }
    // Where a change of the switch goes (the fog-of-war texture installs it; null: nowhere).
    using FogDisplaySink = void (*)(bool shown);
    static void SetFogDisplaySink(FogDisplaySink sink);
    // Asks the next fog-of-war update for the full rebuild.
    void RequestFogRebuild() { m_fowRebuildPending = true; }
    bool IsFogRebuildPending() const { return m_fowRebuildPending; }

    // The movement masks the pathfinder keeps one precise map for, one per passability
    // blueprint in id order (land 0x20, light crushing 0x08, medium 0x04, heavy 0x02, jumper
    // 0x10); land alone without any passability blueprint.
    const std::vector<uint8_t>& GetPassabilityMasks() const { return m_passabilityMasks; }
    std::vector<uint8_t> GetPathfinderPassMasks() const override { return m_passabilityMasks; }

    // The scenario's scripting state: the win conditions and their rules. Null after the
    // world's teardown began.
    Vesk* GetVesk() const { return m_vesk.get(); }
    // The scripted rules for game events: of the scenario's state (no lock) and of the global
    // state (under its mutex); both hear every game event. Null in the mission editor.
    LuaGameEventRuleSystem* GetScenarioRules() const { return m_scenarioRules.get(); }
    LuaGameEventRuleSystem* GetGlobalRules() const { return m_globalRules.get(); }
    // How the match ended, as the script that decided it said (kept for the game-over report).
    void SetMatchOutcome(std::string text) { m_matchOutcome = std::move(text); }
    const std::string& GetMatchOutcome() const { return m_matchOutcome; }
    // "frame N: <outcome>" once the game is over.
    std::string DescribeGameOver() const override;
    // The scenario event system's wait objects.
    VeskEventSystem& GetEventSystem() { return m_eventSystem; }
    // The mission objectives; their script functions ("Obj_") live in the scripting state.
    ObjectiveManager& GetObjectives() { return m_objectives; }
    const ObjectiveManager& GetObjectives() const { return m_objectives; }
    // The commands the scenario's scripts gave ("modcommand"), counted by code for the match
    // summary; not saved (a resumed match counts from its load).
    void NoteScriptCommand(const WorldCommand& command);
    const std::map<uint32_t, uint32_t>& GetScriptCommandCounts() const { return m_scriptCommands; }

    // The checksum of the passability blueprints (group type 13) in id order: each one's name
    // and flags; 0 without any. Saved games compare it.
    static uint32_t ComputePassabilityCRC();

    // The odd footprint size in cells, 1 to 7, of an entity of that radius (a negative radius
    // counts as 0).
    static int32_t ComputePathfindingSize(float radius);

    // Persistence inside the world's own chunk of a map or a saved game (modworldsave.cpp;
    // layout in docs/formats/gameworld.md). OnSave writes the building checksum, the maps, the
    // passability checksum, the pathfinder's maps and the command interface, and for a saved
    // game (`isSaveGame`) the folder "SAVE": the fog grid, the deferred objectives, the rule
    // systems and the team resources. OnLoad reads them back: maps that were not saved, or
    // whose passability blueprints changed, are rebuilt with a warning; it keeps the saved
    // building checksum for CheckPathfindingMaps and the objectives for LoadDeferred, which the
    // session calls once the world and its players are complete. Damaged data throws
    // fs::Chunky::Exception (or the stream's exception); the world is then to be discarded.
    void OnSave(fs::Chunky& chunky, bool isSaveGame) const;
    void OnLoad(fs::Chunky& chunky);

    // The mission-editor command interface of this world: its entity commands are saved with
    // it ("MCOM", a saved game keeps only the animator ones) and applied again at start.
    MECommand::MECommandImp& GetMECommands() { return *m_meCommands; }
    const MECommand::MECommandImp& GetMECommands() const { return *m_meCommands; }
    // The simulation side of the cinematics the scenario's scripts start: their triggers fire
    // in the step after the scenario rules, at ticks every machine gives them alike, and at a
    // cinematic's end its remaining squads are made. Saved with a game ("NISS" in "SAVE") and
    // part of the sync token while triggers are pending.
    NIS::SimTriggerSchedule& GetNISSchedule() { return *m_nisSchedule; }
    const NIS::SimTriggerSchedule& GetNISSchedule() const { return *m_nisSchedule; }
    ModNISTriggers& GetNISTriggers() { return *m_nisTriggers; }
    // What the saved deformation is written against and read into: the terrain's deformation
    // and the base heights it was loaded with (the engine world's; null: none). Set with the
    // terrain, cleared when it goes.
    void SetTerrainDeformation(Dirt::DeformationImp* deformation,
                               const Dirt::HeightFieldData* loadedBaseHeights)
    {
        m_terrainDeformation = deformation;
        m_loadedBaseHeights = loadedBaseHeights;
    }
    void LoadDeferred();
    bool HasDeferredLoad() const { return m_deferredLoad != nullptr; }
    uint32_t GetSavedBuildingCRC() const { return m_savedBuildingCRC; }
    bool AreSavedMapsValid() const { return m_savedMapsValid; }

    // The checksum of everything that blocks movement or shots and does not move, over the
    // entities in id order; 0 without any. "LogBuildingCRC" writes each step to the log
    // "BuildingCRC.<scenario>.txt".
    uint32_t ComputeBuildingCRC() const;
    // The log's name for a scenario file name from the match set-up (which may come from a
    // host): its base name without the extension, other characters than [A-Za-z0-9_-]
    // replaced by '_'.
    static std::string MakeBuildingCRCLogName(std::string_view scenarioFileName);

    // At the start of the simulation and whenever the core asks: a building checksum that no
    // longer matches the saved one drops the saved maps; the impass map is regenerated when it
    // is unbuilt, not current, or loaded but no longer valid; the other maps and the
    // pathfinder's maps follow. The saved maps count as valid no longer.
    void CheckPathfindingMaps();

    // Cheats: allowed unless the game type is a competitive multiplayer one.
    bool AreCheatCommandsAllowable() const;
    // The match-wide switch of the cheat command PCMD_CheatAllWeaponsAttackGround: every weapon
    // takes a position target, not only those whose blueprint allows it. Off at the start of a
    // match; a saved game keeps it.
    void SetAllWeaponsAttackGround(bool on) { m_allWeaponsAttackGround = on; }
    bool DoAllWeaponsAttackGround() const { return m_allWeaponsAttackGround; }
    // The name of a world command code (modcommandids.h) for messages and traces: entity,
    // squad and player commands in their code order; the empty text for a code without a
    // command (77, the marker of squads already grouped, and every code past the last player
    // command). The texts are static.
    static const char* GetWorldCommandName(uint32_t id);
    // The cheat gate, the custom-data check (CommandDataCheck), then the core.
    void DoCommand(const WorldCommand& command) override;

    // WorldBase
    // kind REL_Enemy: are they enemies; REL_Ally: are they allies; false for a null player or
    // other kinds.
    bool QueryRelationship(const Player* a, const Player* b, int32_t kind) const;
    int32_t QueryRelationship(const Player& a, const Player& b) const override;
    // The start phase: the pathfinding check, the alliance's game teams from the set-up, the
    // players its player map assigns, the win conditions the match set-up chose (none in a
    // campaign), then their game set-up, whose answer is the phase's. A saved game that kept
    // the scripts' rules gets them back by name instead of running the set-up again.
    bool OnSimulatePre(bool newGame) override;
    // Unless the mission editor runs: kills and removes every player the set-up left
    // unassigned (none without a player map), then sets up the others from the set-up.
    void OnSimulatePrePostEntities() override;
    // The world's action state becomes current; the deformations queued in the last step land
    // first, on every machine alike; then the core's step.
    void Simulate() override;
    // The step's parts in order; the splats' expiry and the scenario rules run after "Update
    // Explosions".
    void OnSimulate() override;
    // The start phase ends: the fog of war is rebuilt and updated for the players in the game.
    void OnSimulatePreEnd(bool newGame) override;
    // A new entity with a controller whose type lists "hero" joins the hero group.
    void OnAddEntity(Entity& entity) override;
    // SimWorld's; then a loaded structure whose "structure_ext" snaps to the terrain stands at
    // the terrain's height under it.
    void OnRestoreEntity(Entity& entity) override;
    // The scenario's rules stop.
    void OnPreDestroyWorld() override;
    // The players' views let go of the fog grid, the grid goes, then the movement world's
    // maps.
    void OnDestroyWorld() override;

    // SimWorld: its maps, then the fog grid over the terrain (players that exist already move
    // their views onto the new grid).
    void Initialise() override;
    void OnGameOver() override;
    // SimWorld's token; then, unless the level is minimal, the terrain cover map, the
    // explosion manager (detailed at the high level), "ModAlliance", "ModTeamResources" and
    // the cinematics' trigger schedule ("NISSchedule");
    // the high level adds the survival mode's state while it runs and the match set-up.
    void GetSyncToken(CRCBlock& block) const override;
    // The survival mode's token source (installed by the survival manager; null: none).
    using SurvivalSyncToken = void (*)(CRCBlock& block);
    static void SetSurvivalSyncToken(SurvivalSyncToken source);
    // Lines "topic: ..." joined by newlines: "teams: ...", one "player <id>: ..." per player in
    // id order (stockpile, population, and the fog with a fog grid), then "objectives: ...",
    // "weapons: ..." and the other subsystems' counts, and DescribeScriptState's line.
    std::string DescribeMatchState() const override;
    // "\nscript: N commands (SCMD_Move x4, ...)" by command name when a script gave commands,
    // else empty.
    std::string DescribeScriptState() const;

    // The world's running actions and group handles; its updater advances once per step after
    // the modifier applications. Not part of the world's sync token.
    ActionWorld& GetActions() { return m_actions; }
    const ActionWorld& GetActions() const { return m_actions; }

    // An id for a terrain action that simulation code keeps, from the simulation's own range
    // (TerrainActorQueue::kSimulationIDBase up), alike on every machine; the next one is saved with
    // the game.
    uint32_t TakeTerrainActionID() { return m_nextTerrainActionID++; }

    // The world's own modifier applications, updated once per step.
    AppliedModifierList& GetAppliedModifiers() { return m_appliedModifiers; }

    // Wargear drops: the kinds (bit 1 << kind, kinds 0..5) whose wargear may drop now, all six
    // at the start; scenario scripts switch them. 0: no wargear drops on unit death.
    static constexpr uint32_t kAllWargearDrops = 63;
    uint32_t GetWargearDropMask() const { return m_wargearDropMask; }
    bool AllowsWargearDrops() const { return m_wargearDropMask != 0; }
    // False, and the mask unchanged, for a kind above 5.
    bool EnableWargearDrops(uint32_t kind);
    bool DisableWargearDrops(uint32_t kind);
    void ResetWargearDropsEnabled() { m_wargearDropMask = kAllWargearDrops; }
    void SetWargearDropsDisabled() { m_wargearDropMask = 0; }

    // The boring-melee switch, off when the world is made; scenario scripts set and invert it.
    // While it is on nobody charges, no knock-back starts and, outside the survival mode, melee
    // special attacks have no chance.
    bool IsBoringMeleeMode() const { return m_boringMelee; }
    void SetBoringMeleeMode(bool on) { m_boringMelee = on; }

    // How often the game-over hook ran. Outside a campaign, game over reveals the whole map
    // to every player for ever and updates the fog of war of all players.
    int32_t GetGameOverCount() const { return m_gameOverCount; }
    bool IsMapRevealed() const { return m_mapRevealed; }

private:
    // The objectives' counter texts, asked of the scenario's functions after its rules ran.
    void RefreshObjectiveCounters();
    static int32_t GetGameType();
    static std::vector<uint8_t> BuildPassabilityMasks();
    // Loads the chosen win conditions found by the local scan; those not installed are traced.
    void LoadWinConditions();
    // Reads the saved pathfinder maps, which take over `members`, or skips them and generates
    // new ones.
    void LoadPathfindingMaps(fs::Chunky& chunky, bool mapsGenerated, PathfindingMembers members);
    // "AMDL" in the SAVE folder: the application-id counter and the world's applied
    // modifiers; read when present, all or nothing.
    void SaveAppliedModifiers(fs::Chunky& chunky) const;
    void LoadAppliedModifiers(fs::Chunky& chunky);
    void LoadSaveFolder(fs::Chunky& chunky);
    // The entities each player lists (in player order), each list in id order.
    const std::vector<std::vector<Entity*>>& EntitiesByPlayer() const;

    ModAlliance m_alliance;
    ModWorldRules m_rules;
    ModProductionQueueLookup m_queueLookup;  // installed while this world is current
    ModBlueprintCostModifiers m_costModifiers;
    ModWeaponEffects m_weaponEffects;
    AppliedModifierList m_appliedModifiers;
    ActionWorld m_actions;
    ModTeamResources m_teamResources;
    // The simulation's visibility answers while the world lives.
    ModPlayerVisibility m_visibility;
    ModShotLineMap m_shotLines{*this};  // the line-of-fire grid while this world is current
    bool m_groundDynamicsWas = false;   // the factory's switch before this world took it
    ExplosionArea m_explosions;
    // The ground's cover spots for squad movement while the world lives.
    TerrainCoverSpots m_coverSpots;
    WorldCoverQueries m_coverQueries;
    MarkerManager m_markers;
    ObjectiveManager m_objectives;
    std::unique_ptr<Vesk> m_vesk;
    std::unique_ptr<VeskScriptHost> m_scriptHost;  // the blueprint actions' script calls
    std::unique_ptr<LuaGameEventRuleSystem> m_scenarioRules;
    std::unique_ptr<LuaGameEventRuleSystem> m_globalRules;
    std::string m_matchOutcome;
    std::map<uint32_t, uint32_t> m_scriptCommands;
    uint32_t m_gameOverTick = 0;
    std::unique_ptr<ObjectiveScriptLibrary> m_objectiveScripts;  // bound into m_vesk
    VeskEventSystem m_eventSystem;
    std::unique_ptr<WorldFOW> m_fogGrid;
    bool m_fowRebuildPending = false;
    // The pending rebuild is a loaded game's: the sight sources go back where they were saved.
    bool m_fowRestorePending = false;
    mutable std::vector<std::vector<Entity*>> m_entitiesByPlayer;  // EntitiesByPlayer's lists
    EntityGroupObs m_heroes{*this};
    bool m_fogOfWarShown = true;
    std::vector<uint8_t> m_passabilityMasks;
    bool m_hasAssignedPlayers = false;
    std::vector<uint32_t> m_assignedPlayers;
    // From a load to the first CheckPathfindingMaps.
    uint32_t m_savedBuildingCRC = 0;
    bool m_savedMapsValid = false;
    // The saved objectives, from OnLoad to LoadDeferred.
    std::unique_ptr<fs::RamStream> m_deferredLoad;
    int32_t m_gameOverCount = 0;
    bool m_mapRevealed = false;
    bool m_allWeaponsAttackGround = false;
    uint32_t m_wargearDropMask = kAllWargearDrops;
    bool m_boringMelee = false;
    uint32_t m_nextTerrainActionID = 0x80000000u;
    Dirt::DeformationImp* m_terrainDeformation = nullptr;
    const Dirt::HeightFieldData* m_loadedBaseHeights = nullptr;
    std::unique_ptr<MECommand::MECommandImp> m_meCommands;
    std::unique_ptr<NIS::SimTriggerSchedule> m_nisSchedule;
    std::unique_ptr<ModNISTriggers> m_nisTriggers;
};

// A new game world for the game's factories (may be null); ModWorld::Instance and g_World
// point to it from now on.
std::unique_ptr<ModWorld> CreateModWorld(CorvaneInterface* corvane);
