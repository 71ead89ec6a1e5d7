// The "AIUtil" library: its binding rules (nil AI objects, whole numbers, metatypes, handles of
// squads that went) and the task functions over a small task list of one AI player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/vesk/veskmetatype.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiproductiontask.h"
#include "game/gamemod/ai/aitask.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/veskhandletable.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "shared/velloc/binding/luabind.h"
#include "support/sampleblueprints.h"

namespace
{
// AFL2_SOURCE_DIR names the source root; without it the path starts at the working directory. The
// variable is read on each call, once for every fixture that loads the blueprints.
std::string SampleData()
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data";
}

// A task of any kind with a fixed status, cost and held resource kind.
class TestTask final : public AITask
{
public:
    // The base class gets a fixed priority of 1, and the status is set in the body through
    // SetStatus. Since a resource matches only if its kind equals heldKind, the default of -1
    // stands for a task that holds nothing.
    TestTask(AIPlayer* owner, int32_t type, int32_t status, ResourceAmount cost,
             int32_t heldKind = -1)
        : AITask(owner, 1.0f), m_type(type), m_cost(cost), m_heldKind(heldKind)
    {
        SetStatus(status);
    }
    int32_t GetInitialState() const override { return 0; }
    int32_t GetTaskType() const override { return m_type; }
    const char* GetTypeName() const override { return "TestTask"; }
    bool HasResource(int32_t kind) const override { return kind == m_heldKind; }
    ResourceAmount GetCost() const override { return m_cost; }
    // Never starts, so the status given to the constructor stays as the test chose it.
    int32_t TryStart(const ResourceAmount&) override { return SC_NotNow; }
    bool IsStillValid() override { return true; }

private:
    int32_t m_type;
    ResourceAmount m_cost;
    int32_t m_heldKind;
};

// Fields other than these two keep the defaults of ResourceAmount.
ResourceAmount Amount(float requisition, float power)
{
    ResourceAmount amount;
    amount.requisition = requisition;
    amount.power = power;
    return amount;
}

// The AI player here is a bare object without a world or a host, so its task list holds just what
// a test or a script puts there. The tests fill the list from C++ or through script requests, then
// compare what the scripts count with what the list holds.
class AIUtilTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_blueprints.IsLoaded());
        ASSERT_TRUE(RegisterAIUtil(m_state));
        // The script gets a handle that refers to m_ai by its address, which is why TearDown has
        // to release it.
        SetGlobal("ai", &m_ai);
        SetGlobal("line", Blueprint("sbps\\vendrake\\ember_line"));
        SetGlobal("mortar", Blueprint("sbps\\vendrake\\ember_mortar_team"));
        SetGlobal("keep", Blueprint("ebps\\vendrake\\ashkeep"));
        SetGlobal("facing", Blueprint("upgrade\\vendrake\\stone_facing"));
    }
    void TearDown() override
    {
        // The handle table is shared and outlives the fixture. Without the release it would still
        // list the address of a player that is about to be destroyed, and the next test's player
        // may well lie at the same address.
        VeskHandleTable<AIPlayer>::Instance().Release(&m_ai);
        m_state.DeRegisterLibrary(AIUtilLibrary::kName);
    }

    static const PropertyBagGroup* Blueprint(const char* name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }
    // T is taken from the argument and selects the conversion, so a blueprint, a player and a
    // squad each get their own kind of script value. The value pushed is taken off the stack by
    // lua_setglobal.
    template <class T>
    void SetGlobal(const char* name, const T& value)
    {
        LuaBinding::ParmTraits<T>::Push(value, m_state.GetState());
        lua_setglobal(m_state.GetState(), name);
    }
    // Empty on success, so that one helper serves both the checks for a clean run and those for a
    // message.
    std::string Error(const std::string& text)
    {
        return m_state.RunString(text.c_str(), false) ? std::string() : m_state.GetLastError();
    }
    // Fails the test if the text raises an error or leaves no number in result; the -1 then shows
    // up in the comparison as well.
    double Eval(const std::string& expression)
    {
        EXPECT_EQ(Error("result = " + expression), "") << expression;
        double value = -1.0;
        EXPECT_TRUE(m_state.GetNumber("result", value)) << expression;
        return value;
    }
    // The status is set before the task is handed over, because the move leaves the local pointer
    // empty. A fatal failure in here ends only this helper, not the test that called it.
    void AddProduction(uint32_t group, const char* blueprint, int32_t kind, int32_t status)
    {
        auto task = std::make_unique<AIProductionTask>(&m_ai, Blueprint(blueprint), 1.0f, kind);
        task->SetStatus(status);
        ASSERT_TRUE(m_ai.AddTask(group, std::move(task)));
    }
    void Add(uint32_t group, std::unique_ptr<AITask> task)
    {
        ASSERT_TRUE(m_ai.AddTask(group, std::move(task)));
    }

    // Blueprints are declared first and so destroyed last, after the AI player whose tasks point
    // to them.
    testsupport::SampleBlueprints m_blueprints{SampleData()};
    Velloc m_state{"AIUtilTest", true};
    AIPlayer m_ai;
};

