// The scripts' callbacks: only a function with a global name is taken, its name is what this
// machine's interface keeps, and the HUD's trigger travels as a player order that every machine
// executes in the same step. The option overrides are tasks before the next step.
#include "game/gamemodui/luauicallbacks.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/commandinterface.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/scriptcallbackcommand.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/uiscriptstate.h"
#include "support/queuedtasks.h"

namespace
{
constexpr uint32_t kBase = Player::Base_PlayerID;

class LuaUICallbacksTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_script = UIScriptState::Create();
        ASSERT_TRUE(LuaUI::Instance().Register(m_state));
    }
    void TearDown() override
    {
        LuaUI::Instance().Unregister(m_state);
        UIScriptState::Release();
    }
    std::string Error(const char* text)
    {
        return m_state.RunString(text, false) ? std::string() : m_state.GetLastError();
    }

    std::shared_ptr<UIScriptState> m_script;
    Velloc m_state{"callbacks test", true};
};

TEST_F(LuaUICallbacksTest, OnlyNamedFunctionsAreTakenAndTheNameIsKept)
{
    ASSERT_EQ(Error("function OnPlaced() end function OnMenu() end"), "");
    struct Case
    {
        const char* set;
        const char* clear;
        UIScriptState::Callback which;
        const char* function;
    } cases[] = {
        {"UI_SetBuildingPlacementCallback", "UI_ClearBuildingPlacementCallback",
         UIScriptState::CB_BuildingPlacement, "OnPlaced"},
        {"UI_SetSubmenuNavigationCallback", "UI_ClearSubmenuNavigationCallback",
         UIScriptState::CB_SubmenuNavigation, "OnMenu"},
        {"UI_SetConstructionMenuCallback", "UI_ClearConstructionMenuCallback",
         UIScriptState::CB_ConstructionMenu, "OnMenu"},
    };
    for (const Case& c : cases)
    {
        const std::string set = std::string(c.set) + "(" + c.function + ")";
        ASSERT_EQ(Error(set.c_str()), "") << c.set;
        EXPECT_EQ(m_script->GetCallback(c.which), c.function) << c.set;
        // An anonymous function raises and leaves the stored name alone.
        const std::string anonymous = std::string(c.set) + "(function() end)";
        const std::string error = Error(anonymous.c_str());
        EXPECT_NE(error.find("Can't use an unnamed function as a callback."), std::string::npos)
            << error;
        EXPECT_EQ(m_script->GetCallback(c.which), c.function) << c.set;
        const std::string clear = std::string(c.clear) + "()";
        ASSERT_EQ(Error(clear.c_str()), "") << c.clear;
        EXPECT_EQ(m_script->GetCallback(c.which), "") << c.clear;
    }
    // A local function has no global name either.
    EXPECT_NE(Error("local function f() end UI_SetBuildingPlacementCallback(f)")
                  .find("Can't use an unnamed function as a callback."),
              std::string::npos);
    // Without an interface the name is checked and dropped.
    UIScriptState::Release();
    EXPECT_EQ(Error("UI_SetBuildingPlacementCallback(OnPlaced)"), "");
    EXPECT_NE(Error("UI_SetBuildingPlacementCallback(function() end)"), "");
}

TEST(ScriptCallbackCommand, TheCallReadsBackWholeAndDamageIsRefused)
{
    ScriptCallbackCall call{"OnPlaced",
                            {ScriptCallbackArg::Number(2.5), ScriptCallbackArg::Boolean(true),
                             ScriptCallbackArg::String("hq"), ScriptCallbackArg::Number(-7)}};
    WorldCommand command(PCMD_ScriptCallback, WorldCommand::PT_Immediate, kBase);
    ASSERT_TRUE(PackScriptCallback(command, call));
    ScriptCallbackCall read;
    ASSERT_TRUE(UnpackScriptCallback(command, read));
    EXPECT_EQ(read.name, "OnPlaced");
    EXPECT_EQ(read.arguments, call.arguments);

    const std::vector<uint8_t> bytes(command.GetCustomData().begin(),
                                     command.GetCustomData().end());
    const uint8_t kind = command.GetCustomDataType();
    auto reads = [&](std::vector<uint8_t> data, uint8_t dataKind)
    {
        WorldCommand damaged(PCMD_ScriptCallback, WorldCommand::PT_Immediate, kBase);
        EXPECT_TRUE(damaged.SetCustomDataRaw(dataKind, data.data(), data.size()));
        ScriptCallbackCall out;
        return UnpackScriptCallback(damaged, out);
    };
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    std::vector<uint8_t> badType = bytes;
    badType[1 + 8 + 1] = 9;  // the first argument's type
    struct Case
    {
        const char* what;
        std::vector<uint8_t> data;
        uint8_t kind;
        bool reads;
    } cases[] = {
        {"whole", bytes, kind, true},           {"cut", cut, kind, false},
        {"trailing byte", longer, kind, false}, {"unknown argument type", badType, kind, false},
        {"empty name", {0, 0}, kind, false},    {"another kind", bytes, 5, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(reads(c.data, c.kind), c.reads) << c.what;
    }

    // What the order cannot carry is not packed.
    WorldCommand refused(PCMD_ScriptCallback, WorldCommand::PT_Immediate, kBase);
    EXPECT_FALSE(PackScriptCallback(refused, {"", {}}));
    EXPECT_FALSE(PackScriptCallback(refused, {std::string(256, 'f'), {}}));
    EXPECT_FALSE(PackScriptCallback(
        refused, {"f", std::vector<ScriptCallbackArg>(17, ScriptCallbackArg::Number(1))}));
    EXPECT_FALSE(
        PackScriptCallback(refused, {"f", {ScriptCallbackArg::String(std::string(256, 'x'))}}));
    EXPECT_FALSE(refused.HasCustomData());
}

// The commands the HUD sends go to the session's command path.
struct Outbox : CommandInterface
{
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        sent.push_back(std::move(command));
    }
    std::vector<std::unique_ptr<WorldCommand>> sent;
};

