// The scripted front end's exit codes: each failing set-up step ends the program with its own
// code as the main routine's return value (the steps after a chosen scenario are in
// setupscript_test.cpp, on the front end itself).
#include <gtest/gtest.h>

#include <string>

#include "game/game/src/app/appmain.h"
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
}  // namespace
