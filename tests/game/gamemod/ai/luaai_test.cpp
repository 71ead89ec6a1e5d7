// The scenario scripts' control of the computer players ("aiinterface") on the three kinds of
// station a scenario runs on: the one with the player's host, one without it and a playback
// (no host at all). The answers and errors must be the same on all three; the host's station
// also sees the effects on its host.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <lua.hpp>

#include "aisampleworld.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aicombattask.h"
#include "game/gamemod/ai/aihosttally.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aitrace.h"
#include "game/gamemod/ai/luaai.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/vesk.h"

namespace
{
using aitest::SampleWorld;

constexpr uint32_t kMate = SampleWorld::kHost + 2;

std::vector<std::string> g_traces;
void CollectTrace(const char* text)
{
    g_traces.emplace_back(text);
}

// The host's scripts: the designer functions log their calls (a blueprint as "bp"), and the
// personality that AI_ForceAttack changes.
constexpr const char* kDesignerScript = R"lua(
calls = {}
s_personality = { attack_percentage = 0.25 }
local function log(name, ...)
	local parts = {}
	for i = 1, select("#", ...) do
		local value = select(i, ...)
		parts[i] = type(value) == "table" and "bp" or tostring(value)
	end
	table.insert(calls, name .. "(" .. table.concat(parts, ",") .. ")")
end
for _, name in ipairs({ "SetDesignerSquadDemand", "ClearDesignerBuildDemand",
		"SetDesignerClassPreference", "SetDesignerAntiClassPreference", "ClearDesignerPreferences",
		"EnableComponent", "IsComponentEnabled", "Reset", "SetDesignerBudgetWeight",
		"ClearDesignerBudgetWeights", "ClearDesignerBudgetTotals", "ClearDesignerBudgetTotal" }) do
	_G[name] = function(...) log(name, ...) return true end
end
)lua";

// Every function of the library once, from a scenario script; the answers, and the errors of
// the refused calls, joined in one text.
constexpr const char* kEveryFunction = R"lua(
local me, human, mate = Player_FromId(1000), Player_FromId(1001), Player_FromId(1002)
local answers = {}
local function note(name, value) table.insert(answers, name .. "=" .. tostring(value)) end
local function refused(name, f, ...)
	local ok, message = pcall(f, ...)
	note(name, ok and "accepted" or string.match(message, "CpuPlayer %d+ not enabled") or message)
end
note("IsAIPlayer", AI_IsAIPlayer(me))
note("IsAIPlayer(human)", AI_IsAIPlayer(human))
AI_DoString(me, "s_ran = (s_ran or 0) + 1")
AI_DoString(me, "while true do end")
AI_DoString(human, "s_ran = 99")
AI_DoString(me, "AIPlayer_AddAIScriptTask(AIPlayer_GetLocal(1000), 1, 1.0, {})")
AI_Enable(me, false)
note("IsEnabled(off)", AI_IsEnabled(me))
AI_EnableAll(true)
note("IsEnabled", AI_IsEnabled(me))
note("IsEnabled(human)", AI_IsEnabled(human))
AI_SetBuildDemand(me, 99999, 2, 3)
AI_SetBuildDemandPBG(me, lineBlueprint, 4, 5)
AI_ClearBuildDemand(me)
AI_EnableComponent(me, false, COMPONENT_Attacking)
note("IsComponentEnabled", AI_IsComponentEnabled(me, COMPONENT_Attacking))
AI_LockEntity(me, member)
AI_UnlockEntity(me, member)
AI_LockSquad(me, line)
AI_UnlockSquad(me, line)
AI_SetProduductionLimits(me, PBGTYPE_Squad, lineBlueprintId, 3)
AI_SetProduductionLimits(me, PBGTYPE_Squad, 99999, 3)
AI_ClearProductionLimits(me)
AI_SetProduductionLimits(me, PBGTYPE_Squad, lineBlueprintId, 2)
AI_SetImportance(me, member, 5)
AI_ClearImportance(me, member)
note("GetDifficulty(start)", AI_GetDifficulty(me))
AI_SetDifficulty(me, AD_Hardest)
note("GetDifficulty", AI_GetDifficulty(me))
AI_SetTargetPlayer(me, 1001)
AI_ClearTargetPlayer(me)
AI_SetTargetPlayer(me, 1001)
AI_ForceAttack(me, nil)
AI_SetVictoryPointPercentage(me, 0.5)
AI_SetClassPreference(me, "no_such_class", 1)
AI_SetAntiClassPreference(me, "no_such_class", 2)
AI_ClearClassPreference(me)
AI_SetBudgetWeight(me, "army", 2)
AI_ClearAllBudgetWeight(me)
AI_ClearBudgetTotal(me, "army")
AI_ClearAllBudgetTotals(me)
note("GetAISquadID", AI_GetAISquadID(me, 0))
note("GetUnlockedAISquadID", AI_GetUnlockedAISquadID(me, 0))
note("FindAISquadByID", AI_FindAISquadByID(me, 0))
note("ConvertToSimSquad", AI_ConvertToSimSquad(nil))
note("IsSquadValid", AI_IsSquadValid(nil))
AI_UpdateStatics(me)
AI_LockSquad(me, line)
note("constants", table.concat({ AD_Easy, AD_Hardest, PBGTYPE_Upgrade, COMPONENT_Designer,
	COMPONENT_COUNT, TASK_COUNT, INVALID_AISQUADID }, " "))