// A machine of the match: its own world and scenario state, stepping through the orders it is
// handed for each step.
struct Station
{
    Station()
    {
        EXPECT_TRUE(LuaUI::Instance().Register(vesk.GetState()));
        EXPECT_TRUE(vesk.GetState().RunString(
            "calls = {} function OnPlaced(phase, name) calls[#calls + 1] = STEP .. ':' .. phase .."
            " ':' .. name end UI_SetBuildingPlacementCallback(OnPlaced)",
            false));
    }
    ~Station() { LuaUI::Instance().Unregister(vesk.GetState()); }
    void Step(int step, const std::vector<const WorldCommand*>& orders)
    {
        vesk.GetState().SetNumber("STEP", step);
        for (const WorldCommand* order : orders)
        {
            ScriptCallbackCall call;
            if (order->GetCommandID() == PCMD_ScriptCallback && UnpackScriptCallback(*order, call))
            {
                RunScriptCallback(vesk, call);
            }
        }
    }
    std::string Calls()
    {
        EXPECT_TRUE(vesk.GetState().RunString("joined = table.concat(calls, ',')", false));
        std::string joined;
        vesk.GetState().GetString("joined", joined);
        return joined;
    }
    World world;
    Vesk vesk{world};
};

// Two machines in one process: only the first one's HUD sees the local input; its order goes
// to both, scheduled for the same later step as every order of the lock-step, and both scripts
// run the callback in that step. The machine that saw the input runs nothing before.
TEST(ScriptCallbackCommand, TwoStationsRunTheCallbackInTheSameStep)
{
    constexpr int kTurnDelay = 2;
    Outbox outbox;
    ModPlayer local(kBase);
    CommandProxy proxy(&local, outbox);
    Station first;
    Station second;
    std::map<int, std::vector<std::unique_ptr<WorldCommand>>> scheduled;
    for (int step = 0; step < 8; ++step)
    {
        if (step == 3)
        {
            // The HUD of the first machine: the player finished placing a building.
            ASSERT_TRUE(SendScriptCallback(
                proxy, local, "OnPlaced",
                {ScriptCallbackArg::Number(2), ScriptCallbackArg::String("hq")}));
        }
        for (auto& command : outbox.sent)
        {
            scheduled[step + kTurnDelay].push_back(std::move(command));
        }
        outbox.sent.clear();
        std::vector<const WorldCommand*> orders;
        for (const auto& command : scheduled[step])
        {
            orders.push_back(command.get());
        }
        first.Step(step, orders);
        second.Step(step, orders);
        if (step == 4)
        {
            EXPECT_EQ(first.Calls(), "");  // nothing ran on local input
        }
    }
    EXPECT_EQ(first.Calls(), "5:2:hq");
    EXPECT_EQ(second.Calls(), first.Calls());
    // What the order cannot carry is not sent; without an interface (an observer, a replay)
    // nothing is sent at all.
    EXPECT_FALSE(SendScriptCallback(proxy, local, ""));
    EXPECT_TRUE(outbox.sent.empty());
    EXPECT_FALSE(SendScriptCallback("OnPlaced", {ScriptCallbackArg::Number(1)}));
}

