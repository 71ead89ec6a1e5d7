// The script call action over a scenario script state: names are dotted paths found by table
// lookups (never compiled), the plain call runs once, the parameter call keeps its running
// action while the function answers true, and the failures are reported as fatal script
// errors with the stack left as it was.

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/mod/veskscripthost.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/actions/scenarioscripthost.h"
#include "game/gamemod/simulation/actions/veskfunctioncallaction.h"
#include "simworld.h"
#include "support/contentcapture.h"

namespace
{
using simtest::kPlayerA;

// Drives script calls from an action list description down to the Lua state and checks what comes
// back. The functions below leave traces in the globals calls, burn and seen. The fixture runs
// this chunk in a Vesk state, installs the host as the scenario instance, and turns short
// attribute bodies into loaded actions through Read. Tests then execute an action and compare the
// globals, the log lines and the Lua stack height. The Scenario table has to be created before the
// functions stored in it, since indexing nil is an error in Lua.
constexpr const char* kScript = R"(
calls = 0
seen = ""
function Touch() calls = calls + 1 end
function Broken() error("cracked") end
NotAFunction = 7
Scenario = { burn = 3 }
function Scenario.KeepBurning(executer, target)
    calls = calls + 1
    Scenario.burn = Scenario.burn - 1
    return Scenario.burn > 0
end
function Scenario.Nothing(executer, target) end
function Scenario.Numbered(executer, target) calls = calls + 1 return 1 end
function Scenario.Zero(executer, target) return 0 end
function Scenario.Text(executer, target) return "yes" end
function Scenario.Describe(executer, target)
    seen = type(executer) .. "," .. type(target)
    return false
end
)";

class ScriptCall : public ::testing::Test
{
protected:
    ScriptCall() : vesk(sim.world), host(vesk)
    {
        GameActions::RegisterEffectActionCreators();
        // The action reaches its script state through this global instance and not through a
        // parameter, so it must be set before an action executes.
        ScenarioScriptHost::SetInstance(&host);
        EXPECT_TRUE(vesk.GetState().RunString(kScript));
        const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\torch", {});
        squad = sim.SpawnSquad(sim.SquadBlueprint("sbps\\torches"), unit, kPlayerA, 2, 0.0f, 0.0f);
        target.SetSquad(*squad);
    }
    // The instance points at a member of this fixture, so it is cleared before host is destroyed;
    // otherwise it would dangle into the next test.
    ~ScriptCall() override { ScenarioScriptHost::SetInstance(nullptr); }

    // Builds a one-entry action list around body and returns that entry, or null when the loader
    // refused it and left the list empty. The pointer is borrowed from the list kept in lists, so
    // callers must not delete it.
    VeskFunctionCallAction* Read(const std::string& body)
    {
        AttributeTree tree;
        AttrReadError error;
        EXPECT_TRUE(AttrText::Parse(
            "attrib 1\nlist = { <actions\\ability\\vesk_function_call> {" + body + "} }\n", tree,
            error))
            << error.message;
        AttributesInterface attributes(tree, "abilities\\script_call");
        attributes.EnterTable("list");
        lists.push_back(std::make_unique<ActionList>());
        LoadActionList(*lists.back(), attributes, ActionInfoRegistry::Global(), true);
        return lists.back()->empty() ? nullptr
                                     : static_cast<VeskFunctionCallAction*>(lists.back()->front());
    }
    // lua_tonumber gives 0 for a value it cannot convert, so a missing global also reads as 0. The
    // pop keeps the stack level, which the Top comparisons depend on.
    double Number(const char* global)
    {
        lua_State* state = vesk.GetState().GetState();
        lua_getglobal(state, global);
        const double value = lua_tonumber(state, -1);
        lua_pop(state, 1);
        return value;
    }
    // The log accumulates over the fixture's life, so a test making several calls takes the count
    // beforehand and compares the difference.
    size_t Reports() const
    {
        size_t n = 0;
        for (const std::string& line : vesk.GetLog())
        {
            n += line.find("from VeskFunctionCallAction.") != std::string::npos ? 1 : 0;
        }
        return n;
    }
    int Top() { return lua_gettop(vesk.GetState().GetState()); }

