// The scripts' questions about players, teams, unit classes and victory points: the neutral
// answers and argument errors of each function, the tickets the scenario's ticker gives (a team
// game against a free-for-all, the enemy team nearest to winning), a ticker that would change
// the scenario's state, and a tuning blueprint without the victory-point bag.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "aitestsupport.h"
#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/pbfrinternal.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/crc/crcblock.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/ailuaworld.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/victorypointinfo.h"
#include "support/tempfolder.h"

namespace
{
// The ids run on from the base without a gap. The scripts below write them as numbers, 1000 for
// kHost and 1003 for kBlue, so those expressions hold only while Player::Base_PlayerID is 1000.
constexpr uint32_t kHost = Player::Base_PlayerID;  // team 0
constexpr uint32_t kAlly = kHost + 1;              // team 0
constexpr uint32_t kRed = kHost + 2;               // team 1
constexpr uint32_t kBlue = kHost + 3;              // team 2
constexpr int32_t kFreeForAll = 0x80;
constexpr uint32_t kTickerOption = 0x5650544B;  // 'VPTK', the victory-point setting

// Swallows what the host orders: the command comes in by value and is destroyed when DoCommand
// returns, so an order given through this interface changes nothing in the world under test.
class NullSubmitter final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand>) override {}
};

// Two Lua states are in play. Eval and Error run text in the host's state, where the AI functions
// live; Scenario() is the world's own state, where the ticker is defined. A question asked in the
// first is answered by a function in the second. The two virtual hooks let a derived fixture swap
// the tuning file and the way the database is loaded while the rest of SetUp stays the same.
class AILuaWorldTest : public ::testing::Test
{
protected:
    // The order matters: files are written before they are loaded, players exist before they get a
    // team, and the setup, the script alias and the host's player are in place before host.Init. A
    // failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        // 14 armour types: more than the 11 unit classes the AI counts.
        std::string armour = "type_armour = { ";
        // Builds type_armour = { "Armour0", ... "Armour13", }. The position in the list is the id,
        // so Armour12 answers to 12 and 14 is the first id without a name.
        for (int i = 0; i < 14; ++i)
        {
            armour += "\"Armour" + std::to_string(i) + "\", ";
        }
        folder.Write("attributes.attr", armour + "}\n");
        // The path gives the group its name: EBPs/post.attr is looked up below as ebps\post, and
        // the squad file in the same way as sbps\band.
        folder.Write("EBPs/post.attr", "type_ext = {}\n");
        folder.Write("SBPs/band.attr", "squad_ui_ext = {}\n");
        WriteTuning();
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        LoadBlueprints();
        ScriptingLibraries::Register();
        // The host's script is a lone comment, so the host gets a working Lua state while no
        // script decision disturbs the answers.
        scripts.Write("Simulation/AI/default.ai", "-- thinks nothing\n");
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "luaworldtest", scripts.Path(), 0));
        for (const auto& [id, team] :
             {std::pair{kHost, 0}, std::pair{kAlly, 0}, std::pair{kRed, 1}, std::pair{kBlue, 2}})
        {
            ASSERT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(id)));
            // Inside the fixture, Player(id) is the lookup helper declared below, which hides the
            // engine class of that name. It finds the player added one line earlier, so the two
            // lines cannot be swapped.
            world.GetAlliance().SetPlayerTeam(Player(id), team);
        }
        // The first entity of kHost, without a blueprint and at the origin. A player's first
        // entity counts as its base.
        ASSERT_NE(world.CreateEntity(nullptr, kHost, {}), nullptr);
        // The value is an index counted from 0 into ticker_option_values: 1 picks 750 out of {
        // 250, 750 }.
        setup.SetOption(kTickerOption, 1);
        // The instance is a bare pointer to a fixture member, which is why TearDown sets it back
        // to null before the fixture goes.
        ModSetup::SetInstance(&setup);
        host.Init(&commands, static_cast<int32_t>(kHost), GameAI::kDefaultScript);
        ASSERT_NE(host.GetState(), nullptr);
        // Leaves the global `ai` in the host's state for the expressions of the tests. An empty
        // string from Error means that the text ran.
        ASSERT_EQ(Error("ai = AIPlayer_GetLocal(" + std::to_string(kHost) + ")"), "");
        for (const char* name : {"ebps\\post", "sbps\\band"})
        {
            if (const PropertyBagGroup* blueprint =
                    PropertyBagGroupManager::Instance()->GetGroup(name))
            {
                // Push leaves the value on top of the Lua stack and lua_setglobal takes it off
                // again under the name post or band, chosen by the first letter of the group's
                // name. A group that was not found leaves its global nil.
                LuaBinding::ParmTraits<const PropertyBagGroup*>::Push(blueprint,
                                                                      host.GetState()->GetState());
                lua_setglobal(host.GetState()->GetState(), name[0] == 'e' ? "post" : "band");
            }
        }
    }
    // The host is shut down first, while the setup, the alias and the families it was started with
    // still stand.
    void TearDown() override
    {
        host.Shutdown();
        ModSetup::SetInstance(nullptr);
        fs::FilePath::RemoveAlias("DATA");
        FamilyManager::Destroy();
    }

    virtual void WriteTuning()
    {
        folder.Write("Tuning/tuning.attr",
                     "victory_point = { ticker_option_values = { 250, 750 } }\n");
    }
    // The database may list load errors (the test's tuning lacks most of its bags, which get
    // their defaults); the groups are complete either way.
    virtual void LoadBlueprints() { folder.Load(); }

    // The cast holds because SetUp adds no player but ModPlayer objects.
    ModPlayer* Player(uint32_t id) { return static_cast<ModPlayer*>(world.GetPlayerFromID(id)); }
    std::string Error(const std::string& text) { return aitest::RunError(*host.GetState(), text); }
    std::string Eval(const std::string& expression)
    {
        return aitest::Evaluate(*host.GetState(), expression);
    }
    Velloc& Scenario() { return world.GetVesk()->GetState(); }
    // The scenario's tickets per team, and the ticker that answers them.
    void SetTickets(const std::string& table)
    {
        // One chunk sets both the table and the function, so a later call replaces both. With {[1]
        // = 40} the ticker answers 40 for team 1 and nil for team 0. A failed ASSERT leaves this
        // helper, not the test that called it.
        ASSERT_TRUE(Scenario().RunString(
            ("tickets = " + table +
             "\nfunction VPTicker_GetTeamTickers(team) return tickets[team] end\n")
                .c_str()))
            << Scenario().GetLastError();
    }

    // Members are destroyed from the last to the first: the host before the commands, setup and
    // world it was given, and the two folders at the end.
    testsupport::BlueprintFolder folder;
    testsupport::TempFolder scripts;
    ModWorld world;
    ModSetup setup;
    NullSubmitter commands;
    AIPlayer host;
};