refused("VictoryPointPercentage(1.5)", AI_SetVictoryPointPercentage, me, 1.5)
refused("VictoryPointPercentage(-0.5)", AI_SetVictoryPointPercentage, me, -0.5)
refused("SetTargetPlayer(mate)", AI_SetTargetPlayer, me, 1002)
refused("SetTargetPlayer(unknown)", AI_SetTargetPlayer, me, 4242)
refused("ForceAttack(mate)", AI_ForceAttack, me, mate)
refused("GetDifficulty(human)", AI_GetDifficulty, human)
refused("ForceAttack(human)", AI_ForceAttack, human, me)
refused("Enable(human)", AI_Enable, human, true)
refused("IsAIPlayer(nil)", AI_IsAIPlayer, nil)
result = table.concat(answers, "\n")
)lua";

enum class Station
{
    Host,       // the host of player 1000 runs here
    OtherHost,  // a station without it
    Playback,   // no host at all
};

struct StationRun
{
    std::string answers;
    std::string error;
};

class LuaAITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_setup.SetSlotCount(3);
        m_setup.SetSlotComputer(0);
        m_setup.SetSlotHuman(1);
        m_setup.SetSlotComputer(2);
        m_setup.SetPlayerMap(
            {{0, SampleWorld::kHost, 0}, {1, SampleWorld::kEnemy, 1}, {2, kMate, 0}});
        ModSetup::SetInstance(&m_setup);
        AILibraries::Register();
        g_traces.clear();
        SetAITraceHandler(&CollectTrace);
        AIHostTally::Reset();
    }
    void TearDown() override
    {
        SetAITraceHandler(nullptr);
        AILibraries::Unregister();
        ModSetup::SetInstance(nullptr);
    }

    // A world of the host's player (with a line of riflemen), its enemy and its teammate; the
    // host started only on its own station.
    struct World
    {
        explicit World(Station station)
        {
            w.world->AddPlayer(std::make_unique<ModPlayer>(kMate));
            w.world->GetAlliance().SetPlayerTeam(w.world->GetPlayerFromID(kMate), 0);
            line = w.MakeLine(SampleWorld::kHost, {-40.0f, 0.0f, 0.0f});
            w.MakeLine(SampleWorld::kHost, {-40.0f, 0.0f, 20.0f});
            w.Spawn("ebps\\vendrake\\ashkeep", SampleWorld::kEnemy, {100.0f, 0.0f, 0.0f});
            w.folder.Write("Simulation/AI/default.ai", kDesignerScript);
            ready = w.ready && (station != Station::Host || w.StartHost());
            Velloc& scenario = Scenario();
            ready = ready && scenario.RegisterLibrary("modplayer") &&
                    scenario.RegisterLibrary(LuaAI::kName);
            lua_State* state = scenario.GetState();
            LuaBinding::ParmTraits<Squad*>::Push(line, state);
            lua_setglobal(state, "line");
            LuaBinding::ParmTraits<Entity*>::Push(w.world->GetEntityFromID(line->GetMemberIDs()[0]),
                                                  state);
            lua_setglobal(state, "member");
            LuaBinding::ParmTraits<const PropertyBagGroup*>::Push(line->GetBlueprint(), state);
            lua_setglobal(state, "lineBlueprint");
            lua_pushnumber(state, line->GetBlueprint()->GetID());
            lua_setglobal(state, "lineBlueprintId");
        }
        ~World() { Scenario().DeRegisterLibrary(LuaAI::kName); }
        Velloc& Scenario() const { return w.world->GetVesk()->GetState(); }
        StationRun Run(const char* text) const
        {
            StationRun run;
            if (!Scenario().RunString(text, false))
            {
                run.error = Scenario().GetLastError();
            }
            Scenario().GetString("result", run.answers);
            return run;
        }

        SampleWorld w{"luaai"};
        Squad* line = nullptr;
        bool ready = false;
    };

    ModSetup m_setup;
};

