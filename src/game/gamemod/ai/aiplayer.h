#pragma once

// The computer player's host: everything one computer player knows and does for one player of
// the match. It owns the player's private Lua state with the AI scripts, the AI's registries
// of squads, capture points and production queues, its threat map and path planner, its
// command sender and the task list the scripts file requests into; every order goes through
// its command proxy, so it travels the command path of a human player's and reaches every
// station and the replay.
//
// The host only reads the simulation: its state is never saved nor checksummed, its random
// numbers come from its own generator (seeded from the match description's seed and the
// player id), its squad groups live in group managers of its own, and the functions of the
// scenario libraries that change the simulation are script errors in its state.
//
// At most one host thinks per simulation step: the registered hosts take turns
// (docs/design/ai.md). A host that is disabled, whose player is gone or killed, or whose
// player owns no entity does nothing at all.
//
// Simulation thread, but for QueueReload.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/smallvector.h"
#include "engine/math/vector.h"
#include "engine/util/random.h"
#include "engine/velloc/luabinding.h"
#include "game/game/src/gameobj/ai/gameai.h"
#include "game/gamemod/ai/aihosttally.h"
#include "game/gamemod/ai/aiplayersettings.h"
#include "game/gamemod/mod/egroupmanager.h"
#include "game/gamemod/mod/imodplayerobserver.h"
#include "game/gamemod/mod/sgroupmanager.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class AICapturePointRegistry;
class AICommandSenderImp;
class AIPathPlanner;
class AIPlayerStats;
class AIProductionQueueRegistry;
class AIResource;
class AISharedStatistics;
class AISquadRegistry;
class AITask;
class AIThreatMap;
class CommandProxy;
class GMGroupBase;
class LuaRuleSystem;
class ModPlayer;
class Velloc;

// True when the match's game type (ModSetup) is a single-player or co-operative campaign.
bool IsCampaignGame();

class AIPlayer : public GameAI, public IModPlayerObserver
{
public:
    static constexpr uint32_t kObserverTag = 0x4149504C;  // 'AIPL'
    static constexpr uint32_t kNoTeam = 10000;
    static constexpr uint32_t kCapturePriorityTicks = 20;
    // Extra task updates of a turn stop once this many long searches were made.
    static constexpr uint32_t kMaxSearchesForRepeats = 3;
    static constexpr size_t kMaxImportName = 260;
    // Hosts one station runs; a further one is refused.
    static constexpr uint32_t kMaxHosts = 8;
    static constexpr const char* kScriptFolder = "Data:Simulation/AI/";
    static constexpr const char* kImportFallbackFolder = "Data:Simulation/Vesk/";

    struct Options
    {
        // A changed script may be run again into the live state (the -dev switch).
        bool allowReload = false;
    };

    // The scan of threat clumps the scripts configure.
    struct ClumpScanSettings
    {
        int32_t periodTurns = 100;  // "clump_scan_ticks"
        int32_t countdown = 0;
        float threatWeighting = 0.0f;
        float importanceWeighting = 15.0f;
        float minThreat = 1.0f;
        bool mustBeSeen = true;
    };
    struct Clump
    {
        float score = 0.0f;
        Math::Vector3f position;
    };
    static constexpr size_t kClumpCapacity = 32;

    // One entry of the task list: the script's task group and the task (null once deleted
    // during a walk, until the walk's end sweeps the entry).
    struct TaskEntry
    {
        uint32_t group = 0;
        std::unique_ptr<AITask> task;
    };

    AIPlayer();
    explicit AIPlayer(const Options& options);
    ~AIPlayer() override;
    AIPlayer(const AIPlayer&) = delete;
    AIPlayer& operator=(const AIPlayer&) = delete;

    // GameAI
    void Init(CommandInterface* commands, int32_t playerId, const std::string& script) override;
    void Shutdown() override;
    int32_t GetPlayerID() const override { return m_playerId; }
    // Off first; on again only with a living player that owns an entity, and then the world
    // model is refreshed at once.
    void SetEnabled(bool enabled) override;
    void Simulate(float gameTime) override;
    void SetFailureCallback(FailureCallback callback) override { m_onFailure = callback; }

    // IModPlayerObserver
    void OnPlayerCode(ModPlayer& player) override;
    void OnSquadAdded(ModPlayer& player, Squad& squad) override;
    void OnSquadRemoved(ModPlayer& player, Squad& squad) override;

