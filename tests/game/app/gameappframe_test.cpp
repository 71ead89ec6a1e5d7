// The application's frame driven through the main routine on a virtual clock: the frame time,
// transitions, input routing, shut-down requests and restarts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/input.h"
#include "engine/platform/time.h"
#include "engine/platform/window.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appmain.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/apprestartingpanel.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/sync/synchronizationinterface.h"
#include "gameapptestsupport.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/renderanim/screenshot.h"

namespace
{
class GameAppFrameTest : public RunningAppTest
{
protected:
    static void Press(Plat::InputKey key, Plat::InputEventType type = Plat::InputEvent_KeyPress)
    {
        Plat::InputEvent event;
        event.type = type;
        event.device = Plat::InputDevice_Keyboard;
        event.key = key;
        Plat::Input::PushEvent(event);
    }

    // Starts a match of that type at the end of this frame; it runs from the next one.
    static void StartGame(TestApp& app, uint32_t gameType)
    {
        SetStartableMatch(app.GetGameInfo(), gameType);
        app.RequestGameStart();
    }
};

// A real frame of 0.5 s counts as 0.2 s for the idle times and the game; a fixed frame rate
// of 30 makes every game step 1/30 s; a frame-time source supplies the game time otherwise.
TEST_F(GameAppFrameTest, FrameTimeIsClampedAndFixedRateOrSourceSetsTheGameTime)
{
    struct Source : GameApp::FrameTimeSource
    {
        bool GetFrameTime(float& seconds) override
        {
            given.push_back(seconds);
            seconds = 0.05f;
            return true;
        }
        std::vector<float> given;  // the real frame times it was handed
    } source;
    TestApp app;
    float idleBefore = 0.0f;
    float idleAfter = 0.0f;
    app.frontEnd.onUpdate = [this] { m_clock.Advance(500'000); };
    app.afterFrame = [&](int frame, bool running)
    {
        if (frame == 3)
        {
            idleBefore = app.GetTimeSinceKeyboardInput();
        }
        if (frame == 4)
        {
            idleAfter = app.GetTimeSinceKeyboardInput();
            app.SetFixedFrameRate(30.0f);
            app.SetFrameTimeSource(&source);
        }
        if (frame == 6)
        {
            app.SetFixedFrameRate(0.0f);
        }
        return running && frame < 7;
    };

    EXPECT_EQ(AppMain(nullptr), 0);
    const std::vector<float> expected = {0.0f, 0.2f, 0.2f, 0.2f, 1.0f / 30.0f, 1.0f / 30.0f, 0.05f};
    ASSERT_EQ(app.frontEnd.updateTimes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_FLOAT_EQ(app.frontEnd.updateTimes[i], expected[i]) << "frame " << i + 1;
    }
    EXPECT_FLOAT_EQ(idleAfter - idleBefore, 0.2f);
    ASSERT_EQ(source.given.size(), 1u);  // asked only without a fixed rate
    EXPECT_FLOAT_EQ(source.given[0], 0.2f);
    EXPECT_FLOAT_EQ(app.GetTimeSinceMouseInput(), app.GetTimeSinceKeyboardInput());
}

// A transition requested during a frame runs at the start of the next one; of two requests in
// one frame only the last runs.
TEST_F(GameAppFrameTest, TransitionsRequestedDuringAFrameRunAtTheNext)
{
    TestApp app;
    struct Seen
    {
        int32_t pending = 0;
        int32_t mode = 0;
        bool matchRunning = false;
        bool echoStrategy = false;
    };
    std::vector<Seen> seen;
    app.afterFrame = [&](int frame, bool running)
    {
        if (frame == 2)
        {
            app.RequestGameStop();  // outside a game it only traces; overwritten below
            app.RequestRestart();
        }
        if (frame == 4)
        {
            StartGame(app, GT_SINGLEPLAYER_SKIRMISH);
        }
        if (frame == 6)
        {
            app.RequestGameStop();
        }
        GameObj* session = app.GetGameObj();
        seen.push_back(
            Seen{app.GetPendingTransition(), app.GetMode(),
                 session != nullptr && session->IsMatchRunning(),
                 session != nullptr && session->GetStrategy() != nullptr &&
                     session->GetStrategy()->GetKind() == SynchronizationInterface::kEcho});
        return running && frame < 8;
    };

    EXPECT_EQ(AppMain(nullptr), 0);
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[1].pending, GameApp::TRANSITION_RestartFrontEnd);  // requested, not yet run
    EXPECT_EQ(seen[2].pending, GameApp::TRANSITION_None);
    EXPECT_EQ(CountTraced("APP -- Game Restart FE"), 1);
    EXPECT_EQ(CountTraced("GameApp::TransitionRestartFE"), 1);
    EXPECT_EQ(seen[3].pending, GameApp::TRANSITION_GameStart);
    EXPECT_EQ(seen[3].mode, GameApp::MODE_FrontEnd);
    EXPECT_EQ(seen[4].mode, GameApp::MODE_Game);
    EXPECT_TRUE(seen[4].matchRunning);
    EXPECT_TRUE(seen[4].echoStrategy);
    EXPECT_EQ(seen[5].mode, GameApp::MODE_Game);
    EXPECT_EQ(seen[6].mode, GameApp::MODE_FrontEnd);  // stopped at the start of frame 7
    EXPECT_FALSE(seen[6].matchRunning);
    EXPECT_EQ(CountTraced("APP -- Game Stop"), 1);
    EXPECT_EQ(CountTraced("APP -- Game Start"), 1);
    // First start, front-end restart, back after the game.
    EXPECT_EQ(app.frontEnd.startReasons,
              (std::vector<int32_t>{FESTART_First, FESTART_Restart, FESTART_AfterGameStop}));
    EXPECT_EQ(app.frontEnd.shutdownReasons.front(), FESHUTDOWN_ToGame);
}

// Alt+F4 is a quit request: in the front end the front end's quit, in a game the session's
// quit; F4 alone is no request.
TEST_F(GameAppFrameTest, QuitKeyGoesToTheFrontEndOrTheGame)
{
    {
        TestApp app;
        app.afterFrame = [&](int frame, bool running)
        {
            if (frame == 1)
            {
                Press(Plat::Key_F4);
            }
            if (frame == 3)
            {
                Press(Plat::Key_F4, Plat::InputEvent_KeyRelease);
                Press(Plat::Key_Alt);
                Press(Plat::Key_F4);
            }
            return running && frame < 10;
        };
        EXPECT_EQ(AppMain(nullptr), 0);
        EXPECT_EQ(app.frontEnd.quitRequests, 1);
        EXPECT_EQ(app.GetFrameCount(), 4);  // quit in the frame after the keys
        EXPECT_TRUE(Traced("GameApp::Quit(0)"));
    }
    {
        TestApp app;
        bool quitting = false;
        app.afterFrame = [&](int frame, bool running)
        {
            if (frame == 1)
            {
                StartGame(app, GT_SINGLEPLAYER_SKIRMISH);
            }
            if (frame == 3)
            {
                Press(Plat::Key_Alt);
                Press(Plat::Key_F4);
            }
            if (frame == 4)
            {
                quitting = app.GetGameObj()->IsQuitting();
            }
            return running && frame < 5;
        };
        EXPECT_EQ(AppMain(nullptr), 0);
        EXPECT_TRUE(quitting);
        EXPECT_EQ(app.frontEnd.quitRequests, 0);
    }
}

// In a multiplayer game a second screenshot within three seconds is refused; in a
// single-player game every key press takes one.
TEST_F(GameAppFrameTest, MultiplayerScreenshotsAreLimitedToOneInThreeSeconds)
{
    struct Case
    {
        uint32_t gameType;
        int taken;
    };
    // A multiplayer match needs the online match to start, so the running game is made a
    // multiplayer one once it runs.
    for (const Case& c : {Case{GT_MULTIPLAYER_SKIRMISH, 2}, Case{GT_SINGLEPLAYER_SKIRMISH, 3}})
    {
        SCOPED_TRACE(c.gameType);
        m_clock.SetCalendarSeconds(1'000'000);
        TestApp app;
        const int32_t before = GetScreenshotRequestCount();
        app.afterFrame = [&](int frame, bool running)
        {
            if (frame == 1)
            {
                StartGame(app, GT_SINGLEPLAYER_SKIRMISH);
            }
            if (frame == 2)
            {
                EXPECT_EQ(app.GetMode(), GameApp::MODE_Game);
                app.GetGameInfo().SetGameType(c.gameType);
            }
            if (frame == 2 || frame == 3 || frame == 5)
            {
                Press(Plat::Key_PrintScreen, Plat::InputEvent_KeyRelease);
            }
            if (frame == 3)
            {
                m_clock.Advance(2'000'000);  // the second press: 2 s after the first
            }
            if (frame == 4)
            {
                m_clock.Advance(2'000'000);  // the third: 4 s after the first
            }
            return running && frame < 7;
        };
        EXPECT_EQ(AppMain(nullptr), 0);
        EXPECT_EQ(GetScreenshotRequestCount() - before, c.taken);
    }
}

// A shut-down request of the window quits only when nothing refuses it.
TEST_F(GameAppFrameTest, ShutdownRequestWaitsUntilTheFrontEndAllowsIt)
{
    TestApp app;
    app.frontEnd.refuseQuit = true;
    app.afterFrame = [&](int frame, bool running)
    {
        if (frame == 1)
        {
            Plat::Window::RequestShutdown();
        }
        if (frame == 3)
        {
            app.frontEnd.refuseQuit = false;
        }
        return running && frame < 10;
    };
    EXPECT_EQ(AppMain(nullptr), 0);
    EXPECT_EQ(CountTraced("GameApp::Loop - shutdown requested (canShutdown=0)"), 2);
    EXPECT_EQ(CountTraced("GameApp::Loop - shutdown requested (canShutdown=1)"), 1);
    EXPECT_EQ(app.GetFrameCount(), 4);
}

// A restart shuts the devices and the front end and starts them again with the start reason
// of its kind; what Init built stays. A kind without a start reason fails the device pass.
TEST_F(GameAppFrameTest, RestartKeepsWhatInitBuilt)
{
    {
        TestApp app;
        const AppConfig* config = nullptr;
        const Net::NetworkManager* network = nullptr;
        const PlayerProfileMan* profiles = nullptr;
        bool same = false;
        bool restartingShown = false;
        bool restartingGone = false;
        app.afterFrame = [&](int frame, bool running)
        {
            if (frame == 2)
            {
                config = AppConfig::Instance();
                network = Net::NetworkManager::Get();
                profiles = PlayerProfileMan::Instance();
                app.Restart(1);
                // The restarting screen covers the restart: no game type, the default picture.
                const auto* screen = dynamic_cast<const AppRestartingPanel*>(app.GetOverlayMovie());
                restartingShown = screen != nullptr && screen->IsVisible() &&
                                  screen->GetPicture() == AppRestartingPanel::kDefaultPicture;
            }
            if (frame == 4)
            {
                // The devices have restarted: the screen went with them.
                restartingGone = app.GetOverlayMovie() == nullptr;
            }
            if (frame == 3)
            {
                same = config != nullptr && config == AppConfig::Instance() &&
                       network == Net::NetworkManager::Get() &&
                       profiles == PlayerProfileMan::Instance();
            }
            return running && frame < 4;
        };
        EXPECT_EQ(AppMain(nullptr), 0);
        EXPECT_TRUE(same);
        EXPECT_TRUE(restartingShown);
        EXPECT_TRUE(restartingGone);
        EXPECT_EQ(app.frontEnd.startReasons,
                  (std::vector<int32_t>{FESTART_First, FESTART_AppRestartSize}));
        EXPECT_EQ(CountTraced("INIT -- GlobalInit: Core Systems"), 1);
        EXPECT_EQ(CountTraced("INIT -- LoadDevicesInit: System Tests"), 2);
        EXPECT_EQ(CountTraced("INIT -- GlobalInit: unload Core Systems"), 1);
    }
    m_trace.clear();
    {
        TestApp app;
        app.afterFrame = [&](int frame, bool running)
        {
            if (frame == 2)
            {
                app.Restart(4);
            }
            return running && frame < 10;
        };
        EXPECT_EQ(AppMain(nullptr), GameApp::kExitFrontEndFailed);
        EXPECT_EQ(app.frontEnd.created, 2);
        EXPECT_EQ(app.frontEnd.startReasons.size(), 1u);  // the second never starts
        EXPECT_EQ(CountTraced("INIT -- LoadDevicesInit: unload System Tests"), 2);
    }
}
}  // namespace