// Every function gives the same answers and the same errors on the host's station, on a
// station without the host and in playback; the host's station alone sees the effects.
TEST_F(LuaAITest, EveryStationGetsTheSameAnswers)
{
    std::vector<std::string> answers;
    for (Station station : {Station::Host, Station::OtherHost, Station::Playback})
    {
        SCOPED_TRACE(static_cast<int>(station));
        World world(station);
        ASSERT_TRUE(world.ready);
        const StationRun run = world.Run(kEveryFunction);
        EXPECT_EQ(run.error, "");
        answers.push_back(run.answers);
        // The three host-local answers are traced once each, on every station.
        EXPECT_EQ(g_traces.size(), 4u);
        g_traces.clear();
        if (station != Station::Host)
        {
            continue;
        }
        AIPlayer& host = *world.w.host;
        Velloc& state = *host.GetState();
        EXPECT_EQ(lua_gettop(state.GetState()), 0) << "the host's stack is left as it was";
        std::string ran;
        EXPECT_TRUE(state.GetString("s_ran", ran));
        EXPECT_EQ(ran, "1") << "its own text ran, the endless one was stopped by the budget";
        ASSERT_TRUE(state.RunString("calls = table.concat(calls, ' ')"));
        std::string calls;
        ASSERT_TRUE(state.GetString("calls", calls));
        EXPECT_EQ(calls,
                  "SetDesignerSquadDemand(nil,2,3) SetDesignerSquadDemand(bp,4,5) "
                  "ClearDesignerBuildDemand() EnableComponent(false,2) Reset() "
                  "SetDesignerClassPreference(4294967295,1) "
                  "SetDesignerAntiClassPreference(4294967295,2) ClearDesignerPreferences() "
                  "SetDesignerBudgetWeight(army,2) ClearDesignerBudgetWeights() "
                  "ClearDesignerBudgetTotal(army) ClearDesignerBudgetTotals()");
        EXPECT_TRUE(host.IsEnabled());
        EXPECT_EQ(host.GetDifficulty(), 3);
        EXPECT_EQ(host.GetMilitary().targetPlayerID, SampleWorld::kEnemy)
            << "a forced attack without a target keeps the target player";
        EXPECT_TRUE(host.GetTasks().empty()) << "the forced attack removed the script's task";
        double attack = 0.0;
        ASSERT_TRUE(state.RunString("attack = s_personality.attack_percentage"));
        ASSERT_TRUE(state.GetNumber("attack", attack));
        EXPECT_EQ(attack, 1.0);
        EXPECT_EQ(host.GetTargetChoice().victoryPointPercentageOverride, 0.5f)
            << "the refused fractions left the override alone";
        ASSERT_EQ(host.GetProductionLimits().size(), 1u);
        EXPECT_TRUE(host.HasProductionLimits());
        EXPECT_EQ(host.GetProductionLimits()[0].limit, 2u);
        const AISquad* locked = host.GetSquadRegistry()->FindBySquadID(world.line->GetID());
        ASSERT_NE(locked, nullptr);
        EXPECT_TRUE(locked->IsLocked());
        EXPECT_EQ(host.GetLockedResources().size(), 1u);
        const AIHostTally::ScenarioControl& tally = AIHostTally::GetScenarioControl();
        EXPECT_EQ(tally.forceAttacks, 1u);
        EXPECT_EQ(tally.tasksRemoved, 1u);
        EXPECT_EQ(tally.squadsLocked, 3u) << "by its member, by itself, and again";
    }
    EXPECT_EQ(answers[0],
              "IsAIPlayer=true\nIsAIPlayer(human)=false\nIsEnabled(off)=false\nIsEnabled=true\n"
              "IsEnabled(human)=false\nIsComponentEnabled=false\nGetDifficulty(start)=2\n"
              "GetDifficulty=3\nGetAISquadID=10000\nGetUnlockedAISquadID=10000\n"
              "FindAISquadByID=nil\nConvertToSimSquad=nil\nIsSquadValid=false\n"
              "constants=0 3 5 10 11 10 10000\n"
              "VictoryPointPercentage(1.5)=CpuPlayer 1000 not enabled\n"
              "VictoryPointPercentage(-0.5)=CpuPlayer 1000 not enabled\n"
              "SetTargetPlayer(mate)=CpuPlayer 1000 not enabled\n"
              "SetTargetPlayer(unknown)=CpuPlayer 1000 not enabled\n"
              "ForceAttack(mate)=CpuPlayer 1000 not enabled\n"
              "GetDifficulty(human)=CpuPlayer 1001 not enabled\n"
              "ForceAttack(human)=CpuPlayer 1001 not enabled\n"
              "Enable(human)=accepted\n"
              "IsAIPlayer(nil)=Invalid parameter 1 (type expected=ModPlayer*, received=nil) in "
              "function AI_IsAIPlayer");
    EXPECT_EQ(answers[1], answers[0]);
    EXPECT_EQ(answers[2], answers[0]);
}

