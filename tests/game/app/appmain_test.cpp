// The main routine and its outer loop, driven with a scripted application over the
// platform layer's test hooks (virtual clock, window pump, user folder override).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/debug/crash.h"
#include "engine/debug/tracehandlers.h"
#include "engine/platform/application.h"
#include "engine/platform/file.h"
#include "engine/platform/fpu.h"
#include "engine/platform/input.h"
#include "engine/platform/options.h"
#include "engine/platform/time.h"
#include "engine/platform/window.h"
#include "game/game/src/app/appmain.h"

namespace fs = std::filesystem;

namespace
{
// An application whose answers and per-frame behaviour each test scripts.
class ScriptedApp : public Plat::App::Application
{
public:
    int initCode = 0;
    int runCode = 0;
    int shutdownCode = 0;
    int framesPerPass = 3;
    bool sleepWhenInactive = false;
    bool forceActive = false;
    std::function<void(int frame)> onFrame;  // runs inside Loop, frame counted from 1 per pass

    int initCalls = 0, runCalls = 0, shutdownCalls = 0, shutdownDeviceCalls = 0;
    int clearRestartCalls = 0, totalFrames = 0;
    int64_t pollsAtLoop =
        0;  // input polls seen by the latest frame (the platform counts per set-up)
    std::vector<Plat::Fpu::State> fpAtLoop;

