/*
 * Binds native functions into a Lua state and calls them from scripts to check the whole round
 * trip: arguments, results, stack balance, member and null functions, and unwinding on errors. The
 * Take functions write what they received into one shared string, and the Give functions return
 * fixed values. The fixture wraps statements and expressions in small scripts and fetches the
 * outcome through Lua globals. Functions that work on the Lua stack themselves get the state from
 * the binding context, so they are meant to run inside a bound call.
 */
#include "shared/velloc/binding/luabind.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "engine/velloc/luax.h"

namespace
{
// The unnamed namespace closes after this type because the converter below specialises a template
// of LuaBinding and cannot be placed inside another namespace.
struct TestVec
{
    float x = 0;
    float y = 0;
    float z = 0;
};
}  // namespace

// A converter of a further type, as the game's own types get them.
template <>
struct LuaBinding::ParmTraits<TestVec>
{
    // Reads the table in place and leaves the stack as it found it, on refusal too. The output is
    // written only once all three elements have proved to be numbers, so a refused table changes
    // nothing: {1, 2} fails at the third element, which is nil.
    static bool Pop(TestVec& out, lua_State* state, int index)
    {
        if (!lua_istable(state, index))
        {
            return false;
        }
        float values[3] = {};
        for (int i = 0; i < 3; ++i)
        {
            // Lua counts from 1, hence i + 1. Each element is popped before the next is fetched,
            // so a negative index would still refer to the same table in every round.
            lua_rawgeti(state, index, i + 1);
            const bool number = lua_isnumber(state, -1) != 0;
            values[i] = static_cast<float>(lua_tonumber(state, -1));
            // Popped before the early return below, otherwise a bad element would stay behind on
            // the stack.
            lua_pop(state, 1);
            if (!number)
            {
                return false;
            }
        }
        out = TestVec{values[0], values[1], values[2]};
        return true;
    }
    // Leaves exactly one new value, the table, on top of the stack.
    static void Push(const TestVec& value, lua_State* state)
    {
        lua_createtable(state, 3, 0);
        const float values[3] = {value.x, value.y, value.z};
        for (int i = 0; i < 3; ++i)
        {
            lua_pushnumber(state, static_cast<lua_Number>(values[i]));
            // The table is at -2 because the number lies above it; the call removes the number, so
            // the table is on top again for the next round.
            lua_rawseti(state, -2, i + 1);
        }
    }
    // This name appears in the refusal message, as in "type expected=TestVec, received=table".
    static const char* GetTypeName() { return "TestVec"; }
};

