// The game session through a whole match: the load-state machine and the "Game Load" list,
// the simulation step on the main thread and as a job, SimSafeCall, and the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/debug/fatalhandler.h"
#include "engine/debug/tracehandlers.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/tessar/scheduler.h"
#include "engine/util/systemconfig.h"
#include "game/game/src/app/initlist/initlistmanager.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/network/gameobjlobbylistener.h"
#include "game/game/src/gameobj/simulationcontroller.h"
#include "game/game/src/gameobj/sync/echosynchronization.h"
#include "game/game/src/gameobj/sync/gamesynctask.h"
#include "game/gamemod/scripting/scriptfatalerror.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gameobj/gameobjtestsupport.h"
#include "game/simvis/mainthreadqueue.h"
#include "game/simvis/orphanmanager.h"
#include "game/simvis/visualphysics.h"
#include "shared/network/core/listener.h"
#include "support/accounteventof.h"

namespace
{
using gameobjtest::TestHost;

constexpr int kFrameLimit = 400;
constexpr uint32_t kLocalPlayer = Player::Base_PlayerID;

// Echoes, and keeps every checksum the controller hands it in a list the test owns.
class SinkEcho : public EchoSynchronization
{
public:
    explicit SinkEcho(std::vector<uint32_t>& sink) : m_sink(sink) {}
    void PushChecksum(uint32_t checksum) override
    {
        m_sink.push_back(checksum);
        EchoSynchronization::PushChecksum(checksum);
    }

private:
    std::vector<uint32_t>& m_sink;
};

class GameSessionTest : public ::testing::Test
{
protected:
    GameSessionTest()
        : m_trace(dbTrace::AddHandler([this](const char* line) { m_lines.emplace_back(line); }))
    {
    }
    ~GameSessionTest() override { dbTrace::RemoveHandler(m_trace); }

    bool Traced(const std::string& text) const
    {
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [&](const std::string& line)
                           { return line.find(text) != std::string::npos; });
    }
    std::vector<std::string> LoadStateTraces() const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_lines)
        {
            const size_t at = line.find("GameObj::m_loadState = ");
            if (at != std::string::npos && at >= 2)
            {
                out.push_back(line.substr(at - 2));
            }
        }
        return out;
    }

    static void Start(GameObj& session)
    {
        ASSERT_TRUE(session.StartGameObj(std::make_unique<EchoSynchronization>(), nullptr, nullptr,
                                         nullptr, nullptr));
    }
    // Frames until the match plays (or stops loading for good); false when it never played.
    static bool LoadUntilPlaying(GameObj& session)
    {
        session.SetStatReaderState(2);
        // A loader thread is waited for with a generous bound.
        for (int i = 0; i < 200000 && session.GetLoadState() != GameObj::LOAD_None; ++i)
        {
            session.Update(true, false, 0.0f);
            std::this_thread::yield();
        }
        return session.GetLoadState() == GameObj::LOAD_None;
    }
    // Frames until a step job has reached its gate (`entered`); false when none did.
    static bool UpdateUntilEntered(GameObj& session, const std::atomic<bool>& entered)
    {
        for (int i = 0; i < kFrameLimit && !entered; ++i)
        {
            session.Update(true, false, 0.1f);
            for (int k = 0; k < 1000 && !entered && session.IsStepJobRunning(); ++k)
            {
                std::this_thread::yield();
            }
        }
        return entered;
    }
    static void WaitForStep(const GameObj& session)
    {
        for (int i = 0; i < 100000 && session.IsStepJobRunning(); ++i)
        {
            std::this_thread::yield();
        }
    }
    // Steps the match to `ticks` frames, 0.1 s per application frame; before the frames in
    // `commandTicks` the local player gets a command.
    static void PlayTo(GameObj& session, uint32_t ticks, const std::vector<uint32_t>& commandTicks)
    {
        std::vector<uint32_t> due = commandTicks;
        for (int i = 0; i < kFrameLimit; ++i)
        {
            WaitForStep(session);
            if (session.GetTick() >= ticks)
            {
                break;
            }
            const uint32_t tick = session.GetTick();
            if (!due.empty() && due.front() == tick)
            {
                session.GetController()->DoCommand(corvanetest::MakePlayerCommand(
                    corvanetest::kAddValue, kLocalPlayer, static_cast<int32_t>(tick) + 5));
                due.erase(due.begin());
            }
            session.Update(true, false, 0.1f);
        }
        WaitForStep(session);
    }

    std::vector<std::string> m_lines;
    int m_trace;
};

// The "Game Load" list: its entries in order with their weights.
TEST_F(GameSessionTest, GameLoadListHoldsItsStepsInOrderWithTheirWeights)
{
    GameObj session;
    InitList::Manager& list = session.GetGameLoadList();
    EXPECT_EQ(list.GetName(), "Game Load");
    ASSERT_EQ(list.GetEntryCount(), 34u);
    const std::vector<std::pair<size_t, std::string>> named = {{0, "Sync Checking"},
                                                               {13, "Load Actions"},
                                                               {15, "Blueprint System"},
                                                               {16, "Load Resources Step 1"},
                                                               {17, "Session"},
                                                               {19, "Player Setup"},
                                                               {21, "Simulation"},
                                                               {28, "Vesk Init"},
                                                               {30, "Load Resources Step 2"},
                                                               {33, "Load Resources Step 3"}};
    for (const auto& [index, name] : named)
    {
        EXPECT_EQ(list.GetEntryName(index), name) << index;
    }
    for (size_t i = 0; i < list.GetEntryCount(); ++i)
    {
        const float expected = i == 16 ? 35.0f : (i == 30 || i == 33) ? 10.0f : 1.0f;
        EXPECT_FLOAT_EQ(list.GetEntryWeight(i), expected) << list.GetEntryName(i);
    }
}

