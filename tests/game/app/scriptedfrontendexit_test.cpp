// The scripted front end's exit codes: each failing set-up step ends the program with its own
// code as the main routine's return value (the steps after a chosen scenario are in
// setupscript_test.cpp, on the front end itself).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/options.h"
#include "game/game/src/app/appmain.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/game/src/frontend/scaleformfrontend/scriptedfrontend2.h"
#include "gameapptestsupport.h"

namespace
{
class ScriptedFrontEndExitTest : public RunningAppTest
{
protected:
    // Runs the program with the script as "Init".
    int32_t RunScript(const std::string& body)
    {
        WriteFile("exit.lua", body);
        SetSwitches({"-Init", "exit.lua"});
        TestApp app;
        app.realFrontEnd = true;
        app.afterFrame = [](int frame, bool running) { return running && frame < 200; };
        return AppMain(nullptr);
    }
};

TEST_F(ScriptedFrontEndExitTest, EachFailingStepEndsTheProgramWithItsCode)
{
    const struct
    {
        std::string script;
        int32_t code;
        const char* trace;
    } cases[] = {
        {"function SCRIPT_Before() error('no') end", ScriptedFrontEnd2::kExitBeforeFailed,
         "SFE -- 'SCRIPT_Before' failure (exit.lua)"},
        {"x = 1", ScriptedFrontEnd2::kExitBeforeFailed,
         "SFE -- 'SCRIPT_Before' failure (exit.lua)"},
        {"function SCRIPT_Before() return 0 end", ScriptedFrontEnd2::kExitBeforeRefused, nullptr},
        {"function SCRIPT_Before() return false end", ScriptedFrontEnd2::kExitBeforeRefused,
         nullptr},
        {"function SCRIPT_Before() return 2 end", 0, nullptr},
        {"function SCRIPT_Before() end", ScriptedFrontEnd2::kExitBeforeSetup,
         "SFE -- 'SCRIPT_Before' failed to properly setup game (exit.lua)"},
        {"this is not lua", ScriptedFrontEnd2::kExitInitFailed, "SFE -- failed to initialize"},
    };
    for (const auto& entry : cases)
    {
        m_trace.clear();
        EXPECT_EQ(RunScript(entry.script), entry.code) << entry.script;
        if (entry.trace != nullptr)
        {
            EXPECT_TRUE(Traced(entry.trace)) << entry.script;
        }
    }
}

// The optional first stage runs every frame until it answers true, then the set-up follows.
TEST_F(ScriptedFrontEndExitTest, ThePreMatchStageRunsUntilItIsDone)
{
    EXPECT_EQ(RunScript("n = 0\n"
                        "function SCRIPT_PreMatch() n = n + 1 return n >= 5 end\n"
                        "function SCRIPT_Before() if n ~= 5 then return 0 end return 2 end"),
              0);
    m_trace.clear();
    EXPECT_EQ(RunScript("function SCRIPT_PreMatch() error('no') end\n"
                        "function SCRIPT_Before() return 2 end"),
              ScriptedFrontEnd2::kExitSetupFailed);
    EXPECT_TRUE(Traced("scripted front-end - 'SCRIPT_PreMatch' failed"));
}

// A failing step asks for the quit; the next frame traces the performance test's results and
// ends the program.
TEST_F(ScriptedFrontEndExitTest, TheQuitComesOneFrameLaterAfterTheResults)
{
    WriteFile("exit.lua", "function SCRIPT_Before() return 0 end");
    SetSwitches({"-Init", "exit.lua"});
    TestApp app;
    app.realFrontEnd = true;
    int pendingFrame = 0;
    int endFrame = 0;
    app.afterFrame = [&app, &pendingFrame, &endFrame](int frame, bool running)
    {
        const auto* scripted = dynamic_cast<const ScriptedFrontEnd2*>(app.GetFrontEnd());
        if (pendingFrame == 0 && scripted != nullptr && scripted->IsQuitPending())
        {
            pendingFrame = frame;
            EXPECT_TRUE(running);
            EXPECT_EQ(scripted->GetQuitCode(), ScriptedFrontEnd2::kExitBeforeRefused);
        }
        if (!running && endFrame == 0)
        {
            endFrame = frame;
        }
        return running && frame < 200;
    };
    EXPECT_EQ(AppMain(nullptr), ScriptedFrontEnd2::kExitBeforeRefused);
    ASSERT_GT(pendingFrame, 0);
    EXPECT_EQ(endFrame, pendingFrame + 1);
    // The results, in order, before the quit.
    const char* expected[] = {"== Performance Test Results ==",
                              "AverageFPS:0.00",
                              "MinFPS:0.00",
                              "MaxFPS:0.00",
                              "WorstSD:",
                              "GameApp::Quit(-5)"};
    size_t next = 0;
    for (const std::string& line : m_trace)
    {
        if (next < std::size(expected) && line.find(expected[next]) != std::string::npos)
        {
            ++next;
        }
    }
    EXPECT_EQ(next, std::size(expected)) << ::testing::PrintToString(m_trace);
}

// The program's start loads the mod first: a mod that does not load ends the program with 4
// before the script is read.
TEST_F(ScriptedFrontEndExitTest, AModThatDoesNotLoadEndsTheProgramWithFour)
{
    WriteFile("exit.lua", "function SCRIPT_Before() return 2 end");
    SetSwitches({"-Init", "exit.lua", "-modname", "Nope"});
    TestApp app;
    app.realFrontEnd = true;
    EXPECT_EQ(AppMain(nullptr), ScriptedFrontEnd2::kExitModLoadFailed);
    EXPECT_TRUE(Traced("SFE -- unable to load the mod"));
    EXPECT_FALSE(Traced("SFE -- Beginning FE"));
    EXPECT_EQ(app.GetFrameCount(), 0);
}
}  // namespace