namespace
{
std::string g_last;  // what the last bound function received

// Nine significant digits keep the expected texts short: 0.1 prints as "0.1" and not with its full
// binary expansion. An infinite value prints as "inf", which the Take_float(1e300) case relies on.
std::string Number(double value)
{
    char text[40];
    std::snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

void TakeBool(bool value)
{
    g_last = value ? "true" : "false";
}
void TakeInt(int value)
{
    g_last = std::to_string(value);
}
void TakeUnsigned(unsigned value)
{
    g_last = std::to_string(value);
}
void TakeLong(long value)
{
    g_last = std::to_string(value);
}
void TakeULong(unsigned long value)
{
    g_last = std::to_string(value);
}
void TakeFloat(float value)
{
    g_last = Number(static_cast<double>(value));
}
void TakeDouble(double value)
{
    g_last = Number(value);
}
// Assigning a null pointer to the string would be invalid, so this function depends on nil being
// refused before the call.
void TakeString(const char* value)
{
    g_last = value;
}
// Encodes the characters back to UTF-8 and appends their count. The test word is seven bytes but
// five characters, so the "#5" shows that the text was decoded and not widened byte by byte.
void TakeWString(const std::wstring& value)
{
    g_last.clear();
    for (const wchar_t c : value)
    {
        base::AppendUtf8(g_last, static_cast<char32_t>(c));
    }
    g_last += "#" + std::to_string(value.size());
}
void TakeFunction(Velloc::RefFunction value)
{
    g_last = value.IsNil() ? "nil" : "function";
}
void TakeTable(const Velloc::RefTable& value)
{
    g_last = value.IsNil() ? "nil" : "table";
}
// Receives a place on the Lua stack instead of a converted value. Reporting type and index shows
// that the first argument lies at index 1, as in "nil@1".
void TakeStackVar(LuaBinding::StackVar value)
{
    g_last =
        std::string(luaL_typename(value.state, value.index)) + "@" + std::to_string(value.index);
}
void TakeStackFunction(LuaBinding::StackVarFunction value)
{
    g_last =
        std::string(luaL_typename(value.state, value.index)) + "@" + std::to_string(value.index);
}
void TakeStackTable(LuaBinding::StackVarTable value)
{
    g_last =
        std::string(luaL_typename(value.state, value.index)) + "@" + std::to_string(value.index);
}
void TakeVec(TestVec value)
{
    g_last = Number(static_cast<double>(value.x)) + "," + Number(static_cast<double>(value.y)) +
             "," + Number(static_cast<double>(value.z));
}
// Three different types, so swapped or shifted arguments would change the text or be refused.
void TakeThree(int a, float b, bool c)
{
    g_last = std::to_string(a) + "," + Number(static_cast<double>(b)) + "," + (c ? "t" : "f");
}
// Shows that nine arguments get through: 1 to 9 add up to 45. A sum cannot show their order.
int SumNine(int a, int b, int c, int d, int e, int f, int g, int h, int i)
{
    return a + b + c + d + e + f + g + h + i;
}

bool GiveBool()
{
    return true;
}
int GiveInt()
{
    return -5;
}
// The largest 32-bit value, which would come out as -1 if it passed through a signed int.
unsigned GiveUnsigned()
{
    return 4294967295u;
}
long GiveLong()
{
    return -7;
}
// Kept to 32 bits so that it fits whether unsigned long has 32 or 64 bits.
unsigned long GiveULong()
{
    return 4294967295ul;
}
float GiveFloat()
{
    return 1.5f;
}
double GiveDouble()
{
    return 0.25;
}
const char* GiveString()
{
    return "text";
}
const char* GiveNullString()
{
    return nullptr;
}
TestVec GiveVec()
{
    return TestVec{1, 2, 3};
}
// Pushes the result itself and returns its place. The table on top is the one value the call may
// leave, in contrast to PushesTwo.
LuaBinding::StackVarTable GiveOwnTable()
{
    lua_State* state = LuaBinding::GetContext();
    lua_newtable(state);
    return LuaBinding::StackVarTable{state, lua_gettop(state)};
}
// Hands back the very pointer it was given, so the result is readable only while the argument's
// text lives on until the result is pushed.
const char* Echo(const char* text)
{
    return text;
}

// Uses the stack but restores it before returning, which is all the binding asks of a void
// function.
void Balanced()
{
    lua_State* state = LuaBinding::GetContext();
    lua_pushnumber(state, 1);
    lua_pop(state, 1);
}
// Has no result to account for the number it leaves, so the call must end in an "Invalid Stack"
// error.
void LeavesOne()
{
    lua_pushnumber(LuaBinding::GetContext(), 1);
}
// Announces one result, the upper number, while the lower one stays behind as the surplus that
// must be detected.
LuaBinding::StackVar PushesTwo()
{
    lua_State* state = LuaBinding::GetContext();
    lua_pushnumber(state, 1);
    lua_pushnumber(state, 2);
    return LuaBinding::StackVar{state, lua_gettop(state)};
}

// Counts constructions and living objects. If alive returns to 0 while made has grown, each
// destructor ran. Copying is deleted because a copy would be destroyed without having been
// counted.
struct Tracked
{
    static inline int alive = 0;
    static inline int made = 0;
    Tracked()
    {
        ++alive;
        ++made;
    }
    ~Tracked() { --alive; }
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
};

void FailsWithTracked(int code)
{
    const Tracked tracked;
    // Too long for the usual in-object string buffer, so a skipped destructor would also leak
    // memory.
    const std::string onTheHeap(100, 'x');
    ThrowLuaBindingException("failed with code %d", code);
}

// A Lua error raised by Lua code that the native function calls without protection.
void CallsFailingLua()
{
    // The error leaves lua_call and passes this object on its way out; a plain jump would skip its
    // destructor.
    const Tracked tracked;
    lua_State* state = LuaBinding::GetContext();
    // Looked up by name at the time of the call, so the script must have defined FailingScript by
    // then.
    lua_getglobal(state, "FailingScript");
    lua_call(state, 0, 0);
}

// Offers one changing and one const method, so that binding through a plain and through a const
// object pointer are both used.
class Counter
{
public:
    int Add(int amount)
    {
        m_value += amount;
        return m_value;
    }
    int Get() const { return m_value; }

private:
    int m_value = 0;
};

class LuaBind : public ::testing::Test
{
protected:
    template <class F>
    void Keep(const char* name, F function)
    {
        m_bindings.push_back(LuaBinding::Bind(state, name, function));
        // In a helper this assertion only returns from Keep. The test goes on, and its later calls
        // to the name would fail in turn.
        ASSERT_FALSE(m_bindings.back().IsNull());
    }

    // Runs a Lua statement in a pcall: the error text, or "" when it succeeded.
    std::string ErrorOf(const std::string& statement)
    {
        // The pcall keeps the error inside the script, so RunString itself succeeds even when the
        // statement fails. The "ok and '' or ..." form works because Lua counts the empty string
        // as true.
        const std::string script = "local ok, e = pcall(function() " + statement +
                                   " end) caught = ok and '' or tostring(e)";
        // An expectation and not an assertion, since gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_TRUE(state.RunString(script.c_str())) << state.GetLastError();
        std::string caught;
        state.GetString("caught", caught);
        return caught;
    }

    // The result travels through a global and is read as a string, so numbers are compared as
    // text: the sum of nine comes back as "45".
    std::string Evaluate(const std::string& expression)
    {
        const std::string script = "result = " + expression;
        EXPECT_TRUE(state.RunString(script.c_str())) << expression << ": " << state.GetLastError();
        std::string result;
        state.GetString("result", result);
        return result;
    }

    Velloc state{"bind", true};
    // Declared after state, so the binding objects are destroyed while the Lua state still exists.
    std::vector<LuaBinding::Obj> m_bindings;
};

TEST_F(LuaBind, EveryArgumentTypeIsReadOrRefusedWithItsMessage)
{
    Keep("Take_bool", &TakeBool);
    Keep("Take_int", &TakeInt);
    Keep("Take_unsigned", &TakeUnsigned);
    Keep("Take_long", &TakeLong);
    Keep("Take_ulong", &TakeULong);
    Keep("Take_float", &TakeFloat);
    Keep("Take_double", &TakeDouble);
    Keep("Take_string", &TakeString);
    Keep("Take_wstring", &TakeWString);
    Keep("Take_function", &TakeFunction);
    Keep("Take_table", &TakeTable);
    Keep("Take_stackvar", &TakeStackVar);
    Keep("Take_stackfunction", &TakeStackFunction);
    Keep("Take_stacktable", &TakeStackTable);
    Keep("Take_vec", &TakeVec);
    Keep("Take_three", &TakeThree);

    struct Case
    {
        const char* call;
        const char* received;  // what the function got, or null when the call must fail
        const char* error;     // the error text for a failing call
    };
    // The integer types refuse fractions, NaN and values out of range, but float accepts 1e300 and
    // turns it into infinity. The received type is only Lua's type name, so 2.5, 1e10 and 0/0 are
    // all reported as "number". Strings that hold a number count as numbers, while the bool
    // parameter refuses the string 'true'.
    const Case cases[] = {
        {"Take_bool(true)", "true", nullptr},
        {"Take_bool(1)", "true", nullptr},
        {"Take_bool(0)", "false", nullptr},
        {"Take_bool('true')", nullptr,
         "Invalid parameter 1 (type expected=bool, received=string) in function Take_bool"},
        {"Take_bool(nil)", nullptr,
         "Invalid parameter 1 (type expected=bool, received=nil) in function Take_bool"},
        {"Take_int(3)", "3", nullptr},
        {"Take_int(-3)", "-3", nullptr},
        {"Take_int('3')", "3", nullptr},
        {"Take_int(2.5)", nullptr,
         "Invalid parameter 1 (type expected=int, received=number) in function Take_int"},
        {"Take_int(1e10)", nullptr, "type expected=int, received=number"},
        {"Take_int(0/0)", nullptr, "type expected=int, received=number"},
        {"Take_unsigned(4294967295)", "4294967295", nullptr},
        {"Take_unsigned(-1)", nullptr,
         "Invalid parameter 1 (type expected=unsigned int, received=number) in function "
         "Take_unsigned"},
        {"Take_unsigned(1e300)", nullptr, "type expected=unsigned int, received=number"},
        {"Take_long(-5)", "-5", nullptr},
        {"Take_long(0.5)", nullptr, "type expected=long, received=number"},
        {"Take_ulong(7)", "7", nullptr},
        {"Take_ulong(-7)", nullptr, "type expected=unsigned long, received=number"},
        {"Take_float(1.5)", "1.5", nullptr},
        {"Take_float('2.5')", "2.5", nullptr},
        {"Take_float(1e300)", "inf", nullptr},
        {"Take_float({})", nullptr,
         "Invalid parameter 1 (type expected=float, received=table) in function Take_float"},
        {"Take_double(0.1)", "0.1", nullptr},
        {"Take_double(true)", nullptr, "type expected=double, received=boolean"},
        {"Take_string('abc')", "abc", nullptr},
        {"Take_string(12)", "12", nullptr},
        {"Take_string(nil)", nullptr,
         "Invalid parameter 1 (type expected=const char*, received=nil) in function "
         "Take_string"},
        {"Take_wstring('gr\\195\\182\\195\\159e')",
         "gr\xc3\xb6\xc3\x9f"
         "e#5",
         nullptr},
        {"Take_wstring(false)", nullptr, "type expected=std::wstring, received=boolean"},
        {"Take_function(print)", "function", nullptr},
        {"Take_function(nil)", nullptr,
         "Invalid parameter 1 (type expected=Velloc::RefFunction, received=nil) in function "
         "Take_function"},
        {"Take_function({})", nullptr, "type expected=Velloc::RefFunction, received=table"},
        {"Take_table({})", "table", nullptr},
        {"Take_table(1)", nullptr, "type expected=Velloc::RefTable, received=number"},
        {"Take_stackvar(nil)", "nil@1", nullptr},
        {"Take_stackvar('x')", "string@1", nullptr},
        {"Take_stackfunction(print)", "function@1", nullptr},
        {"Take_stackfunction(1)", nullptr, "type expected=StackVarFunction, received=number"},
        {"Take_stacktable({})", "table@1", nullptr},
        {"Take_stacktable('x')", nullptr, "type expected=StackVarTable, received=string"},
        {"Take_vec({1, 2, 3})", "1,2,3", nullptr},
        {"Take_vec({1, 2})", nullptr, "type expected=TestVec, received=table"},
        {"Take_vec(5)", nullptr,
         "Invalid parameter 1 (type expected=TestVec, received=number) in function Take_vec"},
        {"Take_three(1, 2.5, false)", "1,2.5,f", nullptr},
        // Only the first bad argument is reported; indices count from 1.
        {"Take_three('a', 'b', 'c')", nullptr, "Invalid parameter 1 (type expected=int"},
        {"Take_three(1, 'b', 'c')", nullptr,
         "Invalid parameter 2 (type expected=float, received=string) in function Take_three"},
        {"Take_three(1, 2, 'c')", nullptr,
         "Invalid parameter 3 (type expected=bool, received=string) in function Take_three"},
        // Wrong counts are refused before anything is read.
        {"Take_int()", nullptr,
         "Invalid number of parameters (expected=1, received=0) in function Take_int"},
        {"Take_three(1, 2, true, 4)", nullptr,
         "Invalid number of parameters (expected=3, received=4) in function Take_three"},
    };
    for (const Case& c : cases)
    {
        // Reset for each case; otherwise the text of an earlier call could pass for this one, and
        // a refused call could not be told from one that ran.
        g_last = "(not called)";
        const std::string error = ErrorOf(c.call);
        if (c.received != nullptr)
        {
            EXPECT_EQ(error, "") << c.call;
            EXPECT_EQ(g_last, c.received) << c.call;
        }
        else
        {
            // Searched for as a part of the message, because many cases list only the piece that
            // matters to them.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
            EXPECT_EQ(g_last, "(not called)") << c.call;  // nothing of it ran
        }
    }
}

TEST_F(LuaBind, EveryResultTypeIsPushedAsItsLuaValue)
{
    Keep("Give_bool", &GiveBool);
    Keep("Give_int", &GiveInt);
    Keep("Give_unsigned", &GiveUnsigned);
    Keep("Give_long", &GiveLong);
    Keep("Give_ulong", &GiveULong);
    Keep("Give_float", &GiveFloat);
    Keep("Give_double", &GiveDouble);
    Keep("Give_string", &GiveString);
    Keep("Give_null_string", &GiveNullString);
    Keep("Give_vec", &GiveVec);
    Keep("Give_own_table", &GiveOwnTable);
    Keep("Echo", &Echo);
    Keep("Take_three", &TakeThree);
    Keep("Sum_nine", &SumNine);

    struct Case
    {
        const char* expression;
        const char* result;
    };
    // select('#', ...) counts the values a call returns, which tells a function without a result
    // (0) from one that returns nil (1). Echo(42) passes a number through a string parameter and
    // gets it back as text, so the joined result is "42x".
    const Case cases[] = {
        {"type(Give_bool()) .. tostring(Give_bool())", "booleantrue"},
        {"Give_int()", "-5"},
        {"string.format('%.0f', Give_unsigned())", "4294967295"},  // not -1
        {"Give_long()", "-7"},
        {"string.format('%.0f', Give_ulong())", "4294967295"},
        {"Give_float()", "1.5"},
        {"Give_double()", "0.25"},
        {"Give_string() .. type(Give_string())", "textstring"},
        {"type(Give_null_string())", "nil"},
        {"table.concat(Give_vec(), ',')", "1,2,3"},
        {"type(Give_own_table())", "table"},
        {"Echo(42) .. Echo('x')", "42x"},
        {"select('#', Take_three(1, 2, true))", "0"},  // no result, no value
        {"select('#', Give_int())", "1"},
        {"Sum_nine(1, 2, 3, 4, 5, 6, 7, 8, 9)", "45"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Evaluate(c.expression), c.result) << c.expression;
    }
}

TEST_F(LuaBind, TheStackMustBeBalancedAfterTheCall)
{
    Keep("Balanced", &Balanced);
    Keep("LeavesOne", &LeavesOne);
    Keep("PushesTwo", &PushesTwo);
    // Each call runs in its own pcall, so the errors of the two unbalanced functions do not stop
    // the test.
    EXPECT_EQ(ErrorOf("Balanced()"), "");
    EXPECT_NE(ErrorOf("LeavesOne()").find("Invalid Stack"), std::string::npos);
    EXPECT_NE(ErrorOf("PushesTwo()").find("Invalid Stack"), std::string::npos);
    // The binding stays registered after a script error.
    EXPECT_EQ(ErrorOf("Balanced()"), "");
}

TEST_F(LuaBind, MembersAndNullFunctionsAreBound)
{
    // Bound by address: the additions made from Lua are visible in this object afterwards, so it
    // has to outlive the calls.
    Counter counter;
    const Counter& constCounter = counter;
    m_bindings.push_back(LuaBinding::Bind(state, "Counter_Add", &counter, &Counter::Add));
    m_bindings.push_back(LuaBinding::Bind(state, "Counter_Get", &constCounter, &Counter::Get));
    // The cast gives the null pointer a signature, from which Bind learns the parameter and result
    // types. Calling it yields 0 instead of an error.
    m_bindings.push_back(LuaBinding::Bind(state, "Null", static_cast<int (*)(int)>(nullptr)));
    // The first call returns 2 and the second 5, which add up to 7, while the counter itself ends
    // at 5.
    EXPECT_EQ(Evaluate("Counter_Add(2) + Counter_Add(3)"), "7");
    EXPECT_EQ(counter.Get(), 5);
    EXPECT_EQ(Evaluate("Counter_Get()"), "5");
    EXPECT_EQ(Evaluate("Null(4)"), "0");
    // Two Lua names of one function get a binding each.
    m_bindings.push_back(LuaBinding::Bind(state, "Counter_Add2", &counter, &Counter::Add));
    // The new name works on the same object: 5 + 1 gives 6.
    EXPECT_EQ(Evaluate("Counter_Add2(1)"), "6");
}

TEST_F(LuaBind, ScriptErrorsReachTheCallerAndNoDestructorIsSkipped)
{
    Keep("FailsWithTracked", &FailsWithTracked);
    Keep("CallsFailingLua", &CallsFailingLua);
    ASSERT_TRUE(state.RunString("function FailingScript() error('from the script') end"));
    // The counters are static and outlive a single test, so they start from zero here.
    Tracked::alive = 0;
    Tracked::made = 0;

    const std::string error = ErrorOf("FailsWithTracked(17)");
    EXPECT_NE(error.find("failed with code 17"), std::string::npos) << error;
    EXPECT_NE(ErrorOf("CallsFailingLua()").find("from the script"), std::string::npos);
    std::vector<std::string> alerts;
    // The callback refers to the local vector, so it is usable only as long as this test body
    // runs.
    state.SetOnAlert([&](const char* text) { alerts.emplace_back(text); }, false);
    // Run without a pcall this time, so the error travels up to RunString, which returns false and
    // raises exactly one alert.
    EXPECT_FALSE(state.RunString("FailsWithTracked(3)"));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("failed with code 3"), std::string::npos);

    // Two calls of FailsWithTracked and one of CallsFailingLua make three objects. This count
    // shows that the check for zero living ones is not passed simply because none was created.
    EXPECT_EQ(Tracked::made, 3);
    EXPECT_EQ(Tracked::alive, 0);
}
}  // namespace
