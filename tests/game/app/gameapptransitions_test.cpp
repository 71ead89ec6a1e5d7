// The transitions between front end and game, run through the application's frame loop with a
// recording front end: starts that are refused, a match played and stopped again and again,
// the stops to the campaign hub and the performance test, the game load and the network quit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "engine/platform/window.h"
#include "game/game/src/app/appmain.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/frontend/scaleformfrontend/gameloadpanel.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/sync/synchronizationinterface.h"
#include "gameapptestsupport.h"

namespace
{
using GameAppTransitionsTest = RunningAppTest;

// A description that does not validate, and a multiplayer start without the online match, are
// refused: the front end stays, no match runs.
TEST_F(GameAppTransitionsTest, StartsThatCannotGoOnAreRefused)
{
    struct Case
    {
        std::function<void(GameInfo&)> describe;
        const char* trace;
    };
    const std::vector<Case> cases = {
        {[](GameInfo& info) { info.SetGameType(GT_SINGLEPLAYER_SKIRMISH); },
         "APP -- The game does not start: the match description is not valid"},
        {[](GameInfo& info)
         {
             SetStartableMatch(info, GT_MULTIPLAYER_SKIRMISH);
             GameInfo::PlayerInfo& remote = info.GetPlayer(1);
             remote.kind = GameInfo::RemoteHuman;
             remote.name = u"Oda";
             remote.ready = true;
             remote.stationAddress = 7;
         },
         "APP -- The game does not start: no match information"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.trace);
        m_trace.clear();
        TestApp app;
        bool running = true;
        app.afterFrame = [&](int frame, bool loopRunning)
        {
            if (frame == 1)
            {
                c.describe(app.GetGameInfo());
                app.RequestGameStart();
            }
            if (frame == 3)
            {
                running = app.GetGameObj() != nullptr && app.GetGameObj()->IsMatchRunning();
                EXPECT_EQ(app.GetMode(), GameApp::MODE_FrontEnd);
            }
            return loopRunning && frame < 4;
        };
        EXPECT_EQ(AppMain(nullptr), 0);
        EXPECT_FALSE(running);
        EXPECT_TRUE(Traced(c.trace));
        for (const int32_t reason : app.frontEnd.shutdownReasons)
        {
            EXPECT_NE(reason, FESHUTDOWN_ToGame);  // the front end never left for a game
        }
    }
}

// Start, play, stop and start again: each match loads from nothing and plays; every stop goes
// back to the front end; a stop outside a game only traces.
TEST_F(GameAppTransitionsTest, MatchesStartAndStopAgainAndAgain)
{
    TestApp app;
    int matches = 0;
    int stopsRequested = 0;
    std::vector<uint32_t> ticksAtStart;
    bool stopping = false;
    app.afterFrame = [&](int frame, bool running)
    {
        if (frame == 1)
        {
            app.RequestStopToBridge();  // outside a game: nothing but the trace
        }
        if (app.GetMode() == GameApp::MODE_FrontEnd && matches < 3 && frame > 2)
        {
            SetStartableMatch(app.GetGameInfo());
            app.RequestGameStart();
            ++matches;
            stopping = false;
        }
        else if (Playing(app) && !stopping)
        {
            ticksAtStart.push_back(app.GetGameObj()->GetTick());
            EXPECT_EQ(app.GetGameObj()->GetStrategy()->GetKind(), SynchronizationInterface::kEcho);
            stopping = true;
            ++stopsRequested;
            if (stopsRequested == 1)
            {
                app.RequestGameStop();
            }
            else if (stopsRequested == 2)
            {
                app.RequestStopToBridge();
            }
            else
            {
                app.RequestStopToPerformanceTest();
            }
        }
        return running && StillPatient(frame, 300) &&
               !(matches == 3 && stopping && app.GetMode() == GameApp::MODE_FrontEnd);
    };
    EXPECT_EQ(AppMain(nullptr), 0);
    EXPECT_EQ(stopsRequested, 3);
    EXPECT_EQ(ticksAtStart, (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(app.frontEnd.startReasons,
              (std::vector<int32_t>{FESTART_First, FESTART_AfterGameStop, FESTART_AfterStopToHub,
                                    FESTART_AfterStopToPerfTest}));
    EXPECT_EQ(CountTraced("APP -- Game Start"), 3);
    EXPECT_EQ(CountTraced("GAME -- Starting mission..."), 3);
    EXPECT_EQ(CountTraced("APP -- Game Stop To Bridge"), 2);
}

// A game load from the front end restarts the front end on the scenario; loading the scenario
// being played turns into a restart request, which waits until the match has loaded; a network
// quit requested after it in the same frame wins and ends the program with 0.
TEST_F(GameAppTransitionsTest, GameLoadRestartAndNetworkQuit)
{
    TestApp app;
    int restarts = 0;
    bool quitRequested = false;
    app.afterFrame = [&](int frame, bool running)
    {
        if (frame == 1)
        {
            SetStartableMatch(app.GetGameInfo());
            app.RequestGameLoad(app.GetGameInfo().GetScenarioInfo());
        }
        if (frame == 3)
        {
            app.RequestGameStart();
        }
        if (frame == 4)
        {
            EXPECT_EQ(app.GetMode(), GameApp::MODE_Game);
            app.RequestRestart();  // still loading: ignored
            EXPECT_EQ(app.GetPendingTransition(), GameApp::TRANSITION_None);
        }
        if (frame > 4 && Playing(app) && restarts == 0)
        {
            app.RequestGameLoad(app.GetGameInfo().GetScenarioInfo());
            EXPECT_EQ(app.GetPendingTransition(), GameApp::TRANSITION_GameRestart);
            // The match's loading screen covers the restart, laid out anew.
            const GameLoadPanel* cover = app.GetGameLoadPanel();
            EXPECT_TRUE(cover != nullptr && cover->IsVisible() &&
                        cover->GetState() == GameLoadPanel::State_Loading);
            ++restarts;
            app.QuitNetwork();  // the last request of the frame wins
            quitRequested = true;
        }
        return running && frame < 300;
    };
    EXPECT_EQ(AppMain(nullptr), 0);
    EXPECT_TRUE(quitRequested);
    EXPECT_EQ(app.frontEnd.startReasons, (std::vector<int32_t>{FESTART_First, FESTART_GameLoad}));
    EXPECT_FALSE(Traced("GameApp::TransitionRestart"));
    EXPECT_TRUE(Traced("GameApp::TransitionNetworkQuit"));
    EXPECT_EQ(CountTraced("GAME -- Starting mission..."), 1);
    EXPECT_EQ(app.GetMode(), GameApp::MODE_None);
}
}  // namespace
