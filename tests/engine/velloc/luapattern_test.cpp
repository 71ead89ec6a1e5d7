/*
 * Compares the engine's pattern functions with those of the stock Lua library and checks the
 * bounds set on them. Evaluate runs an expression in a given state and flattens its results or its
 * error into one string, so the same expression can run in a Velloc and in a plain Lua state and
 * the two texts be compared. The first two tests ask for equal text. The last asks that runaway
 * patterns end in a script error and leave the state usable.
 */
#include "engine/velloc/luapattern.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/velloc/velloc.h"

namespace
{
// Runs `return <expression>` and joins every result (or the error text) with '|'.
std::string Evaluate(lua_State* lua, const std::string& expression)
{
    // Remembered so that the stack is put back to the same height whether the chunk succeeds or
    // fails.
    const int top = lua_gettop(lua);
    std::string out;
    // The first field is pcall's status, so finding 'o w' in 'hello world' gives "true|5|7" and an
    // error gives "false|message". table.maxn is used because # is unreliable when results contain
    // nil. Trailing nils are not counted, so a search that finds nothing gives just "true".
    const std::string chunk = "local r = {pcall(function() return " + expression +
                              " end)} local t = {} for i = 1, table.maxn(r) do t[i] = "
                              "tostring(r[i]) end return table.concat(t, '|')";
    // A chunk that fails to load is not called; in both failures the message is on top of the
    // stack.
    if (luaL_loadstring(lua, chunk.c_str()) != 0 || lua_pcall(lua, 0, 1, 0) != 0)
    {
        out = std::string("(chunk failed) ") + lua_tostring(lua, -1);
    }
    else
    {
        out = lua_tostring(lua, -1);
    }
    lua_settop(lua, top);
    return out;
}

// Patterns small enough for the library's own matcher: ours must give what it gives,
// results and error messages alike.
const char* const kSameAsTheLibrary[] = {
    "string.find('hello world', 'o w')",
    "string.find('hello world', 'o', 6)",
    "string.find('hello', 'l', -2)",
    "string.find('hello', '', 10)",
    "string.find('hello', 'xyz', -100)",
    "string.find('a.b', '.', 1, true)",
    "string.find('a+b', '+', 1, true)",
    "string.find('key = value', '(%w+)%s*=%s*(%w+)')",
    "string.find('abc', '()b()')",
    "string.find('  x', '^%s*')",
    "string.find('xabc', '^abc')",
    "string.find('abc', 'c$')",
    "string.find('a$c', '$c')",
    "string.match('2024-05-06', '(%d+)-(%d+)-(%d+)')",
    "string.match('THE (quick) fox', '%((%a+)%)')",
    "string.match('f(a(b)c)d', '%b()')",
    "string.match('THE quick', '%f[%a]%a+', 4)",
    "string.match('hello', '.-l')",
    "string.match('hello', '.*l')",
    "string.match('hello', 'x?h+e?l-')",
    "string.match('aXb', '[%u]')",
    "string.match('a]b', '[]]')",
    "string.match('a-b', '[a%-]+')",
    "string.match('abc123', '[^%d]+')",
    "string.match('z0y', '[0-9x-z]+')",
    "string.match('abab', '(ab)%1')",
    "string.match('a\\0b', '%z')",
    "string.match('\\1\\127 !~', '%c+')",
    "string.match('Hi there', '%S+%s%P+')",
    "string.match('0x1F', '0x(%x+)')",
    "string.match('abc', '()')",
    "string.match('abc', 'b', -1)",
    "string.gsub('hello world', 'o', '0')",
    "string.gsub('hello world', '(%w+)', '<%1>')",
    "string.gsub('hello', '', '-')",
    "string.gsub('abc', '%w', '%0%0', 2)",
    "string.gsub('abc', '^a', 'A')",
    "string.gsub('a b', '%s', '%%')",
    "string.gsub('x = 1, y = 2', '(%w+) = (%w+)', '%2 = %1')",
    "string.gsub('$name is $age', '%$(%w+)', {name = 'Ann', age = 3})",
    "string.gsub('abc', '%w', function(c) if c ~= 'b' then return c:upper() end end)",
    "string.gsub('abc', '()', function(p) return p end)",
    "string.gsub('abc', 'b', 7)",
    "string.gsub('abc', '(b)', '%2')",
    "string.gsub('abc', 'b', {b = true})",
    "string.gsub('abc', 'b', false)",
    "select('#', string.gsub('abc', 'x', 'y'))",
    "string.find('abc', '[a')",
    "string.find('abc', 'a%')",
    "string.find('abc', '(a')",
    "string.find('abc', 'a)')",
    "string.find('abc', '%1')",
    "string.find('abc', '%b')",
    "string.find('abc', '%fx')",
    "string.find('abc', '(()' .. string.rep('(a)', 31) .. ')')",
    "string.find('abc', string.rep('()', 33))",
    "string.find()",
    "('x'):rep(3):find('xx', 2)",
    "string.rep('ab', 3)",
    "string.rep('ab', 0)",
    "string.rep('ab', -2)",
    "string.rep('', 5)",
    "string.rep('ab', 2.7)",
    "string.rep()",
};

TEST(LuaPattern, GivesWhatTheLibraryGivesOnOrdinaryPatterns)
{
    Velloc state("patterns", true);
    lua_State* library = luaL_newstate();
    // The reference state needs the stock libraries both for the functions compared and for the
    // pcall, tostring and table calls in Evaluate's own chunk.
    luaL_openlibs(library);
    for (const char* expression : kSameAsTheLibrary)
    {
        // Both states get the same chunk text, so a position inside an error message is the same
        // too and messages can be compared whole.
        EXPECT_EQ(Evaluate(state.GetState(), expression), Evaluate(library, expression))
            << expression;
    }
    lua_close(library);
}

TEST(LuaPattern, GmatchWalksLikeTheLibrary)
{
    // The second loop counts empty matches: 'x*' matches nothing before each letter and at the
    // end, so the walk must step forward by itself or it would never finish. The third has a caret
    // in the pattern, which must mean what it means to the library's gmatch.
    const char* const loops[] = {
        "local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do t[#t+1] = k .. v "
        "end return table.concat(t, ',')",
        "local n = 0 for w in ('abc'):gmatch('x*') do n = n + 1 end return n",
        "local t = {} for p in ('^a^b'):gmatch('^%a') do t[#t+1] = p end return "
        "table.concat(t)",
    };
    Velloc state("gmatch", true);
    lua_State* library = luaL_newstate();
    luaL_openlibs(library);
    for (const char* loop : loops)
    {
        // Evaluate puts 'return' before its text, so the statements are wrapped in a function that
        // is called on the spot.
        const std::string expression = "(function() " + std::string(loop) + " end)()";
        EXPECT_EQ(Evaluate(state.GetState(), expression), Evaluate(library, expression)) << loop;
    }
    lua_close(library);
}

// What would overflow the stack or run for hours ends in a script error with a message.
TEST(LuaPattern, DeepAndBacktrackingPatternsAreScriptErrors)
{
    // Two bounds are told apart. Long chains of items go too deep before time matters. Short ones
    // stay shallow but have too many ways to fail: 26 'a*' items over 26 letters can be placed in
    // C(52, 26), about 5e14, ways from the first letter alone.
    const struct
    {
        const char* expression;
        // Null marks a pattern that must succeed: twenty nested captures are within the bounds.
        const char* error;
    } cases[] = {
        {"string.rep('a', 100000):find(string.rep('a?', 100000))", "nested too deeply"},
        {"string.match(string.rep('a', 10), string.rep('(a?', 20) .. string.rep(')', 20))",
         nullptr},
        {"string.rep('a', 300):find(string.rep('a*', 300) .. 'b')", "nested too deeply"},
        {"string.rep('a', 40):find(string.rep('a-', 40) .. 'b')", "too much backtracking"},
        {"string.rep('a', 26):match(string.rep('a*', 26) .. 'b')", "too much backtracking"},
        {"string.gsub(string.rep('a', 30), string.rep('a*', 30) .. 'b', '')",
         "too much backtracking"},
        {"(function() for m in string.rep('a', 30):gmatch(string.rep('a*', 30) .. 'b') do end "
         "end)()",
         "too much backtracking"},
    };
    Velloc state("bounds", true);
    for (const auto& entry : cases)
    {
        const std::string result = Evaluate(state.GetState(), entry.expression);
        if (entry.error == nullptr)
        {
            // Searching backwards from position 0 can match only at the start, so this is a test
            // for a prefix.
            EXPECT_EQ(result.rfind("true", 0), 0u) << entry.expression << ": " << result;
            continue;
        }
        EXPECT_EQ(result.rfind("false|", 0), 0u) << entry.expression << ": " << result;
        EXPECT_NE(result.find(entry.error), std::string::npos)
            << entry.expression << ": " << result;
    }
    // An empty text repeated is made at once, a huge result fails under the memory limit.
    EXPECT_EQ(Evaluate(state.GetState(), "#string.rep('', 2147483647)"), "true|0");
    // Leaves 4 MB above what is in use now: enough for the chunk itself, far too little for a
    // result of 2147483647 bytes.
    state.SetMemoryLimit(state.GetMemoryUsed() + (4u << 20));
    EXPECT_NE(Evaluate(state.GetState(), "string.rep('x', 2147483647)").find("not enough memory"),
              std::string::npos);
    // The last check must not run under the tight limit.
    state.SetMemoryLimit(0);
    // The state goes on working.
    EXPECT_EQ(Evaluate(state.GetState(), "('ok'):match('%a+')"), "true|ok");
}
}  // namespace
