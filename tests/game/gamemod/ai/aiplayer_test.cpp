// The computer player's host over a small world of our own: its thinking turns, its failures,
// its task walk and locks, and the rules of its Lua state (read-only, its own groups, its
// imports and bound settings).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/content.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aipathplanner.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/airesource.h"
#include "game/gamemod/ai/aitask.h"
#include "game/gamemod/ai/aitrace.h"
#include "game/gamemod/ai/luaai.h"
#include "game/gamemod/mod/luarulesystem.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "support/tempfolder.h"

namespace
{
constexpr int32_t kFirst = static_cast<int32_t>(Player::Base_PlayerID);
constexpr const char* kQuietScript = "-- thinks nothing\n";

std::vector<std::string> g_traces;
void CollectTrace(const char* text)
{
    g_traces.emplace_back(text);
}

struct SentCommands : CommandInterface
{
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        if (command != nullptr)
        {
            sent.push_back(std::move(command));
        }
    }
    std::vector<std::unique_ptr<WorldCommand>> sent;
};

struct FailureCounter
{
    void Count() { ++calls; }
    int calls = 0;
};

class AIPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScriptingLibraries::Register();
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "aiplayertest", m_folder.Path(), 0));
        g_traces.clear();
        SetAITraceHandler(&CollectTrace);
    }
    void TearDown() override
    {
        m_hosts.clear();
        SetAITraceHandler(nullptr);
        fs::FilePath::RemoveAlias("DATA");
    }

    void WriteScript(const std::string& name, const std::string& text)
    {
        m_folder.Write("Simulation/" + name, text);
    }
    void WriteDefault(const std::string& text) { WriteScript("AI/default.ai", text); }

    // A player of the world, owning one entity unless `armed` is false.
    void AddPlayer(int32_t id, bool armed = true)
    {
        ASSERT_TRUE(m_world.AddPlayer(std::make_unique<ModPlayer>(static_cast<uint32_t>(id))));
        if (armed)
        {
            ASSERT_NE(m_world.CreateEntity(nullptr, static_cast<uint32_t>(id), {}), nullptr);
        }
    }

    AIPlayer& StartHost(int32_t id)
    {
        m_hosts.push_back(std::make_unique<AIPlayer>());
        AIPlayer& host = *m_hosts.back();
        host.SetFailureCallback(GameAI::FailureCallback(&m_failures, &FailureCounter::Count));
        host.Init(&m_commands, id, GameAI::kDefaultScript);
        return host;
    }

    // A global of the host's state as text ("nil" when missing).
    static std::string Global(AIPlayer& host, const char* name)
    {
        Velloc& state = *host.GetState();
        lua_State* lua = state.GetState();
        lua_getfield(lua, LUA_GLOBALSINDEX, name);
        const char* text = lua_isnil(lua, -1)       ? "nil"
                           : lua_isboolean(lua, -1) ? (lua_toboolean(lua, -1) ? "true" : "false")
                                                    : lua_tostring(lua, -1);
        const std::string value = text != nullptr ? text : "?";
        lua_pop(lua, 1);
        return value;
    }

    testsupport::TempFolder m_folder;
    ModWorld m_world;
    SentCommands m_commands;
    FailureCounter m_failures;
    std::vector<std::unique_ptr<AIPlayer>> m_hosts;
};

// Hosts called in registration order every step: at most one thinks. The cases run in this
// order on purpose: a match that ends with the turn elsewhere leaves the next one unaffected.
TEST_F(AIPlayerTest, HostsTakeTurnsToThink)
{
    struct Case
    {
        const char* what;
        std::vector<bool> enabled;
        const char* thinkers;  // per step: the host that thought, '-' none
    };
    const Case cases[] = {
        {"A disabled and B: B from the third step", {false, true}, "--BBBBB"},
        {"A and B", {true, true}, "AAB-AB-AB-"},
        {"one host: every step", {true}, "AAAAA"},
    };
    WriteDefault(kQuietScript);
    AddPlayer(kFirst);
    AddPlayer(kFirst + 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_hosts.clear();
        for (size_t i = 0; i < c.enabled.size(); ++i)
        {
            AIPlayer& host = StartHost(kFirst + static_cast<int32_t>(i));
            host.SetEnabled(c.enabled[i]);
            EXPECT_EQ(host.IsEnabled(), c.enabled[i]);
        }
        std::string thinkers;
        for (size_t step = 0; thinkers.size() < std::strlen(c.thinkers); ++step)
        {
            char thinker = '-';
            for (size_t i = 0; i < m_hosts.size(); ++i)
            {
                const uint32_t before = m_hosts[i]->GetThinkingTurns();
                m_hosts[i]->Simulate(static_cast<float>(step) * 0.1f);
                if (m_hosts[i]->GetThinkingTurns() != before)
                {
                    EXPECT_EQ(thinker, '-') << "two hosts thought in one step";
                    thinker = static_cast<char>('A' + i);
                }
            }
            thinkers += thinker;
        }
        EXPECT_EQ(thinkers, c.thinkers);
    }
}