// A match walks the load states with their traces, one load step per frame, then plays; its
// end unloads the steps in reverse order and leaves the session idle.
TEST_F(GameSessionTest, MatchLoadsOneStepPerFrameAndUnloadsInReverse)
{
    TestHost host;
    GameObj session(&host);
    Start(session);
    EXPECT_EQ(session.GetLoadState(), GameObj::LOAD_Stats);
    session.Update(true, false, 0.0f);
    session.Update(true, false, 0.0f);
    EXPECT_EQ(session.GetLoadState(), GameObj::LOAD_Stats);  // the statistics are being read
    session.SetStatReaderState(2);
    session.Update(true, false, 0.0f);
    EXPECT_EQ(session.GetLoadState(), GameObj::LOAD_Game);
    EXPECT_TRUE(host.loaded.empty());
    session.Update(true, false, 0.0f);
    EXPECT_EQ(host.loaded, (std::vector<std::string>{"Sync Checking"}));
    session.Update(true, false, 0.0f);
    EXPECT_EQ(host.loaded.size(), 2u);

    ASSERT_TRUE(LoadUntilPlaying(session));
    EXPECT_TRUE(host.info.GetPlayerStatsRead());
    EXPECT_EQ(LoadStateTraces(),
              (std::vector<std::string>{
                  "1 GameObj::m_loadState = LOAD_None", "2 GameObj::m_loadState = LOAD_Stats",
                  "3 GameObj::m_loadState = LOAD_Game", "4 GameObj::m_loadState = LOAD_WaitOthers",
                  "5 GameObj::m_loadState = LOAD_Done", "8 GameObj::m_loadState = LOAD_None"}));
    const InitList::Manager& list = session.GetGameLoadList();
    ASSERT_EQ(host.loaded.size(), list.GetEntryCount());
    for (size_t i = 0; i < host.loaded.size(); ++i)
    {
        EXPECT_EQ(host.loaded[i], list.GetEntryName(i));
    }
    EXPECT_TRUE(session.HasWorld());
    EXPECT_TRUE(session.HasVisualSide());
    EXPECT_EQ(host.info.GetPlayer(0).playerId, static_cast<int32_t>(kLocalPlayer));
    EXPECT_EQ(host.info.GetPlayer(1).playerId, static_cast<int32_t>(kLocalPlayer + 1));
    EXPECT_TRUE(Traced("GAME -- Precaching Action"));
    EXPECT_TRUE(Traced("GAME -- Starting mission..."));

    session.EndGameObj();
    std::vector<std::string> reversed(host.loaded.rbegin(), host.loaded.rend());
    EXPECT_EQ(host.unloaded, reversed);
    EXPECT_FALSE(session.IsMatchRunning());
    EXPECT_FALSE(session.HasWorld());
    EXPECT_EQ(session.GetStrategy(), nullptr);
    EXPECT_EQ(session.GetLoadState(), GameObj::LOAD_None);
    EXPECT_EQ(list.GetState(), InitList::Manager::kStateUnloaded);
}

// The "VisualPhysics" step makes the presentation's physics world for the match when the
// setting "Physics" is on, and its unload takes the world down with the match.
TEST_F(GameSessionTest, TheVisualPhysicsStepHoldsAWorldForTheMatchOnly)
{
    for (const int32_t physics : {2, 0})
    {
        SCOPED_TRACE(physics);
        SystemConfig::Initialize();
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("Physics"), physics);
        TestHost host;
        GameObj session(&host);
        Start(session);
        ASSERT_TRUE(LoadUntilPlaying(session));
        EXPECT_EQ(SimVis::IsPhysicsRunning(), physics > 0);
        EXPECT_EQ(Phy::OrphanManager::General().GetWorld() != nullptr, physics > 0);
        session.EndGameObj();
        EXPECT_FALSE(SimVis::IsPhysicsRunning());
        EXPECT_EQ(Phy::GetCurrentWorld(), nullptr);
        SystemConfig::Shutdown();
    }
}

