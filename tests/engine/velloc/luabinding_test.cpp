/*
 * Tests the boundary between Lua scripts and C++ functions bound to globals: errors, nesting,
 * lifetimes, argument counts and static tables. TestBinding runs a lambda with a Tracked object on
 * the C++ stack, so an error that jumped over C++ frames would leave Tracked::alive above zero.
 * BindingBoundary owns the state and collects its alerts, and ErrorOf turns a script error into
 * text. The global exists only while a handle to its binding does, so each test keeps its handles
 * for as long as its scripts need the function.
 */
#include "engine/velloc/luabinding.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/velloc/luax.h"

namespace
{
// Counts its constructions and destructions, so skipped destructors show.
struct Tracked
{
    static inline int alive = 0;
    // Shows that the calls really took place; alive alone would also be zero if no body had run.
    static inline int destroyed = 0;
    Tracked() { ++alive; }
    ~Tracked()
    {
        --alive;
        ++destroyed;
    }
    // An implicit copy would bypass the counting constructor but still run the destructor, and
    // alive would end up too low.
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
};

// A hand-made binding: runs `body` with a Tracked object alive on the C++ stack.
class TestBinding : public LuaBinding::ObjInternalBase
{
public:
    TestBinding(Velloc* state, const char* name, std::function<int(lua_State*)> body)
        : ObjInternalBase(state, name), m_body(std::move(body))
    {
    }
    int Call(lua_State* state) override
    {
        const Tracked tracked;
        // The text is too long for the usual in-place string storage, so a skipped destructor also
        // shows up as leaked memory.
        const std::vector<std::string> heap(3, "heap memory that must be freed");
        // Recorded before the body runs, so the context is kept even when the body throws.
        contexts.push_back(LuaBinding::GetContext());
        return m_body(state);
    }

    // One entry per call, in call order, so that a test can tell the main Lua state from a
    // coroutine's.
    std::vector<lua_State*> contexts;

private:
    std::function<int(lua_State*)> m_body;
};

class BindingBoundary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counters are static and keep their values from one test to the next.
        Tracked::alive = 0;
        Tracked::destroyed = 0;
        state.SetOnAlert([this](const char* text) { alerts.emplace_back(text); }, false);
    }

    LuaBinding::Obj Bind(const char* name, std::function<int(lua_State*)> body)
    {
        // The handle takes over the new binding. A caller that drops the result removes the global
        // at once.
        return LuaBinding::Obj(new TestBinding(&state, name, std::move(body)));
    }

    // Runs `call` in a pcall and returns the error text ("" when it succeeded).
    std::string ErrorOf(const std::string& call)
    {
        // The text is passed out through the global 'caught', because the chunk's locals are gone
        // when RunString returns. Error positions quote the start of this chunk, which the tests
        // rely on, so rewording it means changing them too.
        const std::string script =
            "local ok, e = pcall(function() " + call + " end) caught = ok and '' or tostring(e)";
        EXPECT_TRUE(state.RunString(script.c_str())) << state.GetLastError();
        std::string caught;
        state.GetString("caught", caught);
        return caught;
    }

    Velloc state{"binding", true};
    std::vector<std::string> alerts;
};