TEST_F(AIPlayerTest, AHostWhosePlayerOwnsNothingStaysOff)
{
    WriteDefault(kQuietScript);
    AddPlayer(kFirst, false);
    AIPlayer& host = StartHost(kFirst);
    host.SetEnabled(true);
    EXPECT_FALSE(host.IsEnabled());
    host.Simulate(1.0f);
    EXPECT_EQ(host.GetThinkingTurns(), 0u);
}

// What a failing script does: the host disables itself, tells the session once (never for a
// missing script) and the step goes on.
TEST_F(AIPlayerTest, FailuresDisableTheHostAndAreReportedOnce)
{
    struct Case
    {
        const char* what;
        const char* script;  // null: no default.ai
        std::vector<std::string> traces;
        bool enabledAfterInit;
        int callbacks;
    };
    const std::string path = GameAI::kDefaultScript;
    const Case cases[] = {
        {"missing", nullptr, {"AI - Script File Does Not Exist: " + path}, false, 0},
        {"load error",
         "this is not lua",
         {"AI - Error loading script file '" + path + "' for race:  insert-race-here"},
         false,
         1},
        {"rule error", "Rule_Add(function() error('boom') end)", {}, true, 1},
    };
    AddPlayer(kFirst);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_hosts.clear();
        std::filesystem::remove(m_folder.File("Simulation/AI/default.ai"));
        if (c.script != nullptr)
        {
            WriteDefault(c.script);
        }
        g_traces.clear();
        m_failures.calls = 0;
        AIPlayer& host = StartHost(kFirst);
        // The error's own text may follow the line.
        ASSERT_GE(g_traces.size(), c.traces.size());
        g_traces.resize(c.traces.size());
        EXPECT_EQ(g_traces, c.traces);
        EXPECT_EQ(host.IsEnabled(), c.enabledAfterInit);
        host.Simulate(0.1f);
        host.Simulate(0.2f);
        EXPECT_FALSE(host.IsEnabled());
        EXPECT_EQ(m_failures.calls, c.callbacks);
        if (c.enabledAfterInit)
        {
            // The failing turn went on to its end (the planner's turn moved), the next did
            // nothing.
            EXPECT_EQ(host.GetThinkingTurns(), 1u);
            EXPECT_EQ(host.GetPathPlanner()->GetTurnSlot(), 1u);
        }
        host.Shutdown();
        host.Shutdown();
        EXPECT_EQ(host.GetState(), nullptr);
        EXPECT_EQ(AIPlayer::FindAIPlayer(kFirst), nullptr);
    }
}

