// The exit codes of the main routine when a start-up step, the front end or the mod fails,
// and the unloading of every started step in reverse order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/file.h"
#include "engine/platform/uniqueinstance.h"
#include "engine/prismel/device.h"
#include "engine/prismel/nullhardware.h"
#include "engine/util/systemconfig.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appmain.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/scriptedfrontend2.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/gamemod/mod/modsetup.h"
#include "gameapptestsupport.h"
#include "shared/fx/fxmanager.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
class GameAppExitTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        WriteInstallation();
    }
    void TearDown() override
    {
        pm::SetNullHardware(pm::NullHardware::Standard());
        AppTestFolder::TearDown();
    }
};

TEST_F(GameAppExitTest, NoUsableGraphicsHardwareGivesTheDevicesCode)
{
    pm::NullHardware hardware = pm::NullHardware::Standard();
    hardware.inspectionFails = true;
    pm::SetNullHardware(hardware);
    TestApp app;
    EXPECT_EQ(AppMain(nullptr), GameApp::kExitDevicesFailed);
    EXPECT_TRUE(Traced("PLAT -- message box 'Graphics Error'"));
    EXPECT_TRUE(
        Traced("GAME -- Unable to find valid hardware.  Please ensure you have the most "
               "recent video card drivers and DirectX installed!"));
    EXPECT_TRUE(Traced("APP -- 'LoadDevicesInit' failed at 'Graphics'"));
    EXPECT_EQ(app.frontEnd.created, 0);
    EXPECT_EQ(pm::Device::Instance(), nullptr);
    EXPECT_EQ(AppConfig::Instance(), nullptr);  // Shutdown ran
}

// Without the fallback effect the effects cannot start: the devices fail at "Special FX" with
// the reason, and the program ends with the devices' code.
TEST_F(GameAppExitTest, AMissingFallbackEffectStopsTheStartCleanly)
{
    ASSERT_TRUE(std::filesystem::remove("GameAssets/Data/art/fx/badfx_empty.bfx"));
    TestApp app;
    EXPECT_EQ(AppMain(nullptr), GameApp::kExitDevicesFailed);
    EXPECT_TRUE(Traced("FX Manager -- unable to load 'BADFX' - aborting!"));
    EXPECT_TRUE(Traced("APP -- 'LoadDevicesInit' failed at 'Special FX'"));
    EXPECT_EQ(FXManager::Instance(), nullptr);
    EXPECT_EQ(app.frontEnd.created, 0);
    EXPECT_EQ(AppConfig::Instance(), nullptr);  // Shutdown ran
}

// A settings file naming a device that is not present fails the start; no other device is
// taken.
// A stored device that was removed gives way to the first device: the program still starts.
TEST_F(GameAppExitTest, SettingsNamingAMissingDeviceStartOnTheFirstDevice)
{
    WriteFile(m_user / "Settings/Local.ini", "screendevice = Missing Card\n");
    WriteFile(m_user / "Settings/configuration.lua",
              "Settings = { ScreenWidth = 1280, ScreenHeight = 720, AntiAliasing = 0, "
              "ScreenGamma = 3 }\n");
    SetSwitches({"-frontendframes", "10"});
    TestApp app;
    app.realFrontEnd = true;
    EXPECT_EQ(AppMain(nullptr), 0);
    EXPECT_TRUE(Traced("GAME -- The stored screen device 'Missing Card' is not present"));
    EXPECT_FALSE(Traced("GAME -- Unable to find valid hardware."));
}

// A limited run counts the frames of the started front end: even a limit of one frame sees
// the start work on the loader thread finish first.
TEST_F(GameAppExitTest, FrameLimitCountsTheFramesOfAStartedFrontEnd)
{
    SetSwitches({"-frontendframes", "1"});
    TestApp app;
    app.realFrontEnd = true;
    EXPECT_EQ(AppMain(nullptr), 0);
    EXPECT_TRUE(Traced("ScaleformFrontEnd::Process - threaded loading task complete"));
    EXPECT_TRUE(Traced("APP -- 1 front-end frames run (switch 'frontendframes'), quitting"));
}

