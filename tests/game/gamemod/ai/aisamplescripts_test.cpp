// The sample AI scripts in a state of their own, with the host's and the libraries' functions
// stood in by Lua: what the entry script asks for, for each race, and how it stops at its limit;
// and the entry script in a real host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/player.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
std::string DataFolder()
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data";
}

std::string ScriptFolder()
{
    return DataFolder() + "/Simulation/AI/";
}

Velloc* g_state = nullptr;

// The host's import: a file of the AI folder run into the state.
bool Import(const char* name)
{
    return g_state->RunFile((ScriptFolder() + name).c_str(), false);
}

// The functions the scripts call, recording the requests in `filed` (one text per request) and
// with `pending` requests that never start.
const char* const kStandIns = R"(
AD_Easy, AD_Standard, AD_Hard, AD_Hardest = 0, 1, 2, 3
PITEM_Spawn, TASK_Production, RT_Requisition = 1, 4, 0
filed, pending, claimed, requisition, rules = {}, 0, 0, 1000, {}
function AI_GetPlayerID() return 1000 end
function AI_GetPlayer() return { id = 1000 } end
-- The largest draw of the host's generator (0 to n - 1).
function AI_RandMax(n) return n - 1 end
function AIPlayer_GetLocal(id) return { player = id } end
function AIPlayer_GetDifficultyLevel(ai) return difficulty end
function Player_GetRaceName(player)
	if race == "" then error("Player 1000 has no race") end
	return race
end
function Player_GetSquadCount(player) return 0 end
function Player_GetResource(player, kind) return requisition end
function World_GetPBG(name) if name ~= missing then return { name = name } end end
function Request_Production(ai, group, priority, kind, blueprint)
	filed[#filed + 1] = string.format("%d %g %d %s", group, priority, kind, blueprint.name)
	pending = pending + 1
end
function Task_CountActive(ai, kind, active) return pending end
function Task_CountProduction(ai, kind) return pending end
function Task_CountInGroup(ai, group) return pending end
function Task_KillInactiveTasksInGroup(ai, group) pending = 0 end
function Task_CountCost(ai, active) return { requisition = claimed } end
function Rule_Add(f) rules[#rules + 1] = f end
-- The military side: two players, each owning the points in `points[player id]` ({ kind = ... });
-- the targets and attack requests it files are recorded in `targets` and `attacks`.
MTARGET_Defend, MTARGET_Attack, MPT_HQ, MPT_Spawner, COMBAT_Attack, RALLY_InBase = 0, 1, 4, 5, 0, 1
targetChoice_hq, targetChoice_spawner, military_advanceSquadCount = 5, 2, 5
players = { { id = 1000, team = 0 }, { id = 1001, team = 1 } }
function AI_GetPlayer() return players[1] end
points, targets, attacks, combatants, attacking, suggested = {}, {}, {}, 0, 0, 0
function World_GetPlayerAt(index)
	if players[index] == nil then error("Invalid player index") end
	return players[index]
end
function Player_GetTeam(player) return player.team end
function Player_IsAlive(player) return true end
function Player_GetID(player) return player.id end
function Military_GetMilitaryPointCount(ai, player) return #(points[player.id] or {}) end
function Military_GetMilitaryPointAt(ai, player, index) return points[player.id][index + 1] end
function Military_IsMilitaryPointValid(point) return point ~= nil and not point.gone end
function Military_GetMilitaryPointType(point) return point.kind end
function Military_ClearTargets(ai, kind) targets[kind] = {} end
function Military_AddTarget(ai, kind, point, importance)
	targets[kind][#targets[kind] + 1] = string.format("%d %g", point.kind, importance)
end
function Military_SortAndCapTargets(ai, kind) table.sort(targets[kind]) end
function Military_GetTargetAt(ai, kind, index) return targets[kind][index + 1] end
function Military_SuggestSquadTargets(ai) suggested = suggested + 1 end
function AIResource_GetNumCombatants(ai) return combatants end
function Task_CountCombat(ai, kind) return attacking end
function Request_Combat(ai, group, priority, options)
	attacks[#attacks + 1] = string.format("%d %g %d %d", group, priority, options.combat_type,
		options.rally_location)
	attacking = attacking + 1
end
-- The capture side: the map's points in `cps` ({ distance = , ours = , capturing = team }), with
-- the priority the script gives each; `capturers` squads can capture; the capture requests it
-- files are recorded in `captures`.
TASK_Capture, TEAM_NEUTRAL = 0, 10000
cps, captures, capturers = {}, {}, 0
function AI_GetTeamID() return 0 end
function AIResource_GetCapturePointsTotal(ai) return #cps end
function AIResource_GetCapturePointAt(ai, index) return cps[index + 1] end
function Capture_IsCapturePointValid(cp) return cp ~= nil end
function Capture_GetCapturePointDistanceToBase(ai, cp) return cp.distance end
function Capture_AlreadyCapturedByUs(ai, cp) return cp.ours == true end
function Capture_CapturingTeam(ai, cp) return cp.capturing or TEAM_NEUTRAL end
function AIResource_SetCapturePointPriority(ai, cp, priority) cp.priority = priority end
function AIResource_GetNumCapturers(ai) return capturers end
function Task_Count(ai, kind)
	if kind == TASK_ResurrectHero then return #resurrections - revived end
	return #captures
end
function Request_Capture(ai, group, priority, options)
	captures[#captures + 1] = string.format("%d %g %g %g", group, priority,
		options.mult_dist_to_capturer, options.score_inertia)
end
-- The ability side: the race's player abilities in `player_abilities` ({ name = , position =
-- true for one that aims at a spot }), the scan's clumps in `clumps` (positions, the best at
-- index `best_clump`), the game time `now`, whether the player may cast now `can_cast` and the
-- requests still waiting `waiting`; the requests it files are recorded in `casts`.
player_abilities, clumps, best_clump, casts, now, can_cast, waiting = {}, {}, 0, {}, 0, true, 0
function AIAbility_GetPlayerCount(ai) return #player_abilities end
function AIAbility_GetPlayerAt(ai, index) return player_abilities[index + 1] end
function AIAbility_DoesTargetPosition(ability) return ability.position == true end
function AIPlayer_SetClumpScanData(ai, options) scan = options end
function AIPlayer_CanPlayerCastAbility(ai, ability) return can_cast end
function World_GetGameTime() return now end
function Player_GetStartingPosition(player) return { x = 0, y = 0, z = 0 } end
function AIPlayer_GetBestPosClumpIdx(ai, position, radius)
	if #clumps == 0 then return -1 end
	return best_clump