    // Members are constructed in this order and destroyed in reverse. vesk is built from sim.world
    // and host from vesk, so moving one above what it is built from would hand it an object that
    // does not exist yet.
    simtest::SimWorld sim;
    Vesk vesk;
    VeskScriptHost host;
    Squad* squad = nullptr;
    Target target;
    std::vector<std::unique_ptr<ActionList>> lists;
};

TEST(ScriptFunctionPath, OnlyDottedPathsOfIdentifiersPass)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    // Reserved words are refused in later parts as well as alone: Scenario.nil fails on its second
    // part.
    const Case cases[] = {
        {"Touch", true},
        {"Scenario.KeepBurning", true},
        {"_a.b_2.C", true},
        {"", false},
        {"a..b", false},
        {".a", false},
        {"a.", false},
        {"2a", false},
        {"a b", false},
        {"os.execute('rm')", false},
        {"Touch()", false},
        {"a[1]", false},
        {"a:b", false},
        {"end", false},
        {"Scenario.nil", false},
        {"a.b.c.d.e.f.g.h", true},
        {"a.b.c.d.e.f.g.h.i", false},  // more than eight parts
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsScriptFunctionPath(c.text), c.accepted) << c.text;
    }
    // The length limit is inclusive: 256 characters pass and 257 do not, though both are a single
    // well-formed identifier.
    EXPECT_TRUE(IsScriptFunctionPath(std::string(256, 'a')));
    EXPECT_FALSE(IsScriptFunctionPath(std::string(257, 'a')));
}

TEST_F(ScriptCall, TextThatIsNotAPathRefusesTheLoad)
{
    testsupport::ContentCapture content;
    EXPECT_EQ(Read(R"(function_name_params = "Scenario.KeepBurning() or true")"), nullptr);
    // Had this text been compiled and run, calls would be 99.
    EXPECT_EQ(Read(R"(function_name = "calls = 99")"), nullptr);
    EXPECT_EQ(Number("calls"), 0.0) << "nothing compiled, nothing ran";
    EXPECT_EQ(content.Count("is not a script function name"), 2u);
    // Leaving both names out is not a load error: the action exists, but it refuses its target and
    // executes to null.
    VeskFunctionCallAction* none = Read("");
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->CheckTarget(ConstOwnerPointer(squad), target)) << "both names empty";
    EXPECT_EQ(none->Execute(ConstOwnerPointer(squad), target, DefaultActionExecuteContext()),
              nullptr);
}

TEST_F(ScriptCall, ThePlainCallRunsOnceAndTakesPrecedence)
{
    // Scenario.Numbered also adds 1 to calls and answers 1, which counts as true, so running it
    // too would show as calls at 2 or as a returned action.
    VeskFunctionCallAction* both =
        Read(R"(function_name = "Touch", function_name_params = "Scenario.Numbered")");
    ASSERT_NE(both, nullptr);
    const int top = Top();
    EXPECT_EQ(both->Execute(ConstOwnerPointer(squad), target, DefaultActionExecuteContext()),
              nullptr);
    EXPECT_EQ(Number("calls"), 1.0) << "only the plain function, once";
    EXPECT_EQ(Top(), top);
    EXPECT_EQ(Reports(), 0u);
}

TEST_F(ScriptCall, PlainCallFailuresAreReportedButAMissingFunctionIsNot)
{
    struct Case
    {
        const char* name;
        size_t reports;
    };
    // What the lookup finds decides the report: nil is silent, while Scenario.burn finds the
    // number 3 and is reported like NotAFunction.
    const Case cases[] = {
        {"Missing", 0},       // nil: ignored
        {"NotAFunction", 1},  // a value that is not a function
        {"Broken", 1},        // a script error
        {"Scenario.burn", 1},
        {"Scenario.Missing.Deeper", 0},
        {"NotAFunction.field", 0},  // a step that is not a table leads to nil
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t before = Reports();
        VeskFunctionCallAction* call = Read(std::string("function_name = \"") + c.name + "\"");
        ASSERT_NE(call, nullptr);
        const int top = Top();
        call->Execute(ConstOwnerPointer(squad), target, DefaultActionExecuteContext());
        EXPECT_EQ(Reports() - before, c.reports);
        EXPECT_EQ(Top(), top) << "the stack is restored";
    }
}

