/*
 * Tests the window state, message pump and message boxes without user input: the tests supply the
 * pump and the answers themselves. The state is global, so the fixture sets it up and shuts it
 * down around each test.
 */
#include "engine/platform/window.h"

#include <gtest/gtest.h>

#include "engine/platform/testsupport.h"

namespace
{
class Window : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Plat::Window::Setup(nullptr)); }
    void TearDown() override { Plat::Window::Shutdown(); }
};

TEST_F(Window, PumpActivatesTheWindowAfterSomeMessages)
{
    EXPECT_TRUE(Plat::Window::IsActive());
    Plat::Window::SetActive(false);
    int pumps = 0;
    Plat::Window::SetMessagePump(
        [&pumps]
        {
            if (++pumps == 3)
            {
                Plat::Window::SetActive(true);
            }
        });
    int waited = 0;
    // The third ProcessMessages call runs the pump that activates the window, so the loop ends
    // with waited at 3. The limit of 100 ends the loop should activation never come.
    while (!Plat::Window::IsActive() && waited < 100)
    {
        Plat::Window::ProcessMessages();
        ++waited;
    }
    EXPECT_EQ(waited, 3);
    EXPECT_EQ(pumps, 3);
}

TEST_F(Window, PumpMayReplaceItself)
{
    int calls = 0;
    Plat::Window::SetMessagePump(
        [&calls]
        {
            ++calls;
            // The pump is replaced while it is still running, and the new one serves from the next
            // call on: 1 + 10 = 11.
            Plat::Window::SetMessagePump([&calls] { calls += 10; });
        });
    Plat::Window::ProcessMessages();
    Plat::Window::ProcessMessages();
    EXPECT_EQ(calls, 11);
    Plat::Window::SetMessagePump(nullptr);
    Plat::Window::ProcessMessages();
    EXPECT_EQ(calls, 11);
}

TEST_F(Window, ShutdownRequestAndSize)
{
    EXPECT_FALSE(Plat::Window::ShutdownRequested());
    Plat::Window::RequestShutdown();
    EXPECT_TRUE(Plat::Window::ShutdownRequested());

    EXPECT_EQ(Plat::Window::GetWidth(), 1280);
    EXPECT_EQ(Plat::Window::GetHeight(), 720);
    EXPECT_FLOAT_EQ(Plat::Window::GetAspectRatio(), 1280.0f / 720.0f);
    EXPECT_TRUE(Plat::Window::SetClientSize(1024, 768));
    // A zero height is refused and changes nothing, so the width below is still 1024 and not 800.
    EXPECT_FALSE(Plat::Window::SetClientSize(800, 0));
    EXPECT_EQ(Plat::Window::GetWidth(), 1024);
    EXPECT_FLOAT_EQ(Plat::Window::GetAspectRatio(), 4.0f / 3.0f);

    // Shutting down clears the request and restores the default size. TearDown calls Shutdown once
    // more, so a second call must be harmless.
    Plat::Window::Shutdown();
    EXPECT_FALSE(Plat::Window::ShutdownRequested());
    EXPECT_EQ(Plat::Window::GetWidth(), 1280);
}

TEST_F(Window, ShowMessageTracesAndAnswers)
{
    plattest::TraceCapture trace;
    EXPECT_EQ(Plat::Window::ShowMessage("Ashfall II", "No connection.", 0), 1);
    Plat::Window::SetMessageAnswer(7);
    // A null title and text are traced as empty strings, and the answer set above replaces the
    // default of 1.
    EXPECT_EQ(Plat::Window::ShowMessage(nullptr, nullptr, 4), 7);

    const auto lines = trace.Matching("PLAT -- message box");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("PLAT -- message box 'Ashfall II': No connection."), std::string::npos);
    EXPECT_NE(lines[1].find("PLAT -- message box '': "), std::string::npos);
}
}  // namespace
