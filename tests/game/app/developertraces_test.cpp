// The developer trace files exist only in the developer mode and take one line per message.
#include "game/game/src/app/console/developertraces.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "apptestfolder.h"
#include "engine/util/logfile.h"

namespace stdfs = std::filesystem;

namespace
{
class DeveloperTracesTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        m_logs = m_root / "logs";
        stdfs::create_directories(m_logs);
        LogFile::SetLogFolder(m_logs.string() + "/");
    }
    void TearDown() override
    {
        CloseDeveloperTraces();
        LogFile::SetLogFolder("");
        AppTestFolder::TearDown();
    }
    stdfs::path m_logs;
};

TEST_F(DeveloperTracesTest, OutsideTheDeveloperModeNothingIsWritten)
{
    OpenDeveloperTraces(false);
    DeveloperTrace(DeveloperTraceSource::kAI, "AI - dropped");
    EXPECT_TRUE(stdfs::is_empty(m_logs));
}

TEST_F(DeveloperTracesTest, EachSourceWritesLinesToItsOwnFile)
{
    OpenDeveloperTraces(true);
    DeveloperTrace(DeveloperTraceSource::kVesk, "rule fired\n");
    DeveloperTrace(DeveloperTraceSource::kAI, "AI - plan");
    DeveloperTrace(DeveloperTraceSource::kCampaign, "CAMPAIGNSTATE: one");
    DeveloperTrace(DeveloperTraceSource::kCampaign, "CAMPAIGNSTATE: two");
    CloseDeveloperTraces();
    DeveloperTrace(DeveloperTraceSource::kAI, "after the close");

    EXPECT_EQ(ReadFile(m_logs / "VESK-trace.txt"), "rule fired\n");
    EXPECT_EQ(ReadFile(m_logs / "AI-trace.txt"), "AI - plan\n");
    EXPECT_EQ(ReadFile(m_logs / "Campaign-trace.txt"), "CAMPAIGNSTATE: one\nCAMPAIGNSTATE: two\n");
    EXPECT_EQ(ReadFile(m_logs / "Wargear-trace.txt"), "");
    EXPECT_STREQ(GetDeveloperTraceFileName(DeveloperTraceSource::kWargear), "Wargear-trace.txt");
}

// A source may route its texts elsewhere; closing the traces leaves a foreign handler alone.
TEST_F(DeveloperTracesTest, ForeignHandlersStayInstalled)
{
    static int s_calls = 0;
    OpenDeveloperTraces(true);
    SetDeveloperTraceHandler(DeveloperTraceSource::kWargear, [](const char*) { ++s_calls; });
    CloseDeveloperTraces();
    DeveloperTrace(DeveloperTraceSource::kWargear, "x");
    EXPECT_EQ(s_calls, 1);
    SetDeveloperTraceHandler(DeveloperTraceSource::kWargear, nullptr);
}
}  // namespace
