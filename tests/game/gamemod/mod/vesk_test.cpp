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
std::vector<uint8_t> SaveRulesOf(const Vesk& vesk);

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

// A hostile rule ends in a script error with its message and is removed; the other rules and
// the match go on.
TEST_F(TimedRuleTest, HostileRulesFailAloneAndTheMatchGoesOn)
{
    ASSERT_TRUE(Run(R"(
        function Deep() return string.rep('a', 100000):find(string.rep('a?', 100000)) end
        function Exponential() return string.rep('a', 30):match(string.rep('a*', 30) .. 'b') end
        function Endless() while true do end end
        function Fill() local t = {} while true do t[#t + 1] = string.rep('x', 64) .. #t end end
        function Fine() Note('f') end
        Rule_Add(Deep)
        Rule_Add(Exponential)
        Rule_Add(Endless)
        Rule_Add(Fill)
        Rule_Add(Fine)
    )"));
    Step(3);
    EXPECT_EQ(Calls(), "f0,f1,f2");
    EXPECT_EQ(m_vesk.GetRuleCount(), 1u);
    std::string log;
    for (const std::string& line : m_vesk.GetLog())
    {
        log += line + "\n";
    }
    const char* const expected[][2] = {
        {"Deep", "pattern too complex (nested too deeply)"},
        {"Exponential", "pattern too complex (too much backtracking)"},
        {"Endless", "instruction limit exceeded"},
        {"Fill", "not enough memory"},
    };
    for (const auto& rule : expected)
    {
        const std::string line =
            std::string("The rule '") + rule[0] + "' of the scenario script failed: ";
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << rule[0] << "\n" << log;
        const std::string message = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(message.find(rule[1]), std::string::npos) << message;
    }
}

// A state kept full by a script: every later call fails with a script error, the engine's
// own calls and the save go on.
TEST_F(TimedRuleTest, AStateKeptFullFailsItsRulesButNeverTheEngine)
{
    ASSERT_TRUE(Run(R"(
        function Hog() hog = {} while true do hog[#hog + 1] = {} end end
        function Fine() Note('f') end
        Rule_Add(Hog)
        Rule_Add(Fine)
    )"));
    Step(3);
    EXPECT_EQ(m_vesk.GetRuleCount(), 0u);
    const std::vector<uint8_t> saved = SaveRulesOf(m_vesk);
    EXPECT_FALSE(saved.empty());
    EXPECT_FALSE(Run("more = string.rep('x', 100000)"));
    EXPECT_NE(m_vesk.GetState().GetLastError().find("not enough memory"), std::string::npos);
    // Once the script lets go and the garbage is collected, the state runs again.
    EXPECT_TRUE(Run("hog = nil"));
    m_vesk.GetState().DoGarbageCollectionNow(true);
    EXPECT_TRUE(Run("more = string.rep('x', 100000)")) << m_vesk.GetState().GetLastError();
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

std::vector<uint8_t> SaveRulesOf(const Vesk& vesk)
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
    const std::vector<uint8_t> bytes = SaveRulesOf(m_vesk);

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
    const std::vector<uint8_t> bytes = SaveRulesOf(m_vesk);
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
    // An unknown rule kind (before the rule's interval, next step and the 9 bytes of the
    // random generator), and an unknown generator state.
    for (const size_t fromEnd : {size_t{18}, size_t{9}})
    {
        std::vector<uint8_t> damaged = bytes;
        damaged[damaged.size() - fromEnd] = 7;
        World world;
        Vesk reader(world);
        EXPECT_ANY_THROW(LoadRules(reader, damaged)) << fromEnd;
    }
}

// A rule that draws math.random before and after a save: the recorded run, its playback (a
// fresh run of the same match) and the run resumed from the save draw the same numbers.
TEST_F(TimedRuleTest, RandomDrawsAreTheSameInTheRecordingThePlaybackAndTheResume)
{
    constexpr const char* kScript =
        "draws = {} opening = math.random(1000) "
        "function Roll() draws[#draws + 1] = math.random(1000) .. ':' .. math.random() end";
    const auto run = [&](World& world, Vesk& vesk, int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            vesk.Update();
            world.SetTick(world.GetTick() + 1);
        }
        EXPECT_TRUE(vesk.GetState().RunString("joined = table.concat(draws, ',')", false));
        std::string joined;
        vesk.GetState().GetString("joined", joined);
        return joined;
    };
    m_world.SetRandomSeed(77);
    ASSERT_TRUE(Run(kScript));
    ASSERT_TRUE(Run("Rule_Add(Roll)"));
    const std::string beforeSave = run(m_world, m_vesk, 4);
    const std::vector<uint8_t> bytes = SaveRulesOf(m_vesk);
    ASSERT_TRUE(Run("draws = {}"));
    const std::string afterSave = run(m_world, m_vesk, 4);
    ASSERT_NE(beforeSave, afterSave);

    World playbackWorld;
    playbackWorld.SetRandomSeed(77);
    Vesk playback(playbackWorld);
    ASSERT_TRUE(playback.GetState().RunString(kScript, false));
    ASSERT_TRUE(playback.GetState().RunString("Rule_Add(Roll)", false));
    EXPECT_EQ(run(playbackWorld, playback, 4), beforeSave);
    ASSERT_TRUE(playback.GetState().RunString("draws = {}", false));
    EXPECT_EQ(run(playbackWorld, playback, 4), afterSave);

    // The resumed run: the scripts run again (and draw again at their top level) before the
    // rules and the generator come back.
    World resumedWorld;
    resumedWorld.SetRandomSeed(77);
    resumedWorld.SetTick(4);
    Vesk resumed(resumedWorld);
    ASSERT_TRUE(resumed.GetState().RunString(kScript, false));
    LoadRules(resumed, bytes);
    resumed.RestoreRulesAfterLoad();
    EXPECT_EQ(run(resumedWorld, resumed, 4), afterSave);
}

// A save made before the generator was saved loads, and the generator seeds itself from the
// match as a fresh run does.
TEST_F(TimedRuleTest, RuleChunksWithoutTheGeneratorStillLoad)
{
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(64));
    {
        fs::Chunky chunky(stream);
        chunky.WriteDataChunk(fs::ChunkId("VRUL"), 1);
        chunky.GetAdapter().WriteUInt32(0);
        chunky.PopChunk();
    }
    const std::vector<uint8_t> bytes(stream.GetBuffer(),
                                     stream.GetBuffer() + stream.GetBufferLength());
    World world;
    world.SetRandomSeed(5);
    Vesk loaded(world);
    LoadRules(loaded, bytes);
    loaded.RestoreRulesAfterLoad();
    Vesk fresh(world);
    const char* draw = "value = math.random(1000000)";
    ASSERT_TRUE(loaded.GetState().RunString(draw, false));
    ASSERT_TRUE(fresh.GetState().RunString(draw, false));
    double a = 0;
    double b = 0;
    loaded.GetState().GetNumber("value", a);
    fresh.GetState().GetNumber("value", b);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(loaded.GetRandom().IsSeeded());
}
}  // namespace