end
function AIPlayer_GetClumpPosition(ai, index) return clumps[index + 1] end
function Request_PlayerAbilitySingleTarget(ai, group, priority, ability, position)
	casts[#casts + 1] = string.format("%d %g %s %g %g", group, priority, ability.name,
		position.x, position.z)
	waiting = waiting + 1
end
-- The construction side: `buildable` structures its builders can construct (the first is
-- "yard"), `can_pay` whether it can pay one now, `standing` of them stand and `building` tasks
-- build one; the construction requests it files are recorded in `builds`.
BS_NearBase = 1
buildable, can_pay, standing, building, builds = 0, false, 0, 0, {}
function AIProduction_GetBuildableBuildingCount(ai) return buildable end
function AIProduction_GetBuildableBuildingAt(ai, index) return { name = "yard" } end
-- Both sides count their own requests: the structure's, else the abilities'.
function Task_CountPBG(ai, blueprint)
	if blueprint.name == "yard" then return building end
	return waiting
end
function PBG_GetCount(ai, blueprint) return standing end
function Construction_CanConstructNow(ai, blueprint) return can_pay end
function Request_Construction(ai, group, priority, blueprint, site)
	builds[#builds + 1] = string.format("%d %g %s %d", group, priority, blueprint.name, site)
	building = building + 1
end
-- The heroes: `fallen` names the hero squad blueprints lying fallen, `revived` requests are
-- done; the resurrection requests it files are recorded in `resurrections`.
TASK_ResurrectHero = 8
fallen, resurrections, revived = {}, {}, 0
function AIResource_GetUnconsciousSquadByPBG(ai, blueprint)
	if fallen[blueprint.name] then return { squad = blueprint.name } end
end
function Request_Resurrection(ai, group, priority, blueprint)
	resurrections[#resurrections + 1] = string.format("%d %g %s", group, priority, blueprint.name)
end
-- Turns of the host; each started request leaves the waiting list at once when `starts`.
function Think(turns, starts)
	for _ = 1, turns do
		for _, rule in ipairs(rules) do rule() end
		if starts then pending = 0 end
	end
end
)";

class SampleScriptsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_state = &m_state;
        m_import = LuaBinding::Bind(m_state, "import", &Import);
        ASSERT_TRUE(m_state.RunString(kStandIns, false)) << m_state.GetLastError();
    }
    void TearDown() override { g_state = nullptr; }

    // Loads the entry script for a race and difficulty.
    void Load(const char* race, int difficulty, const char* missing = "")
    {
        m_state.SetString("race", race);
        m_state.SetNumber("difficulty", difficulty);
        m_state.SetString("missing", missing);
        ASSERT_TRUE(m_state.RunFile((ScriptFolder() + "default.ai").c_str(), false))
            << m_state.GetLastError();
    }
    std::string Run(const std::string& text)
    {
        std::string out;
        EXPECT_TRUE(m_state.RunString(("result = " + text).c_str(), false))
            << m_state.GetLastError();
        m_state.GetString("result", out);
        return out;
    }

    Velloc m_state{"SampleAI", true};
    LuaBinding::Obj m_import;
};