    // The player and its match
    ModPlayer* GetPlayer() const { return m_player; }
    // The player's game team now; kNoTeam without a player.
    uint32_t GetTeamID() const;
    // The own player's record in the shared statistics; null when none.
    AIPlayerStats* GetOwnStats() const;
    bool IsEnabled() const { return m_enabled; }
    int32_t GetDifficulty() const { return m_difficulty; }
    void SetDifficulty(int32_t difficulty) { m_difficulty = difficulty; }
    // Calls the failure callback when one is set.
    void NotifyFailure();
    // A ping of the player: kinds 3 and 4 raise the importance of the nearest defend target
    // by kPingImportance (its override set); other kinds are ignored.
    static constexpr float kPingImportance = 25.0f;
    void OnPing(const Math::Vector3f& position, int32_t kind);

    // What the host owns (null before Init and after Shutdown)
    Random& GetRandom() { return m_random; }
    Velloc* GetState() const { return m_state.get(); }
    LuaRuleSystem& GetRuleSystem() const { return *m_rules; }
    CommandProxy* GetCommandProxy() const { return m_proxy.get(); }
    AICommandSenderImp* GetCommandSender() const { return m_sender.get(); }
    AISquadRegistry* GetSquadRegistry() const { return m_squads.get(); }
    AICapturePointRegistry* GetCapturePointRegistry() const { return m_capturePoints.get(); }
    AIProductionQueueRegistry* GetProductionQueueRegistry() const
    {
        return m_productionQueues.get();
    }
    AIThreatMap* GetThreatMap() const { return m_threatMap.get(); }
    AIPathPlanner* GetPathPlanner() const { return m_pathPlanner.get(); }
    AISharedStatistics* GetSharedStatistics() const { return m_sharedStats; }
    // The host's own groups: "soldierSGroup", "vehicleSGroup" and the tactics' scratch groups.
    EGroupManager& GetEGroupManager() { return m_egroups; }
    SGroupManager& GetSGroupManager() { return m_sgroups; }
    GMGroupBase* GetSoldierGroup() const { return m_soldierGroup; }
    GMGroupBase* GetVehicleGroup() const { return m_vehicleGroup; }
    const ast::smallvector<Clump, kClumpCapacity>& GetClumps() const { return m_clumps; }
    ClumpScanSettings& GetClumpScanSettings() { return m_clumpScan; }

    // Settings bound to the scripts' globals
    AIMilitarySettings& GetMilitary() { return m_military; }
    AITargetChoice& GetTargetChoice() { return m_targetChoice; }
    const AITargetChoice& GetTargetChoice() const { return m_targetChoice; }
    AIMiscSettings& GetMisc() { return m_misc; }

    // The task list (docs/design/ai.md). Deleting a task during the walk only clears its
    // entry; the walk's end sweeps it.
    // A priority a task may have: a number (a NaN would break the ordering).
    static bool IsValidPriority(float priority);
    // Appends the task (the host owns it from now on); false, and the task dropped, for a null
    // task or one whose base priority is not valid.
    bool AddTask(uint32_t group, std::unique_ptr<AITask> task);
    void RemoveTask(const AITask* task);
    void RemoveTaskGroup(uint32_t group);
    // Only the group's pending tasks.
    void RemoveInactiveTaskGroup(uint32_t group);
    // Nothing while the list is walked.
    void DeleteAllTasks();
    AITask* FindTaskUsing(const AIResource& resource) const;
    uint32_t CountTasksOfKind(uint32_t kind) const;
    uint32_t CountTasksOfKind(uint32_t kind, bool active) const;
    uint32_t CountActiveTasksInGroup(uint32_t group) const;
    ResourceAmount SumTaskCostInGroup(uint32_t group, bool active) const;
    // The per-turn walk: rank, start within the budget, update, delete the finished.
    void UpdateTasks();
    bool IsIterating() const { return m_iterating; }
    // The tick of the last shuffle check: a planning tick for the squads' moves.
    uint32_t GetLastShuffleTick() const { return m_lastCapturePriorityTick; }

    // The squads waiting for reinforcement (squad ids, in the order they began to wait; each
    // listed once).
    void AddSquadToReinforcementWait(uint32_t squadId);
    void RemoveSquadFromReinforcementWait(uint32_t squadId);
    const std::vector<uint32_t>& GetReinforcementWaitSquads() const { return m_reinforceWait; }
    const std::vector<TaskEntry>& GetTasks() const { return m_tasks; }