TEST_F(BindingBoundary, ScriptErrorsReachTheScriptWithEveryDestructorRun)
{
    const LuaBinding::Obj thrower =
        Bind("Thrower",
             [](lua_State*) -> int { throw LuaBinding::Exception("the native function refused"); });
    // Here the error is raised by Lua's own function and not by a throw in the body, yet the
    // objects in Call must still be destroyed.
    const LuaBinding::Obj luaError = Bind(
        "LuaError",
        [](lua_State* lua) -> int { return luaL_error(lua, "raised by Lua inside the binding"); });
    const LuaBinding::Obj stdError =
        Bind("StdError", [](lua_State*) -> int { throw std::runtime_error("out of range"); });
    // An int is not a std::exception, so there is no message to pass on and a fixed text takes its
    // place.
    const LuaBinding::Obj unknown = Bind("Unknown", [](lua_State*) -> int { throw 7; });

    struct Case
    {
        const char* call;
        const char* text;
    };
    const Case cases[] = {
        {"Thrower()", "the native function refused"},
        {"LuaError()", "raised by Lua inside the binding"},
        {"StdError()", "native error: out of range"},
        {"Unknown()", "unknown native error"},
    };
    for (const Case& c : cases)
    {
        const std::string error = ErrorOf(c.call);
        EXPECT_NE(error.find(c.text), std::string::npos) << c.call << ": " << error;
        // The position is that of the calling script.
        EXPECT_EQ(error.find("[string \"local ok"), 0u) << error;
    }
    EXPECT_EQ(Tracked::alive, 0);
    // One Tracked object for each of the four calls.
    EXPECT_EQ(Tracked::destroyed, 4);

    // Uncaught, the error ends the script run and reaches the alert handler.
    EXPECT_FALSE(state.RunString("Thrower()"));
    // The pcall in ErrorOf kept the four earlier errors away from the handler, so this is the
    // first alert.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("the native function refused"), std::string::npos);
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(BindingBoundary, NestedCallsKeepTheirContextAndUnwindCleanly)
{
    // Kept beside the owning handle so that the recorded contexts can be read later.
    TestBinding* inner = nullptr;
    const LuaBinding::Obj innerObj = [&]
    {
        auto* binding =
            new TestBinding(&state, "Inner",
                            [](lua_State*) -> int { throw LuaBinding::Exception("inner failed"); });
        inner = binding;
        return LuaBinding::Obj(binding);
    }();
    const LuaBinding::Obj outer = Bind("Outer",
                                       [](lua_State* lua) -> int
                                       {
                                           lua_getglobal(lua, "CallsInner");
                                           // The protected call stops Inner's error inside Outer.
                                           // Outer carries on and returns false to the script,
                                           // where an unprotected call would have ended Outer as
                                           // well.
                                           const bool ok = luax_callalert(lua, 0, 0);
                                           lua_pushboolean(lua, ok ? 1 : 0);
                                           return 1;
                                       });
    // The coroutine is only created here and runs further down, so Inner is called first from the
    // main state and then from the coroutine.
    ASSERT_TRUE(
        state.RunString("function CallsInner() Inner() end "
                        "co = coroutine.create(function() Inner() end)"));
    ASSERT_TRUE(state.RunString("assert(Outer() == false)"));
    EXPECT_EQ(alerts.size(), 1u);  // the inner failure, reported by the protected call
    EXPECT_EQ(Tracked::alive, 0);
    // Inner's object goes by unwinding and Outer's by a normal return.
    EXPECT_EQ(Tracked::destroyed, 2);
    // Each call puts back the context it found: Inner's end restores Outer's, and Outer's end
    // restores null.
    EXPECT_EQ(LuaBinding::GetContext(), nullptr);

    ASSERT_TRUE(state.RunString("local ok = coroutine.resume(co) assert(not ok)"));
    ASSERT_EQ(inner->contexts.size(), 2u);
    EXPECT_EQ(inner->contexts[0], state.GetState());
    EXPECT_NE(inner->contexts[1], state.GetState());
    EXPECT_EQ(Velloc::GetLC(inner->contexts[1]), nullptr);  // a coroutine has no Velloc
}

TEST_F(BindingBoundary, TheGlobalLivesAsLongAsTheHandle)
{
    std::vector<std::string> registered;
    std::vector<std::string> cleared;
    state.SetOnRegister([&](const char* name) { registered.emplace_back(name); });
    state.SetOnClear([&](const char* name) { cleared.emplace_back(name); });

    LuaBinding::Obj handle = Bind("Answer",
                                  [](lua_State* lua)
                                  {
                                      lua_pushnumber(lua, 42);
                                      return 1;
                                  });
    {
        // The copy shares the binding, and its end leaves the global in place. Only the Reset of
        // the last handle below removes it.
        const LuaBinding::Obj copy = handle;
        EXPECT_EQ(handle.UseCount(), 2);
    }
    // 'kept' is a second Lua reference to the function, and clearing the global Answer does not
    // touch it.
    ASSERT_TRUE(state.RunString("assert(Answer() == 42) kept = Answer"));
    EXPECT_EQ(registered, std::vector<std::string>{"Answer"});

    handle.Reset();
    EXPECT_EQ(state.GetType("Answer"), LUA_TNIL);
    EXPECT_EQ(cleared, std::vector<std::string>{"Answer"});
    // A Lua copy of the function fails cleanly instead of calling a destroyed binding.
    EXPECT_NE(ErrorOf("kept()").find("function 'Answer' is no longer bound"), std::string::npos);

    // A newer binding of the name is not removed by the older one.
    LuaBinding::Obj first = Bind("Twice", [](lua_State*) { return 0; });
    const LuaBinding::Obj second = Bind("Twice",
                                        [](lua_State* lua)
                                        {
                                            lua_pushliteral(lua, "second");
                                            return 1;
                                        });
    // By now the global holds the second binding's function, so releasing the first must check
    // whose it is before clearing the name.
    first.Reset();
    EXPECT_TRUE(state.RunString("assert(Twice() == 'second')"));
}

TEST_F(BindingBoundary, BindingsMayOutliveTheirState)
{
    LuaBinding::Obj handle;
    {
        Velloc shortLived("short");
        handle = LuaBinding::Obj(new TestBinding(&shortLived, "F", [](lua_State*) { return 0; }));
        EXPECT_EQ(handle.Get()->GetVelloc(), &shortLived);
    }
    // Closing the state has to clear the binding's pointer to it; otherwise the Reset below would
    // work on a destroyed Velloc.
    EXPECT_EQ(handle.Get()->GetVelloc(), nullptr);
    handle.Reset();  // nothing to remove any more
    EXPECT_TRUE(LuaBinding::Obj(nullptr).IsNull());
}

TEST_F(BindingBoundary, CheckArgsMakesAWrongCountAScriptError)
{
    const LuaBinding::Obj two = Bind("TakesTwo", [](lua_State*) { return 0; });
    lua_State* lua = state.GetState();
    // The count is taken from the Lua stack, so it is emptied first. One number is then pushed,
    // which gives "received=1" against the expected 2.
    lua_settop(lua, 0);
    lua_pushnumber(lua, 1);
    try
    {
        two.Get()->CheckArgs(lua, 2);
        ADD_FAILURE() << "no error";
    }
    catch (const LuaBinding::Exception& error)
    {
        EXPECT_STREQ(error.what(),
                     "Invalid number of parameters (expected=2, received=1) in function TakesTwo");
    }
    lua_settop(lua, 0);
    EXPECT_NO_THROW(two.Get()->CheckArgs(lua, 0));
}

// A plain Lua C function with no binding object. luaL_checknumber raises the error itself, so
// Raw_Add(2) fails on its second argument.
int RawAdd(lua_State* lua)
{
    lua_pushnumber(lua, luaL_checknumber(lua, 1) + luaL_checknumber(lua, 2));
    return 1;
}

// A C++ exception from a plain function must also arrive as a script error, so StaticBind cannot
// hand the bare pointer to Lua, which knows nothing of this exception type.
int RawThrows(lua_State*)
{
    throw LuaBinding::Exception("raw refused");
}

TEST_F(BindingBoundary, StaticTablesBindAndClear)
{
    const LuaBinding::StaticBound table[] = {{"Raw_Add", RawAdd}, {"Raw_Throws", RawThrows}};
    LuaBinding::StaticBind(state, table, 2);
    EXPECT_TRUE(state.RunString("assert(Raw_Add(2, 3) == 5)"));
    EXPECT_NE(ErrorOf("Raw_Add(2)").find("bad argument #2"), std::string::npos);
    EXPECT_NE(ErrorOf("Raw_Throws()").find("raw refused"), std::string::npos);
    // Only the rows' own functions are cleared.
    ASSERT_TRUE(state.RunString("Raw_Throws = print"));
    LuaBinding::StaticClear(state, table, 2);
    EXPECT_EQ(state.GetType("Raw_Add"), LUA_TNIL);
    EXPECT_EQ(state.GetType("Raw_Throws"), LUA_TFUNCTION);
}
}  // namespace