TEST_F(GameAppExitTest, FrontEndThatFailsToStartGivesItsCode)
{
    {
        TestApp app;
        app.frontEnd.failStart = true;
        EXPECT_EQ(AppMain(nullptr), GameApp::kExitFrontEndFailed);
        EXPECT_EQ(app.frontEnd.startReasons, std::vector<int32_t>{FESTART_First});
        EXPECT_EQ(app.GetFrameCount(), 0);
        EXPECT_EQ(pm::Device::Instance(), nullptr);  // the devices were unloaded again
    }
    m_trace.clear();
    {
        // The scripted front end of a script that is not there.
        SetSwitches({"-Init", "missing-script.lua"});
        TestApp app;
        app.realFrontEnd = true;
        EXPECT_EQ(AppMain(nullptr), ScriptedFrontEnd2::kExitInitFailed);
        EXPECT_TRUE(Traced("SFE -- failed to open script 'missing-script.lua'"));
        EXPECT_TRUE(Traced("SFE -- failed to initialize"));
    }
}

// The front end's load list: a mod that does not load quits with 4, a mod set-up that cannot
// be reset with -18.
TEST_F(GameAppExitTest, FrontEndLoadFailuresQuitWithTheirCodes)
{
    {
        SetSwitches({"-modname", "Nope"});
        TestApp app;
        app.realFrontEnd = true;
        EXPECT_EQ(AppMain(nullptr), GameApp::kExitModFailed);
        EXPECT_TRUE(Traced("GAME -- Failed to find mod 'Nope'."));
        EXPECT_TRUE(Traced("FE -- Failed to init MOD!"));
        EXPECT_TRUE(Traced("GameApp::Quit(4)"));
    }
    m_trace.clear();
    {
        SetSwitches({"-nomovies"});
        TestApp app;
        app.realFrontEnd = true;
        // The front end's start work runs on its loader thread; once it is done the loading
        // screen shows and its list loads the mod, which then loses its set-up: the list's
        // next step fails.
        int loadedFrame = 0;
        app.afterFrame = [this, &app, &loadedFrame](int frame, bool running)
        {
            if (loadedFrame == 0 && app.IsModLoaded() &&
                Traced("ScaleformFrontEnd::Process - threaded loading task complete"))
            {
                loadedFrame = frame;
                ModSetup::SetInstance(nullptr);
            }
            return running && frame < 100000;
        };
        EXPECT_EQ(AppMain(nullptr), GameApp::kExitModSetupFailed);
        EXPECT_TRUE(Traced("FE -- failed SetupCreate"));
        EXPECT_EQ(app.GetFrameCount(), loadedFrame + 1);
    }
}

// A restart of a running game whose mod set-up cannot be reset quits with -24.
TEST_F(GameAppExitTest, RestartWithoutModSetupQuitsWithMinus24)
{
    WriteStartableScenario();
    TestApp app;
    app.realFrontEnd = true;
    int restartFrame = 0;
    int startFrame = 0;
    bool started = false;
    app.afterFrame = [&](int frame, bool running)
    {
        if (ModLoadedFrom(app, frame, 8, started))  // the front end has loaded the mod
        {
            startFrame = frame;
            EXPECT_TRUE(app.IsModLoaded());
            SetStartableMatch(app.GetGameInfo());
            app.RequestGameStart();
        }
        // A restart is taken once the match has loaded.
        if (startFrame != 0 && frame > startFrame && restartFrame == 0 &&
            app.GetGameObj() != nullptr && app.GetGameObj()->GetLoadState() == GameObj::LOAD_None)
        {
            EXPECT_EQ(app.GetMode(), GameApp::MODE_Game);
            app.RequestRestart();
            ModSetup::SetInstance(nullptr);
            restartFrame = frame + 1;
        }
        return running && frame < 100000;
    };
    EXPECT_EQ(AppMain(nullptr), GameApp::kExitRestartSetupFailed);
    EXPECT_TRUE(Traced("APP -- Game Restart"));
    EXPECT_TRUE(Traced("GameApp -- failed SetupCreate"));
    EXPECT_EQ(app.GetFrameCount(), restartFrame);
}