// A host started after the scenario chose follows its difficulty and its choice to switch it
// off, before its scripts load.
TEST_F(LuaAITest, AHostStartedLaterFollowsTheScenario)
{
    World world(Station::OtherHost);
    ASSERT_TRUE(world.ready);
    world.w.folder.Write("Simulation/AI/default.ai",
                         "loaded_at = AIPlayer_GetDifficultyLevel(AIPlayer_GetLocal(1000))\n");
    EXPECT_EQ(world
                  .Run("AI_SetDifficulty(Player_FromId(1000), AD_Hardest)\n"
                       "AI_Enable(Player_FromId(1000), false)")
                  .error,
              "");
    EXPECT_FALSE(world.w.StartHost());
    EXPECT_EQ(world.w.host->GetDifficulty(), 3);
    double loadedAt = 0.0;
    ASSERT_TRUE(world.w.host->GetState()->GetNumber("loaded_at", loadedAt));
    EXPECT_EQ(loadedAt, 3.0);
}

// A lock from within the holder's own script callback (whose deletion waits for the callback's
// end) still takes the squad from it: locked, held without a task, the task gone afterwards.
TEST_F(LuaAITest, ALockDuringTheHoldersCallbackTakesTheSquad)
{
    World world(Station::Host);
    ASSERT_TRUE(world.ready);
    AIPlayer& host = *world.w.host;
    AISquad* squad = world.w.Registry().FindBySquadID(world.line->GetID());
    ASSERT_NE(squad, nullptr);
    const AICombatStyle style{AICombatTask::COMBAT_Default, AICombatTask::RALLY_None, 0, 0};
    auto task = std::make_unique<AICombatTask>(&host, style, squad);
    const AITask* holder = task.get();
    ASSERT_EQ(squad->GetTask(), holder);
    ASSERT_TRUE(host.AddTask(1, std::move(task)));
    {
        const AIPlayer::TaskScriptCall call(host, *holder);
        host.LockResource(*squad);
    }
    EXPECT_TRUE(host.GetTasks().empty());
    EXPECT_TRUE(squad->IsLocked());
    EXPECT_TRUE(squad->IsHeld());
    EXPECT_EQ(squad->GetTask(), nullptr);
    EXPECT_EQ(host.GetLockedResources().size(), 1u);
}