TEST_F(SampleScriptsTest, EachRaceAsksForItsFirstSquadUpToItsLimit)
{
    struct Case
    {
        const char* race;
        int difficulty;
        const char* missing;
        const char* squad;
        int limit;
    };
    const Case cases[] = {
        {"vendrake", 1, "", "sbps\\vendrake\\ember_mortar_team", 7},
        {"Ordovar", 1, "", "sbps\\ordovar\\quarry_line", 7},
        {"ordovar", 0, "", "sbps\\ordovar\\quarry_line", 4},
        // Without its first squad the race trains the next one it knows.
        {"vendrake", 3, "sbps\\vendrake\\ember_mortar_team", "sbps\\vendrake\\ember_line", 10},
        // A difficulty outside the four kinds plays as hard.
        {"vendrake", 9, "", "sbps\\vendrake\\ember_mortar_team", 7},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(m_state.RunString(kStandIns, false));
        Load(c.race, c.difficulty, c.missing);
        ASSERT_TRUE(m_state.RunString("Think(400, true)", false)) << m_state.GetLastError();
        EXPECT_EQ(Run("tostring(#filed)"), std::to_string(c.limit)) << c.race;
        EXPECT_EQ(Run("filed[1]"), std::string("1 50 1 ") + c.squad) << c.race;
        EXPECT_EQ(Run("filed[#filed]"), std::string("1 50 1 ") + c.squad) << c.race;
    }
}

TEST_F(SampleScriptsTest, ARaceWithoutAPlanOrNoRaceAsksForNothing)
{
    for (const char* race : {"stonefolk", ""})
    {
        ASSERT_TRUE(m_state.RunString(kStandIns, false));
        Load(race, 1);
        ASSERT_TRUE(m_state.RunString("Think(100, true)", false)) << m_state.GetLastError();
        EXPECT_EQ(Run("tostring(#filed)"), "0") << race;
    }
}

