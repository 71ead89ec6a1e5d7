// The scenario's timed rules: when they run, removal, failures (logged with the rule's name
// and removed), the sandbox, and their save with the restore by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/mod/vesk.h"

namespace
{
class TimedRuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            Run("calls = {}\nfunction Note(tag) calls[#calls + 1] = tag .. "
                "World_GetGameTicks() end"));
    }
    bool Run(const char* text) { return m_vesk.GetState().RunString(text, false); }
    std::string Error(const char* text)
    {
        return Run(text) ? std::string() : m_vesk.GetState().GetLastError();
    }
    // Steps the world `count` times, the rules running in each step as the game world runs
    // them (before the tick advances).
    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_vesk.Update();
            m_world.SetTick(m_world.GetTick() + 1);
        }
    }
    std::string Calls()
    {
        EXPECT_TRUE(Run("joined = table.concat(calls, ',') calls = {}"));
        std::string joined;
        m_vesk.GetState().GetString("joined", joined);
        return joined;
    }

    World m_world;
    Vesk m_vesk{m_world};
};

TEST_F(TimedRuleTest, IntervalsAndOneShotsRunOnTheirSteps)
{
    ASSERT_TRUE(Run(R"(
        function Every() Note('i') end
        function Once() Note('o') end
        function Now() Note('n') end
        Rule_AddInterval(Every, 0.3)
        Rule_AddOneShot(Once, 0.55)   -- 5 steps: truncated
        Rule_AddOneShot(Now, 0)
        Rule_AddInterval(function() Note('z') end, 0)  -- at least every step
    )"));
    Step(7);
    EXPECT_EQ(Calls(), "n0,z1,z2,i3,z3,z4,o5,z5,i6,z6");
    ASSERT_TRUE(Run("Rule_Remove(Every)"));
    Step(3);
    EXPECT_EQ(Calls(), "z7,z8,z9");
    EXPECT_EQ(m_vesk.GetRuleCount(), 1u);
}

TEST_F(TimedRuleTest, BadTimesAreScriptErrors)
{
    for (const char* text :
         {"Rule_AddOneShot(Note, -1)", "Rule_AddInterval(Note, 1e9)", "Rule_AddInterval(Note, 0/0)",
          "Rule_AddOneShot(Note, 'soon')", "Rule_AddOneShot(nil, 1)"})
    {
        EXPECT_NE(Error(text), "") << text;
    }
    EXPECT_EQ(m_vesk.GetRuleCount(), 0u);
}

TEST_F(TimedRuleTest, AFailingRuleIsLoggedByNameAndRemovedWhileTheOthersGoOn)
{
    ASSERT_TRUE(Run(R"(
        function Broken() error('no such unit') end
        function Endless() while true do end end
        function Fine() Note('f') end
        Rule_AddInterval(Broken, 0.1)
        Rule_Add(Endless)
        Rule_Add(Fine)
    )"));
    Step(2);
    EXPECT_EQ(Calls(), "f0,f1");
    EXPECT_EQ(m_vesk.GetRuleCount(), 1u);
    std::string log;
    for (const std::string& line : m_vesk.GetLog())
    {
        log += line + "\n";
    }
    EXPECT_NE(log.find("The rule 'Broken' of the scenario script failed"), std::string::npos);
    EXPECT_NE(log.find("no such unit"), std::string::npos);
    EXPECT_NE(log.find("stack traceback"), std::string::npos);
    EXPECT_NE(log.find("The rule 'Endless' of the scenario script failed"), std::string::npos);
    EXPECT_NE(log.find("instruction limit"), std::string::npos);
}

TEST_F(TimedRuleTest, TheStateHasNoWayOutAndNoLoader)
{
    ASSERT_TRUE(Run(R"(
        seen = {}
        for _, name in ipairs({'os', 'io', 'debug', 'require', 'package', 'module', 'load',
                               'loadstring', 'loadfile', 'dofile', 'getfenv', 'setfenv',
                               'newproxy'}) do
            if _G[name] ~= nil then seen[#seen + 1] = name end
        end
        joined = table.concat(seen, ',')
    )"));
    std::string joined;
    ASSERT_TRUE(m_vesk.GetState().GetString("joined", joined));
    EXPECT_EQ(joined, "");
}

std::vector<uint8_t> SaveRules(const Vesk& vesk)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(256));
    {
        fs::Chunky chunky(stream);
        vesk.SaveRules(chunky);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

void LoadRules(Vesk& vesk, const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream);
    vesk.LoadRules(chunky);
}

TEST_F(TimedRuleTest, NamedRulesKeepTheirScheduleThroughASave)
{
    ASSERT_TRUE(Run(R"(
        function Later() Note('l') end
        function Missing() end
        NotAFunction = function() end
        Rule_AddOneShot(Later, 0.8)
        Rule_AddInterval(Missing, 1)
        Rule_AddInterval(NotAFunction, 1)
        Rule_Add(function() end)
    )"));
    Step(5);
    const std::vector<uint8_t> bytes = SaveRules(m_vesk);

    // The loaded game: the same tick, the scripts run again (without Missing; NotAFunction is
    // now a number), then the rules come back by name.
    World world;
    for (int i = 0; i < 5; ++i)
    {
        world.SetTick(world.GetTick() + 1);
    }
    Vesk loaded(world);
    ASSERT_TRUE(loaded.GetState().RunString(
        "calls = {} function Later() calls[#calls + 1] = 'l' .. World_GetGameTicks() end "
        "NotAFunction = 3",
        false));
    LoadRules(loaded, bytes);
    EXPECT_TRUE(loaded.HasLoadedRules());
    loaded.RestoreRulesAfterLoad();
    ASSERT_EQ(loaded.GetRuleCount(), 1u);
    EXPECT_EQ(loaded.GetRules()[0].next, 8u);
    EXPECT_EQ(loaded.GetLog().size(), 2u);
    EXPECT_EQ(loaded.GetLog().front(), "'Missing' - Could not restore rule on load!");
    for (int i = 0; i < 4; ++i)
    {
        loaded.Update();
        world.SetTick(world.GetTick() + 1);
    }
    ASSERT_TRUE(loaded.GetState().RunString("joined = table.concat(calls, ',')", false));
    std::string joined;
    loaded.GetState().GetString("joined", joined);
    EXPECT_EQ(joined, "l8");
}

TEST_F(TimedRuleTest, DamagedRuleChunksAreRefused)
{
    ASSERT_TRUE(Run("function Later() end Rule_AddOneShot(Later, 1)"));
    const std::vector<uint8_t> bytes = SaveRules(m_vesk);
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        World world;
        Vesk reader(world);
        EXPECT_ANY_THROW(LoadRules(
            reader,
            std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size))))
            << size;
        EXPECT_FALSE(reader.HasLoadedRules());
    }
    // An unknown rule kind.
    std::vector<uint8_t> kind = bytes;
    kind[kind.size() - 9] = 7;
    World world;
    Vesk reader(world);
    EXPECT_ANY_THROW(LoadRules(reader, kind));
}
}  // namespace