TEST_F(AILuaWorldTest, EachFunctionAnswersNeutrallyAndRefusesBadArguments)
{
    // In `answers` the value is the whole result as text; in `errors` it is a part of the error
    // message.
    struct Case
    {
        const char* expression;
        const char* value;
    };
    // The class count stops at 11, but names are looked up among the 14 armour types, so 13 has
    // one. An unknown name gives 4294967295, the largest 32-bit unsigned number, which in turn has
    // no name. Functions without a result are wrapped in select('#', ...), which counts 0 values.
    const Case answers[] = {
        {"AI_GetUnitClassCount()", "11"},
        {"AI_GetUnitClassAt(13)", "Armour13"},
        {"AI_GetUnitClassAt(14)", "undefined_family_id"},
        {"AI_GetUnitClassAt(4294967295)", "undefined_family_id"},
        {"AI_GetUnitClassID('armour12')", "12"},
        {"AI_GetUnitClassID('rock')", "4294967295"},
        {"AI_FindOpenNearPos(World_Pos(0, 0, 0)).x", "-10000"},  // no pathfinding map
        {"AI_GetTeamsCount()", "3"},
        {"AI_DebugEnabled()", "false"},
        {"select('#', AIProfile_Marker4('turn'))", "0"},
        {"AIPlayer_GetRace(Player_FromId(1003))", ""},
        {"AIPlayer_GetDifficultyLevel(ai) == host_difficulty", "true"},
        {"AIPlayer_GetSoldierSquads(ai) ~= nil", "true"},
        {"AIPlayer_GetVehicleSquads(ai) ~= nil", "true"},
        {"AIPlayer_GetStructureCost(Player_FromId(1000), post).requisition", "0"},
        {"AIPlayer_GetProductionCost(Player_FromId(1000), PITEM_Spawn, band).power", "0"},
        {"select('#', AIPlayer_SimulatePre(ai))", "0"},
        {"WinCondition_GetVPTickets(1)", "0"},  // the scenario has no ticker
        {"WinCondition_GetVPTicketsUntilWin(1)", "0"},
        {"WinCondition_GetMaxVPTickets()", "750"},  // the setting's entry
        {"WinCondition_GetBestVPEnemyTeam(10000)", "2147483646"},
    };
    // Hands the host's difficulty to Lua as a number, so that one row can compare against it
    // without fixing a level here.
    ASSERT_EQ(Error("host_difficulty = " + std::to_string(host.GetDifficulty())), "");
    for (const Case& c : answers)
    {
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    }

    // The first eight rows fail on the argument itself: nil, a wrong type, or a number that does
    // not fit, such as -1 for an unsigned or 0.5 for an int. The cost rows pass that check and
    // fail on the blueprint, since band is a squad and neither an entity nor an upgrade. The last
    // fails on its result: player 1003 has no host.
    const Case errors[] = {
        {"AIPlayer_GetDifficultyLevel(nil)", "AIPlayer* cannot be nil!"},
        {"AIPlayer_GetClosestEnemy(42)", "Invalid parameter 1 (type expected=AIPlayer*"},
        {"AIPlayer_GetRace(nil)", "Invalid parameter 1 (type expected=ModPlayer*"},
        {"AIPlayer_GetHomePosition('player')", "Invalid parameter 1 (type expected=ModPlayer*"},
        {"AI_GetUnitClassAt(-1)", "Invalid parameter 1 (type expected=unsigned long"},
        {"AI_GetUnitClassID(nil)", "Invalid parameter 1"},
        {"AI_FindOpenNearPos(5)", "Invalid parameter 1"},
        {"WinCondition_GetVPTickets(0.5)", "Invalid parameter 1 (type expected=int"},
        {"AIPlayer_GetStructureCost(Player_FromId(1000), band)",
         "blueprint 'sbps\\band' is no entity"},
        {"AIPlayer_GetProductionCost(Player_FromId(1000), PITEM_Upgrade, band)",
         "blueprint 'sbps\\band' is no item of kind 0"},
        {"AIPlayer_GetLocal(1003)", "Cannot push null AIPlayer*"},
    };
    for (const Case& c : errors)
    {
        const std::string error = Error(c.expression);
        EXPECT_NE(error.find(c.value), std::string::npos) << c.expression << ": " << error;
    }
}

