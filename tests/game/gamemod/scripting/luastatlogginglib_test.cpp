// The library "statlogging": the match statistics as scripts read them, and the balance log's
// name, refusals and unformatted text.
#include "game/gamemod/scripting/luastatlogginglib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/util/logfile.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/contentmanagement/statlogginginternal.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "support/tempfolder.h"
#include "support/tracelines.h"

namespace
{
using testsupport::TempFolder;
using testsupport::TraceLines;

// Checks the match statistics as Lua sees them and the balance log that scripts can write.
// StartMatch fills the process-wide recorder with fixed numbers, and Number evaluates a Lua
// expression against it. The log tests begin, print to and end a log inside a temporary folder,
// then look at the file itself. Recorder, log folder and library registration are shared state, so
// the fixture resets them around each test.
class StatLoggingLibTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogFile::SetLogFolder(m_logs.Path());
        StatLogging::Instance().Reset();
        ScriptingLibraries::Register();
        ASSERT_TRUE(m_state.RegisterLibrary(LuaStatLoggingLib::kName));
    }
    void TearDown() override
    {
        // The log is closed first, in case a test stopped halfway, so that no open file remains in
        // the temporary folder when it is removed.
        LuaStatLoggingLib::GetBalanceLog().Close();
        m_state.DeRegisterLibrary(LuaStatLoggingLib::kName);
        ScriptingLibraries::Unregister();
        StatLogging::Instance().Reset();
        LogFile::SetLogFolder("");
    }

    // A recorder of `seconds` with two players: 1000 (kills 6, infantry 4, vehicles 1,
    // structures 1) and 1001 (nothing).
    static void StartMatch(int32_t seconds)
    {
        // The match has to be started first, because GetInternal is used right after it without a
        // check.
        StatLogging::Instance().StartMatch();
        StatLoggingInternal& log = *StatLogging::Instance().GetInternal();
        log.elapsedSeconds = seconds;
        PlayerStatsEntry first;
        first.playerId = 1000;
        first.kills = 6;
        first.infantryKilled = 4;
        first.vehiclesKilled = 1;
        first.structuresKilled = 1;
        first.squadsLost = 2;
        first.resourcesGathered.requisition = 150.0f;
        PlayerStatsEntry second;
        second.playerId = 1001;
        // The order of this list decides the index in Stats_PlayerAt: 0 gives 1000 and 1 gives
        // 1001.
        log.players = {first, second};
    }

    double Number(const std::string& expression)
    {
        // No test expects this start value, so a read that fails cannot pass for a correct result.
        double value = -12345.0;
        // RunString reports only success or failure, so the value travels through the Lua global
        // "result".
        EXPECT_TRUE(m_state.RunString(("result = " + expression).c_str(), false))
            << expression << ": " << m_state.GetLastError();
        EXPECT_TRUE(m_state.GetNumber("result", value)) << expression;
        return value;
    }

    // The folder is declared before the Lua state and so is destroyed after it.
    TempFolder m_logs;
    Velloc m_state{"statlogging test"};
};

TEST_F(StatLoggingLibTest, StatisticsReadThroughTheLogger)
{
    // With no match recorded the duration is -1, while the count and the player lookup give 0.
    // None of these is a script error.
    EXPECT_EQ(Number("Stats_TotalDuration()"), -1.0);
    EXPECT_EQ(Number("Stats_PlayerCount()"), 0.0);
    EXPECT_EQ(Number("Stats_PlayerAt(0)"), 0.0);
    StartMatch(42);
    struct Case
    {
        const char* expression;
        double value;
    };
    // Player positions count from 0, so asking at the player count is one past the end and gives
    // 0. Unknown players and unknown blueprints give 0 as well, so a script cannot tell them from
    // a real zero.
    const Case cases[] = {
        {"Stats_TotalDuration()", 42},
        {"Stats_PlayerCount()", 2},
        {"Stats_PlayerAt(1)", 1001},
        {"Stats_PlayerAt(Stats_PlayerCount())", 0},
        {"Stats_KillsTotal(1000)", 6},
        {"Stats_EntitiesKilled(1000)", 6},
        {"Stats_SoldiersKilled(1000)", 4},
        {"Stats_VehiclesKilled(1000)", 1},
        {"Stats_StructuresKilled(1000)", 1},
        {"Stats_TotalSquadsLost(1000)", 2},
        {"Stats_KillsTotal(1001)", 0},
        {"Stats_KillsTotal(77)", 0},  // no entry
        {"Stats_ResGathered(1000).requisition", 150},
        {"Stats_UnitTotalKills(1000, 123456)", 0},  // no such squad blueprint
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Number(c.expression), c.value) << c.expression;
    }
    // The two names must agree for a player with kills, one without and one with no entry at all.
    for (const unsigned long player : {1000ul, 1001ul, 5ul})
    {
        const std::string id = std::to_string(player);
        EXPECT_EQ(Number("Stats_KillsTotal(" + id + ")"),
                  Number("Stats_EntitiesKilled(" + id + ")"));
    }
}

