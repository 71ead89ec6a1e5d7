// The "AIUtil" functions a script decides its production and construction with, and the
// construction requests, run in a host's own Lua state over a small world of the sample
// content: their answers, the neutral answer for a squad that went, and the message for a
// bad argument.

#include <gtest/gtest.h>

#include <string>

#include "aisampleworld.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aiconstructiontask.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/veskhandletable.h"

namespace
{
using aitest::SampleWorld;

// The fixture gives the host player a keep, a barracks, a line squad, resources and population
// room, and the enemy a keep, then starts the host AI. The scripts run in the host's own Lua
// state, where SetUp leaves ai, yard, barracks and pickets as globals for the tests. Queries are
// read back as numbers through Eval, refusals as messages through Error, and the tasks that
// requests file are also looked at directly in the host's list.
class AILuaProductionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_world.ready);
        m_world.Spawn("ebps\\vendrake\\ashkeep", SampleWorld::kHost, {-60.0f, 0.0f, 0.0f});
        m_world.Spawn("ebps\\vendrake\\ember_barracks", SampleWorld::kHost, {-40.0f, 0.0f, 0.0f});
        m_world.Spawn("ebps\\vendrake\\ashkeep", SampleWorld::kEnemy, {100.0f, 0.0f, 0.0f});
        m_world.MakeLine(SampleWorld::kHost, {-50.0f, 0.0f, 10.0f});
        // The questions about what can be built now depend on what the player can pay, so both
        // resources are set well above zero before the host starts.
        ResourceAmount plenty;
        plenty.requisition = 1000.0f;
        plenty.power = 1000.0f;
        auto* me = static_cast<ModPlayer*>(m_world.world->GetPlayerFromID(SampleWorld::kHost));
        me->SetResources(plenty);
        // A player of this world has no race: room for the yard's crew comes from here.
        me->SetForcedPopulationCap({60, 10});
        ASSERT_TRUE(m_world.StartHost());
        // The path is escaped twice: C++ turns four backslashes into two and Lua turns those into
        // one, giving ebps\vendrake\drill_yard. The space that opens each later piece keeps the
        // joined statements apart.
        ASSERT_EQ(Error("ai = AIPlayer_GetLocal(AI_GetPlayerID())"
                        " yard = World_GetPBG('ebps\\\\vendrake\\\\drill_yard')"
                        " barracks = World_GetPBG('ebps\\\\vendrake\\\\ember_barracks')"
                        " pickets = World_GetPBG('sbps\\\\vendrake\\\\ember_pickets')"),
                  "");
    }
    Velloc& State() const { return *m_world.host->GetState(); }
    // Returns an empty string when the chunk ran, else the state's last error, so a comparison
    // with "" checks for success.
    std::string Error(const std::string& text)
    {
        return State().RunString(text.c_str(), false) ? std::string() : State().GetLastError();
    }
    // The text is put behind "result = " and the global is then read as a number, so a yes or no
    // has to be turned into 1 or 0 by the script. The text may hold further statements, and the
    // last assignment to result counts. A -1 means that no number could be read.
    double Eval(const std::string& expression)
    {
        EXPECT_EQ(Error("result = " + expression), "") << expression;
        double value = -1.0;
        EXPECT_TRUE(State().GetNumber("result", value)) << expression;
        return value;
    }

    SampleWorld m_world{"AILuaProductionTest", true};
};