TEST_F(SampleScriptsTest, OneRequestWaitsAtATimeAndAStuckOneIsFiledAgain)
{
    Load("vendrake", 1);
    // Nothing starts: one request waits, the others are held back.
    ASSERT_TRUE(m_state.RunString("Think(60, false)", false)) << m_state.GetLastError();
    EXPECT_EQ(Run("tostring(#filed)"), "1");
    // After enough looks the waiting request is dropped and a new one filed; the dropped one
    // does not count against the limit.
    ASSERT_TRUE(m_state.RunString("Think(200, false)", false)) << m_state.GetLastError();
    EXPECT_EQ(Run("tostring(#filed > 1 and s_production.filed == 1)"), "true");
    // With the requisition claimed by what waits, no further request is filed.
    ASSERT_TRUE(
        m_state.RunString("requisition, claimed, pending = 50, 100, 0 count = #filed"
                          " Think(200, true)",
                          false));
    EXPECT_EQ(Run("tostring(#filed == count and s_self.held_back > 0)"), "true");
}
// A military turn lists its own headquarters and spawners to defend and the enemy's to attack,
// hands the squads out, and files one attack request for each fighting squad that no attack
// task holds once it has enough of them.
TEST_F(SampleScriptsTest, AMilitaryTurnFillsTheTargetsAndAttacksWithEnoughSquads)
{
    Load("vendrake", 1);
    ASSERT_TRUE(
        m_state.RunString("points[1000] = { { kind = MPT_HQ }, { kind = 6 } }"
                          " points[1001] = { { kind = MPT_Spawner }, { kind = MPT_HQ } }"
                          " combatants = 4 Military_Think(s_self.ai)",
                          false))
        << m_state.GetLastError();
    EXPECT_EQ(Run("table.concat(targets[MTARGET_Defend], ', ')"), "4 50");
    EXPECT_EQ(Run("table.concat(targets[MTARGET_Attack], ', ')"), "4 50, 5 20");
    EXPECT_EQ(Run("tostring(suggested)"), "1");
    EXPECT_EQ(Run("tostring(#attacks)"), "0") << "four squads are not enough";
    ASSERT_TRUE(m_state.RunString("combatants = 6 attacking = 3 Military_Think(s_self.ai)", false))
        << m_state.GetLastError();
    EXPECT_EQ(Run("table.concat(attacks, ', ')"), "2 20 0 1, 2 20 0 1, 2 20 0 1")
        << "one for each of the three squads without an attack task";
}

// The points a military turn may target are kept from turn to turn: a kept point that is not
// valid is passed over and counts again once it is, a new point changes the count and the list
// is made anew, and a point that changed without the count changing is seen at the next listing.
TEST_F(SampleScriptsTest, TheTargetCandidatesAreKeptBetweenTurnsAndListedAnewWhenTheyChange)
{
    Load("vendrake", 1);
    const std::pair<const char*, const char*> turns[] = {
        {"points[1001] = { { kind = MPT_HQ }, { kind = 6 }, { kind = MPT_Spawner, gone = true } }",
         "4 50"},
        {"points[1001][1].gone = true points[1001][3].gone = nil", "5 20"},
        {"points[1001][1].gone = nil points[1001][4] = { kind = MPT_HQ }", "4 50, 4 50, 5 20"},
        {"points[1001][2] = { kind = MPT_Spawner }", "4 50, 4 50, 5 20"},
        {"for _ = 2, s_military.rescan_turns do Military_Think(s_self.ai) end",
         "4 50, 4 50, 5 20, 5 20"},
    };
    for (const auto& [change, attack] : turns)
    {
        const std::string turn = std::string(change) + " Military_Think(s_self.ai)";
        ASSERT_TRUE(m_state.RunString(turn.c_str(), false)) << m_state.GetLastError();
        EXPECT_EQ(Run("table.concat(targets[MTARGET_Attack], ', ')"), attack) << change;
    }
}

// The capture priorities fall with the distance to the base and are 0 for points it holds and
// far ones; a military turn files a capture request for each near point it does not hold, and
// the first attack waits while such a point is neither held nor being taken.
TEST_F(SampleScriptsTest, PointsNearTheBaseAreTakenBeforeTheFirstAttack)
{
    Load("vendrake", 1);
    ASSERT_TRUE(
        m_state.RunString("cps = { { distance = 30 }, { distance = 0 }, { distance = 100 },"
                          " { distance = 10, ours = true } }"
                          " CalcCapturePriorities()",
                          false))
        << m_state.GetLastError();
    EXPECT_EQ(Run("string.format('%g %g %g %g', cps[1].priority, cps[2].priority,"
                  " cps[3].priority, cps[4].priority)"),
              "66.6667 100 0 0")
        << "a point far from the base is left alone";
    ASSERT_TRUE(
        m_state.RunString("points[1001] = { { kind = MPT_HQ } } combatants, capturers = 6, 1"
                          " Military_Think(s_self.ai) AI_MilitaryTurn()",
                          false))
        << m_state.GetLastError();
    EXPECT_EQ(Run("table.concat(captures, ', ')"), "3 30 10 2, 3 30 10 2")
        << "one for each near point it does not hold, once";
    EXPECT_EQ(Run("tostring(#attacks)"), "0") << "the near points are neither held nor taken";
    // The nearest is being taken by its team, the other near one is its own now.
    ASSERT_TRUE(
        m_state.RunString("cps[2].capturing = 0 cps[1].ours = true AI_MilitaryTurn()", false))
        << m_state.GetLastError();
    EXPECT_EQ(Run("tostring(#attacks)"), "6");
    EXPECT_EQ(Run("tostring(#captures)"), "2") << "no new request while its tasks are there";
}