TEST_F(AIUtilTest, ArgumentsAreCheckedBeforeAnythingRuns)
{
    struct Case
    {
        const char* call;
        const char* error;
    };
    // Each row breaks one rule: a nil object, a fraction for a whole number, a value of the wrong
    // type, a missing argument, or a blueprint that does not fit the item kind. Parts of messages
    // are enough, as the comparison looks for the text anywhere in the error.
    const Case cases[] = {
        {"Task_Count(nil, 0)", "AIPlayer* cannot be nil!"},
        {"Task_CountAISquadProduction(nil)", "AISquad* cannot be nil!"},
        {"Task_CountInGroup(ai, 2.5)",
         "Invalid parameter 2 (type expected=unsigned int, received=number) in function "
         "Task_CountInGroup"},
        {"Task_Count(ai, 0.5)",
         "Invalid parameter 2 (type expected=unsigned long, received=number)"},
        {"Task_Count(1, 0)", "Invalid parameter 1 (type expected=AIPlayer*, received=number)"},
        {"Task_CountAISquadProduction(ai)", "type expected=AISquad*, received=table"},
        // A priority must be a number that orders: NaN and infinities are refused.
        {"Request_Production(ai, 1, 0/0, PITEM_Spawn, line)",
         "Invalid parameter 3 (type expected=float, received=number)"},
        {"Request_Production(ai, 1, 1/0, PITEM_Spawn, line)", "Invalid parameter 3"},
        {"Request_Production(ai, 1, 5)", "Invalid number of parameters (expected=5, received=3)"},
        // The blueprint must be one the item kind is made from.
        {"Request_Production(ai, 1, 5, PITEM_Spawn, keep)",
         "Request_Production: blueprint 'ebps\\vendrake\\ashkeep' is no item of kind 1"},
        {"Request_Production(ai, 1, 5, PITEM_Upgrade, line)", "is no item of kind 0"},
    };
    for (const Case& c : cases)
    {
        EXPECT_NE(Error(c.call).find(c.error), std::string::npos)
            << c.call << ": " << Error(c.call);
    }
    // Several rows are requests, so an empty list shows that they were refused before a task was
    // filed.
    EXPECT_TRUE(m_ai.GetTasks().empty());
}