TEST_F(AILuaProductionTest, ProductionAndConstructionQueries)
{
    struct Case
    {
        const char* expression;
        double value;
    };
    // Numbers that hang on the sample content are only tested for being at least 1; the others are
    // exact. 4294967295 is the largest unsigned 32-bit value: it is the answer for a blueprint
    // without a limit, and for the requests of the unknown item kind 7.
    const Case cases[] = {
        {"AIProduction_GetNumEntityProductionQueue(ai) >= 1 and 1 or 0", 1},
        {"AIProduction_CanProduce(ai, PITEM_Spawn, pickets) and 1 or 0", 1},
        {"AIProduction_CanNonSquadProduce(ai, PITEM_Spawn, pickets) and 1 or 0", 1},
        // A squad upgrade is never made by a building, a player upgrade never by a squad.
        {"AIProduction_CanNonSquadProduce(ai, PITEM_SquadUpgrade, pickets) and 1 or 0", 0},
        {"AIProduction_CanSquadProduce(ai, PITEM_PlayerUpgrade, pickets) and 1 or 0", 0},
        {"PBG_GetLimit(ai, pickets)", 4294967295.0},
        {"PBG_ProductionItemCount(barracks, PITEM_Spawn)", 2},
        {"PBG_ProductionItemCount(pickets, PITEM_Spawn)", 0},
        {"PBG_GetNumCanProduce(ai, PITEM_Spawn, pickets) >= 1 and 1 or 0", 1},
        {"PBG_GetNumCanProduce(ai, 7, pickets)", 0},
        {"PBG_GetNumRequestsForProducer(ai, 7, pickets)", 4294967295.0},
        // Past the end of a list, and a kind beyond the five.
        {"AIProduction_GetBuildableSquadAt(ai, AIProduction_GetBuildableSquadCount(ai)) == nil"
         " and 1 or 0",
         1},
        {"AIProduction_GetProductionItemCount(ai, 5)", 0},
        {"AIProduction_GetProductionItemAt(ai, 5, 0) == nil and 1 or 0", 1},
        // The rifle line builds the yard, which the player can pay.
        {"AIProduction_GetBuildableBuildingCount(ai)", 1},
        {"AIProduction_GetBuildableBuildingAt(ai, 0).id == yard.id and 1 or 0", 1},
        {"Construction_CanConstruct(ai, yard) and 1 or 0", 1},
        {"Construction_CanConstructNow(ai, yard) and 1 or 0", 1},
        {"Construction_CanConstruct(ai, pickets) and 1 or 0", 0},
        {"Construction_IncompleteStructuresCount(ai)", 0},
        {"AIProduction_GetSpawnerBuildings_Team(ai, nil) >= 1 and 1 or 0", 1},
        {"AIProduction_AnyReinforcementsNeeded(ai) and 1 or 0", 0},
        {"AIProduction_GetReinforcementSquadPBGAt(ai, 0) == nil and 1 or 0", 1},
        {"AIProduction_GetReinforcementSquadCostAt(ai, 3).requisition", 0},
    };
    // The rows run while no limit is set; the limits are changed only after this loop, since a
    // limit on pickets would turn the answers about producing them.
    for (const Case& c : cases)
    {
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    }
    // A limit of 0 stops the production until the limits are cleared.
    EXPECT_EQ(Eval("PBG_SetLimit(ai, pickets, 0)"
                   " return_value = AIProduction_CanProduce(ai, PITEM_Spawn, pickets) and 1 or 0"
                   " result = PBG_GetLimit(ai, pickets)"),
              0.0);
    // The chunk above hands back only the limit, so the refusal is asked for here on its own, with
    // the limit of 0 still in force.
    EXPECT_EQ(Eval("AIProduction_CanProduce(ai, PITEM_Spawn, pickets) and 1 or 0"), 0.0);
    // The chunk reads "result = PBG_ClearLimits(ai) result = ...", so the second assignment
    // replaces whatever the first one stored.
    EXPECT_EQ(Eval("PBG_ClearLimits(ai) result = AIProduction_CanProduce(ai, PITEM_Spawn, pickets)"
                   " and 1 or 0"),
              1.0);
}

