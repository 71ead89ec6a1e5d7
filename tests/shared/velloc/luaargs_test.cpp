/*
 * Checks how values on the Lua stack become C++ integers and booleans, how the text of a binding
 * exception is formatted, and how a table scope enters and leaves a global table. For the
 * conversions, Push evaluates an expression onto the stack, the reader looks at index -1, and the
 * test pops the value again, so the stack stays level from case to case. The integer readers
 * answer twice, with a return value for exactness and with an output that can be set even on
 * failure, and both are checked.
 */
#include "shared/velloc/binding/luaargs.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/velloc/binding/luatablescope.h"

namespace
{
class LuaArgs : public ::testing::Test
{
protected:
    // Evaluates a Lua expression onto the stack.
    void Push(const char* expression)
    {
        // The return prefix turns the expression into a chunk with a result, and the pcall asks
        // for exactly one, so a successful Push adds one stack slot.
        const std::string code = std::string("return ") + expression;
        ASSERT_EQ(luaL_loadstring(lua, code.c_str()), 0);
        ASSERT_EQ(lua_pcall(lua, 0, 1, 0), 0);
    }

    // Must be declared before lua, whose initialiser calls GetState on it.
    Velloc state{"args"};
    lua_State* lua = state.GetState();
};

TEST_F(LuaArgs, IntegersAreReadExactlyAndWithinRange)
{
    struct Case
    {
        const char* value;
        bool exact;
        int asInt;  // the output, also when the test fails
        bool unsignedExact;
        unsigned asUnsigned;
    };
    // Fractions are cut toward zero, so -3.5 gives -3. A negative integer wraps for the unsigned
    // output: -3 becomes 4294967296 - 3 = 4294967293, still reported as not exact. Values beyond
    // the range, NaN and infinity give 0. The lowest int is written as a subtraction because
    // 2147483648 itself does not fit an int.
    const Case cases[] = {
        {"3.0", true, 3, true, 3u},
        {"-3.0", true, -3, false, 4294967293u},
        {"3.5", false, 3, false, 3u},
        {"-3.5", false, -3, false, 4294967293u},
        {"2.0000000000000004", false, 2, false, 2u},
        {"'3'", true, 3, true, 3u},  // numeric strings count
        {"2147483647", true, 2147483647, true, 2147483647u},
        {"-2147483648", true, -2147483647 - 1, false, 2147483648u},
        {"2147483648", false, 0, true, 2147483648u},
        {"4294967295", false, 0, true, 4294967295u},
        {"4294967296", false, 0, false, 0u},
        {"1e300", false, 0, false, 0u},  // out of range: an error, not a conversion
        {"-1e300", false, 0, false, 0u},
        {"0/0", false, 0, false, 0u},
        {"1/0", false, 0, false, 0u},
    };
    for (const Case& c : cases)
    {
        Push(c.value);
        // No case expects 99, so an output of 0 proves that the reader wrote it.
        int asInt = 99;
        unsigned asUnsigned = 99;
        EXPECT_EQ(LuaToIntExact(asInt, lua, -1), c.exact) << c.value;
        EXPECT_EQ(asInt, c.asInt) << c.value;
        EXPECT_EQ(LuaToUIntExact(asUnsigned, lua, -1), c.unsignedExact) << c.value;
        EXPECT_EQ(asUnsigned, c.asUnsigned) << c.value;
        lua_pop(lua, 1);
    }
    // Unlike an out-of-range number, which sets the output to 0, a value that is no number leaves
    // it alone.
    for (const char* notNumber : {"nil", "'x'", "true", "{}"})
    {
        Push(notNumber);
        int asInt = 99;
        unsigned asUnsigned = 99;
        EXPECT_FALSE(LuaToIntExact(asInt, lua, -1)) << notNumber;
        EXPECT_FALSE(LuaToUIntExact(asUnsigned, lua, -1)) << notNumber;
        EXPECT_EQ(asInt, 99);  // untouched without a number
        lua_pop(lua, 1);
    }
}

TEST_F(LuaArgs, BooleansAreBooleansOrNumbers)
{
    struct Case
    {
        const char* value;
        bool read;
        bool result;
    };
    // Zero reads as false here, although Lua itself treats the number 0 as true. The string 'true'
    // is refused, not interpreted.
    const Case cases[] = {
        {"true", true, true},  {"false", true, false},   {"0", true, false},   {"-2", true, true},
        {"nil", false, false}, {"'true'", false, false}, {"{}", false, false},
    };
    for (const Case& c : cases)
    {
        Push(c.value);
        bool out = false;
        EXPECT_EQ(LuaToBool(out, lua, -1), c.read) << c.value;
        // After a refusal the output is not compared, so this test fixes no value for it.
        if (c.read)
        {
            EXPECT_EQ(out, c.result) << c.value;
        }
        lua_pop(lua, 1);
    }
}

TEST_F(LuaArgs, LongErrorTextsAreCutNotFatal)
{
    const std::string longText(5000, 'x');
    try
    {
        ThrowLuaBindingException("%s and %d", longText.c_str(), 5);
        FAIL() << "no exception";
    }
    catch (const LuaBinding::Exception& error)
    {
        // The text stops at 1023 characters, which also cuts off the " and 5" that would follow
        // the long string.
        EXPECT_EQ(std::string(error.what()), longText.substr(0, 1023));
    }
    try
    {
        ThrowLuaBindingException("Invalid Stack");
    }
    catch (const LuaBinding::Exception& error)
    {
        EXPECT_STREQ(error.what(), "Invalid Stack");
    }
}

TEST_F(LuaArgs, TableScopeEntersOnlyExistingTables)
{
    ASSERT_TRUE(state.RunString("options = { volume = 4 } scalar = 1"));
    const int top = lua_gettop(lua);
    {
        // One name is undefined and the other holds a number. Neither scope may leave anything on
        // the stack, which is checked while both are still alive.
        LuaTableScope missing(state, "absent");
        EXPECT_FALSE(missing);
        LuaTableScope notTable(state, "scalar");
        EXPECT_FALSE(notTable.IsPushed());
        EXPECT_EQ(lua_gettop(lua), top);
    }
    {
        LuaTableScope options(state, "options");
        ASSERT_TRUE(options);
        double volume = 0;
        // The script sets volume only inside options, so finding 4 shows that the lookup happens
        // in the entered table and not among the globals.
        EXPECT_TRUE(state.GetNumber("volume", volume));
        EXPECT_EQ(volume, 4);
        options.LuaTableGuardPop();
        options.LuaTableGuardPop();  // once only
        EXPECT_EQ(state.GetTableDepth(), 0u);
    }
    // Checked after the destructor has run, so a further pop there, on top of the explicit one,
    // would show as a lower stack.
    EXPECT_EQ(lua_gettop(lua), top);
}
}  // namespace