// A failing step ends the load with end code 11 and one stop request; the steps before it are
// unloaded at the end, the failed one is not. Too few world players for the slots fails the
// "Session" step in the same way instead of stopping the program.
TEST_F(GameSessionTest, FailingStepEndsTheLoadWithItsEndCode)
{
    struct Case
    {
        const char* failStep;
        int worldPlayers;
        const char* lastLoaded;
    };
    for (const Case& c :
         {Case{"Vesk System", 2, "Vesk System"}, Case{"", 1, "Load Resources Step 1"},
          Case{"", -1, "Load Resources Step 1"}})
    {
        SCOPED_TRACE(c.failStep);
        SCOPED_TRACE(c.worldPlayers);
        dbFatal::ScopedThrowingHandler fatal;
        TestHost host;
        host.failStep = c.failStep;
        host.worldPlayers = c.worldPlayers;
        GameObj session(&host);
        Start(session);
        EXPECT_FALSE(LoadUntilPlaying(session));
        EXPECT_EQ(session.GetLoadState(), GameObj::LOAD_Game);
        EXPECT_EQ(host.endCode, GameObj::kEndCodeLoadError);
        EXPECT_EQ(host.stopRequests, 1);
        ASSERT_FALSE(host.loaded.empty());
        EXPECT_EQ(host.loaded.back(), c.lastLoaded);
        EXPECT_EQ(session.HasWorld(), c.worldPlayers == 2);  // kept until the unload
        session.ShutdownGameObj();
        std::vector<std::string> expected(host.loaded.rbegin(), host.loaded.rend());
        if (!std::string(c.failStep).empty())
        {
            expected.erase(expected.begin());  // the failed step cleaned up after itself
        }
        EXPECT_EQ(host.unloaded, expected);
    }
    EXPECT_TRUE(Traced("GAME -- failed to load scenario: too many players"));
}

// "noprecache" skips both precaches but not the resource steps.
TEST_F(GameSessionTest, NoPrecacheSkipsBothPrecaches)
{
    TestHost host;
    host.switches = {"noprecache"};
    GameObj session(&host);
    Start(session);
    ASSERT_TRUE(LoadUntilPlaying(session));
    auto has = [&](const char* name)
    { return std::find(host.loaded.begin(), host.loaded.end(), name) != host.loaded.end(); };
    EXPECT_FALSE(has("Load Actions"));
    EXPECT_FALSE(has("Blueprint System"));
    EXPECT_TRUE(has("Session Precache"));
    EXPECT_TRUE(has("Load Resources Step 1"));
    EXPECT_TRUE(has("Load Resources Step 3"));
}

// A match abandoned while the statistics are read goes straight to LOAD_Done: it never loads,
// and it ends through the application with the lobby's end reason.
TEST_F(GameSessionTest, AbandonedMatchNeverLoads)
{
    TestHost host;
    GameObj session(&host);
    Start(session);
    session.SetLobbyEndReason(13);
    session.Update(true, false, 0.0f);
    EXPECT_EQ(session.GetLoadState(), GameObj::LOAD_Done);
    session.Update(true, false, 0.0f);
    EXPECT_EQ(session.GetLoadState(), GameObj::LOAD_None);
    EXPECT_TRUE(host.loaded.empty());
    EXPECT_FALSE(Traced("3 GameObj::m_loadState = LOAD_Game"));
    EXPECT_TRUE(Traced("5 GameObj::m_loadState = LOAD_Done : we should abort."));
    EXPECT_EQ(host.endCode, 13);
    EXPECT_EQ(host.stopRequests, 1);
    session.Update(true, false, 0.1f);
    EXPECT_EQ(session.GetTick(), 0u);
    session.ShutdownGameObj();
    EXPECT_TRUE(host.unloaded.empty());
}

// On a loader thread the whole list loads while the main thread only watches, and the match
// then computes the same checksum stream as one loaded on the main thread.
TEST_F(GameSessionTest, LoaderThreadLoadsTheSameMatch)
{
    std::vector<uint32_t> streams[2];
    for (const bool onThread : {false, true})
    {
        TestHost host;
        host.loaderThread = onThread;
        GameObj session(&host);
        ASSERT_TRUE(session.StartGameObj(std::make_unique<SinkEcho>(streams[onThread ? 1 : 0]),
                                         nullptr, nullptr, nullptr, nullptr));
        ASSERT_TRUE(LoadUntilPlaying(session));
        EXPECT_EQ(host.loaded.size(), session.GetGameLoadList().GetEntryCount());
        EXPECT_TRUE(session.HasWorld());
        PlayTo(session, 8, {1, 4});
        EXPECT_EQ(session.GetTick(), 8u);
        session.ShutdownGameObj();
    }
    EXPECT_GE(streams[0].size(), 8u);
    EXPECT_EQ(streams[0], streams[1]);
}