TEST_F(AILuaWorldTest, TheClosestEnemyAndTheHomePositionsComeFromTheStatistics)
{
    // All start at the origin: the closest enemy is the first in player order. A player's
    // base is its first entity.
    for (const auto& [id, x] : {std::pair{kRed, 40.0f}, std::pair{kBlue, 90.0f}})
    {
        Entity* base = world.CreateEntity(nullptr, id, {x, 0.0f, 0.0f});
        base->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*base, {x, 0.0f, 0.0f});
    }
    // The answers come from what the host gathers while it simulates, so the tick is moved on by
    // hand and the host runs on four ticks before it is asked.
    for (int step = 0; step < 4; ++step)
    {
        world.SetTick(world.GetTick() + 1);
        host.Simulate(static_cast<float>(world.GetTick()));
    }
    // Who is closest and where its base lies are separate answers: kRed wins by player order, and
    // the position given is then that of its base at x = 40.
    EXPECT_EQ(Eval("Player_GetID(AIPlayer_GetClosestEnemy(ai))"), std::to_string(kRed));
    EXPECT_EQ(Eval("AI_FindClosestEnemyPos(ai).x"), "40");
    EXPECT_EQ(Eval("AIPlayer_GetHomePosition(Player_FromId(1003)).x"), "90");
}