// Its state reads the world only: the functions that change it are script errors, its groups
// are its own, random numbers come from its generator, and its settings are bound variables.
TEST_F(AIPlayerTest, TheScriptsStateReadsOnlyAndKeepsItsOwnGroups)
{
    WriteDefault(R"(
created, createError = pcall(SGroup_Create, "mine")
ownGroup = SGroup_Exists("soldierSGroup")
hasMathRandom = math.random ~= nil
draw = AI_RandMax(1000)
targetPlayer = military_targetPlayerID
wholeOk = pcall(function() military_advanceSquadCount = 2.0 end)
whole = military_advanceSquadCount
fractionOk, fractionError = pcall(function() military_advanceSquadCount = 2.5 end)
afterFraction = military_advanceSquadCount
military_attackPercentage = 0.25
)");
    AddPlayer(kFirst);
    AIPlayer& host = StartHost(kFirst);
    ASSERT_TRUE(host.IsEnabled()) << (g_traces.empty() ? "" : g_traces[0]);
    EXPECT_EQ(Global(host, "created"), "false");
    EXPECT_NE(Global(host, "createError").find("cannot change the simulation"), std::string::npos)
        << Global(host, "createError");
    EXPECT_EQ(Global(host, "ownGroup"), "true");
    EXPECT_FALSE(m_world.GetVesk()->GetSGroupManager().FindGroup("soldierSGroup"))
        << "the scenario never sees the host's groups";
    EXPECT_EQ(Global(host, "hasMathRandom"), "false");
    EXPECT_EQ(Global(host, "targetPlayer"), "4294967295");
    EXPECT_EQ(Global(host, "wholeOk"), "true");
    EXPECT_EQ(Global(host, "whole"), "2");
    EXPECT_EQ(Global(host, "fractionOk"), "false");
    EXPECT_NE(Global(host, "fractionError").find("bound variable set to invalid value"),
              std::string::npos);
    EXPECT_EQ(Global(host, "afterFraction"), "2");
    EXPECT_EQ(host.GetMilitary().advanceSquadCount, 2);
    EXPECT_EQ(host.GetMilitary().attackPercentage, 0.25f);

    // The same player and match seed draw the same numbers, whatever the clock says.
    const std::string draw = Global(host, "draw");
    m_hosts.clear();
    EXPECT_EQ(Global(StartHost(kFirst), "draw"), draw);
}

// Imports come from the AI folder, else the scenario folder; names that could reach further
// are refused with the same trace as a file that is nowhere.
TEST_F(AIPlayerTest, ImportsStayInTheirFolders)
{
    struct Case
    {
        std::string name;
        bool loads;
    };
    const Case cases[] = {
        {"ai_part.ai", true},           {"shared.vesk", true},  // only in the scenario folder
        {"absent.ai", false},           {"../AI/ai_part.ai", false},
        {"C:ai_part.ai", false},        {"DATA:Simulation/AI/ai_part.ai", false},
        {std::string(300, 'a'), false},
    };
    WriteScript("AI/ai_part.ai", "partLoaded = true\n");
    WriteScript("Vesk/shared.vesk", "sharedLoaded = true\n");
    WriteDefault(kQuietScript);
    AddPlayer(kFirst);
    AIPlayer& host = StartHost(kFirst);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name.substr(0, 40));
        g_traces.clear();
        lua_State* lua = host.GetState()->GetState();
        lua_getfield(lua, LUA_GLOBALSINDEX, "import");
        lua_pushstring(lua, c.name.c_str());
        ASSERT_EQ(lua_pcall(lua, 1, 1, 0), 0) << lua_tostring(lua, -1);
        EXPECT_EQ(lua_toboolean(lua, -1) != 0, c.loads);
        lua_pop(lua, 1);
        if (!c.loads)
        {
            EXPECT_EQ(g_traces,
                      std::vector<std::string>{"AI - Could not load lua file: " + c.name});
        }
    }
    EXPECT_EQ(Global(host, "partLoaded"), "true");
    EXPECT_EQ(Global(host, "sharedLoaded"), "true");
}

// A reload runs only when allowed, and then at the start of the next thinking turn.
TEST_F(AIPlayerTest, ReloadsWaitForTheNextThinkingTurn)
{
    WriteDefault("loads = (loads or 0) + 1\n");
    AddPlayer(kFirst);
    for (const bool allowed : {false, true})
    {
        SCOPED_TRACE(allowed);
        m_hosts.clear();
        AIPlayer::Options options;
        options.allowReload = allowed;
        m_hosts.push_back(std::make_unique<AIPlayer>(options));
        AIPlayer& host = *m_hosts.back();
        host.Init(&m_commands, kFirst, GameAI::kDefaultScript);
        host.QueueReload(GameAI::kDefaultScript);
        EXPECT_EQ(Global(host, "loads"), "1");
        host.Simulate(0.1f);
        EXPECT_EQ(Global(host, "loads"), allowed ? "2" : "1");
    }
}