    // Script locks: every task using the resource is removed and the resource is held without
    // a task, listed once however often it is locked, until unlocked. Unlocking gives a locked
    // resource back; a resource a task holds is left to it.
    void LockResource(AIResource& resource);
    void UnlockResource(AIResource& resource);
    const std::vector<AIResource*>& GetLockedResources() const { return m_locked; }

    // Script reload (only with Options::allowReload): any thread queues a changed file; the
    // host runs it again into its live state at the start of its next thinking turn. A failed
    // reload disables the host and calls the failure callback.
    void QueueReload(const std::string& path);

    // While a task's script callback runs (aiscripttask.h): a deletion of that task meanwhile
    // only clears its entry, and the task itself goes once the callback has returned (at the
    // walk's end during the walk). Scopes nest.
    class TaskScriptCall
    {
    public:
        TaskScriptCall(AIPlayer& ai, const AITask& task);
        ~TaskScriptCall();
        TaskScriptCall(const TaskScriptCall&) = delete;
        TaskScriptCall& operator=(const TaskScriptCall&) = delete;

    private:
        AIPlayer& m_ai;
        const AITask* m_previous;
    };

    // Thinking turns taken since Init.
    uint32_t GetThinkingTurns() const { return m_thinkingTurns; }
    // Attack-style combat tasks that started against a target.
    // The first one also notes the frame (world tick).
    void CountAttackLaunched();
    uint32_t GetAttacksLaunched() const { return m_attacksLaunched; }
    // Capture tasks whose point became the player's; the first one notes the frame.
    void CountPointCaptured();
    uint32_t GetPointsCaptured() const { return m_pointsCaptured; }
    // The world ticks of the first capture and first attack; AIHostRecord::kNoFrame when none.
    int32_t GetFirstCaptureFrame() const { return m_firstCaptureFrame; }
    int32_t GetFirstAttackFrame() const { return m_firstAttackFrame; }
    // Player-ability tasks whose cast order the player took up.
    void CountPlayerAbilityCast() { ++m_playerAbilitiesCast; }
    uint32_t GetPlayerAbilitiesCast() const { return m_playerAbilitiesCast; }
    // Construction tasks whose structure was finished.
    void CountStructureBuilt() { ++m_structuresBuilt; }
    uint32_t GetStructuresBuilt() const { return m_structuresBuilt; }
    // Tactics the squads started, by tactic type (another type is not counted).
    void CountTacticStarted(int32_t type);
    const std::array<uint32_t, AIHostRecord::kTacticTypes>& GetTacticsStarted() const
    {
        return m_tacticsStarted;
    }
    // Resurrect tasks that sent their hero's resurrection order.
    void CountHeroResurrected() { ++m_heroesResurrected; }
    uint32_t GetHeroesResurrected() const { return m_heroesResurrected; }
    // The host's position in the host registry.
    uint32_t GetRegistryIndex() const { return m_registryIndex; }

    // The host registry: the Init-ed hosts in registration order.
    static AIPlayer* FindAIPlayer(int32_t playerId);
    static const std::vector<AIPlayer*>& GetRegisteredHosts();

    // Scenario control (luaai.h)
    // The difficulty a host of the player starts with: its AI bonus level, else AD_Hard.
    static int32_t GetInitialDifficulty(const ModPlayer* player);
    // The text run in the host's state (Velloc::RunString) within the scripts' instruction
    // budget; the state is read-only as always. False (alerted) on failure or without a state.
    bool RunGuardedString(const char* text);
    // The function below `arguments` values on the state's stack called with luax_callalert
    // within the budget; `results` values are left on success, nothing on failure.
    bool CallGuarded(int arguments, int results);
    // The scenario's production limits: blueprint (group type and id) to count; a limit set
    // since the last clear is listed.
    struct ProductionLimit
    {
        int32_t groupType = 0;
        uint32_t blueprintId = 0;
        uint32_t limit = 0;
    };
    void SetProductionLimit(int32_t groupType, uint32_t blueprintId, uint32_t limit);
    void ClearProductionLimits();
    bool HasProductionLimits() const { return !m_productionLimits.empty(); }
    const std::vector<ProductionLimit>& GetProductionLimits() const { return m_productionLimits; }

private:
    struct Registry;
    static Registry& GetRegistry();
    bool Register();
    void Unregister();
    // Whether the host thinks in this step (docs/design/ai.md).
    bool IsThinkingTurn() const;
    // Nothing to do: disabled, no player, killed, or no entity owned.
    bool IsIdle() const;
    bool PlayerCanPlay() const;