// A forced attack removes every task of the host and counts them for the summary.
TEST_F(LuaAITest, AForcedAttackRemovesEveryTask)
{
    World world(Station::Host);
    ASSERT_TRUE(world.ready);
    AIPlayer& host = *world.w.host;
    Velloc& state = *host.GetState();
    ASSERT_TRUE(state.RunString(R"(
local ai = AIPlayer_GetLocal(1000)
AIPlayer_AddAIScriptTask(ai, 1, 1.0, {})
AIPlayer_AddAIScriptTask(ai, 2, 1.0, {})
)"));
    ASSERT_EQ(host.GetTasks().size(), 2u);
    EXPECT_EQ(world.Run("AI_ForceAttack(Player_FromId(1000), Player_FromId(1001))").error, "");
    EXPECT_TRUE(host.GetTasks().empty());
    EXPECT_EQ(host.GetMilitary().targetPlayerID, SampleWorld::kEnemy);
    EXPECT_EQ(AIHostTally::GetScenarioControl().tasksRemoved, 2u);
    EXPECT_EQ(AIHostTally::FormatScenarioControl(),
              "AI_ForceAttack at frame 108 (2 tasks removed), 0 squads locked");
}

// The walks behind AI_GetAISquadID and AI_GetUnlockedAISquadID (answered only in C++): the
// squad after the given one, the last wrapping to the first; an unknown id gives the first;
// a locked squad, held without a task and no longer available to tasks, has no place in the
// unlocked list until it is unlocked.
TEST_F(LuaAITest, TheSquadWalkWrapsAndSkipsLockedSquads)
{
    World world(Station::Host);
    ASSERT_TRUE(world.ready);
    AISquadRegistry& registry = world.w.Registry();
    const std::vector<AISquad*>& all = registry.GetSquads().GetObjects();
    ASSERT_EQ(all.size(), 2u);
    const uint32_t first = all[0]->GetID();
    const uint32_t second = all[1]->GetID();
    // A lock holds the squad without a task and takes it off the list tasks draw from.
    const auto available = [&registry](const AISquad* squad)
    {
        const std::vector<AISquad*>& list = registry.GetSquads().GetAvailable();
        return std::find(list.begin(), list.end(), squad) != list.end();
    };
    ASSERT_TRUE(available(all[0]));
    world.w.host->LockResource(*all[0]);
    EXPECT_TRUE(all[0]->IsHeld());
    EXPECT_EQ(all[0]->GetTask(), nullptr);
    EXPECT_FALSE(available(all[0]));
    const std::vector<AISquad*> unlocked = registry.GetUnlockedSquads();
    ASSERT_EQ(unlocked.size(), 1u);
    struct Case
    {
        const char* what;
        const std::vector<AISquad*>* list;
        uint32_t id;
        uint32_t next;
    };
    const std::vector<AISquad*> none;
    const Case cases[] = {
        {"the next one", &all, first, second},
        {"the last wraps to the first", &all, second, first},
        {"an unknown id gives the first", &all, 424242, first},
        {"an empty list", &none, first, AISquadRegistry::kNoSquadID},
        {"a locked squad is not in the unlocked list", &unlocked, first,
         AISquadRegistry::kNoSquadID},
        {"one unlocked squad wraps to itself", &unlocked, second, second},
        {"an unknown id gives the first unlocked", &unlocked, 424242, second},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(registry.GetNextSquadID(*c.list, c.id), c.next) << c.what;
    }
    EXPECT_EQ(AISquadRegistry::kNoSquadID, LuaAI::kInvalidAISquadID);

    // The unlock gives it back.
    world.w.host->UnlockResource(*all[0]);
    EXPECT_FALSE(all[0]->IsHeld());
    EXPECT_TRUE(available(all[0]));
    EXPECT_EQ(registry.GetUnlockedSquads().size(), 2u);
}
}  // namespace