TEST_F(AILuaProductionTest, ASquadThatWentGetsTheNeutralAnswerAndABadArgumentItsMessage)
{
    // Only the address of this buffer matters. It is static and aligned so that it can pass for a
    // squad pointer, and no squad is ever built in it.
    alignas(8) static char record[8];
    AISquad* const squad = reinterpret_cast<AISquad*>(record);
    // The order makes the handle stale: it is pushed and kept in a global first, then released, so
    // the script still holds a value whose squad has gone.
    LuaBinding::ParmTraits<AISquad*>::Push(squad, State().GetState());
    lua_setglobal(State().GetState(), "kept");
    VeskHandleTable<AISquad>::Instance().Release(squad);
    // Eval also demands that no error was raised, so a stale squad has to give a plain "no" and
    // not a message.
    EXPECT_EQ(Eval("AIProduction_CanAISquadProduce(kept, PITEM_SquadUpgrade, pickets) and 1 or 0"),
              0.0);
    EXPECT_EQ(
        Eval("AIProduction_CanAISquadProduceNow(kept, PITEM_PlayerUpgrade, pickets) and 1 or 0"),
        0.0);

    struct Case
    {
        const char* call;
        const char* error;
    };
    // In Lua 0/0 is not a number and 1/0 is infinite, and a float parameter refuses both. The last
    // four rows pass arguments of the right type but for the infinity, so the first three of them
    // are turned down by the request's own checks on blueprint and build site.
    const Case cases[] = {
        {"AIProduction_CanProduce(nil, 0, pickets)", "AIPlayer* cannot be nil!"},
        {"AIProduction_GetProductionItemCount(ai, 0.5)",
         "Invalid parameter 2 (type expected=unsigned long, received=number)"},
        {"PBG_SetLimit(ai, pickets, 'many')", "Invalid parameter 3"},
        {"Construction_ScuttleIncompleteThreatenedBuildings(ai, 0/0)",
         "Invalid parameter 2 (type expected=float, received=number)"},
        {"Request_Construction(ai, 1, 10, pickets, BS_NearBase)",
         "Request_Construction: blueprint 'sbps\\vendrake\\ember_pickets' is no structure"},
        {"Request_Construction(ai, 1, 10, yard, 5)",
         "Request_Construction: build site 5 out of range"},
        {"Request_Secure(ai, 1, 10, barracks)", "Request_Secure: blueprint"},
        {"Request_Generator(ai, 1, 1/0, yard)", "Invalid parameter 3 (type expected=float"},
    };
    for (const Case& c : cases)
    {
        // Only a part of the message is compared, so text around it does not matter. The call runs
        // a second time only when the check fails, to print what it gave.
        EXPECT_NE(Error(c.call).find(c.error), std::string::npos)
            << c.call << ": " << Error(c.call);
    }
    // A refused request must not leave a task behind, so both kinds of task that the construction
    // requests file still count 0.
    EXPECT_EQ(
        Eval("Task_Count(ai, TASK_Construction) + Task_Count(ai, TASK_CapturePointConstruction)"),
        0.0);
}

TEST_F(AILuaProductionTest, ConstructionRequestsAndTheirCounts)
{
    // The numbers after ai are the group and the priority. The four tasks are filed in this order,
    // and the indices into the task list further down rely on it: 0 builds the yard, 1 finishes a
    // structure, 2 secures, 3 is the generator.
    ASSERT_EQ(Error("Request_Construction(ai, 3, 10, yard, BS_NearBase)"
                    " Request_FinishIncompleteStructure(ai, 3, 5)"
                    " Request_Secure(ai, 4, 5, yard)"
                    " Request_Generator(ai, 4, 5, yard)"),
              "");
    struct Case
    {
        const char* expression;
        double value;
    };
    // Two requests went to each kind of task and two to each of the groups 3 and 4, while three of
    // the four name the yard. None has started, so all three count as not active, and the filter
    // 'x' matches none of them.
    const Case cases[] = {
        {"Task_Count(ai, TASK_Construction)", 2},
        {"Task_Count(ai, TASK_CapturePointConstruction)", 2},
        {"Task_CountPBG(ai, yard)", 3},
        // The finishing task has no structure yet: it counts for no blueprint.
        {"Task_CountPBG(ai, nil)", 1},
        {"Task_CountIncompleteStructure(ai)", 1},
        {"Task_CountActivePBG(ai, yard, false)", 3},
        {"Task_CountActivePBG(ai, yard, 'x')", 0},
        {"Task_CountInGroup(ai, 4)", 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    }
    const auto& tasks = m_world.host->GetTasks();
    // Fatal, because the lines below index the list up to 3.
    ASSERT_EQ(tasks.size(), 4u);
    // The finishing task costs nothing; the three others the yard each.
    EXPECT_GT(tasks[0].task->GetCost().requisition, 0.0f);
    EXPECT_EQ(tasks[1].task->GetCost().requisition, 0.0f);
    // With the finishing task at 0, the pending sum is exactly three times the cost of the first
    // task.
    EXPECT_EQ(Eval("Task_CountCost(ai, false).requisition"),
              3.0 * static_cast<double>(tasks[0].task->GetCost().requisition));
    // The list holds base class pointers; the cast gives null for another type of task, and the
    // assertion then stops the test before it is used.
    const auto* construction = dynamic_cast<const AIConstructionTask*>(tasks[0].task.get());
    ASSERT_NE(construction, nullptr);
    EXPECT_EQ(construction->GetBuildStyle(), AIConstructionTask::BS_NearBase);
    EXPECT_EQ(construction->GetBasePriority(), 10.0f);
    // The last task filed. The script passes no build style for a generator, so the add-on style
    // has to come from the request function itself.
    const auto* generator =
        dynamic_cast<const AICapturePointConstructionTask*>(tasks[3].task.get());
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->GetBuildStyle(), AICapturePointConstructionTask::CPBS_AddOn);
}
}  // namespace