TEST_F(AIUtilTest, ConstantsAndMetatypes)
{
    struct Case
    {
        const char* expression;
        double value;
    };
    // Values that carry no metatype, a plain table among them, answer 0 and raise no error. The
    // constants are compared with literal numbers, so a changed enumeration shows up here even if
    // the library follows it.
    const Case cases[] = {
        {"getmetatype(nil)", 0},
        {"getmetatype(5)", 0},
        {"getmetatype({})", 0},
        {"getmetatype(ai)", VESKTYPE_AIPLAYER},
        {"getmetatype(line)", VESKTYPE_BLUEPRINT},
        {"VESKTYPE_PBG", VESKTYPE_BLUEPRINT},
        {"TASK_Production", 4},
        {"TASK_Script", 9},
        {"RT_Grakka", 3},
        {"PITEM_PlayerUpgrade", 4},
        {"COMPONENT_COUNT", 11},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    }
    // Taking the library away removes its functions; its constants stay.
    ASSERT_TRUE(m_state.DeRegisterLibrary(AIUtilLibrary::kName));
    // The expression gives TASK_Combat, which is 1, only if both functions are nil; if either were
    // left, it would give -1.
    EXPECT_EQ(Eval("(Task_Count == nil and getmetatype == nil) and TASK_Combat or -1"), 1.0);
}

TEST_F(AIUtilTest, ASquadHandleKeptAfterItsSquadWentGetsTheNeutralAnswer)
{
    // The record is only ever named: its handle goes stale before any function sees it.
    alignas(8) static char record[8];
    AISquad* const squad = reinterpret_cast<AISquad*>(record);
    // Pushing creates the handle and the release makes it stale. The other way round, the script
    // would hold a live handle to a buffer that is no squad.
    SetGlobal("kept", squad);
    VeskHandleTable<AISquad>::Instance().Release(squad);
    EXPECT_EQ(Eval("Task_CountAISquadProduction(kept)"), 0.0);
    // With a stale squad the request does nothing and reports no error, so the empty list below is
    // the only sign of it.
    EXPECT_EQ(Error("Request_AISquadProduction(kept, 1, 10, PITEM_SquadReinforce, line)"), "");
    EXPECT_TRUE(m_ai.GetTasks().empty());
}

TEST_F(AIUtilTest, RequestsFileProductionTasksInTheirGroup)
{
    // The group comes first, then the priority. 5.5 shows that a priority may be a fraction,
    // whereas a group has to be a whole number.
    ASSERT_EQ(Error("Request_Production(ai, 7, 25, PITEM_Spawn, mortar)"
                    " Request_Production(ai, 7, 5.5, PITEM_Upgrade, facing)"),
              "");
    // Fatal, because both entries are read by index below, in the order of the requests.
    ASSERT_EQ(m_ai.GetTasks().size(), 2u);
    const auto* first = dynamic_cast<const AIProductionTask*>(m_ai.GetTasks()[0].task.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_ai.GetTasks()[0].group, 7u);
    EXPECT_EQ(first->GetBlueprint(), Blueprint("sbps\\vendrake\\ember_mortar_team"));
    EXPECT_EQ(first->GetItemKind(), ProductionItem::PITEM_Spawn);
    EXPECT_EQ(first->GetBasePriority(), 25.0f);
    // A request only files the task; it is not started by it.
    EXPECT_EQ(first->GetStatus(), AITask::TS_Idle);
    EXPECT_EQ(m_ai.GetTasks()[1].task->GetBasePriority(), 5.5f);
}