    const char* GetApplicationName() override { return "AFL2 test"; }
    int Init() override
    {
        ++initCalls;
        return initCode;
    }
    int Shutdown() override
    {
        ++shutdownCalls;
        return shutdownCode;
    }
    int Run() override
    {
        ++runCalls;
        m_frame = 0;
        return runCode;
    }
    void ShutdownDevices() override { ++shutdownDeviceCalls; }
    void Restart(int) override { m_restart = true; }
    bool Loop() override
    {
        ++m_frame;
        ++totalFrames;
        fpAtLoop.push_back(Plat::Fpu::Read());
        pollsAtLoop = Plat::Input::GetPollCount();
        if (onFrame)
        {
            onFrame(m_frame);
        }
        return m_frame < framesPerPass;
    }
    bool ShouldSleepWhenInactive() override { return sleepWhenInactive; }
    bool IsRestartRequested() override { return m_restart; }
    void ClearRestartRequest() override
    {
        ++clearRestartCalls;
        m_restart = false;
    }
    bool IsForceActive() override { return forceActive; }

private:
    int m_frame = 0;
    bool m_restart = false;
};

class AppMainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = Plat::Fpu::Read();
        m_home = fs::temp_directory_path() / ("afl2_appmain_" + std::to_string(::getpid()));
        fs::create_directories(m_home);
        Plat::File::SetUserStorageOverride(m_home.string());
        const char* argv[] = {"afl2"};
        Plat::Options::SetCommandLine(1, argv);
        Plat::Time::SetClock(&m_clock);
        Plat::Window::SetActive(true);
        Plat::Window::SetMessagePump({});
        m_traceHandler =
            dbTrace::AddHandler([this](const char* line) { m_trace.emplace_back(line); });
    }
    void TearDown() override
    {
        dbTrace::RemoveHandler(m_traceHandler);
        Plat::Window::SetMessagePump({});
        Plat::Window::SetActive(true);
        Plat::Time::SetClock(nullptr);
        Plat::File::SetUserStorageOverride("");
        Plat::Fpu::Write(m_saved);
        fs::remove_all(m_home);
    }

    int CountTrace(const std::string& text) const
    {
        int n = 0;
        for (const auto& line : m_trace)
        {
            n += line.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    Plat::VirtualClock m_clock;
    std::vector<std::string> m_trace;
    fs::path m_home;

private:
    Plat::Fpu::State m_saved{};
    int m_traceHandler = 0;
};

// Input polling and the inactive sleep, by window activity and the application's answers.
TEST_F(AppMainTest, FrameLoopPollsOrSleepsByActivity)
{
    struct Case
    {
        bool active, forceActive, sleepWhenInactive;
        int polls, sleeps;
    };
    const Case cases[] = {
        {true, false, true, 3, 0},    // active window: poll, never sleep
        {false, true, true, 3, 0},    // force-active: poll although inactive
        {false, false, true, 0, 3},   // inactive and wants to sleep: 50 ms a frame
        {false, false, false, 0, 0},  // inactive, no sleep: full speed, no input
    };
    for (const auto& c : cases)
    {
        ScriptedApp app;
        app.forceActive = c.forceActive;
        app.sleepWhenInactive = c.sleepWhenInactive;
        Plat::Window::SetActive(c.active);
        const int sleepsBefore = m_clock.GetSleepCount();
        const int64_t timeBefore = m_clock.NowMicroseconds();

        EXPECT_EQ(AppMain(nullptr), 0);
        EXPECT_EQ(app.totalFrames, 3);
        EXPECT_EQ(app.pollsAtLoop, c.polls) << "active " << c.active;
        EXPECT_EQ(m_clock.GetSleepCount() - sleepsBefore, c.sleeps) << "active " << c.active;
        EXPECT_EQ(m_clock.NowMicroseconds() - timeBefore, c.sleeps * 50'000);
    }
}

// A floating-point state changed during a frame is traced once and is corrected before the
// next frame's work; an unchanged state is not traced.
TEST_F(AppMainTest, ChangedFloatingPointStateIsTracedOnceAndRestored)
{
    Plat::Fpu::Write(Plat::Fpu::Wanted());
    ScriptedApp app;
    app.framesPerPass = 4;
    app.onFrame = [](int frame)
    {
        if (frame == 2)
        {
            Plat::Fpu::State changed = Plat::Fpu::Wanted();
            changed.x87Control = static_cast<uint16_t>(changed.x87Control | 0x0200);  // 53-bit
            Plat::Fpu::Write(changed);
        }
    };

    EXPECT_EQ(AppMain(nullptr), 0);
    EXPECT_EQ(CountTrace("APP -- Resetting fp control word."), 1);
    ASSERT_EQ(app.fpAtLoop.size(), 4u);
    for (const auto& state : app.fpAtLoop)
    {
        EXPECT_EQ(state.x87Control & 0x0300, 0) << "precision not 24-bit at a frame";
        EXPECT_EQ(state.mxcsr & 0xFFC0u, Plat::Fpu::Wanted().mxcsr & 0xFFC0u);
    }
}

// A restart requested while the window is inactive pumps messages and waits until the window
// is activated; then only the device pass runs again.
TEST_F(AppMainTest, RestartWaitsForActiveWindow)
{
    ScriptedApp app;
    int pumps = 0;
    app.onFrame = [&](int frame)
    {
        if (app.runCalls == 1 && frame == 3)
        {
            app.Restart(1);
            Plat::Window::SetActive(false);
            Plat::Window::SetMessagePump(
                [&]
                {
                    if (++pumps == 4)
                    {
                        Plat::Window::SetActive(true);
                    }
                });
        }
    };
    app.sleepWhenInactive = false;
    app.shutdownCode = 5;

    EXPECT_EQ(AppMain(nullptr), 5);
    EXPECT_EQ(app.initCalls, 1);
    EXPECT_EQ(app.runCalls, 2);
    EXPECT_EQ(app.shutdownDeviceCalls, 2);
    EXPECT_EQ(app.shutdownCalls, 1);
    EXPECT_EQ(app.clearRestartCalls, 2);
    EXPECT_EQ(pumps, 4 + 3);                // four while waiting, then one per frame of pass two
    EXPECT_EQ(m_clock.GetSleepCount(), 4);  // each waiting pump is followed by its sleep
}

TEST_F(AppMainTest, RestartWithActiveWindowDoesNotWait)
{
    ScriptedApp app;
    app.onFrame = [&](int frame)
    {
        if (app.runCalls == 1 && frame == 3)
        {
            app.Restart(0);
        }
    };
    EXPECT_EQ(AppMain(nullptr), 0);
    EXPECT_EQ(app.runCalls, 2);
    EXPECT_EQ(m_clock.GetSleepCount(), 0);
}

// The exit codes of the main routine: platform failure, Init's code, Run's code, Shutdown's.
TEST_F(AppMainTest, ExitCodes)
{
    {
        ScriptedApp app;
        app.initCode = 1;
        EXPECT_EQ(AppMain(nullptr), 1);
        EXPECT_EQ(app.runCalls, 0);
        EXPECT_EQ(app.shutdownCalls, 0);
        EXPECT_EQ(CountTrace("APP -- The Application Failed to Initialize, code: 1"), 1);
    }
    {
        ScriptedApp app;
        app.runCode = 3;
        app.shutdownCode = 9;
        EXPECT_EQ(AppMain(nullptr), 3);
        EXPECT_EQ(app.shutdownCalls, 1);
        EXPECT_EQ(app.totalFrames, 0);
        EXPECT_EQ(CountTrace("APP -- The application failed to initialize it's devices, code: 3"),
                  1);
    }
    {
        ScriptedApp app;
        app.shutdownCode = 7;
        EXPECT_EQ(AppMain(nullptr), 7);
    }
    {
        // A user folder that cannot be created fails the platform set-up.
        const fs::path blocker = m_home / "file";
        std::ofstream(blocker) << "x";
        Plat::File::SetUserStorageOverride((blocker / "below").string());
        ScriptedApp app;
        EXPECT_EQ(AppMain(nullptr), -1000);
        EXPECT_EQ(app.initCalls, 0);
        EXPECT_EQ(CountTrace("APP -- The Application Failed to Initialize the Platform"), 1);
    }
}

TEST_F(AppMainTest, EntryReturnsTheMainRoutinesCode)
{
    ScriptedApp app;
    app.shutdownCode = 42;
    EXPECT_EQ(AppEntry(nullptr), 42);
}

// A fault inside the frame loop is caught by the crash-safe call, and the process ends at once
// with the crash exit code (the POSIX status keeps its low 8 bits).
TEST_F(AppMainTest, FaultEndsProcessWithCrashCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dbCrash::SetCrashFolder(m_home.string());
            ScriptedApp app;
            app.onFrame = [](int) { std::raise(SIGSEGV); };
            AppEntry(nullptr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(APPEXIT_Crashed & 0xFF), "");
}
}  // namespace