TEST_F(ScriptCall, TheRunningCallRepeatsWhileTheFunctionAnswersTrue)
{
    VeskFunctionCallAction* call = Read(R"(function_name_params = "Scenario.KeepBurning")");
    ASSERT_NE(call, nullptr);
    // Execute makes the first call itself: burn goes from 3 to 2, the answer is true, and a
    // running action is returned. The two updates take burn to 1 and 0, which makes three calls in
    // total.
    std::unique_ptr<Action> state =
        call->Execute(ConstOwnerPointer(squad), target, DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(std::string(state->GetName()), "VeskFunctionCallActionState");
    EXPECT_EQ(state->GetEffectState(), Action::ES_Taken);
    EXPECT_TRUE(state->Update());   // burn 1
    EXPECT_FALSE(state->Update());  // burn 0: the state ends
    EXPECT_EQ(Number("calls"), 3.0);
    EXPECT_EQ(Reports(), 0u);
}

TEST_F(ScriptCall, ParameterCallAnswersAndFailures)
{
    struct Case
    {
        const char* name;
        bool runs;
        size_t reports;
    };
    // Numbers are read by value: 1 keeps the action and 0 ends it without a report, although Lua
    // itself treats 0 as true. Text is also true in Lua, yet here it is reported as a failure.
    const Case cases[] = {
        {"Scenario.Numbered", true, 0}, {"Scenario.Zero", false, 0},
        {"Scenario.Nothing", false, 1},  // nil is not an answer
        {"Scenario.Text", false, 1},    {"Broken", false, 1},
        {"NotAFunction", false, 1},     {"Scenario.Missing", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t before = Reports();
        VeskFunctionCallAction* call =
            Read(std::string("function_name_params = \"") + c.name + "\"");
        ASSERT_NE(call, nullptr);
        const int top = Top();
        std::unique_ptr<Action> state =
            call->Execute(ConstOwnerPointer(squad), target, DefaultActionExecuteContext());
        EXPECT_EQ(state != nullptr, c.runs);
        EXPECT_EQ(Reports() - before, c.reports);
        EXPECT_EQ(Top(), top);
    }
}

TEST_F(ScriptCall, TheArgumentsFollowTheExecuterAndTargetKinds)
{
    VeskFunctionCallAction* call = Read(R"(function_name_params = "Scenario.Describe")");
    ASSERT_NE(call, nullptr);
    auto seen = [&]()
    {
        std::string text;
        vesk.GetState().GetString("seen", text);
        return text;
    };
    call->Execute(ConstOwnerPointer(sim.world.GetPlayerFromID(kPlayerA)), target,
                  DefaultActionExecuteContext());
    EXPECT_EQ(seen(), "table,table") << "(player, squad)";
    Target position;
    position.SetPosition({1.0f, 0.0f, 2.0f});
    // With no executer the function still gets its target as the second argument; the first is
    // nil.
    call->ExecuteOnTarget(position);
    EXPECT_EQ(seen(), "nil,table") << "(nil, position)";
    const size_t before = Reports();
    Target player;
    player.SetPlayer(*sim.world.GetPlayerFromID(kPlayerA));
    EXPECT_EQ(call->ExecuteOnTarget(player), nullptr);
    EXPECT_EQ(Reports() - before, 1u) << "a player target is a failure";
}

TEST_F(ScriptCall, WithoutAScenarioStateNothingRuns)
{
    VeskFunctionCallAction* call = Read(R"(function_name = "Touch")");
    // Cleared after the load, so the action itself is valid and only its execution meets the
    // absent instance. With the host in place Touch would have raised calls to 1.
    ScenarioScriptHost::SetInstance(nullptr);
    call->Execute(ConstOwnerPointer(squad), target, DefaultActionExecuteContext());
    EXPECT_EQ(Number("calls"), 0.0);
}
}  // namespace
