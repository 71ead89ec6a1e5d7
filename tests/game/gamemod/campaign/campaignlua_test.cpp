/*
 * Checks the way from C++ into Lua and back, from single calls up to whole files. The lowest layer
 * calls a referenced function and converts its result; the layer above runs a script once and
 * finds the function in the table named after the file; data files run in bare states under a
 * budget. Throughout, a failed call must answer false, leave the output as it was and give the Lua
 * stack back at its old height. The trace handler and the library list are shared by the whole
 * process, so the tests that set them also clear them.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaigndatafile.h"
#include "game/gamemod/campaign/campaignluacall.h"
#include "game/gamemod/campaign/campaignluastate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/campaign/campaigntrace.h"

namespace
{
// A state with the test's functions as globals, and the alerts it reported.
class LuaCallTest : public ::testing::Test
{
protected:
    LuaCallTest()
    {
        m_state.SetOnAlert([this](const char* text) { m_alerts.emplace_back(text); }, false);
    }

    lua_State* Lua() { return m_state.GetState(); }
    // Makes the function from its Lua source by way of the global `f`. The reference is taken at
    // once, because the next call gives `f` another value.
    Velloc::RefFunction Function(const char* source)
    {
        EXPECT_TRUE(m_state.RunString((std::string("f = ") + source).c_str())) << source;
        return m_state.CreateRefFunction("f");
    }
    // Gives -1 for a global that is not set, which the tests use as the sign that a function did
    // not run.
    double Global(const char* name)
    {
        double value = -1.0;
        m_state.GetNumber(name, value);
        return value;
    }

    Velloc m_state{"lua call test", true};
    std::vector<std::string> m_alerts;
};

TEST_F(LuaCallTest, ResultsConvertAsTheCallAsks)
{
    // Each row runs one result through all three conversions. Where a conversion is refused, the
    // row expects the starting value: -1, false or "unchanged".
    struct Case
    {
        const char* result;
        bool intOk;
        int32_t intValue;
        bool boolOk;
        bool boolValue;
        bool textOk;
        const char* text;
    };
    // An integer needs a whole number within 32 bits, so 2.5 and 4294967296 are refused while "7"
    // as text is taken. As a flag every number but 0 is true, even NaN. Text is taken from strings
    // and numbers, not from booleans, tables or nil.
    const Case cases[] = {
        {"3", true, 3, true, true, true, "3"},
        {"2.5", false, -1, true, true, true, "2.5"},
        {"\"7\"", true, 7, true, true, true, "7"},
        {"0", true, 0, true, false, true, "0"},
        {"-2147483648", true, INT32_MIN, true, true, true, "-2147483648"},
        {"4294967296", false, -1, true, true, true, "4294967296"},
        {"0/0", false, -1, true, true, true, "nan"},
        {"false", false, -1, true, false, false, "unchanged"},
        {"\"seven\"", false, -1, false, false, true, "seven"},
        {"{}", false, -1, false, false, false, "unchanged"},
        {"nil", false, -1, false, false, false, "unchanged"},
    };
    for (const Case& c : cases)
    {
        const Velloc::RefFunction f =
            Function((std::string("function() return ") + c.result + " end").c_str());
        // Taken after the function is made, so it measures the three calls alone.
        const int top = lua_gettop(Lua());
        int32_t number = -1;
        bool flag = false;
        std::string text = "unchanged";
        EXPECT_EQ(CallLuaInt(Lua(), f, number), c.intOk) << c.result;
        EXPECT_EQ(number, c.intValue) << c.result;
        EXPECT_EQ(CallLuaBool(Lua(), f, flag), c.boolOk) << c.result;
        EXPECT_EQ(flag, c.boolValue) << c.result;
        EXPECT_EQ(CallLuaText(Lua(), f, text), c.textOk) << c.result;
        if (std::string(c.result) != "0/0")  // NaN's text is the platform's
        {
            EXPECT_EQ(text, c.text) << c.result;
        }
        EXPECT_EQ(lua_gettop(Lua()), top) << c.result;
    }
    // A result that does not convert is an ordinary false and no Lua error, so no row may report
    // an alert.
    EXPECT_TRUE(m_alerts.empty());
}

TEST_F(LuaCallTest, ArgumentsArePushedInOrder)
{
    int32_t number = 0;
    EXPECT_TRUE(CallLuaIntWithFourNumbers(
        Lua(), Function("function(a, b, c, d) return a * 1000 + b * 100 + c * 10 + d end"), 1, 2, 3,
        4, number));
    // Each argument fills its own decimal place, so two swapped arguments would give another
    // number, such as 2134.
    EXPECT_EQ(number, 1234);
    EXPECT_TRUE(CallLuaIntWithNumber(Lua(), Function("function(n) return n * 2 end"), -21, number));
    EXPECT_EQ(number, -42);

    float reward = 0.0f;
    EXPECT_TRUE(CallLuaNumberWithText(Lua(), Function("function(t) return string.len(t) + 0.5 end"),
                                      "abc", reward));
    // The length of "abc" plus 0.5; the value is exact in a float, so a plain comparison will do.
    EXPECT_EQ(reward, 3.5f);
    // A number beyond the float range gives the nearest float limit; the infinities stay.
    EXPECT_TRUE(
        CallLuaNumberWithText(Lua(), Function("function(t) return -1e300 end"), "", reward));
    EXPECT_EQ(reward, -FLT_MAX);
    EXPECT_TRUE(CallLuaNumberWithText(Lua(), Function("function(t) return 1 / 0 end"), "", reward));
    EXPECT_EQ(reward, std::numeric_limits<float>::infinity());
    bool won = false;
    EXPECT_TRUE(
        CallLuaBoolWithText(Lua(), Function("function(t) return t == 'won' end"), "won", won));
    EXPECT_TRUE(won);
    std::string location;
    EXPECT_TRUE(CallLuaTextWithText(Lua(), Function("function(t) return t .. '_loc' end"), "ridge",
                                    location));
    EXPECT_EQ(location, "ridge_loc");
    std::vector<std::string> folders;
    EXPECT_TRUE(
        CallLuaTextList(Lua(), Function("function() return { 'ebps', 3, nil, 'x' } end"), folders));
    // The number 3 becomes text, and the nil ends the list before 'x'.
    EXPECT_EQ(folders, (std::vector<std::string>{"ebps", "3"}));
    // A text is no list: the call fails and the two folders from the call before stay.
    EXPECT_FALSE(CallLuaTextList(Lua(), Function("function() return 'ebps' end"), folders));
    EXPECT_EQ(folders, (std::vector<std::string>{"ebps", "3"}));

    EXPECT_TRUE(CallLuaReference(Lua(), Function("function() called = 1 end")));
    EXPECT_EQ(Global("called"), 1.0);
}

TEST_F(LuaCallTest, AnErrorAnswersFalseWithOneAlert)
{
    const Velloc::RefFunction f = Function("function() error('broken tuning') end");
    const int top = lua_gettop(Lua());
    int32_t number = 5;
    EXPECT_FALSE(CallLuaInt(Lua(), f, number));
    EXPECT_EQ(number, 5);
    EXPECT_EQ(lua_gettop(Lua()), top);
    ASSERT_EQ(m_alerts.size(), 1u);
    // Lua puts the place of the error before the message, so the text is searched for and not
    // compared whole.
    EXPECT_NE(m_alerts[0].find("broken tuning"), std::string::npos);
    EXPECT_FALSE(CallLuaReference(Lua(), f));
    // The second failed call adds its own alert.
    EXPECT_EQ(m_alerts.size(), 2u);
}

TEST_F(LuaCallTest, NoFunctionIsNeverCalled)
{
    // A callable table: calling it would set the flag.
    ASSERT_TRUE(
        m_state.RunString("t = setmetatable({}, { __call = function() called = 1 return 1 end })"));
    lua_getglobal(Lua(), "t");
    // The reference keeps the table alive after it is popped from the stack. It is then passed
    // where a function is expected.
    const Velloc::RefTable table = Velloc::CreateRefTable(Lua(), -1);
    lua_pop(Lua(), 1);
    const int top = lua_gettop(Lua());
    int32_t number = 0;
    EXPECT_FALSE(CallLuaInt(Lua(), table, number));
    EXPECT_FALSE(CallLuaReference(Lua(), table));
    // An empty reference is refused in the same quiet way as the table.
    EXPECT_FALSE(CallLuaInt(Lua(), Velloc::RefFunction(), number));
    // Had the table been called, its __call would have set this to 1.
    EXPECT_EQ(Global("called"), -1.0);
    EXPECT_EQ(lua_gettop(Lua()), top);
    EXPECT_TRUE(m_alerts.empty());
}

TEST_F(LuaCallTest, TextListStopsAtTheFirstNil)
{
    ASSERT_TRUE(m_state.RunString("list = { 'a', 2, nil, 'd' } word = 'a'"));
    lua_getglobal(Lua(), "list");
    lua_getglobal(Lua(), "word");
    std::vector<std::string> texts;
    // `list` was pushed first and so lies at -2, with `word` on top at -1.
    EXPECT_TRUE(ReadLuaTextList(Lua(), -2, texts));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "2"}));
    EXPECT_FALSE(ReadLuaTextList(Lua(), -1, texts));
    // The reader takes nothing off the stack, whether it succeeds or fails; both values are still
    // there for the caller to pop.
    EXPECT_EQ(lua_gettop(Lua()), 2);
    lua_pop(Lua(), 2);
}

// Campaign scripts written into a mounted data folder.
class CampaignLuaStateTest : public ::testing::Test
{
protected:
    static constexpr const char* kMission = "data:campaign/missions/ridge_raid.lua";

    CampaignLuaStateTest()
    {
        EXPECT_TRUE(m_data.IsMounted());
        // The global `runs` goes up each time the file itself is run, and Count reports it. That
        // is how the tests see a second load.
        m_data.Write("campaign/missions/ridge_raid.lua", R"(
runs = (runs or 0) + 1
ridge_raid = {
    Count = function() return runs end,
    Half = function() return 2.5 end,
    Four = function(a, b, c, d) return a + b + c + d end,
    Folders = function() return { "EBPs/Ordovar", "sbps" } end,
    Touch = function() touched = (touched or 0) + 1 end,
    Broken = function() error("no such stratagem") end,
    UsesOs = function() return os.time() end,
    UsesIo = function() return io.open("x") ~= nil end,
    GetImmediateActivationLocation = function() return "ash_ridge" end,
    OnMissionOver = function(result) return result == "won" end,
    Campaign_CalculateExtraDeploymentBound = function(stars) return stars * 2 end,
    Campaign_GenerateMissionRewardXP = function(name) return 0.1 end,
    GetMissionLocation = function(name) return name .. "_location" end,
}
)");
        // The file loads, but no table bears its name, so its functions cannot be found.
        m_data.Write("campaign/missions/other_name.lua",
                     "something_else = { Count = function() return 1 end }");
        // This script and the next fail while they are being loaded, before their own tables are
        // made.
        m_data.Write("campaign/missions/opens_io.lua",
                     "local f = io.open('/etc/hostname') opens_io = {}");
        m_data.Write("campaign/missions/opens_os.lua", "os.execute('true') opens_os = {}");
    }
    // A test's handler refers to a list inside that test, so it must be gone before a later test
    // traces a line.
    ~CampaignLuaStateTest() override { SetCampaignTraceHandler({}); }

    // Goes through the normal call path, which loads the script if need be; the result is how
    // often the file has run.
    int32_t Runs()
    {
        int32_t runs = -1;
        EXPECT_TRUE(CampaignLuaState::CallInt(kMission, m_lua, "Count", runs));
        return runs;
    }

    testsupport::CampaignDataFolder m_data;
    CampaignLuaState m_lua;
};

TEST_F(CampaignLuaStateTest, AScriptRunsOnceWhateverTheCaseOfItsPath)
{
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(Runs(), 1);
    // Answers true because the script is already loaded. The path is compared without letter case,
    // so nothing is run again.
    EXPECT_TRUE(CampaignLuaState::LoadScriptOnce(m_lua, "DATA:Campaign/Missions/RIDGE_RAID.lua"));
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(m_lua.GetLoadedScripts().size(), 1u);
    // The table is looked up by the path's own base name.
    int32_t runs = 0;
    // Loading finds the script, but the lookup then asks for a table RIDGE_RAID. Lua names keep
    // their letter case and the script made ridge_raid, so the call fails.
    EXPECT_FALSE(
        CampaignLuaState::CallInt("DATA:Campaign/Missions/RIDGE_RAID.lua", m_lua, "Count", runs));
}

TEST_F(CampaignLuaStateTest, WrappersConvertOrLeaveTheOutputAlone)
{
    int32_t number = -1;
    // The script answers 2.5, which is no integer; the same function is accepted as a flag below.
    EXPECT_FALSE(CampaignLuaState::CallInt(kMission, m_lua, "Half", number));
    EXPECT_EQ(number, -1);
    EXPECT_TRUE(CampaignLuaState::CallInt4(kMission, m_lua, "Four", 1, 2, 3, 4, number));
    EXPECT_EQ(number, 10);
    EXPECT_TRUE(CampaignLuaState::CalculateExtraDeploymentBound(kMission, m_lua, 3, number));
    EXPECT_EQ(number, 6);

    bool flag = false;
    EXPECT_TRUE(CampaignLuaState::CallBool(kMission, m_lua, "Half", flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(CampaignLuaState::CallOnMissionOver(kMission, m_lua, "won", flag));
    EXPECT_TRUE(flag);
    // The flag is true from the call before, so false here shows that the wrapper wrote its
    // answer.
    EXPECT_TRUE(CampaignLuaState::CallOnMissionOver(kMission, m_lua, "lost", flag));
    EXPECT_FALSE(flag);

    float xp = 0.0f;
    EXPECT_TRUE(CampaignLuaState::GenerateMissionRewardXP(kMission, m_lua, "ridge_raid", xp));
    // Lua holds 0.1 as a double; rounded to float it is the same value as the literal 0.1f, so the
    // comparison can be exact.
    EXPECT_EQ(xp, 0.1f);
    std::string text;
    EXPECT_TRUE(CampaignLuaState::GetImmediateActivationLocation(kMission, m_lua, text));
    EXPECT_EQ(text, "ash_ridge");
    EXPECT_TRUE(CampaignLuaState::GetMissionLocation(kMission, m_lua, "ridge_raid", text));
    EXPECT_EQ(text, "ridge_raid_location");
    std::vector<std::string> folders;
    EXPECT_TRUE(CampaignLuaState::CallTextList(kMission, m_lua, "Folders", folders));
    EXPECT_EQ(folders, (std::vector<std::string>{"EBPs/Ordovar", "sbps"}));

    EXPECT_TRUE(CampaignLuaState::Call(kMission, m_lua, "Touch"));
    double touched = 0.0;
    EXPECT_TRUE(m_lua.GetVelloc().GetNumber("touched", touched));
    EXPECT_EQ(touched, 1.0);
}

TEST_F(CampaignLuaStateTest, FailuresAnswerFalse)
{
    std::vector<std::string> alerts;
    m_lua.GetVelloc().SetOnAlert([&alerts](const char* text) { alerts.emplace_back(text); }, false);
    lua_State* lua = m_lua.GetVelloc().GetState();
    const int top = lua_gettop(lua);
    struct Case
    {
        const char* path;
        const char* function;
        size_t alerts;  // the alerts the call adds
    };
    // An alert comes only from a Lua error or a file that cannot be loaded. A missing function, an
    // empty or null name and a missing table are answered quietly.
    const Case cases[] = {
        {kMission, "Missing", 0},
        {kMission, "Broken", 1},
        {kMission, "UsesOs", 1},
        {kMission, "UsesIo", 1},
        {kMission, "", 0},
        {kMission, nullptr, 0},
        {"", "Count", 0},
        {nullptr, "Count", 0},
        {"data:campaign/missions/absent.lua", "Count", 1},
        {"data:campaign/missions/other_name.lua", "Count", 0},
        {"data:campaign/missions/opens_io.lua", "Count", 1},
        {"data:campaign/missions/opens_os.lua", "Count", 1},
    };
    for (const Case& c : cases)
    {
        const size_t before = alerts.size();
        // The wrong path or name must not touch this value, whichever step fails.
        int32_t number = 77;
        EXPECT_FALSE(CampaignLuaState::CallInt(c.path, m_lua, c.function, number))
            << (c.path ? c.path : "null") << " " << (c.function ? c.function : "null");
        EXPECT_EQ(number, 77);
        EXPECT_EQ(alerts.size() - before, c.alerts)
            << (c.path ? c.path : "null") << " " << (c.function ? c.function : "null");
        // Compared after every row, so an error part of the way through a load or a call cannot
        // leave values on the stack.
        EXPECT_EQ(lua_gettop(lua), top);
    }
    EXPECT_FALSE(CampaignLuaState::Call(kMission, m_lua, "Missing"));
    // The state has neither library at all.
    for (const char* name : {"os", "io"})
    {
        EXPECT_EQ(m_lua.GetVelloc().GetType(name), LUA_TNIL) << name;
    }
}

TEST_F(CampaignLuaStateTest, ImportTakesOnlyPlainNamesBelowTheCampaignFolder)
{
    std::vector<std::string> trace;
    SetCampaignTraceHandler([&trace](const char* line) { trace.emplace_back(line); });
    m_data.Write("campaign/common/shared.lua", "shared_value = 12");
    // Lies in the data root, one folder above the campaign's. It exists, so an import that climbed
    // out would set secret_value.
    m_data.Write("secret.lua", "secret_value = 1");
    Velloc& state = m_lua.GetVelloc();

    EXPECT_TRUE(state.RunString("import('common/shared.lua')", false));
    double value = 0.0;
    EXPECT_TRUE(state.GetNumber("shared_value", value));
    EXPECT_EQ(value, 12.0);

    // Covers parent folders, absolute paths, a prefix and the empty name. The last one is a plain
    // name without a file, which gives the same message.
    const char* refused[] = {"../secret.lua",    "/etc/hostname",           "\\secret.lua",
                             "data:secret.lua",  "common/../../secret.lua", "",
                             "common/absent.lua"};
    for (const char* name : refused)
    {
        // Long brackets keep backslashes as they are; in a quoted Lua string "\s" would be read as
        // an escape.
        const std::string statement = std::string("import([[") + name + "]])";
        EXPECT_FALSE(state.RunString(statement.c_str(), false)) << name;
        const std::string expected = std::string("Unable to import: DATA:Campaign/") + name;
        // The error text is only searched, while the traced line below has to match in full. Both
        // carry the name exactly as the script gave it.
        EXPECT_NE(state.GetLastError().find(expected), std::string::npos) << name;
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), expected);
    }
    EXPECT_EQ(state.GetType("secret_value"), LUA_TNIL);
    EXPECT_FALSE(state.RunString("import()", false));
}

TEST_F(CampaignLuaStateTest, DataFilesAndTheirImportsStayData)
{
    m_data.Write("campaign/common/values.lua", "imported = 3");
    // Uses loadstring, which a data file does not have, so the file that imports this one fails as
    // well.
    m_data.Write("campaign/common/loader.lua", "loaded = loadstring('return 1')");
    m_data.Write("campaign/plain.lua", "import('common/values.lua') plain = imported + 1");
    m_data.Write("campaign/sneaky.lua", "import('common/loader.lua')");
    // An escape character and "Lua" open a precompiled chunk; a data file has to be source text.
    // The length is given explicitly, so all five bytes are written.
    m_data.Write("campaign/binary.lua", std::string("\x1bLua\x51", 5));
    // Never ends by itself, so the load returns only because the file's budget runs out.
    m_data.Write("campaign/spins.lua", "while true do end");
    // Each import runs inside the file's own budget, which it never renews.
    m_data.Write("campaign/imports_forever.lua", "while true do import('common/values.lua') end");

    Velloc plain("", false);
    EXPECT_TRUE(LoadCampaignDataFile(plain, "data:campaign/plain.lua"));
    double value = 0.0;
    EXPECT_TRUE(plain.GetNumber("plain", value));
    // The import runs in the same state, so its 3 is visible to the file, which adds 1.
    EXPECT_EQ(value, 4.0);

    for (const char* path :
         {"data:campaign/sneaky.lua", "data:campaign/binary.lua", "data:campaign/spins.lua",
          "data:campaign/imports_forever.lua", "data:campaign/absent.lua", ""})
    {
        // A new state for each file, so a global left by one cannot affect the check of the next.
        Velloc state("", false);
        EXPECT_FALSE(LoadCampaignDataFile(state, path)) << path;
        EXPECT_EQ(state.GetType("loaded"), LUA_TNIL) << path;
    }
    Velloc state("", false);
    EXPECT_FALSE(LoadCampaignDataFile(state, nullptr));
}

// A stand-in of the campaign's own script library: a constant and one function.
class CampaignLuaStandIn : public LuaLibrary
{
public:
    // Enters itself in the process-wide list under "campaign_lua" and leaves it on destruction. It
    // has to outlive each state that installed it, because the state calls Unregister when it
    // goes.
    CampaignLuaStandIn() { LuaLibMan::AddLibrary("campaign_lua", this); }
    ~CampaignLuaStandIn() override { LuaLibMan::RemLibrary("campaign_lua", this); }
    bool Register(Velloc& state) override
    {
        // A mark in the state that shows the library was installed there.
        state.SetNumber("CAMPAIGN_LUA_TEST", 5);
        ++registrations;
        return true;
    }
    bool Unregister(Velloc& state) override
    {
        ++removals;
        // The base class still does the removal itself; this override only counts it first.
        return LuaLibrary::Unregister(state);
    }
    int registrations = 0;
    int removals = 0;
};

TEST(CampaignLuaStateLibraries, ThePresentLibrariesAreInstalledAndRemoved)
{
    // Made before the state, since the state installs the libraries that are listed at its
    // construction.
    CampaignLuaStandIn library;
    {
        // The inner block ends the state while the library and its counters are still there to be
        // checked.
        CampaignLuaState state;
        double value = 0.0;
        EXPECT_TRUE(state.GetVelloc().GetNumber("CAMPAIGN_LUA_TEST", value));
        EXPECT_EQ(value, 5.0);
        for (const char* name : {"campaign_lua", "table", "string"})
        {
            EXPECT_TRUE(state.GetVelloc().IsLibraryRegistered(name)) << name;
        }
        EXPECT_EQ(state.GetVelloc().GetType("import"), LUA_TFUNCTION);
        // Preparing again installs nothing twice.
        ConfigureCampaignDataState(state.GetVelloc());
        // Still the one registration from the state's construction, though the state was prepared
        // a second time.
        EXPECT_EQ(library.registrations, 1);
    }
    // The end of the state removed the library once.
    EXPECT_EQ(library.removals, 1);
}

TEST(CampaignTrace, TheHandlerGetsEachLineCut)
{
    std::vector<std::string> lines;
    SetCampaignTraceHandler([&lines](const char* line) { lines.emplace_back(line); });
    CampaignTracef("CAMPAIGNSTATE: Awarded %.3f xp to each squad for destroying %s", 12.5,
                   "wargear\\blade");
    // Empty text, and text that begins with a line break as in the next call, does not reach the
    // handler.
    CampaignTracef("%s", "");
    CampaignTracef("\nCampaignManager - dropped");
    // Longer than the limit; the handler gets the first kCampaignTraceMaxLength characters.
    CampaignTracef("%s", std::string(3000, 'x').c_str());
    // An empty handler switches tracing off; the line after it must go nowhere and do no harm.
    SetCampaignTraceHandler({});
    CampaignTracef("CampaignManager - after the handler went");
    // Five lines were traced and two arrived: the formatted one, with 12.5 written as 12.500, and
    // the one that was cut.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "CAMPAIGNSTATE: Awarded 12.500 xp to each squad for destroying "
              "wargear\\blade");
    EXPECT_EQ(lines[1], std::string(kCampaignTraceMaxLength, 'x'));
}
}  // namespace
