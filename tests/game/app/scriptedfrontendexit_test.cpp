// The scripted front end's exit codes: each failing set-up step ends the program with its own
// code as the main routine's return value.
#include <gtest/gtest.h>

#include <string>

#include "game/game/src/app/appmain.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/scriptedfrontend2.h"
#include "game/gameengine/worldmanager.h"
#include "gameapptestsupport.h"
#include "gameinfotestsupport.h"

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

constexpr const char* kSkirmish = "function SCRIPT_Before() SetGameSkirmish('ashen_ridge') end\n";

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
        {std::string(kSkirmish) + "function SCRIPT_Connect() error('no') end",
         ScriptedFrontEnd2::kExitConnectFailed, "SFE -- 'SCRIPT_Connect' failure (exit.lua)"},
        {std::string(kSkirmish) + "function SCRIPT_Connect() SetPlayerRace(0, 'nobody') end",
         ScriptedFrontEnd2::kExitConnectSetup,
         "SFE -- game not setup correctly after call to 'SCRIPT_Connect'"},
        {std::string(kSkirmish) + "function SCRIPT_Connect() end",
         ScriptedFrontEnd2::kExitTeamsSetup,
         "SFE -- teams not setup correctly after call to 'SCRIPT_Connect'"},
        {"this is not lua", ScriptedFrontEnd2::kExitInitFailed, "SFE -- failed to initialize"},
    };
    for (const auto& entry : cases)
    {
        m_trace.clear();
        WorldManager::Instance()->AddScenario(
            WorldManager::ScenarioList::TestAndMultiplayer,
            gameinfotest::MakeScenario("Data:Maps/PvP/ashen_ridge", 2));
        EXPECT_EQ(RunScript(entry.script), entry.code)
            << entry.script << ": " << ::testing::PrintToString(m_trace);
        if (entry.trace != nullptr)
        {
            EXPECT_TRUE(Traced(entry.trace)) << entry.script;
        }
        EXPECT_FALSE(Traced("GameApp::RequestGameStart")) << entry.script;
    }
}
}  // namespace