TEST_F(AILuaWorldTest, TicketsFollowTheScenarioAndTheGameType)
{
    struct Case
    {
        const char* note;
        int32_t gameType;
        const char* tickets;  // per team
        uint32_t killed;      // a player killed before the case (0: none); kills add up
        int32_t team;
        int32_t count;      // WinCondition_GetVPTickets(team)
        int32_t untilWin;   // WinCondition_GetVPTicketsUntilWin(team)
        int32_t bestEnemy;  // WinCondition_GetBestVPEnemyTeam(team)
    };
    // In a team game the tickets left are the team's own count, and the best enemy is the one with
    // the fewest: 300 beats 700, so team 1. In a free-for-all the count climbs to 750: 750 - 100
    // leaves 650, 900 is past the end and gives 0, and the best enemy has the most. Answers such
    // as 2.5 or 'many' count as 0, which makes team 1 nearest to winning in that row.
    const Case cases[] = {
        {"team game: the tickets", 0, "{[0] = 100, [1] = 300, [2] = 700}", 0, 0, 100, 100, 1},
        {"free-for-all: what is left of 750", kFreeForAll, "{[0] = 100, [1] = 300, [2] = 700}", 0,
         0, 100, 650, 2},
        {"above the largest count", kFreeForAll, "{[0] = 900, [1] = 300, [2] = 700}", 0, 0, 900, 0,
         2},
        {"a tie keeps the first team met", 0, "{[0] = 100, [1] = 300, [2] = 300}", 0, 0, 100, 100,
         1},
        {"an answer that is no whole number", 0, "{[0] = 2.5, [1] = 'many', [2] = 7}", 0, 0, 0, 0,
         1},
        {"a dead player's team is no rival", kFreeForAll, "{[0] = 100, [1] = 300, [2] = 700}",
         kBlue, 0, 100, 650, 1},
        {"only dead rivals", kFreeForAll, "{[0] = 100, [1] = 300, [2] = 700}", kRed, 0, 100, 650,
         AILuaWorld::kNoBestTeam},
        {"allies are no rivals", 0, "{[0] = 100, [1] = 300, [2] = 700}", 0, 1, 300, 300, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.note);
        setup.SetGameType(c.gameType);
        SetTickets(c.tickets);
        if (c.killed != 0)
        {
            // Not undone between rows, so their order matters: kBlue dies in the sixth and kRed in
            // the seventh. The last row asks for team 1, whose one player is then dead, and team 0
            // is the rival left.
            Player(c.killed)->KillPlayer(0);
        }
        const std::string team = std::to_string(c.team);
        EXPECT_EQ(Eval("WinCondition_GetVPTickets(" + team + ")"), std::to_string(c.count));
        EXPECT_EQ(Eval("WinCondition_GetVPTicketsUntilWin(" + team + ")"),
                  std::to_string(c.untilWin));
        EXPECT_EQ(Eval("WinCondition_GetBestVPEnemyTeam(" + team + ")"),
                  std::to_string(c.bestEnemy));
    }
}

// The scenario's globals with their values (functions and tables by kind only), sorted.
std::vector<std::string> Globals(lua_State* state)
{
    std::vector<std::string> globals;
    // lua_next takes a key off the stack and pushes the next key with its value; nil asks for the
    // first pair. The pop at the end of the loop removes the value and leaves the key for the next
    // step.
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX) != 0)
    {
        // The key's type is tested first because lua_tostring would turn a number key into a
        // string in place, and lua_next could then no longer find its position.
        std::string entry = lua_type(state, -2) == LUA_TSTRING ? lua_tostring(state, -2) : "?";
        entry += "=";
        entry += lua_typename(state, lua_type(state, -1));
        if (lua_type(state, -1) == LUA_TNUMBER || lua_type(state, -1) == LUA_TSTRING)
        {
            // lua_tostring also rewrites a number on the stack, so it works on a copy. An entry
            // reads "asked=number:1", or "tickets=table" for a value shown by kind.
            lua_pushvalue(state, -1);
            entry += std::string(":") + lua_tostring(state, -1);
            lua_pop(state, 1);
        }
        globals.push_back(entry);
        lua_pop(state, 1);
    }
    // lua_next promises no order, so two lists can be compared only once sorted.
    std::sort(globals.begin(), globals.end());
    return globals;
}

uint32_t SyncChecksum(const ModWorld& world)
{
    CRCBlock block;
    world.GetSyncToken(block);
    return block.GetCRCValue();
}

