#include "engine/velloc/luastackguard.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/velloc/velloc.h"

namespace
{
class LuaStackGuardTest : public ::testing::Test
{
protected:
    Velloc state{"guard"};
    lua_State* lua = state.GetState();
};

TEST_F(LuaStackGuardTest, RestoresTheTopWhenItGoes)
{
    lua_pushnumber(lua, 0);
    const int top = lua_gettop(lua);
    {
        LuaStackGuard guard(lua);
        lua_pushnumber(lua, 1);
        lua_pushnumber(lua, 2);
        EXPECT_EQ(guard.GetSavedTop(), top);
    }
    EXPECT_EQ(lua_gettop(lua), top);
    {
        LuaStackGuard guard(lua);
        lua_pop(lua, 1);  // below the saved top: settop fills with nil
    }
    EXPECT_EQ(lua_gettop(lua), top);
    EXPECT_TRUE(lua_isnil(lua, -1));
}

// An early restore leaves what is pushed after it to the destructor.
TEST_F(LuaStackGuardTest, EarlyRestoreThenRestoreAgain)
{
    const int top = lua_gettop(lua);
    {
        LuaStackGuard guard(lua);
        lua_pushnumber(lua, 1);
        guard.LuaStackGuardRestore();
        EXPECT_EQ(lua_gettop(lua), top);
        lua_pushnumber(lua, 2);
    }
    EXPECT_EQ(lua_gettop(lua), top);
}

// While an exception unwinds, the stack is left to the error handling.
TEST_F(LuaStackGuardTest, LeavesTheStackWhileAnExceptionUnwinds)
{
    const int top = lua_gettop(lua);
    try
    {
        LuaStackGuard guard(lua);
        lua_pushnumber(lua, 1);
        throw std::runtime_error("unwind");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(lua_gettop(lua), top + 1);
}
}  // namespace