// A computer player that cannot capture, or that waited long enough, attacks all the same.
TEST_F(SampleScriptsTest, TheFirstAttackDoesNotWaitForeverForItsPoints)
{
    for (const std::string setup : {"capturers = 0", "capturers = 1 s_capture.waited = 30"})
    {
        ASSERT_TRUE(m_state.RunString(kStandIns, false));
        Load("vendrake", 1);
        const std::string turn =
            "cps = { { distance = 5 } } points[1001] = { { kind = MPT_HQ } }"
            " combatants = 5 " +
            setup + " AI_MilitaryTurn()";
        ASSERT_TRUE(m_state.RunString(turn.c_str(), false)) << m_state.GetLastError();
        EXPECT_EQ(Run("tostring(#attacks)"), "5") << setup;
    }
}

// Once a minute of game time the race's first player ability that aims at a spot is fired over
// the best clump of the scan (every enemy, in the fog as well), one request at a time, and only
// when the player may use it; a look that finds no clump tries again on the next turn.
TEST_F(SampleScriptsTest, TheFlareIsFiredOverTheBestClumpOnceAMinute)
{
    Load("vendrake", 1);
    ASSERT_TRUE(
        m_state.RunString("player_abilities = { { name = 'rally' },"
                          " { name = 'flare', position = true } }"
                          " clumps = { { x = 5, z = 6 }, { x = 7, z = 8 } } best_clump = 1"
                          " now = 10 Think(1, true)",
                          false))
        << m_state.GetLastError();
    EXPECT_EQ(Run("table.concat(casts, ', ')"), "6 30 flare 7 8");
    EXPECT_EQ(Run("string.format('%d %s %g', scan.clump_scan_ticks, tostring(scan.must_be_seen),"
                  " scan.min_threat)"),
              "20 false -1e+06");
    struct Step
    {
        const char* change;
        int casts;
    };
    const Step steps[] = {
        {"waiting = 0 now = 40", 1},                          // the minute is not over
        {"now = 70 waiting = 1", 1},                          // a request still waits
        {"waiting = 0 can_cast = false", 1},                  // not ready, or not affordable
        {"can_cast = true clumps = {}", 1},                   // no clump
        {"clumps = { { x = 1, z = 2 } } best_clump = 0", 2},  // at once when one is there
        {"waiting = 0 now = 100", 2},
        {"now = 131", 3},
    };
    for (const Step& step : steps)
    {
        ASSERT_TRUE(
            m_state.RunString((std::string(step.change) + " Think(1, true)").c_str(), false))
            << m_state.GetLastError();
        EXPECT_EQ(Run("tostring(#casts)"), std::to_string(step.casts)) << step.change;
    }
    EXPECT_EQ(Run("casts[2]"), "6 30 flare 1 2");

    // A race without such an ability fires nothing.
    ASSERT_TRUE(m_state.RunString(kStandIns, false));
    Load("ordovar", 1);
    ASSERT_TRUE(
        m_state.RunString("player_abilities = { { name = 'rally' } }"
                          " clumps = { { x = 5, z = 6 } } Think(5, true)",
                          false))
        << m_state.GetLastError();
    EXPECT_EQ(Run("tostring(#casts)"), "0");
}