// The host sorts its player's squads into its own groups: at the start, as they come and
// as they go. A squad without members is left alone.
TEST_F(AIPlayerTest, SquadsAreSortedIntoTheHostsGroups)
{
    WriteDefault(kQuietScript);
    AddPlayer(kFirst);
    ModPlayer& player = *static_cast<ModPlayer*>(m_world.GetPlayerFromID(kFirst));
    Squad* crew = m_world.CreateSquad(nullptr, kFirst);
    ASSERT_NE(crew, nullptr);
    crew->AddEntity(*m_world.CreateEntity(nullptr, kFirst, {}));
    Squad* empty = m_world.CreateSquad(nullptr, kFirst);
    ASSERT_NE(empty, nullptr);
    AIPlayer& host = StartHost(kFirst);
    // A member without a blueprint makes a vehicle squad.
    EXPECT_TRUE(host.GetVehicleGroup()->Contains(crew->GetID()));
    EXPECT_FALSE(host.GetVehicleGroup()->Contains(empty->GetID()));
    EXPECT_FALSE(host.GetSoldierGroup()->Contains(crew->GetID()));
    ASSERT_TRUE(player.RemoveSquad(*crew));
    EXPECT_FALSE(host.GetVehicleGroup()->Contains(crew->GetID()));
    ASSERT_TRUE(player.AddSquad(*crew));
    player.NotifySquadAdded(*crew);
    EXPECT_TRUE(host.GetVehicleGroup()->Contains(crew->GetID()));
}

// Without an AI tuning blueprint the target choice takes its defaults, and the content log
// says so once however many hosts start.
TEST(AITargetChoice, WithoutATuningBlueprintTheDefaultsHold)
{
    const AITargetChoice first = MakeDefaultTargetChoice();
    const size_t errors = dbContent::GetErrorCount();
    const AITargetChoice second = MakeDefaultTargetChoice();
    EXPECT_EQ(dbContent::GetErrorCount(), errors);
    for (const AITargetChoice& choice : {first, second})
    {
        EXPECT_EQ(choice.importance[0], 0.0f);
        for (size_t kind = 1; kind < AITargetChoice::kKinds; ++kind)
        {
            EXPECT_EQ(choice.importance[kind], 1.0f) << kind;
        }
        EXPECT_EQ(choice.maxAttackTargets, 3);
        EXPECT_EQ(choice.maxDefendTargets, 3);
        EXPECT_EQ(choice.victoryPointPercentageOverride, -1.0f);
    }
}