// Start, stop and start again: the second match starts from nothing left by the first.
TEST_F(GameSessionTest, SecondMatchStartsClean)
{
    TestHost host;
    GameObj session(&host);
    EXPECT_FALSE(session.StartGameObj(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(session.IsMatchRunning());
    std::vector<uint32_t> first;
    std::vector<uint32_t> second;
    for (std::vector<uint32_t>* sink : {&first, &second})
    {
        host.loaded.clear();
        ASSERT_TRUE(session.StartGameObj(std::make_unique<SinkEcho>(*sink), nullptr, nullptr,
                                         nullptr, nullptr));
        EXPECT_EQ(session.GetTick(), 0u);
        ASSERT_TRUE(LoadUntilPlaying(session));
        EXPECT_EQ(host.loaded.size(), 34u);
        PlayTo(session, 5, {2});
        EXPECT_EQ(session.GetTick(), 5u);
        session.ShutdownGameObj();
        EXPECT_EQ(session.GetTick(), 0u);
        EXPECT_EQ(session.GetPendingLocalPlayer(), -1);
    }
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

// The session's main-thread queue: what was issued while the match loaded is executed before
// the first step; the queue has its terrain deformation queue while a scenario is loaded, and
// the stop executes the last requests and runs the queue once more after the world is gone.
TEST_F(GameSessionTest, TheMainThreadQueueRunsBeforeTheFirstStepAndAtTheStop)
{
    TestHost host;
    GameObj session(&host);
    std::vector<std::string> atFirstStep;
    bool stepped = false;
    host.onStep = [&]
    {
        if (!stepped)
        {
            stepped = true;
            atFirstStep = session.GetAnimatorRecording().Describe();
        }
    };
    Start(session);
    EXPECT_EQ(session.GetMainThreadQueue().GetTerrainDeformationQueue(), nullptr);
    AnimatorDispatch::Instance().FireEvent(9, "made while loading");
    ASSERT_TRUE(LoadUntilPlaying(session));
    EXPECT_NE(session.GetMainThreadQueue().GetTerrainDeformationQueue(), nullptr);
    PlayTo(session, 2, {});
    ASSERT_TRUE(stepped);
    EXPECT_EQ(atFirstStep, (std::vector<std::string>{"9 event made while loading"}));

    bool worldAtRun = true;
    session.GetMainThreadQueue().Post([&] { worldAtRun = session.HasWorld(); });
    AnimatorDispatch::Instance().FireEvent(9, "last words");
    session.ShutdownGameObj();
    EXPECT_FALSE(worldAtRun);
    EXPECT_EQ(session.GetMainThreadQueue().GetPendingCallCount(), 0u);
    EXPECT_EQ(session.GetAnimatorRecording().Describe().back(), "9 event last words");
    EXPECT_EQ(session.GetMainThreadQueue().GetTerrainDeformationQueue(), nullptr);
}

// A single-player match stands still while the window is inactive; a network match goes on.
// The "LOAD_DEBUG_TEMP" lines appear for the ticks 0 to 2 only.
TEST_F(GameSessionTest, InactiveWindowStopsOnlySinglePlayerMatches)
{
    for (const uint32_t type : {GT_SINGLEPLAYER_SKIRMISH, GT_MULTIPLAYER_SKIRMISH})
    {
        SCOPED_TRACE(type);
        m_lines.clear();
        TestHost host;
        host.info.SetGameType(type);
        if (type == GT_MULTIPLAYER_SKIRMISH)
        {
            host.info.GetPlayer(1).kind = GameInfo::RemoteHuman;
        }
        GameObj session(&host);
        Start(session);
        ASSERT_TRUE(LoadUntilPlaying(session));
        for (int i = 0; i < 10; ++i)
        {
            session.Update(false, false, 0.1f);
        }
        if (type == GT_SINGLEPLAYER_SKIRMISH)
        {
            EXPECT_EQ(session.GetTick(), 0u);
            continue;
        }
        EXPECT_GE(session.GetTick(), 5u);
        EXPECT_TRUE(Traced("LOAD_DEBUG_TEMP 0 -- GameObj Simulate"));
        EXPECT_TRUE(Traced("LOAD_DEBUG_TEMP 2 -- GameObj Simulate Complete"));
        EXPECT_FALSE(Traced("LOAD_DEBUG_TEMP 3 "));
    }
}

TEST_F(GameSessionTest, TheFocusRulePausesASinglePlayerMatchInTheBackground)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        bool overlay;
        bool deviceLost;
        bool pauses;
        int32_t mode;
        bool resumesByItself;
    };
    const Case cases[] = {
        {"background", GT_SINGLEPLAYER_SKIRMISH, false, false, true, 0, false},
        {"overlay", GT_SINGLEPLAYER_SKIRMISH, true, false, true, 6, false},
        {"lost device", GT_SINGLEPLAYER_SKIRMISH, false, true, true, 0, true},
        {"network match", GT_MULTIPLAYER_SKIRMISH, false, true, false, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestHost host;
        host.info.SetGameType(c.type);
        if (c.type == GT_MULTIPLAYER_SKIRMISH)
        {
            host.info.GetPlayer(1).kind = GameInfo::RemoteHuman;
        }
        GameObj session(&host);
        Start(session);
        ASSERT_TRUE(LoadUntilPlaying(session));
        // Past the loading screen, which goes once two frames were simulated.
        for (int i = 0; i < 100 && session.GetTick() < 3; ++i)
        {
            session.Update(true, false, 0.1f);
        }
        host.deviceLost = c.deviceLost;
        for (int i = 0; i < 3; ++i)
        {
            session.Update(c.overlay, c.overlay, 0.1f);  // inactive, or under the overlay
        }
        EXPECT_EQ(session.IsPaused(), c.pauses);
        if (!c.pauses)
        {
            continue;
        }
        EXPECT_EQ(session.GetPauseMode(), c.mode);
        host.deviceLost = false;
        session.Update(true, false, 0.1f);
        EXPECT_EQ(session.IsPaused(), !c.resumesByItself);
        session.UnPause(c.mode, 0);
        EXPECT_FALSE(session.IsPaused());
        const uint32_t tick = session.GetTick();
        for (int i = 0; i < 4; ++i)
        {
            session.Update(true, false, 0.1f);
        }
        EXPECT_GT(session.GetTick(), tick);
    }
}

TEST_F(GameSessionTest, AScriptErrorPausesAndIsShownOnce)
{
    TestHost host;
    host.info.SetGameType(GT_SINGLEPLAYER_SKIRMISH);
    GameObj session(&host);
    Start(session);
    ASSERT_TRUE(LoadUntilPlaying(session));
    session.Pause(0, true, 0);  // a user pause first: the error cannot pause again
    session.Update(true, false, 0.1f);
    session.OnVeskFatal("rule 'Boom' failed");
    session.Update(true, false, 0.1f);
    session.Update(true, false, 0.1f);
    EXPECT_EQ(std::count(host.messages.begin(), host.messages.end(), "1754"), 1);
    EXPECT_EQ(std::count(host.messages.begin(), host.messages.end(), "rule 'Boom' failed"), 1);
    EXPECT_EQ(session.GetPauseMode(), 0);
    session.UnPause(0, 0);
    EXPECT_EQ(host.hiddenMessages, std::vector<std::string>{"1754"});

    // A replay goes on: its match did not stop for the error.
    {
        TestHost replayHost;
        replayHost.info.SetGameType(GT_PLAYBACK);
        GameObj replay(&replayHost);
        Start(replay);
        ASSERT_TRUE(LoadUntilPlaying(replay));
        replay.OnVeskFatal("rule 'Boom' failed");
        replay.Update(true, false, 0.1f);
        EXPECT_FALSE(replay.IsPausedOrPending());
        EXPECT_EQ(std::count(replayHost.messages.begin(), replayHost.messages.end(), "1754"), 1);
    }

    // In an automated run the error stops the program.
    host.switches.insert("silentbugreport");
    session.OnVeskFatal("again");
    dbFatal::ScopedThrowingHandler throwing;
    EXPECT_THROW(session.Update(true, false, 0.1f), dbFatal::FatalException);
}

// A game-mod script's fatal error (ReportFatalScriptError, through the handler the match load
// installs) pauses a watched match like a scenario-script error; a headless match, where nobody
// would lift the pause, ends with the script-error end code instead.
TEST_F(GameSessionTest, AFatalScriptErrorPausesAWatchedMatchAndEndsAHeadlessOne)
{
    for (const bool headless : {false, true})
    {
        TestHost host;
        host.headless = headless;
        GameObj session(&host);
        Start(session);
        ASSERT_TRUE(LoadUntilPlaying(session));
        ASSERT_TRUE(HasFatalScriptErrorHandler());
        ReportFatalScriptError("CampaignManager accessed when it was not initialized!");
        session.Update(true, false, 0.1f);
        EXPECT_EQ(session.GetFatalScriptErrorText(),
                  "CampaignManager accessed when it was not initialized!")
            << headless;
        EXPECT_EQ(session.IsPausedOrPending(), !headless);
        EXPECT_EQ(host.stopRequests, headless ? 1 : 0);
        EXPECT_EQ(host.endCode, headless ? GameObj::kEndCodeScriptError : GameObj::kEndCodeRunning);
        if (!headless)
        {
            EXPECT_EQ(session.GetPauseMode(), 3);
        }
    }
    EXPECT_FALSE(HasFatalScriptErrorHandler());  // removed with the match
}

void Count(void* argument)
{
    ++*static_cast<int*>(argument);
}

// SimSafeCall runs at once between steps and while paused; a call made while a step runs
// waits for the next PreSimulate.
TEST_F(GameSessionTest, SimSafeCallDefersOnlyWhileAStepRuns)
{
    TestHost host;
    GameObj* current = nullptr;
    int calls = 0;
    bool callInStep = false;
    host.onStep = [&]
    {
        if (callInStep)
        {
            callInStep = false;
            current->SimSafeCall(Count, &calls);
            EXPECT_EQ(calls, 1);  // not inside the step
        }
    };
    GameObj session(&host);
    current = &session;
    ASSERT_FALSE(session.IsStepOnWorker());
    Start(session);
    ASSERT_TRUE(LoadUntilPlaying(session));
    session.SimSafeCall(Count, &calls);
    EXPECT_EQ(calls, 1);

    callInStep = true;
    PlayTo(session, 1, {});
    EXPECT_EQ(calls, 1);
    PlayTo(session, 2, {});
    EXPECT_EQ(calls, 2);  // ran when the step's results were shown

    session.SetPaused(true);
    session.Update(true, false, 0.1f);
    ASSERT_TRUE(session.IsPaused());
    const uint32_t tick = session.GetTick();
    session.SimSafeCall(Count, &calls);
    EXPECT_EQ(calls, 3);
    session.Update(true, false, 0.1f);
    EXPECT_EQ(session.GetTick(), tick);
}

class WorkerStepTest : public GameSessionTest
{
protected:
    WorkerStepTest() { Tessar::Scheduler::Create(2); }
    ~WorkerStepTest() override { Tessar::Scheduler::Destroy(); }
};

// A step job in flight defers SimSafeCall to the next PreSimulate; presentation work from
// inside the step (the local player's defeat) runs on the main thread.
TEST_F(WorkerStepTest, StepJobDefersSafeCallsAndPresentation)
{
    TestHost host;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> entered{false};
    std::atomic<bool> gate{false};
    host.onStep = [&]
    {
        if (gate.exchange(false))
        {
            entered = true;
            released.wait();
            host.world->GetPlayerFromID(kLocalPlayer)->KillPlayer(0);
        }
    };
    GameObj session(&host);
    ASSERT_TRUE(session.IsStepOnWorker());
    Start(session);
    ASSERT_TRUE(LoadUntilPlaying(session));
    PlayTo(session, 1, {});

    gate = true;
    for (int i = 0; i < kFrameLimit && !entered; ++i)
    {
        EXPECT_EQ(session.Update(true, false, 0.1f), 0);
        for (int k = 0; k < 1000 && !entered && session.IsStepJobRunning(); ++k)
        {
            std::this_thread::yield();
        }
    }
    ASSERT_TRUE(entered);
    ASSERT_TRUE(session.IsStepJobRunning());
    int calls = 0;
    session.SimSafeCall(Count, &calls);
    EXPECT_EQ(calls, 0);
    session.Update(true, false, 0.1f);  // the job still runs: time accumulates only
    EXPECT_EQ(calls, 0);
    release.set_value();
    WaitForStep(session);
    EXPECT_TRUE(host.messages.empty());
    session.Update(true, false, 0.1f);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(host.messages, (std::vector<std::string>{"1751"}));
    EXPECT_EQ(host.messageThreads.front(), std::this_thread::get_id());
    session.ShutdownGameObj();
}

// The animator requests of a step reach the headless recording only once the step finished, all
// of a step together, in step order; an installed sink takes them instead.
TEST_F(WorkerStepTest, AnimatorRequestsAreHandedOverBetweenStepsAndExecutedAtTheFrameBoundary)
{
    TestHost host;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> entered{false};
    std::atomic<bool> gate{false};
    std::atomic<uint32_t> steps{0};
    host.onStep = [&]
    {
        const uint32_t step = ++steps;
        AnimatorDispatch::Instance().FireEvent(step, "begin");
        if (gate.exchange(false))
        {
            entered = true;
            released.wait();
        }
        AnimatorDispatch::Instance().FireEvent(step, "end");
    };
    GameObj session(&host);
    Start(session);
    ASSERT_TRUE(LoadUntilPlaying(session));
    PlayTo(session, 3, {});
    gate = true;
    ASSERT_TRUE(UpdateUntilEntered(session, entered));
    const uint32_t gated = steps.load();
    const std::vector<std::string> before = session.GetAnimatorRecording().Describe();
    session.Update(true, false, 0.1f);  // the gated step still runs: nothing of it goes over
    EXPECT_EQ(session.GetAnimatorRecording().Describe(), before);
    release.set_value();
    WaitForStep(session);
    session.Update(true, false, 0.1f);
    WaitForStep(session);
    session.ShutdownGameObj();
    std::vector<std::string> expected;
    for (uint32_t step = 1; step <= steps.load(); ++step)
    {
        expected.push_back(std::to_string(step) + " event begin");
        expected.push_back(std::to_string(step) + " event end");
    }
    EXPECT_EQ(session.GetAnimatorRecording().Describe(), expected);
    EXPECT_GT(steps.load(), gated);
    ASSERT_GE(before.size(), 2u);
    EXPECT_EQ(before.back(), std::to_string(gated - 1) + " event end");

    // A visual layer's sink receives the requests; the recording of the new match stays empty.
    AnimatorRecordingSink visual;
    ActorAnimator::SetInstance(&visual);
    steps = 0;
    Start(session);
    ASSERT_TRUE(LoadUntilPlaying(session));
    PlayTo(session, 2, {});
    session.ShutdownGameObj();
    ActorAnimator::SetInstance(nullptr);
    EXPECT_TRUE(session.GetAnimatorRecording().GetRequests().empty());
    EXPECT_EQ(visual.GetReceivedCount(), 2u * steps.load());
}

// A call the session queues from a step (QueuePresentation) rides with the step's animator
// requests: it runs on the main thread once the step has finished, in its place among them.
TEST_F(WorkerStepTest, CallsFromAStepRunInTheirPlaceAmongItsRequestsOnceItFinished)
{
    TestHost host;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> entered{false};
    std::atomic<bool> gate{false};
    std::atomic<uint32_t> steps{0};
    GameObj session(&host);
    // Per call that ran: its step, and the last request the recording had by then.
    std::vector<std::string> ran;
    host.onStep = [&]
    {
        const uint32_t step = ++steps;
        AnimatorDispatch::Instance().FireEvent(step, "begin");
        session.QueuePresentation(
            [&, step]
            {
                const std::vector<std::string> recorded = session.GetAnimatorRecording().Describe();
                ran.push_back(std::to_string(step) + " after " +
                              (recorded.empty() ? std::string("nothing") : recorded.back()));
            });
        if (gate.exchange(false))
        {
            entered = true;
            released.wait();
        }
        AnimatorDispatch::Instance().FireEvent(step, "end");
    };
    ASSERT_TRUE(session.IsStepOnWorker());
    Start(session);
    ASSERT_TRUE(LoadUntilPlaying(session));
    PlayTo(session, 2, {});
    gate = true;
    ASSERT_TRUE(UpdateUntilEntered(session, entered));
    const uint32_t gated = steps.load();
    const size_t before = ran.size();
    session.Update(true, false, 0.1f);  // the gated step still runs: its call waits
    EXPECT_EQ(ran.size(), before);
    release.set_value();
    WaitForStep(session);
    session.Update(true, false, 0.1f);
    WaitForStep(session);
    session.ShutdownGameObj();
    ASSERT_GE(ran.size(), gated);
    for (size_t i = 0; i < ran.size(); ++i)
    {
        const std::string step = std::to_string(i + 1);
        EXPECT_EQ(ran[i], step + " after " + step + " event begin");
    }
}

// The same match gives the same checksum stream stepped on the main thread and as jobs.
TEST_F(WorkerStepTest, WorkerStepsGiveTheMainThreadChecksums)
{
    std::vector<std::vector<uint32_t>> streams;
    for (const bool worker : {false, true})
    {
        SCOPED_TRACE(worker);
        TestHost host;
        std::vector<uint32_t> checksums;
        GameObj session(&host);
        if (!worker)
        {
            session.RequestStepMode(GameObj::kStepModeMain);
        }
        ASSERT_TRUE(session.StartGameObj(std::make_unique<SinkEcho>(checksums), nullptr, nullptr,
                                         nullptr, nullptr));
        ASSERT_TRUE(LoadUntilPlaying(session));
        PlayTo(session, 1, {});
        EXPECT_EQ(session.IsStepOnWorker(), worker);
        PlayTo(session, 15, {3, 7, 8});
        EXPECT_EQ(session.GetTick(), 15u);
        session.ShutdownGameObj();
        streams.push_back(checksums);
    }
    EXPECT_GE(streams[0].size(), 15u);
    EXPECT_EQ(streams[0], streams[1]);
}
}  // namespace

// The match's script side in order: the match libraries from the start, the mission-start
// scripts once it plays, the console's timers every frame of play, the game-end scripts as it
// shuts down, and the end with what the match did.
TEST_F(GameSessionTest, ScriptHooksRunInOrderAndTheEndCarriesTheMatchSummary)
{
    struct HookHost : gameobjtest::TestHost
    {
        void OnMatchStarted(GameObj&) override { events.push_back("started"); }
        void RunMissionStartScripts() override { events.push_back("mission start"); }
        void OnMatchFrame() override
        {
            if (events.back() != "frame")
            {
                events.push_back("frame");
            }
        }
        void RunGameEndScripts() override { events.push_back("game end"); }
        void OnMatchEnded(const MatchSummary& match) override
        {
            events.push_back("ended");
            summary = match;
        }
        std::vector<std::string> events;
        MatchSummary summary;
    } host;
    GameObj session(&host);
    Start(session);
    ASSERT_EQ(host.events, std::vector<std::string>{"started"});
    ASSERT_TRUE(LoadUntilPlaying(session));
    ASSERT_GE(host.events.size(), 2u);
    EXPECT_EQ(host.events[1], "mission start");
    PlayTo(session, 12, {3, 4, 9});
    const uint32_t ticks = session.GetTick();
    session.EndGameObj();
    EXPECT_EQ(host.events,
              (std::vector<std::string>{"started", "mission start", "frame", "game end", "ended"}));
    EXPECT_EQ(host.summary.gameType, GT_SINGLEPLAYER_SKIRMISH);
    EXPECT_EQ(host.summary.frames, ticks);
    EXPECT_EQ(host.summary.commands, 3u);
    EXPECT_EQ(host.summary.syncErrors, 0u);
    EXPECT_EQ(host.summary.verifiedChecksums, 0u);
    EXPECT_EQ(session.GetLastMatchSummary().frames, ticks);
}

// A task of the simulation channel (a quit, a safe call) runs before the next simulated frame;
// while the simulation is held no frame comes, and it runs at the next frame boundary instead.
TEST_F(GameSessionTest, SimulationChannelTasksRunWhileTheSimulationIsHeld)
{
    struct CountingTask : TaskInterface::Task
    {
        explicit CountingTask(int& runs) : m_runs(runs) {}
        int GetChannel() const override { return 1; }
        void Execute() override { ++m_runs; }
        int& m_runs;
    };
    gameobjtest::TestHost host;
    GameObj session(&host);
    Start(session);
    ASSERT_TRUE(LoadUntilPlaying(session));
    int runs = 0;
    session.SetPaused(true);
    session.Update(true, false, 0.1f);
    ASSERT_TRUE(session.IsPaused());
    session.GetSyncTasks().AddTask(std::make_unique<CountingTask>(runs));
    session.Update(true, false, 0.1f);
    EXPECT_EQ(runs, 1);
    // Playing, it waits for the frame boundary of the next simulated frame.
    session.SetPaused(false);
    session.Update(true, false, 0.0f);
    session.GetSyncTasks().AddTask(std::make_unique<CountingTask>(runs));
    session.Update(true, false, 0.0f);
    EXPECT_EQ(runs, 1);
    session.EndGameObj();
}

// The run flag holds the steps of a playing match without pausing it; the simulation channel's
// tasks run at each frame boundary meanwhile, and the steps go on once it is set again.
TEST_F(GameSessionTest, TheRunFlagHoldsTheStepsUntilItIsSetAgain)
{
    struct CountingTask : TaskInterface::Task
    {
        explicit CountingTask(int& runs) : m_runs(runs) {}
        int GetChannel() const override { return 1; }
        void Execute() override { ++m_runs; }
        int& m_runs;
    };
    gameobjtest::TestHost host;
    GameObj session(&host);
    Start(session);
    ASSERT_TRUE(LoadUntilPlaying(session));
    EXPECT_TRUE(session.IsStepAllowed());
    session.SetStepAllowed(false);
    const uint32_t tick = session.GetTick();
    int runs = 0;
    for (int i = 0; i < 10; ++i)
    {
        session.GetSyncTasks().AddTask(std::make_unique<CountingTask>(runs));
        session.Update(true, false, 0.1f);
    }
    EXPECT_EQ(session.GetTick(), tick);
    EXPECT_EQ(runs, 10);
    EXPECT_FALSE(session.IsPaused());
    EXPECT_TRUE(murmel::soundsPaused());
    session.SetStepAllowed(true);
    EXPECT_FALSE(murmel::soundsPaused());
    for (int i = 0; i < 10; ++i)
    {
        session.Update(true, false, 0.1f);
    }
    EXPECT_GE(session.GetTick(), tick + 5);
    // A match that ends while held lets the sounds start again.
    session.SetStepAllowed(false);
    session.EndGameObj();
    EXPECT_TRUE(session.IsStepAllowed());
    EXPECT_FALSE(murmel::soundsPaused());
}

// Account and lobby events end a single-player match through the session's per-frame update:
// a lost account shows its box and the match goes on; a final sign-out quits the program at
// once; another end reason (following an invitation) ends the match once.
TEST_F(GameSessionTest, AccountAndLobbyEventsEndOrResumeTheMatch)
{
    using L = GameObjLobbyListener;
    struct Case
    {
        const char* what;
        int32_t eventType;  // an account event, or -1 for the end reason below
        bool flag;
        int32_t endReason;
        uint32_t askedText;  // 0: no box
        int32_t endCode;
        bool quitting;
        int stopRequests;
        size_t quits;
    };
    const Case cases[] = {
        {"account lost", L::kAccountLost, false, 0, 9148559, GameObj::kEndCodeRunning, false, 0, 0},
        {"log-in failed", L::kAccountLogIn, false, 0, 9148557, GameObj::kEndCodeRunning, false, 0,
         0},
        {"signed out for good", L::kAccountSignedOut, true, 0, 0, GameObj::kEndCodeRunning, true, 0,
         1},
        {"following an invitation", -1, false, L::kEndReasonFollowInvite, 0,
         L::kEndReasonFollowInvite, true, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestHost host;
        host.info.SetGameType(GT_SINGLEPLAYER_SKIRMISH);
        GameObj session(&host);
        Start(session);
        ASSERT_TRUE(LoadUntilPlaying(session));
        const int reportsBefore = host.matchReports;
        GameObjLobbyListener* lobby = session.GetLobbyListener();
        ASSERT_NE(lobby, nullptr);
        if (c.eventType >= 0)
        {
            lobby->OnAccountEvent(testsupport::AccountEventOf(c.eventType, false, c.flag));
        }
        else
        {
            lobby->SetEndReason(c.endReason);
        }
        for (int i = 0; i < 3; ++i)
        {
            session.Update(true, false, 0.1f);
        }
        EXPECT_EQ(host.askedTexts,
                  c.askedText != 0 ? std::vector<uint32_t>{c.askedText} : std::vector<uint32_t>{});
        EXPECT_EQ(host.endCode, c.endCode);
        EXPECT_EQ(session.IsQuitting(), c.quitting);
        EXPECT_EQ(host.stopRequests, c.stopRequests);
        EXPECT_EQ(host.quitCodes.size(), c.quits);
        EXPECT_EQ(host.matchReports - reportsBefore,
                  c.askedText != 0 || c.stopRequests != 0 ? 1 : 0);
        EXPECT_EQ(session.GetEndReason(), GameObj::kEndReasonNone);
        session.ShutdownGameObj();
    }
}

// A single-player load stays on its loading screen while the player has not answered it, and
// goes on once the screen stops waiting; the screen was told the load is complete once.
class WaitingLoadScreenHost : public TestHost
{
public:
    void ShowLoadPanelDone(bool waitingForOthers) override
    {
        ++done;
        doneWaitingForOthers = waitingForOthers;
    }
    void ClearLoadPanelWait() override { ++cleared; }
    bool IsLoadPanelWaitingForUser() const override { return waiting; }

    bool waiting = true;
    int done = 0;
    bool doneWaitingForOthers = true;
    int cleared = 0;
};

TEST_F(GameSessionTest, SinglePlayerLoadWaitsForThePlayerOnTheLoadingScreen)
{
    WaitingLoadScreenHost host;
    GameObj session(&host);
    Start(session);
    session.SetStatReaderState(2);
    for (int i = 0; i < 200000 && session.GetLoadState() != GameObj::LOAD_WaitOthers &&
                    session.GetLoadState() != GameObj::LOAD_None;
         ++i)
    {
        session.Update(true, false, 0.0f);
        std::this_thread::yield();
    }
    ASSERT_EQ(session.GetLoadState(), GameObj::LOAD_WaitOthers);
    for (int i = 0; i < 5; ++i)
    {
        session.Update(true, false, 0.0f);
    }
    EXPECT_EQ(session.GetLoadState(), GameObj::LOAD_WaitOthers);
    EXPECT_EQ(host.done, 1);
    EXPECT_FALSE(host.doneWaitingForOthers);
    EXPECT_EQ(host.cleared, 0);

    host.waiting = false;
    ASSERT_TRUE(LoadUntilPlaying(session));
    EXPECT_EQ(host.done, 1);
}