// The order as the step executes it: the receiving player calls the scenario's function; a
// name that finds no function is logged.
TEST(ScriptCallbackCommand, ThePlayerOrderCallsTheScenariosFunction)
{
    ModSetup setup;
    setup.Reset();
    setup.SetSlotCount(1);
    setup.SetPlayerMap({{0, kBase, 0}});
    ModSetup::SetInstance(&setup);
    {
        ModWorld world;
        world.AddPlayer(world.CreateModPlayer(kBase));
        Player* player = world.GetPlayerAt(0);
        ASSERT_NE(world.GetVesk(), nullptr);
        Velloc& state = world.GetVesk()->GetState();
        ASSERT_TRUE(LuaUI::Instance().Register(state));
        ASSERT_TRUE(
            state.RunString("got = '' function OnMenu(a, b) got = tostring(a) .. ' ' .."
                            " tostring(b) end function Never() got = 'never' end"
                            " UI_SetSubmenuNavigationCallback(OnMenu)"
                            " UI_ClearSubmenuNavigationCallback()",
                            false));
        auto run = [&](const ScriptCallbackCall& call)
        {
            std::unique_ptr<WorldCommand> command =
                WorldDoCommandPlayer(PCMD_ScriptCallback, false, player, *player);
            ASSERT_TRUE(PackScriptCallback(*command, call));
            GameEventSys::SimulationScope scope;
            world.DoCommand(*command);
        };
        run({"OnMenu", {ScriptCallbackArg::Number(1), ScriptCallbackArg::Boolean(false)}});
        std::string got;
        state.GetString("got", got);
        EXPECT_EQ(got, "1 false");
        // Only what the script handed over may be called: neither another function of the
        // script nor a bound function of the engine.
        for (const char* name : {"Never", "World_SetGameOver", "UI_SetSubmenuNavigationCallback"})
        {
            run({name, {}});
            ASSERT_FALSE(world.GetVesk()->GetLog().empty());
            EXPECT_NE(world.GetVesk()->GetLog().back().find(name), std::string::npos);
        }
        state.GetString("got", got);
        EXPECT_EQ(got, "1 false");
        // A handed-over name whose function went away is logged.
        ASSERT_TRUE(state.RunString("UI_SetBuildingPlacementCallback(Never) Never = nil", false));
        run({"Never", {}});
        EXPECT_NE(world.GetVesk()->GetLog().back().find("names no function"), std::string::npos);
        LuaUI::Instance().Unregister(state);
    }
    ModSetup::SetInstance(nullptr);
    GameEventSys::SetInstance(nullptr);
}

TEST(UIScriptStateTest, OverridesKeepOnePairPerKey)
{
    UIScriptState state;
    Dictionary& dictionary = Dictionary::Instance();
    const Dictionary::Key sticky = dictionary.GetKey("StickySelection");
    const Dictionary::Key grid = dictionary.GetKey("GridKeys");
    int32_t value = 99;
    EXPECT_FALSE(state.FindOptionOverride(sticky, value));
    EXPECT_EQ(value, 99);
    state.SetOptionOverride(sticky, 0);
    state.SetOptionOverride(grid, 1);
    state.SetOptionOverride(sticky, 1);  // set twice: one pair, the second value, moved last
    const std::vector<std::pair<Dictionary::Key, int32_t>> expected = {{grid, 1}, {sticky, 1}};
    EXPECT_EQ(state.GetOptionOverrides(), expected);
    ASSERT_TRUE(state.FindOptionOverride(sticky, value));
    EXPECT_EQ(value, 1);
    // Clearing a missing override changes nothing.
    EXPECT_FALSE(state.ClearOptionOverride(dictionary.GetKey("SquadEventCues")));
    EXPECT_EQ(state.GetOptionOverrides().size(), 2u);
    EXPECT_TRUE(state.ClearOptionOverride(sticky));
    EXPECT_FALSE(state.ClearOptionOverride(sticky));
    EXPECT_FALSE(state.FindOptionOverride(sticky, value));

    // The other fields start as the interface expects them.
    EXPECT_EQ(state.GetPlacementMarker(), UIScriptState::kNoMarker);
    EXPECT_EQ(state.GetAlliedBandBoxSelection(), 0);
    EXPECT_TRUE(state.GetFlag(UIScriptState::FL_ControlGroupBindings));
    EXPECT_EQ(state.GetID(), -1);
    EXPECT_EQ(state.GetValue(), 0);
}

// The override calls queue their tasks for the frame boundary before the next step; without an
// interface the tasks change nothing.
TEST_F(LuaUICallbacksTest, OptionOverridesAreTasksBeforeTheNextStep)
{
    testsupport::QueuedTasks tasks;
    CreateModGameInterface().SetTaskInterface(&tasks);
    ASSERT_EQ(Error("UI_SetOptionOverride('StickySelection', 0)"
                    " UI_SetOptionOverride('StickySelection', 1)"
                    " UI_ClearOptionOverride('GridKeys')"),
              "");
    EXPECT_EQ(tasks.channels, (std::vector<int>{TaskInterface::TC_SimulationFrame,
                                                TaskInterface::TC_SimulationFrame,
                                                TaskInterface::TC_SimulationFrame}));
    EXPECT_TRUE(m_script->GetOptionOverrides().empty());  // nothing inside the script's step
    tasks.RunAll();
    EXPECT_TRUE(m_script->GetOptionOverrides().empty());  // no interface
    EXPECT_FALSE(Error("UI_SetOptionOverride('GridKeys', 0.5)").empty());
    EXPECT_EQ(tasks.Pending(), 0u);
    DestroyModGameInterface();
    GameEventSys::SetInstance(nullptr);
}
}  // namespace