// A second copy of the program, started while the first holds the instance lock, stops at
// "Unique Check" with the duplicate message box (in a process of its own: the check is made
// once per process).
TEST_F(GameAppExitTest, SecondInstanceStopsAtTheUniqueCheck)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ASSERT_TRUE(SetupUserStorage());
            Plat::InstanceLock first;
            if (!first.TryAcquire(Plat::File::GetPathUserStorage(), GameApp::kApplicationGuid))
            {
                std::_Exit(100);
            }
            TestApp app;
            const int32_t code = AppMain(nullptr);
            if (Traced("UNIQUECHECK -- Duplicate instance of app") &&
                Traced("PLAT -- message box 'Ashfall II Is Already Running'"))
            {
                std::fprintf(stderr, "duplicate-refused\n");
            }
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(GameApp::kExitGlobalInitFailed), "duplicate-refused");
}

// Every list that loaded is unloaded, each in the reverse order of its loading, and nothing
// the start-up made is left behind.
TEST_F(GameAppExitTest, EveryStartedStepUnloadsInReverseOrder)
{
    SetSwitches({"-frontendframes", "10"});
    TestApp app;
    app.realFrontEnd = true;
    EXPECT_EQ(AppMain(nullptr), 0);

    std::map<std::string, std::vector<std::string>> loaded;
    std::map<std::string, std::vector<std::string>> unloaded;
    for (const std::string& line : m_trace)
    {
        const size_t at = line.find("INIT -- ");
        const size_t colon = line.find(": ", at);
        if (at == std::string::npos || colon == std::string::npos)
        {
            continue;
        }
        const std::string list = line.substr(at + 8, colon - at - 8);
        const std::string rest = line.substr(colon + 2);
        if (rest.rfind("unload ", 0) == 0)
        {
            unloaded[list].push_back(rest.substr(7));
        }
        else if (rest.find("' failed") == std::string::npos)
        {
            loaded[list].push_back(rest);
        }
    }
    for (const char* list : {"GlobalInit", "LoadDevicesInit", "ModLoadInit", "FrontEndInit"})
    {
        SCOPED_TRACE(list);
        ASSERT_FALSE(loaded[list].empty());
        std::vector<std::string> reversed(loaded[list].rbegin(), loaded[list].rend());
        EXPECT_EQ(unloaded[list], reversed);
    }
    EXPECT_EQ(loaded["GlobalInit"].size(), 15u);
    EXPECT_EQ(loaded["LoadDevicesInit"].size(), 19u);
    EXPECT_EQ(AppConfig::Instance(), nullptr);
    EXPECT_EQ(PlayerProfileMan::Instance(), nullptr);
    EXPECT_EQ(Net::NetworkManager::Get(), nullptr);
    EXPECT_EQ(pm::Device::Instance(), nullptr);
    EXPECT_FALSE(SystemConfig::IsInitialized());
    EXPECT_EQ(ModSetup::Instance(), nullptr);
    // The front end made a profile named after the computer and the settings remember it.
    EXPECT_TRUE(std::filesystem::exists(m_user / "Settings/playername-UTF16.txt"));
    EXPECT_NE(ReadFile(m_user / "Settings/Local.ini").find("PlayerProfile"), std::string::npos);
}
}  // namespace

// A match that ended on a sync error keeps its end code as the program's exit code, whatever
// quit follows (the network quit and the libraries' quit ask for 0).
TEST_F(GameAppExitTest, AQuitAfterASyncErrorKeepsTheSyncErrorCode)
{
    for (const int32_t endCode : {1, 7, 10})
    {
        GameApp app;
        app.GetGameExitInfo().endCode = endCode;
        app.Quit(0);
        EXPECT_EQ(app.GetExitCode(), endCode == 1 ? 0 : endCode) << endCode;
    }
}