TEST_F(AIUtilTest, CountsOverTheTaskList)
{
    using P = ProductionItem;
    AddProduction(1, "sbps\\vendrake\\ember_line", P::PITEM_Spawn, AITask::TS_Idle);
    AddProduction(1, "sbps\\vendrake\\ember_line", P::PITEM_Spawn, AITask::TS_Running);
    AddProduction(1, "sbps\\vendrake\\ember_mortar_team", P::PITEM_Spawn, AITask::TS_Idle);
    // A finished task counts as active, just like a running one: only idle tasks are pending. That
    // is why group 1 has two active and two pending tasks.
    AddProduction(1, "upgrade\\vendrake\\stone_facing", P::PITEM_Upgrade, AITask::TS_Finished);
    // Group 2 has one running task that holds a squad and one idle task that holds nothing, so
    // held and empty, active and pending, come to 1 each.
    Add(2, std::make_unique<TestTask>(&m_ai, AITask::TASK_Combat, AITask::TS_Running,
                                      Amount(10.0f, 5.0f), AITask::AI_Squad));
    Add(2, std::make_unique<TestTask>(&m_ai, AITask::TASK_Combat, AITask::TS_Idle,
                                      Amount(2.0f, 0.0f)));
    Add(3, std::make_unique<TestTask>(&m_ai, AITask::TASK_Capture, AITask::TS_Idle,
                                      Amount(3.0f, 1.0f)));
    struct Case
    {
        const char* expression;
        double value;
    };
    // The activity filter takes nil for all tasks, true for active and false for pending ones. For
    // the line blueprint, with one idle and one running task, that gives 2 for nil and 1 for
    // false; 'x' gives 1 there as well, the running task. The test tasks name no blueprint, yet
    // asking for nil counts none of them.
    const Case cases[] = {
        {"Task_Count(ai, TASK_Production)", 4},
        {"Task_Count(ai, TASK_Sniper)", 0},
        {"Task_CountActive(ai, TASK_Production, nil)", 4},
        {"Task_CountActive(ai, TASK_Production, true)", 2},
        {"Task_CountActive(ai, TASK_Production, false)", 2},
        // Any other filter counts nothing here, and the active tasks below.
        {"Task_CountActive(ai, TASK_Production, 'x')", 0},
        {"Task_CountActivePBG(ai, line, 'x')", 1},
        {"Task_CountActivePBG(ai, line, nil)", 2},
        {"Task_CountActivePBG(ai, line, false)", 1},
        {"Task_CountPBG(ai, line)", 2},
        {"Task_CountPBG(ai, mortar)", 1},
        {"Task_CountPBG(ai, nil)", 0},
        {"Task_CountProduction(ai, PITEM_Spawn)", 3},
        {"Task_CountProduction(ai, PITEM_Upgrade)", 1},
        // Both line and mortar team capture.
        {"Task_CountCapturerPBG(ai)", 3},
        {"Task_CountResources(ai, TASK_Combat, AI_Squad)", 1},
        {"Task_CountEmpty(ai, TASK_Combat, AI_Squad)", 1},
        {"Task_CountEmpty(ai, TASK_Production, AI_ProductionQueue)", 4},
        {"Task_CountInGroup(ai, 1)", 4},
        {"Task_CountInGroup(ai, 9)", 0},
        {"Task_CountActiveInGroup(ai, 1)", 2},
        {"Task_CountActiveInGroup(ai, 2)", 1},
        {"Task_CountGroupCost(ai, 2, true).requisition", 10},
        {"Task_CountGroupCost(ai, 2, false).requisition", 2},
        {"Task_CountGroupCost(ai, 3, false).power", 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    }
    // The cost of the whole list by activity: the test tasks' plus the production items'.
    const double productionActive = Eval("Task_CountCost(ai, true).requisition") - 10.0;
    // The 5 is made up of the idle combat task at 2 and the capture task at 3. What is left are
    // the idle line squad and the idle mortar team, which must cost something.
    const double productionPending = Eval("Task_CountCost(ai, false).requisition") - 5.0;
    EXPECT_GE(productionActive, 0.0);
    EXPECT_GT(productionPending, 0.0);
}

TEST_F(AIUtilTest, RemovalByGroupAndActivity)
{
    using P = ProductionItem;
    // Group 1 gets an idle and a running task, so that removing only the inactive ones can be told
    // from removing the whole group. Groups 2 and 3 hold one idle task each.
    AddProduction(1, "sbps\\vendrake\\ember_line", P::PITEM_Spawn, AITask::TS_Idle);
    AddProduction(1, "sbps\\vendrake\\ember_line", P::PITEM_Spawn, AITask::TS_Running);
    AddProduction(2, "sbps\\vendrake\\ember_line", P::PITEM_Spawn, AITask::TS_Idle);
    AddProduction(3, "sbps\\vendrake\\ember_line", P::PITEM_Spawn, AITask::TS_Idle);
    struct Case
    {
        const char* call;
        double inGroup1;
        double inGroup2;
        double total;
    };
    // The rows build on each other and cannot be reordered. Of four tasks the first call removes
    // the idle one in group 1, leaving 3; the second removes group 2, leaving 2; group 9 does not
    // exist, so nothing changes; the last call also takes the running task.
    const Case cases[] = {
        {"Task_KillInactiveTasksInGroup(ai, 1)", 1, 1, 3},
        {"Task_KillGroup(ai, 2)", 1, 0, 2},
        {"Task_KillGroup(ai, 9)", 1, 0, 2},
        {"Task_KillAll(ai)", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Fatal, since the counts of later rows assume that this call took effect.
        ASSERT_EQ(Error(c.call), "") << c.call;
        EXPECT_EQ(Eval("Task_CountInGroup(ai, 1)"), c.inGroup1) << c.call;
        EXPECT_EQ(Eval("Task_CountInGroup(ai, 2)"), c.inGroup2) << c.call;
        EXPECT_EQ(Eval("Task_Count(ai, TASK_Production)"), c.total) << c.call;
    }
}
}  // namespace

namespace
{
// Named options of a table: what is stored, and what keeps the caller's default.
TEST(AIUtilOptions, TableFieldsKeepTheDefaultUnlessOfTheirKind)
{
    Velloc state("AIUtilOptions", true);
    lua_State* lua = state.GetState();
    ASSERT_TRUE(
        state.RunString("options = { n = 2.5, text = '3', word = 'x', neg = -2.7,"
                        " yes = true, one = 1 }",
                        false));
    // The table stays on top of the stack for the whole loop, which is what lets the readers find
    // it at index -1.
    lua_getglobal(lua, "options");
    const int top = lua_gettop(lua);
    struct Case
    {
        const char* field;
        bool number;  // stored as a number
        float asNumber;
        bool integer;
        int asInteger;
        bool boolean;
    };
    // Whole numbers are cut towards zero: 2.5 becomes 2 and -2.7 becomes -2. A string that reads
    // as a number is accepted as one, so '3' gives 3 but 'x' nothing. Booleans do not convert in
    // either direction: true is no number and 1 is no flag.
    const Case cases[] = {
        {"n", true, 2.5f, true, 2, false},        {"text", true, 3.0f, true, 3, false},
        {"word", false, -1.0f, false, -1, false}, {"neg", true, -2.7f, true, -2, false},
        {"yes", false, -1.0f, false, -1, true},   {"one", true, 1.0f, true, 1, false},
        {"none", false, -1.0f, false, -1, false},
    };
    for (const Case& c : cases)
    {
        // Set afresh for every row, so a field that is missing or of another kind has to leave
        // exactly these values in place.
        float number = -1.0f;
        int integer = -1;
        bool flag = false;
        EXPECT_EQ(ReadTableNumberField(lua, -1, c.field, number), c.number) << c.field;
        EXPECT_EQ(number, c.asNumber) << c.field;
        EXPECT_EQ(ReadTableIntegerField(lua, -1, c.field, integer), c.integer) << c.field;
        EXPECT_EQ(integer, c.asInteger) << c.field;
        EXPECT_EQ(ReadTableBoolField(lua, -1, c.field, flag), c.boolean) << c.field;
        // The only boolean option in the table is true, so one column serves for both the return
        // value and the flag stored.
        EXPECT_EQ(flag, c.boolean) << c.field;
        // A reader that left a value behind would make index -1 point at that value and not at the
        // table, for the next reader and all rows after it.
        EXPECT_EQ(lua_gettop(lua), top) << c.field;
    }
}
}  // namespace
