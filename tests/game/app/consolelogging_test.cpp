// The console's Lua timers and named logs over the global Lua state and a virtual clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "engine/util/logfile.h"
#include "engine/velloc/globallua.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/console/consolelogging.h"
#include "support/tempfolder.h"

namespace
{
class ConsoleLoggingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Plat::Time::SetClock(&m_clock);
        ASSERT_TRUE(GlobalLua::Initialize());
        MTGlobalLua::ScopedState state;
        m_logging.Bind(*state.Get());
        Run("runs = {}");
    }
    void TearDown() override
    {
        m_logging.Unbind();
        GlobalLua::Shutdown();
        Plat::Time::SetClock(nullptr);
    }

    static void Run(const char* text) { ASSERT_TRUE(MTGlobalLua::RunString(text, false)) << text; }
    static double Number(const char* expression)
    {
        MTGlobalLua::ScopedState state;
        const std::string text = std::string("result = ") + expression;
        EXPECT_TRUE(state->RunString(text.c_str(), false));
        double value = -1.0;
        EXPECT_TRUE(state->GetNumber("result", value));
        return value;
    }
    void Advance(int milliseconds) { m_clock.Advance(int64_t{milliseconds} * 1000); }

    Plat::VirtualClock m_clock{1'000'000};
    ConsoleLogging m_logging;
};
}  // namespace

TEST_F(ConsoleLoggingTest, TimersRunWhenDueOnceRepeatedOrEveryUpdate)
{
    Run("function count(name) runs[name] = (runs[name] or 0) + 1 end");
    Run("timer_addonce('count(\"once\")', 0.5)");
    Run("timer_add('count(\"every\")', 0.25)");
    Run("timer_addframe('count(\"frame\")')");
    m_logging.UpdateTimers();
    Advance(499);
    m_logging.UpdateTimers();
    EXPECT_EQ(Number("runs.once or 0"), 0);
    EXPECT_EQ(Number("runs.every or 0"), 1);
    Advance(1);
    m_logging.UpdateTimers();
    Advance(1000);
    m_logging.UpdateTimers();
    EXPECT_EQ(Number("runs.once"), 1);
    EXPECT_EQ(Number("runs.frame"), 4);
    // A repeating timer that fell behind runs once per update and catches up by one interval.
    EXPECT_EQ(Number("runs.every"), 3);
    EXPECT_EQ(m_logging.GetTimers().size(), 2u);
}

TEST_F(ConsoleLoggingTest, DeleteFinishesOnlyTheFirstOfSharedCommands)
{
    Run("n = 0");
    Run("timer_addframe('n = n + 1') timer_addframe('n = n + 1')");
    Run("timer_del('n = n + 1')");
    m_logging.UpdateTimers();
    EXPECT_EQ(Number("n"), 1);
    EXPECT_EQ(m_logging.GetTimers().size(), 1u);
}

TEST_F(ConsoleLoggingTest, TimerAddedByARunningTimerWaitsForTheNextUpdate)
{
    Run("n = 0");
    Run("timer_addonce(\"timer_addframe('n = n + 1')\", 0)");
    m_logging.UpdateTimers();
    EXPECT_EQ(Number("n"), 0);
    m_logging.UpdateTimers();
    EXPECT_EQ(Number("n"), 1);
}

// The timers count 64-bit milliseconds: a timer set before the 32-bit millisecond clock wraps
// (after 49.7 days) runs when due after it, and one of 30 days waits its whole delay.
TEST_F(ConsoleLoggingTest, TimersOutlastTheWrapOfA32BitClock)
{
    Run("n = 0 m = 0");
    Advance(static_cast<int>(0xFFFFFFFFu / 2u));
    Advance(static_cast<int>(0xFFFFFFFFu / 2u) - 1'000 - 1'000'000 / 1000);
    Run("timer_addonce('n = n + 1', 2)");
    Run("timer_addonce('m = m + 1', 2592000)");
    Advance(1'500);  // the 32-bit clock wraps here
    m_logging.UpdateTimers();
    EXPECT_EQ(Number("n"), 0);
    Advance(500);
    m_logging.UpdateTimers();
    EXPECT_EQ(Number("n"), 1);
    for (int day = 0; day < 29; ++day)
    {
        Advance(86'400'000);
        m_logging.UpdateTimers();
    }
    EXPECT_EQ(Number("m"), 0);
    Advance(86'400'000);
    m_logging.UpdateTimers();
    EXPECT_EQ(Number("m"), 1);
}

TEST_F(ConsoleLoggingTest, InvalidArgumentsAddNothing)
{
    const std::string tooLong(257, 'x');
    const std::string longest(256, 'y');
    m_logging.AddTimer("", 1.0f);
    m_logging.AddTimer("n = 1", -1.0f);
    m_logging.AddTimerOnce(tooLong.c_str(), 1.0f);
    EXPECT_TRUE(m_logging.GetTimers().empty());
    m_logging.AddTimerOnce(longest.c_str(), 1.0f);
    ASSERT_EQ(m_logging.GetTimers().size(), 1u);
    EXPECT_EQ(m_logging.GetTimers()[0].command.size(), ConsoleLogging::kMaxCommandLength);
}

TEST(ConsoleLoggingLogs, LogNamesIgnoreCase)
{
    testsupport::TempFolder folder;
    LogFile::SetLogFolder(folder.Path());
    {
        ConsoleLogging logging;
        logging.LogPrintTo("Match", "one ");
        logging.LogPrintTo("MATCH", "two");
    }
    LogFile::SetLogFolder("");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    {
        files.push_back(entry.path().string());
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(testsupport::ReadFile(files[0]).find("one two"), std::string::npos);
}