    void SetUpScripts();
    // The import handler ("import" of the scripts): runs a file of the AI folder, else of the
    // scenario folder, into the state; false (traced) when neither has it or the name is
    // refused (too long, a parent folder, a drive or an alias).
    bool ImportScript(const char* name);
    // The command proxy and sender.
    void CreateCommandPath(CommandInterface* commands);
    void DestroyCommandPath();
    void StepCommandSender();
    void RunQueuedReloads();
    void UpdateWorldModel(bool force);
    void RunClumpScan();
    void RegisterHostFunctions();

    void SortIntoGroups(Squad& squad);
    void DeleteTaskAt(size_t index);
    void SweepDeletedTasks();
    // What the player can still spend: its resources less what its queued orders will.
    ResourceAmount GetSpendableResources() const;
    void StartIdleCombatTasks();
    // Calls the scripts' global function when there is one; its errors are ignored.
    void CallScriptHook(const char* name);

    // Lua functions
    uint32_t LuaGetPlayerID();
    ModPlayer* LuaGetPlayer();
    bool LuaIsEnabled();
    uint32_t LuaGetTeamID();
    unsigned long LuaRandMax(unsigned long n);
    float LuaRandRange(float low, float high);
    bool LuaIsSP();

    Options m_options;
    int32_t m_playerId = -1;
    ModPlayer* m_player = nullptr;
    bool m_observing = false;
    uint32_t m_gameTeam = 0x7FFFFFFE;
    std::unique_ptr<CommandProxy> m_proxy;
    Random m_random{4};
    std::unique_ptr<Velloc> m_state;
    std::unique_ptr<LuaRuleSystem> m_rules;
    std::vector<LuaBinding::Obj> m_bindings;
    std::string m_scriptName;

    std::unique_ptr<AISquadRegistry> m_squads;
    std::unique_ptr<AICapturePointRegistry> m_capturePoints;
    std::unique_ptr<AIProductionQueueRegistry> m_productionQueues;
    std::unique_ptr<AIThreatMap> m_threatMap;
    std::unique_ptr<AIPathPlanner> m_pathPlanner;
    AISharedStatistics* m_sharedStats = nullptr;

    std::vector<TaskEntry> m_tasks;
    bool m_iterating = false;
    uint32_t m_lastCapturePriorityTick = 0;

    AIMilitarySettings m_military;
    AITargetChoice m_targetChoice;
    AIMiscSettings m_misc;
    bool m_enabled = true;
    float m_lastThinkingTime = 0.0f;
    int32_t m_difficulty = 4;
    ClumpScanSettings m_clumpScan;
    ast::smallvector<Clump, kClumpCapacity> m_clumps;
    std::unique_ptr<AICommandSenderImp> m_sender;
    std::vector<AIResource*> m_locked;
    std::vector<uint32_t> m_reinforceWait;
    FailureCallback m_onFailure;

    EGroupManager m_egroups;
    SGroupManager m_sgroups;
    GMGroupBase* m_soldierGroup = nullptr;
    GMGroupBase* m_vehicleGroup = nullptr;
    uint32_t m_registryIndex = 0;
    bool m_registered = false;
    uint32_t m_thinkingTurns = 0;
    uint32_t m_attacksLaunched = 0;
    uint32_t m_pointsCaptured = 0;
    int32_t m_firstCaptureFrame = -1;
    int32_t m_firstAttackFrame = -1;
    uint32_t m_playerAbilitiesCast = 0;
    uint32_t m_structuresBuilt = 0;
    std::array<uint32_t, AIHostRecord::kTacticTypes> m_tacticsStarted{};
    uint32_t m_heroesResurrected = 0;
    // The task whose script callback runs, and the tasks deleted meanwhile.
    const AITask* m_taskInScriptCall = nullptr;
    std::vector<std::unique_ptr<AITask>> m_deletedInScriptCall;

    // Scenario control
    std::vector<ProductionLimit> m_productionLimits;

    std::mutex m_reloadMutex;  // guards m_reloads
    std::vector<std::string> m_reloads;
};
