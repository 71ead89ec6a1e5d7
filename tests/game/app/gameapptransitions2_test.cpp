// More transitions between front end and game, run through the application's frame loop with a
// recording front end: a recorded match played back, the stops to the campaign hub and the
// performance test from a game, the strategy a game type starts with, and the last request of
// a frame winning.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "engine/platform/window.h"
#include "game/game/src/app/appmain.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/game/src/gameobj/sync/synchronizationinterface.h"
#include "game/gameengine/worldmanager.h"
#include "gameapptestsupport.h"

namespace
{
class GameAppTransitions2Test : public RunningAppTest
{
protected:
    // Lines whose text after the time stamp is exactly `text` (the stop lines are prefixes of
    // one another).
    int CountTracedExactly(const std::string& text) const
    {
        int count = 0;
        for (std::string line : m_trace)
        {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            {
                line.pop_back();
            }
            const size_t stamp = line.find(") ");
            const std::string body =
                !line.empty() && line.front() == '(' && stamp != std::string::npos
                    ? line.substr(stamp + 2)
                    : line;
            count += body == text ? 1 : 0;
        }
        return count;
    }
};

// A recorded single-player match is played back: the match starts with the echo strategy and
// is recorded to the temporary replay; after the stop, the replay starts a playback match with
// the playback strategy, its description marked playback, not recorded, named after the file
// and holding the recorded frame count.
TEST_F(GameAppTransitions2Test, RecordedMatchPlaysBack)
{
    TestApp app;
    app.frontEnd.onUpdate = [this] { m_clock.Advance(50'000); };
    enum Stage
    {
        kRecording,
        kStoppingRecorded,
        kPlayingBack,
        kStoppingPlayback,
    };
    Stage stage = kRecording;
    int recordedFrames = 0;
    bool playbackAccepted = false;
    uint32_t replayFrames = 0;
    std::vector<SynchronizationInterface::Kind> kinds;
    app.afterFrame = [&](int frame, bool running)
    {
        m_clock.Advance(50'000);
        if (frame == 1)
        {
            // The game mod's lists (the program's loading screen loads them) and a replay's
            // scenario among the installation's.
            EXPECT_TRUE(app.LoadMod());
            SetStartableMatch(app.GetGameInfo());
            if (WorldManager* worlds = WorldManager::Instance())
            {
                worlds->AddScenario(WorldManager::ScenarioList::Multiplayer,
                                    app.GetGameInfo().GetScenarioInfo());
            }
            app.GetGameInfo().SetRecordGame(true);
            app.RequestGameStart();
        }
        else if (stage == kRecording && Playing(app))
        {
            if (kinds.empty())
            {
                kinds.push_back(app.GetGameObj()->GetStrategy()->GetKind());
            }
            if (app.GetGameRecorder()->GetFrameCount() >= 5)
            {
                EXPECT_TRUE(app.GetGameRecorder()->IsRecording());
                app.RequestGameStop();
                stage = kStoppingRecorded;
            }
        }
        else if (stage == kStoppingRecorded && app.GetMode() == GameApp::MODE_FrontEnd)
        {
            // The match's loading overlay is gone: the front end's movies update again.
            EXPECT_EQ(app.GetOverlayMovie(), nullptr);
            EXPECT_FALSE(app.GetGameRecorder()->IsRecording());
            recordedFrames = static_cast<int>(app.GetGameRecorder()->GetFrameCount());
            playbackAccepted = app.StartPlayback(GameRecorder::kTempReplayPath);
            EXPECT_EQ(app.GetPendingTransition(), GameApp::TRANSITION_GameStart);
            const GameInfo& info = app.GetGameInfo();
            EXPECT_EQ(info.GetGameType(), static_cast<uint32_t>(GT_PLAYBACK));
            EXPECT_FALSE(info.GetRecordGame());
            EXPECT_EQ(info.GetReplayName(), GameRecorder::kTempReplayPath);
            replayFrames = info.GetReplayHeaderValue();
            stage = kPlayingBack;
        }
        else if (stage == kPlayingBack && Playing(app))
        {
            kinds.push_back(app.GetGameObj()->GetStrategy()->GetKind());
            EXPECT_FALSE(app.GetGameRecorder()->IsRecording());  // a playback is not recorded
            app.RequestGameStop();
            stage = kStoppingPlayback;
        }
        return running && StillPatient(frame, 600) &&
               !(stage == kStoppingPlayback && app.GetMode() == GameApp::MODE_FrontEnd);
    };
    EXPECT_EQ(AppMain(nullptr), 0);
    EXPECT_EQ(stage, kStoppingPlayback);
    EXPECT_TRUE(Traced("GAME -- Recording game"));
    EXPECT_TRUE(playbackAccepted);
    EXPECT_GE(recordedFrames, 5);
    EXPECT_EQ(replayFrames, static_cast<uint32_t>(recordedFrames));
    EXPECT_EQ(kinds, (std::vector<SynchronizationInterface::Kind>{
                         SynchronizationInterface::kEcho, SynchronizationInterface::kPlayback}));
    EXPECT_EQ(app.frontEnd.startReasons,
              (std::vector<int32_t>{FESTART_First, FESTART_AfterGameStop, FESTART_AfterGameStop}));
    EXPECT_EQ(CountTraced("APP -- Game Start"), 2);
}

// Every single-player game type starts with the echo strategy; each stop from a game goes back
// to the front end with its own start reason and its own trace, and the stops to the hub and
// to the performance test shut the match down like a game stop.
TEST_F(GameAppTransitions2Test, SinglePlayerTypesStartEchoAndStopsReachTheirFrontEnd)
{
    struct Case
    {
        uint32_t gameType;
        std::function<void(GameApp&)> stop;
        const char* stopTrace;
        const char* transitionTrace;
        int32_t reason;
    };
    const std::vector<Case> cases = {
        {GT_SINGLEPLAYER_SKIRMISH, [](GameApp& app) { app.RequestStopToBridge(); },
         "APP -- Game Stop To Bridge", "GameApp::TransitionGameStop", FESTART_AfterStopToHub},
        {GT_SINGLEPLAYER_CAMPAIGN, [](GameApp& app) { app.RequestStopToBridge(); },
         "APP -- Game Stop To Bridge", "GameApp::TransitionGameStop", FESTART_AfterStopToHub},
        {GT_SINGLEPLAYER_SKIRMISH, [](GameApp& app) { app.RequestStopToPerformanceTest(); },
         "APP -- Game Stop To Performance Test", "GameApp::TransitionGameStopToPerformanceTest",
         FESTART_AfterStopToPerfTest},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stopTrace + std::string(" from type ") + std::to_string(c.gameType));
        m_trace.clear();
        TestApp app;
        bool stopping = false;
        bool overlayShown = false;
        bool overlayGone = false;
        int32_t kind = 0;
        app.afterFrame = [&](int frame, bool running)
        {
            if (frame == 1)
            {
                SetStartableMatch(app.GetGameInfo(), c.gameType);
                app.RequestGameStart();
            }
            else if (!stopping && Playing(app))
            {
                kind = app.GetGameObj()->GetStrategy()->GetKind();
                c.stop(app);
                overlayShown = app.GetOverlayMovie() != nullptr;  // the loading overlay
                stopping = true;
            }
            const bool back = stopping && app.GetMode() == GameApp::MODE_FrontEnd;
            overlayGone = back && app.GetOverlayMovie() == nullptr;
            return running && StillPatient(frame, 300) && !back;
        };
        EXPECT_EQ(AppMain(nullptr), 0);
        EXPECT_TRUE(stopping);
        EXPECT_TRUE(overlayShown);
        EXPECT_TRUE(overlayGone);  // the front end's movies update again
        EXPECT_EQ(kind, SynchronizationInterface::kEcho);
        EXPECT_EQ(app.frontEnd.startReasons, (std::vector<int32_t>{FESTART_First, c.reason}));
        EXPECT_EQ(CountTracedExactly(c.stopTrace), 1);
        EXPECT_EQ(CountTracedExactly("APP -- Game Stop"), 0);
        EXPECT_TRUE(Traced(c.transitionTrace));
        EXPECT_TRUE(Traced("GameApp::TransitionQuitCommon"));
        EXPECT_EQ(CountTraced("GAME -- Starting mission..."), 1);
        EXPECT_FALSE(app.GetGameObj() != nullptr && app.GetGameObj()->IsMatchRunning());
    }
}

// Several requests in one frame: only the last runs. A stop asked for after a start in the
// front end does nothing (the start never runs); a start asked for after a stop starts the
// match.
TEST_F(GameAppTransitions2Test, LastRequestOfAFrameWins)
{
    struct Case
    {
        std::function<void(GameApp&)> requests;
        int32_t pending;
        bool starts;
    };
    const std::vector<Case> cases = {
        {[](GameApp& app)
         {
             app.RequestGameStart();
             app.RequestStopToPerformanceTest();
         },
         GameApp::TRANSITION_StopToPerfTest, false},
        {[](GameApp& app)
         {
             app.RequestGameStop();
             app.RequestStopToBridge();
             app.RequestGameStart();
         },
         GameApp::TRANSITION_GameStart, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pending);
        m_trace.clear();
        TestApp app;
        app.afterFrame = [&](int frame, bool running)
        {
            if (frame == 1)
            {
                SetStartableMatch(app.GetGameInfo());
                c.requests(app);
                EXPECT_EQ(app.GetPendingTransition(), c.pending);
            }
            if (frame == 2)
            {
                EXPECT_EQ(app.GetPendingTransition(), GameApp::TRANSITION_None);
                EXPECT_EQ(app.GetMode(), c.starts ? GameApp::MODE_Game : GameApp::MODE_FrontEnd);
            }
            return running && frame < 3;
        };
        EXPECT_EQ(AppMain(nullptr), 0);
        EXPECT_EQ(CountTraced("APP -- Game Start"), c.starts ? 1 : 0);
        EXPECT_EQ(CountTracedExactly("APP -- Game Stop"), 0);
        EXPECT_EQ(CountTracedExactly("GameApp::TransitionGameStop"), 0);
        EXPECT_EQ(Traced("APP -- Game Stop To Performance Test"), !c.starts);
        EXPECT_FALSE(Traced("APP -- Game Stop To Bridge"));
    }
}
}  // namespace
