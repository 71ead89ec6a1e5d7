/*
 * Checks the program-wide Lua state: its life between Initialize and Shutdown, its limits, the
 * installing of libraries and its use by several threads. The fixture makes the state before each
 * test and shuts it down afterwards. A test may also shut it down or restart it itself, so
 * Shutdown has to accept a state that is already gone. Shared work goes through MTGlobalLua, whose
 * scoped state holds the mutex for as long as the object lives.
 */
#include "engine/velloc/globallua.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/platform/options.h"
#include "engine/velloc/luabinding.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"

namespace
{
class GlobalLuaTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a state.
    void SetUp() override { ASSERT_TRUE(GlobalLua::Initialize()); }
    void TearDown() override { GlobalLua::Shutdown(); }
};

// Counts calls from Lua; its binding holds no state of its own.
class CallCounter : public LuaBinding::ObjInternalBase
{
public:
    using ObjInternalBase::ObjInternalBase;
    int Call(lua_State*) override
    {
        ++calls;  // runs under the global state's mutex
        return 0;
    }
    int calls = 0;
};

TEST_F(GlobalLuaTest, TheStateExistsBetweenInitializeAndShutdown)
{
    Velloc* state = GlobalLua::GetState();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(GlobalLua::Initialize());  // a second call keeps the state
    EXPECT_EQ(GlobalLua::GetState(), state);
    EXPECT_EQ(state->GetType("string"), LUA_TTABLE);
    // Bindings and scoped states exclude one another only if both lock the same mutex object, so
    // the addresses are compared.
    EXPECT_EQ(&MTGlobalLua::GetMutex(), &LuaBinding::GetMutex());

    // TearDown calls Shutdown once more after this one. Until then the calls below must report
    // failure instead of using a state that no longer exists.
    GlobalLua::Shutdown();
    EXPECT_EQ(GlobalLua::GetState(), nullptr);
    EXPECT_FALSE(MTGlobalLua::GetScopedState());
    EXPECT_FALSE(MTGlobalLua::RunString("x = 1", false));
    EXPECT_FALSE(MTGlobalLua::RegisterLibrary("anything"));
}

// Console lines, exec files and set-up scripts run here: a runaway one is a script error.
TEST_F(GlobalLuaTest, HostileTextIsAScriptErrorAndTheStateGoesOn)
{
    // Each text exhausts a different resource: instructions, pattern depth, backtracking and
    // memory. In the third, thirty greedy items share thirty letters and no 'b' follows, so a
    // plain matcher would try every way of dividing them.
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"while true do end", "instruction limit exceeded"},
        {"string.rep('a', 100000):find(string.rep('a?', 100000))", "pattern too complex"},
        {"string.rep('a', 30):find(string.rep('a*', 30) .. 'b')", "pattern too complex"},
        {"local t = {} while true do t[#t + 1] = string.rep('x', 4096) .. #t end",
         "not enough memory"},
    };
    const char* const options[] = {"afl2", "-luaMemoryLimitMB", "8", "-luaInstructionBudget",
                                   "5000000"};
    // The options are set before the state is made again, and the two checks after Initialize show
    // that the new state took them: 8 MB is 8 << 20 = 8388608 bytes.
    Plat::Options::SetCommandLine(5, options);
    GlobalLua::Shutdown();
    ASSERT_TRUE(GlobalLua::Initialize());
    Velloc* state = GlobalLua::GetState();
    EXPECT_EQ(state->GetMemoryLimit(), size_t{8} << 20);
    EXPECT_EQ(state->GetRunBudget(), 5000000u);
    for (const auto& entry : cases)
    {
        EXPECT_FALSE(MTGlobalLua::RunString(entry.text, false)) << entry.text;
        EXPECT_NE(state->GetLastError().find(entry.error), std::string::npos)
            << entry.text << ": " << state->GetLastError();
        // Run after each failure, so a spent budget or a full heap must not carry over into the
        // next script.
        EXPECT_TRUE(MTGlobalLua::RunString("after = 1 + 1", false)) << state->GetLastError();
    }
    // The command line is set through a static call and could outlast this test. Restarting
    // without the two options also shows the default limits.
    const char* const none[] = {"afl2"};
    Plat::Options::SetCommandLine(1, none);
    GlobalLua::Shutdown();
    ASSERT_TRUE(GlobalLua::Initialize());
    EXPECT_EQ(GlobalLua::GetState()->GetRunBudget(), GlobalLua::kRunBudget);
    EXPECT_EQ(GlobalLua::GetState()->GetMemoryLimit(), GlobalLua::kMemoryLimit);
}

TEST_F(GlobalLuaTest, LibrariesAreInstalledUnderTheLock)
{
    // The object enters its name on construction and removes it on destruction, so it has to
    // outlive its installation. That is why DeRegisterLibrary comes before the end of the test.
    class Library : public LuaLibrary
    {
    public:
        Library() { LuaLibMan::AddLibrary("test_global_library", this); }
        ~Library() override { LuaLibMan::RemLibrary("test_global_library", this); }
        bool Register(Velloc& state) override
        {
            state.SetNumber("GLOBAL_LIBRARY", 1);
            return true;
        }
    } library;
    EXPECT_TRUE(MTGlobalLua::RegisterLibrary("test_global_library"));
    EXPECT_TRUE(MTGlobalLua::RunString("assert(GLOBAL_LIBRARY == 1)", true));
    EXPECT_TRUE(MTGlobalLua::DeRegisterLibrary("test_global_library"));
}

TEST_F(GlobalLuaTest, ManyThreadsShareTheStateUnderTheMutex)
{
    // The raw pointer is kept to read the count at the end; the handle keeps the binding alive
    // until then.
    auto* counter = new CallCounter(GlobalLua::GetState(), "CountCall");
    LuaBinding::Obj handle;
    {
        // The inner block gives the mutex back before the threads start. Held across the joins
        // below, it would block the workers for good.
        const MTGlobalLua::ScopedState state = MTGlobalLua::GetScopedState();
        handle = LuaBinding::Obj(counter);
        ASSERT_TRUE(state->RunString("total = 0"));
    }
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            []
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    // Held for the whole round, because reading total and writing it back are two
                    // separate steps and another thread's addition between them would be lost.
                    const MTGlobalLua::ScopedState state = MTGlobalLua::GetScopedState();
                    // The mutex is recursive: nested holders on one thread do not block.
                    EXPECT_TRUE(MTGlobalLua::RunString("total = total + 1 CountCall()", true));
                    double total = 0;
                    state->GetNumber("total", total);
                    state->SetNumber("total", total + 1);
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    const MTGlobalLua::ScopedState state = MTGlobalLua::GetScopedState();
    double total = 0;
    ASSERT_TRUE(state->GetNumber("total", total));
    // Each round adds one in the script and one from C++, so 8 threads of 200 rounds give 3200,
    // while CountCall runs 1600 times.
    EXPECT_EQ(total, 2.0 * kThreads * kRounds);
    EXPECT_EQ(counter->calls, kThreads * kRounds);
}
}  // namespace