// A fallen hero of the race gets one resurrection request at a time; a race's hero that its
// blueprints lack is not looked for.
TEST_F(SampleScriptsTest, AFallenHeroIsResurrectedOneRequestAtATime)
{
    struct Case
    {
        const char* race;
        const char* missing;
        const char* steps;
        const char* filed;
    };
    const Case cases[] = {
        {"vendrake", "", "Think(2, true)", ""},
        {"vendrake", "", "fallen['sbps\\\\vendrake\\\\ford_warden'] = true Think(3, true)",
         "8 40 sbps\\vendrake\\ford_warden"},
        {"vendrake", "",
         "fallen['sbps\\\\vendrake\\\\ford_warden'] = true"
         " Think(1, true) revived = 1 Think(1, true)",
         "8 40 sbps\\vendrake\\ford_warden, 8 40 sbps\\vendrake\\ford_warden"},
        {"ordovar", "",
         "fallen['sbps\\\\vendrake\\\\ford_warden'] = true"
         " fallen['sbps\\\\ordovar\\\\deepcut_captain'] = true Think(2, true)",
         "8 40 sbps\\ordovar\\deepcut_captain"},
        {"ordovar", "sbps\\ordovar\\deepcut_captain",
         "fallen['sbps\\\\ordovar\\\\deepcut_captain'] = true Think(2, true)", ""},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(m_state.RunString(kStandIns, false));
        Load(c.race, 1, c.missing);
        ASSERT_TRUE(m_state.RunString(c.steps, false)) << m_state.GetLastError();
        EXPECT_EQ(Run("table.concat(resurrections, ', ')"), c.filed) << c.race << " " << c.steps;
    }
}

struct SentCommands final : CommandInterface
{
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        sent.push_back(std::move(command));
    }
    std::vector<std::unique_ptr<WorldCommand>> sent;
};

struct FailureCounter
{
    void Count() { ++calls; }
    int calls = 0;
};

// The sample scripts with every library of a host: they load, find their AI player and think
// (a player without a race trains nothing) without a script error.
TEST(DefaultScriptInAHost, LoadsFindsItsAIPlayerAndThinks)
{
    constexpr int32_t kPlayer = static_cast<int32_t>(Player::Base_PlayerID);
    ScriptingLibraries::Register();
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "defaultscripttest", DataFolder(), 0));
    {
        ModWorld world;
        ASSERT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(static_cast<uint32_t>(kPlayer))));
        ASSERT_NE(world.CreateEntity(nullptr, static_cast<uint32_t>(kPlayer), {}), nullptr);
        SentCommands commands;
        FailureCounter failures;
        AIPlayer host;
        host.SetFailureCallback(GameAI::FailureCallback(&failures, &FailureCounter::Count));
        host.Init(&commands, kPlayer, GameAI::kDefaultScript);
        ASSERT_TRUE(host.IsEnabled()) << "the script loads";
        for (int step = 0; step < 30; ++step)
        {
            host.Simulate(static_cast<float>(step) * 0.1f);
        }
        EXPECT_EQ(failures.calls, 0);
        EXPECT_TRUE(host.IsEnabled());
        EXPECT_EQ(host.GetThinkingTurns(), 30u);
        ASSERT_NE(host.GetState(), nullptr);
        EXPECT_TRUE(host.GetState()->RunString(
            "assert(s_self.ai ~= nil and s_self.turns == 30 and not s_self.trains)", false))
            << host.GetState()->GetLastError();
        EXPECT_TRUE(host.GetTasks().empty());
        host.Shutdown();
    }
    fs::FilePath::RemoveAlias("DATA");
}
TEST_F(SampleScriptsTest, OneStructureNearTheBaseOnceItCanPayForIt)
{
    Load("Vendrake", 1);
    struct Case
    {
        const char* world;
        int requests;
    };
    const Case cases[] = {
        {"buildable, can_pay, standing, building = 0, true, 0, 0", 0},
        {"buildable, can_pay, standing, building = 1, false, 0, 0", 0},
        {"buildable, can_pay, standing, building = 1, true, 1, 0", 0},
        {"buildable, can_pay, standing, building = 1, true, 0, 1", 0},
        {"buildable, can_pay, standing, building = 1, true, 0, 0", 1},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(m_state.RunString(
            (std::string(c.world) + " builds = {} Construction_Think(s_self.ai)"
                                    " Construction_Think(s_self.ai) count = #builds")
                .c_str(),
            false))
            << m_state.GetLastError();
        double count = -1.0;
        ASSERT_TRUE(m_state.GetNumber("count", count));
        EXPECT_EQ(count, c.requests) << c.world;
    }
    std::string request;
    ASSERT_TRUE(
        m_state.RunString("buildable, can_pay, standing, building = 1, true,"
                          " 0, 0 builds = {} Construction_Think(s_self.ai)"
                          " request = builds[1]",
                          false));
    ASSERT_TRUE(m_state.GetString("request", request));
    EXPECT_EQ(request, "5 60 yard 1");
}
}  // namespace
