// The effects' console functions over the effect manager, batch renderer and effect log, with
// and without them, and their binding order.

#include "game/simvis/fxdebugcommands.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxspawnlog.h"

namespace
{
// Drives the effects' console functions through a real Lua state: a test runs short chunks and
// compares the text they return, or the effect singletons they change. No effect manager exists
// until a test calls Start, so the functions can be tried with and without one. TearDown shuts the
// manager down and closes the state, which keeps one test's effect objects out of the next.
class FXDebugCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_state, nullptr);
        // The chunks need the base library too: one of them calls type().
        luaL_openlibs(m_state);
        SimVis::RegisterFXDebugFunctions(m_state);
    }
    void TearDown() override
    {
        // Also runs after tests that never called Start, so Shutdown has to cope with a missing
        // manager.
        FXManager::Shutdown();
        lua_close(m_state);
    }

    // Runs the chunk; the first result (nil when none) as text.
    std::string Run(const char* chunk)
    {
        // Both ways out restore this height, so Run leaves the stack as it found it.
        const int top = lua_gettop(m_state);
        // One result is requested, so Lua pads a chunk that returns nothing with nil. A compile
        // error and a runtime error both leave their message on top of the stack.
        if (luaL_loadstring(m_state, chunk) != 0 || lua_pcall(m_state, 0, 1, 0) != 0)
        {
            // Copied before the stack is cut, because Lua owns the characters and may free them
            // once the value is popped.
            const std::string error = lua_tostring(m_state, -1);
            lua_settop(m_state, top);
            ADD_FAILURE() << chunk << ": " << error;
            return "error";
        }
        std::string result;
        if (lua_isboolean(m_state, -1))
        {
            result = lua_toboolean(m_state, -1) ? "true" : "false";
        }
        else if (lua_type(m_state, -1) == LUA_TNUMBER)
        {
            // The type is tested with lua_type because lua_isnumber would also accept a numeric
            // string. Six decimals are printed, so 0.5 reads as "0.500000".
            result = std::to_string(lua_tonumber(m_state, -1));
        }
        else
        {
            result = lua_isnil(m_state, -1) ? "nil" : "other";
        }
        lua_settop(m_state, top);
        return result;
    }

    static FXManager& Start()
    {
        // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void.
        EXPECT_TRUE(FXManager::Startup("fxdebug:", true, false, nullptr));
        return *FXManager::Instance();
    }

    lua_State* m_state = luaL_newstate();
};

TEST(FXDebugFunctions, TwelveInTheirBindingOrder)
{
    // The names are compared as one vector, so a missing, additional or swapped entry fails.
    const std::vector<std::string> expected = {"fx_dump",
                                               "fx_logenable",
                                               "fx_getlogenabled",
                                               "fx_logrender",
                                               "fx_getlogrender",
                                               "fx_usedebugshader",
                                               "fx_getusedebugshader",
                                               "fx_setdebugopacity",
                                               "fx_getdebugopacity",
                                               "fx_toggle",
                                               "fx_refresh",
                                               "fx_dumpTextures"};
    std::vector<std::string> names;
    for (size_t i = 0; i < SimVis::kFXDebugFunctionCount; ++i)
    {
        names.emplace_back(SimVis::GetFXDebugFunctions()[i].name);
        EXPECT_NE(SimVis::GetFXDebugFunctions()[i].function, nullptr);
    }
    EXPECT_EQ(names, expected);
}

TEST_F(FXDebugCommandsTest, WithoutTheEffectObjectsEveryFunctionDoesNothing)
{
    // A manager or renderer left over from elsewhere would make the calls below act on it.
    ASSERT_EQ(FXManager::Instance(), nullptr);
    ASSERT_EQ(FXBatchRenderer::Instance(), nullptr);
    for (const char* chunk :
         {"fx_dump()", "fx_logenable()", "fx_logrender(true)", "fx_usedebugshader(true)",
          "fx_setdebugopacity(0.5)", "fx_toggle()", "fx_refresh()", "fx_dumpTextures()"})
    {
        // These chunks have no return statement, so "nil" says that the call raised no Lua error;
        // a failing chunk gives "error".
        EXPECT_EQ(Run(chunk), "nil") << chunk;
    }
    EXPECT_EQ(Run("return fx_getlogenabled()"), "false");
    EXPECT_EQ(Run("return fx_getlogrender()"), "false");
    EXPECT_EQ(Run("return fx_getusedebugshader()"), "false");
    // Without a renderer the getter gives 0, not the 0.125 that the setter falls back to.
    EXPECT_EQ(Run("return fx_getdebugopacity()"), "0.000000");
}