namespace
{
// The application's own choice of front end, made visible.
class ChoosingApp : public TestApp
{
public:
    std::unique_ptr<FrontEndFactory> Choose() { return GameApp::ChooseFrontEndFactory(); }
};

// The command line picks the front end: the scripted one with its script, else the Flash one.
TEST_F(ScriptedFrontEndExitTest, TheCommandLineChoosesTheFrontEnd)
{
    const struct
    {
        std::vector<const char*> switches;
        const char* script;  // null: the Flash front end
    } cases[] = {
        {{}, nullptr},
        {{"-smoketest"}, "dev\\smoketest-init.lua"},
        {{"-perftest"}, "dev\\smoketest-init.lua"},
        {{"-Init", "my setup.lua"}, "my setup.lua"},
        {{"-smoketest", "-Init", "my setup.lua"}, "dev\\smoketest-init.lua"},
        {{"-Init"}, nullptr},
    };
    for (const auto& entry : cases)
    {
        std::vector<const char*> argv{"afl2"};
        argv.insert(argv.end(), entry.switches.begin(), entry.switches.end());
        Plat::Options::SetCommandLine(static_cast<int>(argv.size()), argv.data());
        ChoosingApp app;
        std::unique_ptr<FrontEndFactory> factory = app.Choose();
        ASSERT_NE(factory, nullptr);
        const std::string label = ::testing::PrintToString(entry.switches);
        if (entry.script == nullptr)
        {
            EXPECT_NE(dynamic_cast<ScaleformFrontEndFactory*>(factory.get()), nullptr) << label;
            continue;
        }
        ASSERT_NE(dynamic_cast<ScriptedFrontEnd2Factory*>(factory.get()), nullptr) << label;
        std::unique_ptr<FrontEnd> frontEnd = factory->Create();
        const auto* scripted = dynamic_cast<const ScriptedFrontEnd2*>(frontEnd.get());
        ASSERT_NE(scripted, nullptr) << label;
        EXPECT_EQ(scripted->GetScriptPath(), entry.script) << label;
    }
}
}  // namespace