// The scenario's control of the computer players answers from the match description and
// its own calls, so every station (and a playback without hosts) gives the same answers; a
// host started after the scenario's choice follows it.
TEST_F(AIPlayerTest, TheScenarioControlsItsComputerPlayers)
{
    ModSetup setup;
    setup.SetSlotCount(3);
    setup.SetSlotHuman(0);
    setup.SetSlotComputer(1);
    setup.SetSlotComputer(2);
    setup.SetPlayerMap({{0, Player::Base_PlayerID, 0},
                        {1, Player::Base_PlayerID + 1, 1},
                        {2, Player::Base_PlayerID + 2, 2}});
    ModSetup::SetInstance(&setup);
    AILibraries::Register();
    WriteDefault(kQuietScript);
    for (int32_t i = 0; i < 3; ++i)
    {
        AddPlayer(kFirst + i);
    }
    Velloc& scenario = m_world.GetVesk()->GetState();
    ASSERT_TRUE(scenario.RegisterLibrary("modplayer"));
    ASSERT_TRUE(scenario.RegisterLibrary(LuaAI::kName));
    ASSERT_TRUE(scenario.RunString(R"(
local human, first, second = Player_FromId(1000), Player_FromId(1001), Player_FromId(1002)
answers = { AI_IsAIPlayer(human), AI_IsAIPlayer(first), AI_IsEnabled(human),
            AI_IsEnabled(first) }
AI_EnableAll(false)
AI_Enable(second, true)
answers[5] = AI_IsEnabled(first)
answers[6] = AI_IsEnabled(second)
)")) << scenario.GetLastError();
    std::string answers;
    ASSERT_TRUE(scenario.PushTable("answers"));
    for (int i = 1; i <= 6; ++i)
    {
        lua_rawgeti(scenario.GetState(), scenario.GetCurrentTableIndex(), i);
        answers += lua_toboolean(scenario.GetState(), -1) ? 'y' : 'n';
        lua_pop(scenario.GetState(), 1);
    }
    scenario.PopTable();
    EXPECT_EQ(answers, "nynyny");

    // Hosts made after the choices follow them; a host that is there hears of later ones.
    AIPlayer& first = StartHost(kFirst + 1);
    AIPlayer& second = StartHost(kFirst + 2);
    EXPECT_FALSE(first.IsEnabled());
    EXPECT_TRUE(second.IsEnabled());
    ASSERT_TRUE(scenario.RunString("AI_Enable(Player_FromId(1001), true)"));
    EXPECT_TRUE(first.IsEnabled());

    m_hosts.clear();
    scenario.DeRegisterLibrary(LuaAI::kName);
    AILibraries::Unregister();
    ModSetup::SetInstance(nullptr);
}

// A task of the tests: one state, whose update logs the task's name, runs a hook and names the
// next state.
class WalkTask final : public AITask
{
public:
    struct Setup
    {
        std::string name;
        float priority = 1.0f;
        float requisition = 0.0f;
        int32_t check = SC_Ready;
        int32_t next = STATE_STAY;
    };
    static constexpr int32_t kState = 1;

    WalkTask(AIPlayer& host, Setup setup, std::vector<std::string>& log)
        : AITask(&host, setup.priority), m_setup(std::move(setup)), m_log(log)
    {
        Record record;
        record.id = kState;
        record.update = [this](AITaskState&)
        {
            m_log.push_back(m_setup.name);
            if (onUpdate)
            {
                onUpdate();
            }
            return m_setup.next;
        };
        AddState(std::move(record));
    }

    int32_t GetInitialState() const override { return kState; }
    int32_t GetTaskType() const override { return TASK_Script; }
    const char* GetTypeName() const override { return "WalkTask"; }
    ResourceAmount GetCost() const override
    {
        ResourceAmount cost;
        cost.requisition = m_setup.requisition;
        return cost;
    }
    int32_t TryStart(const ResourceAmount&) override { return m_setup.check; }
    bool IsStillValid() override { return true; }
    bool UsesResource(const AIResource* resource) const override { return resource == uses; }

    std::function<void()> onUpdate;
    const AIResource* uses = nullptr;

private:
    Setup m_setup;
    std::vector<std::string>& m_log;
};

class AITaskWalkTest : public AIPlayerTest
{
protected:
    void SetUp() override
    {
        AIPlayerTest::SetUp();
        WriteDefault(kQuietScript);
        AddPlayer(kFirst);
        m_host = &StartHost(kFirst);
    }
    void SetBudget(float requisition)
    {
        ResourceAmount amount;
        amount.requisition = requisition;
        static_cast<ModPlayer*>(m_world.GetPlayerFromID(kFirst))->SetResources(amount);
    }
    WalkTask& File(WalkTask::Setup setup, uint32_t group = 0)
    {
        auto task = std::make_unique<WalkTask>(*m_host, std::move(setup), m_log);
        WalkTask& filed = *task;
        EXPECT_TRUE(m_host->AddTask(group, std::move(task)));
        return filed;
    }
    std::vector<std::string> Order() const
    {
        std::vector<std::string> names;
        for (const AIPlayer::TaskEntry& entry : m_host->GetTasks())
        {
            names.push_back(entry.task != nullptr ? entry.task->GetTypeName() : "null");
        }
        return names;
    }

    AIPlayer* m_host = nullptr;
    std::vector<std::string> m_log;
};

// The budget walk: tasks reserve their cost in ranking order, so a lower one starts only with
// what the higher ones leave; the budget never goes below zero.
TEST_F(AITaskWalkTest, TasksStartInRankingOrderWithinTheBudget)
{
    struct Case
    {
        const char* what;
        float budget;
        std::vector<WalkTask::Setup> tasks;
        std::vector<int32_t> statuses;  // in filing order, after one walk
        std::vector<std::string> updates;
    };
    const Case cases[] = {
        {"equal priorities keep their order",
         0.0f,
         {{"a", 1.0f}, {"b", 1.0f}, {"c", 2.0f}, {"d", 1.0f}},
         {AITask::TS_Running, AITask::TS_Running, AITask::TS_Running, AITask::TS_Running},
         {"c", "a", "b", "d"}},
        {"an unaffordable task reserves its cost; one that costs nothing still starts",
         100.0f,
         {{"dear", 3.0f, 150.0f}, {"cheap", 2.0f, 50.0f}, {"free", 1.0f, 0.0f}},
         {AITask::TS_Idle, AITask::TS_Idle, AITask::TS_Running},
         {"free"}},
        {"within the budget both start",
         100.0f,
         {{"first", 3.0f, 60.0f}, {"second", 2.0f, 40.0f}},
         {AITask::TS_Running, AITask::TS_Running},
         {"first", "second"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_host->DeleteAllTasks();
        m_log.clear();
        SetBudget(c.budget);
        std::vector<WalkTask*> tasks;
        for (const WalkTask::Setup& setup : c.tasks)
        {
            tasks.push_back(&File(setup));
        }
        m_host->UpdateTasks();
        for (size_t i = 0; i < tasks.size(); ++i)
        {
            EXPECT_EQ(tasks[i]->GetStatus(), c.statuses[i]) << c.tasks[i].name;
        }
        EXPECT_EQ(m_log, c.updates);
    }
}

TEST_F(AITaskWalkTest, FinishedAndDeletedTasksLeaveAtTheWalksEnd)
{
    // A task that gives up is deleted in the same walk; one that ends too.
    File({"gives up", 2.0f, 0.0f, AITask::SC_GiveUp});
    File({"ends", 1.0f, 0.0f, AITask::SC_Ready, AITaskState::STATE_DONE});
    File({"stays", 0.5f});
    m_host->UpdateTasks();
    EXPECT_EQ(m_host->GetTasks().size(), 1u);
    EXPECT_EQ(m_log, (std::vector<std::string>{"ends", "stays"}));

    // Deleting during the walk clears the entry; the walk skips it and sweeps it at its end.
    // DeleteAllTasks during the walk does nothing.
    m_host->DeleteAllTasks();
    m_log.clear();
    WalkTask& first = File({"first", 3.0f});
    WalkTask& second = File({"second", 2.0f});
    File({"third", 1.0f});
    size_t entriesDuringWalk = 0;
    bool clearedDuringWalk = false;
    first.onUpdate = [&]
    {
        m_host->RemoveTask(&second);
        m_host->DeleteAllTasks();
        entriesDuringWalk = m_host->GetTasks().size();
        clearedDuringWalk = m_host->GetTasks()[1].task == nullptr;
    };
    m_host->UpdateTasks();
    EXPECT_EQ(entriesDuringWalk, 3u);
    EXPECT_TRUE(clearedDuringWalk);
    EXPECT_EQ(m_log, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(m_host->GetTasks().size(), 2u);

    // Outside the walk DeleteAllTasks empties the list; a NaN priority is never filed.
    m_host->DeleteAllTasks();
    EXPECT_TRUE(m_host->GetTasks().empty());
    EXPECT_FALSE(m_host->AddTask(
        0, std::make_unique<WalkTask>(*m_host, WalkTask::Setup{"nan", std::nanf("")}, m_log)));
    EXPECT_TRUE(m_host->GetTasks().empty());
}

// A script lock takes the resource from its task; a second lock lists it no second time (a
// second listing would outlive the record once unlocked), and the unlock gives it back.
TEST_F(AITaskWalkTest, LocksAreCountedAndTakeTheResourceFromItsTask)
{
    struct Resource final : AIResource
    {
        Resource() : AIResource(7, nullptr, nullptr) {}
        int32_t GetType() const override { return 0; }
        bool IsValid() const override { return true; }
    };
    Resource resource;
    WalkTask& user = File({"user", 1.0f});
    user.uses = &resource;
    File({"other", 1.0f});
    m_host->LockResource(resource);
    EXPECT_EQ(m_host->GetTasks().size(), 1u) << "the task using it is deleted";
    m_host->LockResource(resource);
    EXPECT_EQ(m_host->GetLockedResources().size(), 1u);
    EXPECT_TRUE(resource.IsLocked());
    m_host->UnlockResource(resource);
    EXPECT_TRUE(m_host->GetLockedResources().empty());
    EXPECT_FALSE(resource.IsHeld());
}
}  // namespace
