/*
 * Drives the Lua state wrapper through typed globals, tables, iteration, running text and files,
 * references, limits and garbage collection. Every test builds its own state, so globals set in
 * one cannot reach the next. Values go in through setters or a script and are read back through
 * getters or a script's assert. Where a run is meant to fail, GetLastError gives the message, and
 * a false second argument to the run keeps that message away from the alert callback. Several
 * tests compare lua_gettop before and after to show that the Lua stack is left balanced.
 */
#include "engine/velloc/velloc.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/velloc/luax.h"

namespace
{
// Collects what a state prints and alerts, so that a test can count the messages and search them.
// The callbacks hold a pointer to this object: after Attach it must stay at its address, and the
// state must not print or alert once it is gone.
struct Printed
{
    std::vector<std::string> prints;
    std::vector<std::string> alerts;

    void Attach(Velloc& state)
    {
        state.SetOnPrint([this](const char* text) { prints.emplace_back(text); }, false);
        state.SetOnAlert([this](const char* text) { alerts.emplace_back(text); }, false);
    }
};

// The process id keeps test processes that run side by side apart, and a leftover folder of the
// same name is deleted first, so the test starts with an empty one. Callers remove the folder at
// their end.
std::filesystem::path MakeTempFolder(const char* name)
{
    auto folder = std::filesystem::temp_directory_path() /
                  (std::string("afl2_velloc_") + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(Velloc, GlobalsAreReadAndWrittenByType)
{
    Velloc state("globals");
    state.SetNumber("n", 2.5);
    state.SetString("s", "text");
    state.SetBoolean("b", true);
    state.SetString("w", std::u16string(u"gr\u00f6\u00dfe"));
    // Reads n as a script sees it: 2.5 * 2 gives fromlua = 5.0, so a value written by a setter
    // passes through Lua and back.
    ASSERT_TRUE(state.RunString("numstr = '42' fromlua = n * 2"));

    double number = 0;
    EXPECT_TRUE(state.GetNumber("n", number));
    EXPECT_EQ(number, 2.5);
    EXPECT_TRUE(state.GetNumber("fromlua", number));
    EXPECT_EQ(number, 5.0);
    EXPECT_TRUE(state.GetNumber("numstr", number));  // numeric strings are numbers
    EXPECT_EQ(number, 42.0);
    std::string text;
    EXPECT_TRUE(state.GetString("s", text));
    EXPECT_EQ(text, "text");
    EXPECT_TRUE(state.GetString("n", text));  // and numbers are strings
    EXPECT_EQ(text, "2.5");
    std::u16string wide;
    EXPECT_TRUE(state.GetString("w", wide));
    EXPECT_EQ(wide, u"gr\u00f6\u00dfe");
    bool flag = false;
    EXPECT_TRUE(state.GetBoolean("b", flag));
    EXPECT_TRUE(flag);

    // Missing or mistyped: false, output untouched.
    number = 7;
    EXPECT_FALSE(state.GetNumber("missing", number));
    EXPECT_FALSE(state.GetNumber("s", number));
    EXPECT_EQ(number, 7);
    flag = false;
    // GetBoolean is strict about the type, so the number n is refused here, while VellocGetBool
    // below takes a number as a flag.
    EXPECT_FALSE(state.GetBoolean("n", flag));
    EXPECT_EQ(state.GetType("b"), LUA_TBOOLEAN);
    EXPECT_EQ(state.GetType("missing"), LUA_TNIL);

    // Four bytes hold three characters and the terminator: "text" is cut to "tex", and the call
    // still reports success.
    char buffer[4];
    EXPECT_TRUE(state.GetString("s", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "tex");

    int integer = -1;
    EXPECT_FALSE(VellocGetInt(state, "n", integer));  // 2.5 is no int
    EXPECT_TRUE(VellocGetInt(state, "fromlua", integer));
    EXPECT_EQ(integer, 5);
    // 1e12 is a whole number but lies beyond a 32-bit int. The conversion must refuse it and leave
    // the 5 from the call before in place.
    state.SetNumber("big", 1e12);
    EXPECT_FALSE(VellocGetInt(state, "big", integer));
    EXPECT_EQ(integer, 5);
    EXPECT_TRUE(VellocGetBool(state, "fromlua", flag));  // a number counts as a flag
    EXPECT_TRUE(flag);
}

// Named access works on the innermost entered table, so the same GetNumber or SetNumber reads or
// writes a different place after each PushTable and PopTable.
TEST(Velloc, TablesAreEnteredByNameAndIndexAndLeftAgain)
{
    Velloc state("tables");
    ASSERT_TRUE(state.RunString("cfg = { size = 3, list = { {name='a'}, {name='b'} } }"));
    const int top = lua_gettop(state.GetState());

    EXPECT_FALSE(state.PushTable("nothing"));
    EXPECT_FALSE(state.TableExists("nothing"));
    ASSERT_TRUE(state.TableExists("cfg"));
    ASSERT_TRUE(state.PushTable("cfg"));
    double size = 0;
    EXPECT_TRUE(state.GetNumber("size", size));
    EXPECT_EQ(size, 3);
    // A refused push must not add a level: the next line still looks for "list" in cfg.
    EXPECT_FALSE(state.PushTable("size"));  // not a table
    ASSERT_TRUE(state.PushTable("list"));
    EXPECT_EQ(state.CountEntry(), 2);
    // Enters list[2], the table with name = 'b'. The depth is then 3: cfg, list and this entry.
    ASSERT_TRUE(state.PushTable(2));
    std::string name;
    EXPECT_TRUE(state.GetString("name", name));
    EXPECT_EQ(name, "b");
    EXPECT_EQ(state.GetTableDepth(), 3u);
    // Two pops leave the entry and then list, which makes cfg the current table again for the
    // write that follows.
    state.PopTable();
    state.PopTable();
    state.SetNumber("added", 1);  // written into cfg
    state.PopTable();
    state.PopTable();  // one too many: traced, nothing happens
    EXPECT_EQ(lua_gettop(state.GetState()), top);

    // With true as the second argument a missing table is created and entered; without it, as with
    // "nothing" above, the push fails.
    ASSERT_TRUE(state.PushTable("fresh", true));
    state.SetString("k", "v");
    state.PopTable();
    ASSERT_TRUE(state.RunString("assert(fresh.k == 'v' and cfg.added == 1)"));
}

// Lua's own traversal order is unspecified, so a fixed order has to come from the iterator.
TEST(Velloc, IterationVisitsNumberThenStringKeysInOrder)
{
    Velloc state("iterate");
    // Seven entries go in and six are visited, because the key true is neither a number nor a
    // string. Number keys are ordered by value, so 2 comes before 10, although "10" sorts first as
    // text. String keys follow in byte order, which puts "Beta" before "alpha".
    ASSERT_TRUE(
        state.RunString("t = { zeta = 1, [10] = {}, alpha = 'x', [2] = true, [true] = 1,"
                        " [-1.5] = 0, Beta = 2 }"));
    ASSERT_TRUE(state.PushTable("t"));
    std::vector<std::string> names;
    std::vector<int> types;
    for (Velloc::Iterator it = state.IterateBegin(); it != state.IterateEnd(); ++it)
    {
        names.emplace_back(it.GetName());
        types.push_back(it.GetType());
        if (it.IsNumberKey() && it.GetNumberKey() == 10)
        {
            // Enters the visited entry while the iteration is still running and writes to it. The
            // pop in the same step brings t back as the current table before the loop goes on.
            ASSERT_TRUE(state.PushTable(it));
            state.SetNumber("visited", 1);
            state.PopTable();
        }
    }
    state.PopTable();
    EXPECT_EQ(names, (std::vector<std::string>{"-1.5", "2", "10", "Beta", "alpha", "zeta"}));
    // Types are gathered in step with the names, so the third entry, LUA_TTABLE, belongs to key
    // 10.
    EXPECT_EQ(types, (std::vector<int>{LUA_TNUMBER, LUA_TBOOLEAN, LUA_TTABLE, LUA_TNUMBER,
                                       LUA_TSTRING, LUA_TNUMBER}));
    EXPECT_TRUE(state.RunString("assert(t[10].visited == 1)"));
}

TEST(Velloc, RunReportsErrorsWithTracebackOrKeepsThemQuiet)
{
    Velloc state("run");
    Printed out;
    out.Attach(state);
    const int top = lua_gettop(state.GetState());

    // The arguments reach the callback as one text, joined by tabs, with nil and true spelled out.
    EXPECT_TRUE(state.RunString("print('a', 1, nil, true)"));
    ASSERT_EQ(out.prints.size(), 1u);
    EXPECT_EQ(out.prints[0], "a\t1\tnil\ttrue");

    // The error is raised inside a named local function. To show "in function 'f'", the traceback
    // must be taken while f is still on the call stack, before the protected call unwinds it.
    EXPECT_FALSE(state.RunString("local function f() error('deep') end f()"));
    ASSERT_EQ(out.alerts.size(), 1u);
    EXPECT_NE(out.alerts[0].find("deep"), std::string::npos);
    EXPECT_NE(out.alerts[0].find("stack traceback:"), std::string::npos);
    EXPECT_NE(out.alerts[0].find("in function 'f'"), std::string::npos);
    EXPECT_EQ(state.GetLastError(), out.alerts[0]);

    // A syntax error in quiet mode: the alert count stays at 1 from the run before, yet
    // GetLastError has the new message.
    EXPECT_FALSE(state.RunString("this is not lua", false));
    EXPECT_EQ(out.alerts.size(), 1u);
    EXPECT_NE(state.GetLastError().find("'=' expected"), std::string::npos) << state.GetLastError();
    EXPECT_EQ(lua_gettop(state.GetState()), top);
}

// Lua recognizes a precompiled chunk by its first bytes, escape and "Lua". The check has to hold
// for text handed in by the engine as well as for the loaders a script can call itself.
TEST(Velloc, PrecompiledChunksAreNeverLoaded)
{
    Velloc state("binary", true);
    EXPECT_FALSE(state.RunString("\033Lua\x51", false));
    EXPECT_NE(state.GetLastError().find("precompiled chunks are not accepted"), std::string::npos);
    // string.dump yields a real binary chunk inside the script. loadstring gets it as a string,
    // load through a reader function that returns it once and then nil, and both must answer nil
    // with a message. The last assert shows that source text still loads.
    ASSERT_TRUE(state.RunString(
        "local code = string.dump(function() return 1 end)\n"
        "local f, e = loadstring(code)\n"
        "assert(f == nil and e:find('precompiled'))\n"
        "local sent = false\n"
        "local g, e2 = load(function() if sent then return nil end sent = true return code end)\n"
        "assert(g == nil and e2:find('precompiled'))\n"
        "assert(loadstring('return 7')() == 7)"))
        << state.GetLastError();
}

// Does for loadfile and dofile what the previous test does for loaders that read from memory.
TEST(Velloc, FileLoadersTakeSourceTextOnly)
{
    const auto folder = MakeTempFolder("loaders");
    const std::string binary = (folder / "chunk.luac").string();
    const std::string text = (folder / "chunk.lua").string();
    {
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before a script opens the file.
        std::ofstream(text) << "return 7, 8";
    }
    Velloc state("loaders", true);
    state.SetString("binary", binary);
    state.SetString("text", text);
    // A precompiled chunk written by the script itself is refused by both loaders.
    ASSERT_TRUE(
        state.RunString("local code = string.dump(function() return 1 end)\n"
                        "local out = assert(loadfile ~= nil and dofile ~= nil)\n"
                        "binarycode = code"))
        << state.GetLastError();
    std::string code;
    ASSERT_TRUE(state.GetString("binarycode", code));
    {
        // Binary mode writes the dumped bytes without newline translation.
        std::ofstream(binary, std::ios::binary) << code;
    }
    // The two loaders report failure differently: loadfile returns nil and a message, while dofile
    // raises an error and therefore needs pcall. Source text still works, with dofile passing on
    // both results, 7 and 8. A missing file gives nil, and a call without a file name raises.
    EXPECT_TRUE(
        state.RunString("local f, e = loadfile(binary)\n"
                        "assert(f == nil and e:find('precompiled chunks are not accepted'), e)\n"
                        "local ok, e2 = pcall(dofile, binary)\n"
                        "assert(not ok and e2:find('precompiled chunks are not accepted'), e2)\n"
                        "local a, b = dofile(text)\n"
                        "assert(a == 7 and b == 8 and loadfile(text)() == 7)\n"
                        "assert(select(1, loadfile(text .. '.missing')) == nil)\n"
                        "assert(not pcall(loadfile))",
                        false))
        << state.GetLastError();
    std::filesystem::remove_all(folder);
}

TEST(Velloc, RunBudgetStopsEachRunAndStartsAgainForTheNext)
{
    Velloc state("budget", true);
    state.SetRunBudget(200000);
    EXPECT_FALSE(state.RunString("while true do end", false));
    EXPECT_NE(state.GetLastError().find("instruction limit exceeded"), std::string::npos);
    // Every run has the whole budget again; a run that stays within it is not disturbed.
    for (int run = 0; run < 3; ++run)
    {
        // The endless loop above has used up the whole budget, so even these short loops would
        // fail if the count carried over from run to run.
        EXPECT_TRUE(state.RunString("for i = 1, 30000 do end", false)) << state.GetLastError();
    }
    // The budget is kept apart from the explicit limit, which still reads 0, meaning none is set.
    EXPECT_EQ(state.GetInstructionLimit(), 0u);
    // An explicit limit wins over the budget.
    state.SetInstructionLimit(1000000);
    EXPECT_TRUE(state.RunString("for i = 1, 100000 do end", false)) << state.GetLastError();
}

TEST(Velloc, AFullStateFailsTheScriptAndNeverTheEngine)
{
    Velloc state("full", true);
    // Leaves room for 2 MiB (2 << 20 bytes) beyond what the opened libraries already use, so the
    // test does not depend on their size.
    state.SetMemoryLimit(state.GetMemoryUsed() + (2u << 20));
    // A script that keeps what it fills leaves the state at its limit.
    EXPECT_FALSE(state.RunString("hog = {} while true do hog[#hog + 1] = {} end", false));
    EXPECT_NE(state.GetLastError().find("not enough memory"), std::string::npos)
        << state.GetLastError();
    // The engine's own pushes outside a protected call still succeed ...
    for (int i = 0; i < 100; ++i)
    {
        // No protected call surrounds these setters. A memory error raised here would go to Lua's
        // panic function instead of becoming a script error, so the allocations must succeed even
        // with the state at its limit.
        state.SetString(("engine" + std::to_string(i)).c_str(), "value");
    }
    Velloc::RefFunction print = state.CreateRefFunction("print");
    EXPECT_FALSE(print.IsNil());
    // ... and the next script fails with a script error again.
    EXPECT_FALSE(state.RunString("more = string.rep('x', 100000)", false));
    EXPECT_NE(state.GetLastError().find("not enough memory"), std::string::npos)
        << state.GetLastError();
    // Garbage does not count once collected: a state filled with it runs again.
    ASSERT_TRUE(state.RunString("hog = nil", false)) << state.GetLastError();
    // Here t is local, so its tables become garbage once the run fails. The 100000-byte string of
    // the next run fits only if they are collected first, whereas the same request failed above
    // while the global hog held its tables.
    EXPECT_FALSE(state.RunString("local t = {} while true do t[#t + 1] = {} end", false));
    EXPECT_TRUE(state.RunString("kept = string.rep('x', 100000)", false)) << state.GetLastError();
}

// Even a bare state has base functions such as pairs, but the string table appears only after
// registration and is gone again after deregistration.
TEST(Velloc, StandardLibrariesAreOpenedOnRequestAndOsIoDebugNever)
{
    Velloc bare("bare");
    EXPECT_EQ(bare.GetType("string"), LUA_TNIL);
    EXPECT_EQ(bare.GetType("pairs"), LUA_TFUNCTION);
    EXPECT_TRUE(bare.RegisterLibrary(Velloc::STDLIB_STRING));
    EXPECT_TRUE(bare.IsLibraryRegistered(Velloc::STDLIB_STRING));
    EXPECT_EQ(bare.GetType("string"), LUA_TTABLE);
    EXPECT_TRUE(bare.DeRegisterLibrary(Velloc::STDLIB_STRING));
    EXPECT_EQ(bare.GetType("string"), LUA_TNIL);

    Velloc full("full", true);
    for (const char* name : {"string", "table", "math"})
    {
        EXPECT_EQ(full.GetType(name), LUA_TTABLE) << name;
    }
    // These names must be missing even from a state that was built with its libraries.
    for (const char* name : {"os", "io", "debug", "package", "require"})
    {
        EXPECT_EQ(full.GetType(name), LUA_TNIL) << name;
    }
    EXPECT_TRUE(full.PushTable("math"));
    // ClearFunction looks in the current table, so math has to be entered first. The script below
    // confirms that random is gone and pi is still there.
    EXPECT_TRUE(full.ClearFunction("random"));
    EXPECT_FALSE(full.ClearFunction("pi"));  // a number, not a function
    full.PopTable();
    EXPECT_TRUE(full.RunString("assert(math.random == nil and math.pi)"));
}

TEST(Velloc, FilesRunByDiskPathAndByAlias)
{
    const auto folder = MakeTempFolder("files");
    std::ofstream(folder / "script.lua") << "fromfile = 12\n";
    std::ofstream(folder / "broken.lua") << "x = = 1\n";

    Velloc state("files");
    EXPECT_TRUE(state.RunFile((folder / "script.lua").string().c_str()));
    double value = 0;
    EXPECT_TRUE(state.GetNumber("fromfile", value));
    EXPECT_EQ(value, 12);

    ASSERT_TRUE(fs::FilePath::AddAlias("vellocfiles", "test", folder.string(), 0));
    // Resets the global, so that the 12 read below can only come from the second run, the one
    // through the alias.
    state.SetNumber("fromfile", 0);
    EXPECT_TRUE(state.RunFile("vellocfiles:script.lua"));
    EXPECT_TRUE(state.GetNumber("fromfile", value));
    EXPECT_EQ(value, 12);

    EXPECT_FALSE(state.RunFile("vellocfiles:missing.lua", false));
    EXPECT_NE(state.GetLastError().find("cannot open"), std::string::npos);
    // The syntax error is in the first line of the file, so the message must name the file
    // followed by ":1:".
    EXPECT_FALSE(state.RunFile("vellocfiles:broken.lua", false));
    EXPECT_NE(state.GetLastError().find("broken.lua:1:"), std::string::npos)
        << state.GetLastError();
    // The alias is added and removed through static calls and does not belong to the state, so it
    // has to be taken back by hand before its folder goes.
    fs::FilePath::RemoveAlias("vellocfiles");
    std::filesystem::remove_all(folder);
}

TEST(Velloc, ReferencesCallNameAndOutliveNothing)
{
    // Declared outside the block so that it outlives the state it will refer to.
    Velloc::RefFunction survivor;
    {
        Velloc state("refs");
        Printed out;
        out.Attach(state);
        ASSERT_TRUE(
            state.RunString("function Twice(x) return x * 2 end alias = Twice "
                            "function Fails() error('nope') end data = {1}"));
        lua_State* lua = state.GetState();
        const int top = lua_gettop(lua);

        Velloc::RefFunction twice = state.CreateRefFunction("Twice");
        ASSERT_FALSE(twice.IsNil());
        // A function reference to a table or to a missing name comes back nil instead of failing.
        EXPECT_TRUE(state.CreateRefFunction("data").IsNil());
        EXPECT_TRUE(state.CreateRefFunction("missing").IsNil());

        const Velloc::RefFunction copy = twice;  // a reference of its own
        // Resetting the first reference must not release the function for the copy, which is used
        // for the call below.
        twice.Reset();
        luax_getref(lua, copy);
        lua_pushnumber(lua, 21);
        // One argument and one result: the call takes the function and 21 off the stack and leaves
        // 42 on top.
        ASSERT_TRUE(luax_callalert(lua, 1, 1));
        EXPECT_EQ(lua_tonumber(lua, -1), 42);
        lua_settop(lua, top);

        std::string name;
        EXPECT_TRUE(state.GetRefFunctionName(copy, name));
        EXPECT_EQ(name, "Twice");  // the first of "Twice" and "alias" in byte order
        // Three bytes leave room for two characters and the terminator, so "Twice" becomes "Tw".
        char shortName[3];
        EXPECT_TRUE(luax_getrefname(lua, copy, shortName, sizeof(shortName)));
        EXPECT_STREQ(shortName, "Tw");

        // The temporary reference is gone at the end of this statement; the function stays alive
        // because it is now on the Lua stack.
        luax_getref(lua, state.CreateRefFunction("Fails"));
        EXPECT_FALSE(luax_callalert(lua, 0, 0));
        ASSERT_EQ(out.alerts.size(), 1u);
        EXPECT_NE(out.alerts[0].find("nope"), std::string::npos);
        // A failed call leaves neither the function nor its error message behind.
        EXPECT_EQ(lua_gettop(lua), top);

        lua_getglobal(lua, "data");
        // Takes a stack index and leaves the value where it is, hence the pop on the next line.
        const Velloc::RefTable table = Velloc::CreateRefTable(lua, -1);
        lua_pop(lua, 1);
        EXPECT_FALSE(table.IsNil());
        lua_pushnumber(lua, 1);
        EXPECT_TRUE(Velloc::CreateRefTable(lua, -1).IsNil());
        lua_pop(lua, 1);

        // A reference of one state pushes nil on another.
        Velloc other("other");
        luax_getref(other.GetState(), copy);
        EXPECT_TRUE(lua_isnil(other.GetState(), -1));
        lua_pop(other.GetState(), 1);

        survivor = copy;
    }
    EXPECT_TRUE(survivor.IsNil());  // the state closed; releasing does nothing
    survivor.Reset();
}

// GetLC answers for the main thread alone, while FindOwner also leads from a coroutine to its
// state. A Lua state created outside the wrapper has no owner.
TEST(Velloc, GetLCKnowsOnlyTheMainThread)
{
    Velloc state("threads");
    lua_State* lua = state.GetState();
    // The new thread stays on the stack until the end of the test, which keeps it from being
    // collected while its pointer is in use.
    lua_State* coroutine = lua_newthread(lua);
    EXPECT_EQ(Velloc::GetLC(lua), &state);
    EXPECT_EQ(Velloc::GetLC(coroutine), nullptr);
    EXPECT_EQ(Velloc::FindOwner(coroutine), &state);
    lua_State* foreign = luaL_newstate();
    EXPECT_EQ(Velloc::FindOwner(foreign), nullptr);
    lua_close(foreign);
    lua_pop(lua, 1);
}

TEST(Velloc, LimitsStopEndlessLoopsAndMemoryHunger)
{
    Velloc state("limits", true);
    Printed out;
    out.Attach(state);

    state.SetInstructionLimit(100000);
    EXPECT_FALSE(state.RunString("while true do end"));
    EXPECT_NE(state.GetLastError().find("instruction limit exceeded"), std::string::npos);
    // A pcall in the script cannot keep the loop going.
    state.SetInstructionLimit(100000);
    // Each pcall catches the error raised in its inner loop, and the outer loop would then start
    // over. The run ends only if the limit strikes again outside the pcall.
    EXPECT_FALSE(state.RunString("while true do pcall(function() while true do end end) end"));
    state.SetInstructionLimit(0);
    // With the limit at 0, meaning none, 300000 rounds pass, three times the count that was set
    // before.
    EXPECT_TRUE(state.RunString("for i = 1, 300000 do end"));

    state.SetMemoryLimit(state.GetMemoryUsed() + (1u << 20));
    // Each round doubles s: after 20 rounds it has 2^20 bytes, the whole 1 MiB allowance, so the
    // loop fails long before round 40.
    EXPECT_FALSE(state.RunString("local s = 'x' for i = 1, 40 do s = s .. s end"));
    EXPECT_NE(state.GetLastError().find("not enough memory"), std::string::npos)
        << state.GetLastError();
    state.SetMemoryLimit(0);
    state.DoGarbageCollectionNow(true);
    // 2000000 bytes would not have fitted the old allowance, so this shows that the memory limit
    // is lifted.
    EXPECT_TRUE(state.RunString("local s = string.rep('x', 2000000)"));
}
// The step a computer player asks for after each of its turns: skipped while the collector
// rests, the garbage of many turns is still collected and the heap stays within a few times
// what is alive.
TEST(Velloc, StepsBetweenRunsKeepTheHeapBounded)
{
    Velloc state("steps", true);
    ASSERT_TRUE(state.RunString("kept = {} for i = 1, 2000 do kept[i] = {i} end"));
    // A full collection first, so that alive counts the 2000 kept tables and the libraries without
    // garbage from building them.
    state.DoGarbageCollectionNow(true);
    const size_t alive = state.GetMemoryUsed();
    size_t most = 0;
    for (int turn = 0; turn < 400; ++turn)
    {
        // 400 turns drop 200 tables each, 80000 in all against 2000 kept. Without any collection
        // the heap would pass the bound below.
        ASSERT_TRUE(state.RunString("for i = 1, 200 do local t = {i, i + 1} end"));
        // false asks for a step, not the full collection that true requests above. The peak is
        // measured after it, as the heap stands between turns.
        state.DoGarbageCollectionNow(false);
        most = std::max(most, state.GetMemoryUsed());
    }
    EXPECT_LT(most, 4 * alive);
    ASSERT_TRUE(state.RunString("assert(#kept == 2000 and kept[2000][1] == 2000)"));
}
}  // namespace
