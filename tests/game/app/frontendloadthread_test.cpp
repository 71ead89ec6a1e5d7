// The Flash front end's start: its screens are made on the main thread, the start reason's
// work runs on a loader thread while the frames only poll, the loading screen's list begins
// once the work has finished, and a failed start work leaves the front end unloaded.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "engine/platform/thread.h"
#include "game/game/src/frontend/scaleformfrontend/frontend.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"

namespace
{
class FrontEndStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_trace = dbTrace::AddHandler(
            [this](const char* line)
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                const std::string text = line;
                for (const char* wanted :
                     {"starting fe", "ScaleformFrontEnd - Loading Front End", "starting fe done",
                      "FE -- failed MODSetupCreate",
                      "ScaleformFrontEnd::Process - threaded loading task complete"})
                {
                    if (text.size() >= std::string(wanted).size() &&
                        text.compare(text.size() - std::string(wanted).size(), std::string::npos,
                                     wanted) == 0)
                    {
                        m_seen.push_back(wanted);
                        m_threads.push_back(Plat::GetThreadName());
                        break;
                    }
                }
            });
    }
    void TearDown() override { dbTrace::RemoveHandler(m_trace); }

    // Front-end frames until the start work is done (bounded), then one more.
    static void RunUntilStarted(ScaleformFrontEnd& frontEnd)
    {
        for (int frame = 0; frame < 100000 && frontEnd.IsStarting(); ++frame)
        {
            frontEnd.Update(true, 0.0f);
            std::this_thread::yield();
        }
        frontEnd.Update(true, 0.0f);
    }

    std::mutex m_mutex;  // guards m_seen and m_threads (traces come from the loader thread)
    std::vector<std::string> m_seen;
    std::vector<std::string> m_threads;
    int m_trace = 0;
};

TEST_F(FrontEndStartTest, TheStartWorkRunsOnTheLoaderThreadBeforeTheLoadList)
{
    ScaleformFrontEnd frontEnd;
    ASSERT_TRUE(frontEnd.Start(FESTART_AfterGameStop, nullptr));
    // Start returns once the thread runs; the frames only poll it.
    EXPECT_EQ(frontEnd.GetStartReason(), FESTART_AfterGameStop);
    RunUntilStarted(frontEnd);
    // The loading screen's list began; without an application its mod step fails, and the
    // front end stays on the loading screen (the application would have quit).
    frontEnd.Update(true, 0.0f);
    EXPECT_EQ(frontEnd.GetState(), ScaleformFrontEnd::kStateLoadingScreen);
    EXPECT_FALSE(frontEnd.CanQuit());
    EXPECT_EQ(frontEnd.GetPrecacheCount(), 1);  // reason 2 precaches
    const std::lock_guard<std::mutex> lock(m_mutex);
    EXPECT_EQ(m_seen,
              (std::vector<std::string>{
                  "starting fe", "ScaleformFrontEnd - Loading Front End", "starting fe done",
                  "ScaleformFrontEnd::Process - threaded loading task complete"}));
    ASSERT_EQ(m_threads.size(), 4u);
    EXPECT_NE(m_threads[0], "LoadThread");  // the screens are made on the main thread
    EXPECT_NE(m_threads[1], "LoadThread");
    EXPECT_EQ(m_threads[2], "LoadThread");
    EXPECT_NE(m_threads[3], "LoadThread");  // the result is read on the front end's thread
}

TEST_F(FrontEndStartTest, AFailedStartWorkLeavesTheFrontEndUnloaded)
{
    ScaleformFrontEnd frontEnd;
    // A restart resets the mod setup, and there is none here.
    ASSERT_TRUE(frontEnd.Start(FESTART_Restart, nullptr));
    RunUntilStarted(frontEnd);
    // The application would quit with the work's code; no screen follows.
    EXPECT_EQ(frontEnd.GetState(), ScaleformFrontEnd::kStateNotLoaded);
    EXPECT_EQ(frontEnd.GetPendingAction(), ScaleformFrontEnd::kActionNone);
    EXPECT_EQ(frontEnd.GetPrecacheCount(), 0);
    const std::lock_guard<std::mutex> lock(m_mutex);
    EXPECT_EQ(m_seen, (std::vector<std::string>{
                          "starting fe", "ScaleformFrontEnd - Loading Front End",
                          "FE -- failed MODSetupCreate",
                          "ScaleformFrontEnd::Process - threaded loading task complete"}));
}

TEST_F(FrontEndStartTest, ShuttingDownWhileStartingWaitsForTheWork)
{
    ScaleformFrontEnd frontEnd;
    ASSERT_TRUE(frontEnd.Start(FESTART_First, nullptr));
    frontEnd.Shutdown(FESHUTDOWN_Quit);
    EXPECT_EQ(frontEnd.GetState(), ScaleformFrontEnd::kStateNotLoaded);
    EXPECT_FALSE(frontEnd.IsStarting());
    const std::lock_guard<std::mutex> lock(m_mutex);
    ASSERT_FALSE(m_seen.empty());
    EXPECT_EQ(m_seen.back(), "starting fe done");  // the work ran to its end
}
}  // namespace