TEST_F(FXDebugCommandsTest, TheLoggerIsMadeByAnyCallButABooleanFalse)
{
    FXManager& manager = Start();
    // Begins without a logger whatever Startup made, so the first step has to create one.
    manager.DeleteSpawnLog();
    struct Step
    {
        const char* chunk;
        bool exists;
    };
    // The steps build on each other. The second false in a row deletes a logger that is already
    // gone, and 0 creates one because it is not the boolean false.
    const Step steps[] = {
        {"fx_logenable()", true},       {"fx_logenable(false)", false},
        {"fx_logenable(false)", false}, {"fx_logenable(0)", true},
        {"fx_logenable(false)", false}, {"fx_logenable(true)", true},
        {"fx_logenable('no')", true},
    };
    for (const Step& step : steps)
    {
        Run(step.chunk);
        EXPECT_EQ(manager.GetSpawnLog() != nullptr, step.exists) << step.chunk;
        EXPECT_EQ(Run("return fx_getlogenabled()"), step.exists ? "true" : "false") << step.chunk;
    }
}

TEST_F(FXDebugCommandsTest, FlagsFollowTheirArguments)
{
    FXManager& manager = Start();
    manager.CreateSpawnLog();
    ASSERT_NE(FXBatchRenderer::Instance(), nullptr);
    struct Case
    {
        const char* set;
        const char* get;
        const char* expected;
    };
    // Within each function a case expects another value than the case before it, so a setter that
    // did nothing would be caught.
    const Case cases[] = {
        // Render logging: off only for a boolean false.
        {"fx_logrender(0)", "fx_getlogrender", "true"},
        {"fx_logrender(false)", "fx_getlogrender", "false"},
        {"fx_logrender()", "fx_getlogrender", "true"},
        // The debug shader: on only for a boolean true.
        {"fx_usedebugshader(true)", "fx_getusedebugshader", "true"},
        {"fx_usedebugshader(1)", "fx_getusedebugshader", "false"},
        {"fx_usedebugshader(true)", "fx_getusedebugshader", "true"},
        {"fx_usedebugshader()", "fx_getusedebugshader", "false"},
        // The opacity: a number, else 0.125 (a numeric string is no number).
        {"fx_setdebugopacity(0.5)", "fx_getdebugopacity", "0.500000"},
        {"fx_setdebugopacity('0.75')", "fx_getdebugopacity", "0.125000"},
        {"fx_setdebugopacity(0.25)", "fx_getdebugopacity", "0.250000"},
        {"fx_setdebugopacity()", "fx_getdebugopacity", "0.125000"},
    };
    for (const Case& c : cases)
    {
        Run(c.set);
        EXPECT_EQ(Run((std::string("return ") + c.get + "()").c_str()), c.expected) << c.set;
    }
    // The last case left 0.125, which a float holds exactly, so plain equality works.
    EXPECT_EQ(FXBatchRenderer::Instance()->GetDebugOpacity(), 0.125f);
}

TEST_F(FXDebugCommandsTest, ToggleDumpRefreshAndTexturesActOnTheManager)
{
    FXManager& manager = Start();
    ASSERT_TRUE(manager.IsCreationEnabled());
    Run("fx_toggle()");
    EXPECT_FALSE(manager.IsCreationEnabled());
    Run("fx_toggle()");
    EXPECT_TRUE(manager.IsCreationEnabled());

    Run("fx_dump()");
    EXPECT_TRUE(manager.IsDumpRequested());
    // fx_dump only raises a request; the start of the next frame takes it back.
    manager.BeginFrame();
    EXPECT_FALSE(manager.IsDumpRequested());

    // Without a loaded "badfx" the refresh only resets.
    Run("fx_refresh()");
    EXPECT_EQ(manager.GetTypeCount(), 0u);
    // Nothing to compare here: Run itself reports a failure if the call raises an error.
    Run("fx_dumpTextures()");
}

TEST_F(FXDebugCommandsTest, UnregisteringClearsTheGlobals)
{
    // Shows that the last function of the table was registered, so the nils below come from
    // unregistering.
    EXPECT_EQ(Run("return type(fx_dumpTextures) == 'function'"), "true");
    SimVis::UnregisterFXDebugFunctions(m_state);
    for (size_t i = 0; i < SimVis::kFXDebugFunctionCount; ++i)
    {
        lua_getglobal(m_state, SimVis::GetFXDebugFunctions()[i].name);
        EXPECT_TRUE(lua_isnil(m_state, -1)) << SimVis::GetFXDebugFunctions()[i].name;
        lua_pop(m_state, 1);
    }
}
}  // namespace