TEST_F(AILuaWorldTest, ATickerThatWritesAGlobalIsRefusedAndChangesNothing)
{
    SetTickets("{[1] = 40}");
    ASSERT_TRUE(Scenario().RunString(R"(
function VPTicker_GetTeamTickers(team) asked = team; return tickets[team] end
)"));
    lua_State* state = Scenario().GetState();
    // Taken once the ticker is defined but before it is called, so `asked` is not among these
    // globals.
    const std::vector<std::string> before = Globals(state);
    const uint32_t checksum = SyncChecksum(world);
    const int top = lua_gettop(state);

    // Three ways to write: a plain new global, the same through _G, and clearing a global that
    // exists. The third returns a usable 40, so an answer of 0 shows that the write itself had the
    // call refused.
    const char* writers[] = {
        "function VPTicker_GetTeamTickers(team) asked = team; return tickets[team] end",
        "function VPTicker_GetTeamTickers(team) _G.asked = team; return tickets[team] end",
        "function VPTicker_GetTeamTickers(team) tickets = nil; return 40 end",
    };
    for (const char* writer : writers)
    {
        SCOPED_TRACE(writer);
        ASSERT_TRUE(Scenario().RunString(writer));
        // Defining the writer is the scenario's own act, so the list to compare with is taken
        // after it and before the call.
        const std::vector<std::string> defined = Globals(state);
        EXPECT_EQ(Eval("WinCondition_GetVPTickets(1)"), "0") << "refused: no tickets";
        // -1 is no answer the ticker gives here; finding it unchanged shows that a refused call
        // leaves its output alone. The direct call is needed because the Lua function turns the
        // refusal into 0.
        int32_t tickets = -1;
        EXPECT_FALSE(CallTeamTickersScript(state, 1, tickets));
        EXPECT_EQ(tickets, -1);
        EXPECT_EQ(Globals(state), defined);
        EXPECT_EQ(lua_gettop(state), top);
    }
    EXPECT_EQ(SyncChecksum(world), checksum);

    // A ticker that only reads answers; the function keeps its own environment for the
    // scenario's own calls.
    ASSERT_TRUE(Scenario().RunString(
        "function VPTicker_GetTeamTickers(team) return tickets[team] + math.floor(0.5) end"));
    // 40 + math.floor(0.5) is 40 + 0. The answer shows that `tickets` outlived the third writer
    // and that a ticker can still reach the libraries.
    EXPECT_EQ(Eval("WinCondition_GetVPTickets(1)"), "40");
    ASSERT_TRUE(Scenario().RunString(
        "function VPTicker_GetTeamTickers(team) asked = team; return tickets[team] end\n"
        "VPTicker_GetTeamTickers(1)"));
    std::string asked;
    EXPECT_TRUE(Scenario().GetString("asked", asked));
    EXPECT_EQ(asked, "1");
    // `before` already held the table and the ticker, so the one entry more is `asked`, written
    // when the scenario called its own function.
    EXPECT_EQ(before.size() + 1, Globals(state).size()) << "only the scenario's own write";
}

// A tuning blueprint whose group has no victory-point bag (its kind is not registered): the
// largest ticket count is 500.
class NoVictoryPointBagTest : public AILuaWorldTest
{
protected:
    void WriteTuning() override { folder.Write("Tuning/tuning.attr", "ui_info = {}\n"); }
    void LoadBlueprints() override
    {
        // Done by hand instead of through the folder, because the bag kind must be taken out after
        // the kinds are registered and before the database is created and loaded.
        PropertyBagGroupManager::Destroy();
        ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
        ASSERT_TRUE(PBFRInternal::UnregisterBag<ModTuning::VictoryPoint>());
        PropertyBagGroupManager& database = PropertyBagGroupManager::Create();
        GameBlueprints::SetUpDatabase(database);
        database.LoadAll();
        // The group has to exist, or the 500 would come from a missing group, which the test tries
        // separately at its end.
        ASSERT_NE(GetTuningGroup(), nullptr);
    }
};

TEST_F(NoVictoryPointBagTest, TheLargestTicketCountIs500)
{
    EXPECT_EQ(QueryVictoryPointTuningBag(), nullptr);
    EXPECT_EQ(Eval("WinCondition_GetMaxVPTickets()"), "500");
    setup.SetGameType(kFreeForAll);
    SetTickets("{[1] = 120}");
    // The default also serves as the goal of a free-for-all: 500 - 120 = 380.
    EXPECT_EQ(Eval("WinCondition_GetVPTicketsUntilWin(1)"), "380");

    PropertyBagGroupManager::Destroy();  // no tuning group at all
    EXPECT_EQ(Eval("WinCondition_GetMaxVPTickets()"), "500");
}
}  // namespace