TEST_F(StatLoggingLibTest, BalanceLogIsNamedByDurationAndWritesTextAsGiven)
{
    struct Case
    {
        int32_t seconds;  // -1: no statistics
        const char* prefix;
    };
    // The duration is padded to five characters with the sign included, so 42 becomes 00042 and -1
    // becomes -0001. More text follows the last dash, so only the start of the name is compared.
    const Case cases[] = {{42, "GameStats-test-00042-"}, {-1, "GameStats-test--0001-"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.prefix);
        // Without this reset the second case would still find the 42 seconds of the first.
        StatLogging::Instance().Reset();
        if (c.seconds >= 0)
        {
            StartMatch(c.seconds);
        }
        ASSERT_TRUE(m_state.RunString("Stats_BeginBalanceStatsDump('test')", false))
            << m_state.GetLastError();
        LogFile& log = LuaStatLoggingLib::GetBalanceLog();
        ASSERT_TRUE(log.IsOpened());
        // The path is taken as a copy while the log is open, because the file is read after the
        // script has closed it.
        const std::filesystem::path path = log.GetPath();
        EXPECT_EQ(path.filename().string().rfind(c.prefix, 0), 0u) << path;
        EXPECT_EQ(path.extension(), ".csv");
        // The percent signs must reach the file unchanged, which shows that the text is never used
        // as a format. Nothing is added between prints either, so the only line break is the one
        // the script wrote.
        ASSERT_TRUE(
            m_state.RunString("Stats_BalancePrint('a,%d,%s%n') Stats_BalancePrint('b\\n') "
                              "Stats_EndBalanceStatsDump()",
                              false))
            << m_state.GetLastError();
        EXPECT_FALSE(log.IsOpened());
        EXPECT_EQ(testsupport::ReadFile(path.string()), "a,%d,%s%nb\n");
    }
}

TEST_F(StatLoggingLibTest, BalanceLogNameMustBePlain)
{
    // Separators, drive or stream colons, a parent folder and an empty name could all lead outside
    // the log folder or give no usable name.
    for (const char* name : {"../up", "a/b", "a\\b", "data:x", "C:x", "..", ""})
    {
        SCOPED_TRACE(name);
        // The trace collector must exist before the call so that it catches the refusal.
        TraceLines refused("STATS -- Balance log name '");
        // Handing the name over as a global avoids escaping its backslashes for Lua.
        m_state.SetString("name", name);
        // A refused name is not a Lua error: the script runs on, and the refusal shows in the
        // trace and in the log staying closed.
        ASSERT_TRUE(m_state.RunString("Stats_BeginBalanceStatsDump(name)", false))
            << m_state.GetLastError();
        EXPECT_FALSE(LuaStatLoggingLib::GetBalanceLog().IsOpened());
        EXPECT_EQ(refused.Count("' refused: not a plain file name"), 1u);
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_logs.Path()));
    std::string made;
    // This name is plain but too long, so length is a separate reason for refusal.
    EXPECT_FALSE(LuaStatLoggingLib::MakeBalanceLogName(std::string(250, 'n').c_str(), 1, made));
    EXPECT_TRUE(LuaStatLoggingLib::MakeBalanceLogName("ok", 7, made));
    EXPECT_EQ(made, "GameStats-ok-00007");
}
}  // namespace
