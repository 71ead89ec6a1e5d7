#include "game/game/src/gameobj/simulationcontroller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/corvane/crcblockmanager.h"
#include "engine/corvane/testworld.h"
#include "engine/corvane/tracecapture.h"
#include "engine/debug/fatalhandler.h"
#include "game/game/src/gameobj/replay/worldcommandcodec.h"
#include "game/gameobj/simulationtestsupport.h"

namespace
{
using corvanetest::kAddValue;
using corvanetest::kSetValue;
using corvanetest::MakePlayerCommand;
using corvanetest::TestWorld;
using corvanetest::TraceCapture;
using simtest::CancelLog;
using simtest::ScriptedSync;
using simtest::SpyEcho;
using simtest::TestRecorder;
using simtest::TestSession;

constexpr uint32_t kFirst = Player::Base_PlayerID;

// A command of `size` encoded bytes (at least 17) whose payload starts with `amount`.
std::unique_ptr<WorldCommand> MakeSized(int32_t amount, size_t size)
{
    auto command = std::make_unique<WorldCommand>(kAddValue, WorldCommand::PT_Immediate, kFirst);
    command->AddReceiver(WorldCommandReceiver::RT_Player, kFirst);
    const size_t dataSize = size - (size - 13 >= 128 + 2 ? 15 : 14);
    std::vector<uint8_t> data(dataSize, 0);
    std::memcpy(data.data(), &amount, sizeof(amount));
    command->SetCustomDataRaw(corvanetest::kIntDataType, data.data(), data.size());
    std::vector<uint8_t> encoded;
    WorldCommandCodec::Encode(*command, encoded);
    EXPECT_EQ(encoded.size(), size);
    return command;
}

std::vector<uint8_t> Encoded(const WorldCommand& command)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WorldCommandCodec::Encode(command, bytes));
    return bytes;
}

class SimulationControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { CRCBlockManager::Initialize(); }
    void TearDown() override { CRCBlockManager::Shutdown(); }
};

struct RunResult
{
    std::vector<uint32_t> pushed;   // the initial checksum, then one after each frame
    std::vector<uint32_t> carried;  // the checksum each executed frame carried
    std::vector<uint32_t> frames;   // the frames executed, in order
    std::vector<int32_t> values;    // the players' values at the end
};

// A single-player match of `frames` frames: two players, a command every third frame.
RunResult RunMatch(uint32_t seed, uint32_t extraDrawAtTick, int frames)
{
    TestWorld world(2);
    world.SetRandomSeed(seed);
    world.extraDrawAtTick = extraDrawAtTick;
    TestSession session(GT_SINGLEPLAYER_SKIRMISH,
                        {{GameInfo::LocalHuman, 0, 1000}, {GameInfo::LocalComputer, 0, 1001}});
    auto spy = std::make_unique<SpyEcho>();
    SpyEcho& echo = *spy;
    SimulationController controller(std::move(spy), nullptr, session);
    for (int frame = 0; frame < frames; ++frame)
    {
        if (frame % 3 == 0)
        {
            controller.DoCommand(MakePlayerCommand(kAddValue, kFirst + frame % 2, frame));
        }
        EXPECT_EQ(controller.Simulate(true), 1);
    }
    RunResult result;
    result.pushed = echo.pushed;
    for (const SyncCommand& command : echo.taken)
    {
        result.carried.push_back(command.checksum);
        result.frames.push_back(command.frame);
    }
    for (uint32_t id : {kFirst, kFirst + 1})
    {
        result.values.push_back(world.GetTestPlayer(id)->value);
    }
    EXPECT_EQ(world.GetTestPlayer(kFirst)->received.size(), static_cast<size_t>((frames + 5) / 6));
    EXPECT_EQ(world.GetLockedDrawCount(), 0u);
    EXPECT_TRUE(world.IsRandomLocked());
    return result;
}

TEST_F(SimulationControllerTest, TheSameSeedGivesTheSameChecksumStream)
{
    const RunResult a = RunMatch(1234, 0xFFFFFFFF, 20);
    const RunResult b = RunMatch(1234, 0xFFFFFFFF, 20);
    ASSERT_EQ(a.pushed.size(), 21u);
    EXPECT_EQ(a.pushed, b.pushed);
    EXPECT_EQ(a.values, b.values);

    // Frame N carries the checksum after N - 1; the first executed frame is 1.
    ASSERT_EQ(a.carried.size(), 20u);
    for (size_t n = 1; n <= 20; ++n)
    {
        EXPECT_EQ(a.frames[n - 1], n);
        EXPECT_EQ(a.carried[n - 1], a.pushed[n - 1]) << "frame " << n;
    }
    // Each frame changes the state.
    for (size_t n = 1; n <= 20; ++n)
    {
        EXPECT_NE(a.pushed[n], a.pushed[n - 1]);
    }
}

TEST_F(SimulationControllerTest, ADifferentSeedOrOneExtraDrawShowsInThatVeryFrame)
{
    const RunResult reference = RunMatch(1234, 0xFFFFFFFF, 12);
    const RunResult seeded = RunMatch(1235, 0xFFFFFFFF, 12);
    EXPECT_NE(seeded.pushed[0], reference.pushed[0]);  // the initial state already differs

    // One more draw in the step from tick 7, that is in frame 8.
    const RunResult drawn = RunMatch(1234, 7, 12);
    for (size_t n = 0; n < 8; ++n)
    {
        EXPECT_EQ(drawn.pushed[n], reference.pushed[n]) << "after frame " << n;
    }
    EXPECT_NE(drawn.pushed[8], reference.pushed[8]);
}

// A world whose token folds nothing has the checksum 0, which travels as 0xFFFFFFFF.
class EmptyTokenWorld : public TestWorld
{
public:
    void GetSyncToken(CRCBlock&) const override {}
};

TEST_F(SimulationControllerTest, AChecksumOfZeroIsPushedAs0xFFFFFFFF)
{
    EmptyTokenWorld world;
    TestSession session;
    auto spy = std::make_unique<SpyEcho>();
    SpyEcho& echo = *spy;
    SimulationController controller(std::move(spy), nullptr, session);
    EXPECT_EQ(controller.Simulate(false), 0);  // primes the initial checksum only
    EXPECT_EQ(controller.Simulate(true), 1);
    EXPECT_EQ(echo.pushed, (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST_F(SimulationControllerTest, AFrameOtherThanTheNextIsFatal)
{
    TestWorld world;
    TestSession session;
    auto scripted = std::make_unique<ScriptedSync>();
    SyncCommand second;
    second.frame = 2;
    scripted->frames.push_back(second);
    SimulationController controller(std::move(scripted), nullptr, session);
    dbFatal::ScopedThrowingHandler throwing;
    try
    {
        controller.Simulate(true);
        FAIL() << "no fatal stop";
    }
    catch (const dbFatal::FatalException& stop)
    {
        EXPECT_STREQ(stop.what(), "GAME -- Exec invalid sync command at frame 1 (sync 2)");
    }
    EXPECT_EQ(world.GetTick(), 0u);
}

// Packing with binning: what does not fit the frame's 600 bytes is cancelled, but only once
// the frame was really sent; a refused send keeps everything for the same frame number.
TEST_F(SimulationControllerTest, BinsWhatDoesNotFitOnlyOnceTheFrameIsSent)
{
    TestWorld world(1);
    CancelLog cancels;
    world.AttachCommandObserver(&cancels);
    TestSession session(GT_SINGLEPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, 1000}});
    auto spy = std::make_unique<SpyEcho>();
    SpyEcho& echo = *spy;
    echo.refuseSends = 1;
    SimulationController controller(std::move(spy), nullptr, session);
    TraceCapture trace;

    controller.DoCommand(MakeSized(1, 265));
    controller.DoCommand(MakeSized(2, 265));
    controller.DoCommand(MakeSized(3, 265));  // 795 bytes: the third does not fit
    EXPECT_EQ(controller.Simulate(true), 0);  // refused: nothing to execute
    ASSERT_EQ(echo.refused.size(), 1u);
    EXPECT_EQ(echo.refused[0].frame, 1u);
    EXPECT_EQ(echo.refused[0].items[0].bytes.size(), 530u);
    EXPECT_EQ(controller.GetPendingCount(), 3u);
    EXPECT_EQ(controller.GetNextSendFrame(), 1u);
    EXPECT_TRUE(cancels.cancelled.empty());
    EXPECT_EQ(trace.Count("binned"), 0u);

    EXPECT_EQ(controller.Simulate(true), 1);
    ASSERT_EQ(echo.taken.size(), 1u);
    EXPECT_EQ(echo.taken[0].frame, 1u);
    EXPECT_EQ(echo.taken[0].totalCommands, 0u);
    EXPECT_EQ(cancels.cancelled, (std::vector<int32_t>{3}));
    EXPECT_EQ(cancels.executed, (std::vector<int32_t>{1, 2})) << "the observers hear of both";
    EXPECT_EQ(trace.Count("SimulationController::GenerateSyncCmd - couldn't send all commands, "
                          "1 binned."),
              1u);
    EXPECT_EQ(world.GetTestPlayer(kFirst)->received.size(), 2u);
    EXPECT_EQ(controller.GetSentCommands(), 2u);
    EXPECT_EQ(controller.GetPendingCount(), 0u);

    // One command over 600 bytes goes alone; the one behind it is binned.
    controller.DoCommand(MakeSized(4, 700));
    controller.DoCommand(MakeSized(5, 20));
    EXPECT_EQ(controller.Simulate(true), 1);
    EXPECT_EQ(echo.taken[1].frame, 2u);
    EXPECT_EQ(echo.taken[1].totalCommands, 2u);
    EXPECT_EQ(echo.taken[1].items[0].bytes.size(), 700u);
    EXPECT_EQ(cancels.cancelled, (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(controller.GetSentCommands(), 3u);
    world.DetachCommandObserver(&cancels);
}

TEST_F(SimulationControllerTest, AQueuedDuplicateIsCancelledAndOnlyTheLaterOneSent)
{
    TestWorld world(1);
    world.duplicateRule = [](const WorldCommand& added, const WorldCommand& queued)
    {
        return added.GetCommandID() == queued.GetCommandID() &&
               added.GetPlayerID() == queued.GetPlayerID();
    };
    CancelLog cancels;
    world.AttachCommandObserver(&cancels);
    TestSession session(GT_SINGLEPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, 1000}});
    SimulationController controller(std::make_unique<EchoSynchronization>(), nullptr, session);

    controller.DoCommand(MakePlayerCommand(kAddValue, kFirst, 1));
    controller.DoCommand(MakePlayerCommand(kSetValue, kFirst, 2));
    controller.DoCommand(MakePlayerCommand(kAddValue, kFirst, 3));
    EXPECT_EQ(controller.GetPendingCount(), 2u);
    EXPECT_EQ(cancels.cancelled, (std::vector<int32_t>{1}));
    controller.DoCommand(nullptr);
    EXPECT_EQ(controller.Simulate(true), 1);
    EXPECT_EQ(world.GetTestPlayer(kFirst)->received, (std::vector<uint32_t>{kSetValue, kAddValue}));

    // A command the encoding cannot carry is cancelled at once.
    controller.DoCommand(std::make_unique<WorldCommand>(300, WorldCommand::PT_Immediate, kFirst));
    EXPECT_EQ(controller.GetPendingCount(), 0u);
    EXPECT_EQ(cancels.cancelled.size(), 2u);
    world.DetachCommandObserver(&cancels);
}

// Who may command which player: the player's slot must be a human or computer slot run by
// the station that sent the command, in every game type and in a replay.
TEST_F(SimulationControllerTest, ACommandRunsOnlyForAPlayerOfTheSendingStation)
{
    constexpr uint64_t kRemote = 0x22;
    const std::vector<simtest::Slot> slots = {
        {GameInfo::LocalHuman, 0, 1000},        {GameInfo::LocalComputer, 0, 1001},
        {GameInfo::RemoteHuman, kRemote, 1002}, {GameInfo::RemoteComputer, kRemote, 1003},
        {GameInfo::LocalObserver, 0, 1004},
    };
    struct Case
    {
        uint64_t station;
        uint32_t player;
        bool runs;
    };
    const Case cases[] = {
        {0, 1000, true},
        {0, 1001, true},
        {0, 1002, false},
        {kRemote, 1002, true},
        {kRemote, 1003, true},
        {kRemote, 1000, false},
        {kRemote, 1001, false},
        {0x99, 1000, false},
        {0x99, 1003, false},
        {0, 1004, false},
        {0, 1005, false},  // an observer; a player without slot
        {0, Player::InvalidID, false},
    };
    for (uint32_t gameType :
         {GT_SINGLEPLAYER_SKIRMISH, GT_MULTIPLAYER_CAMPAIGN, GT_MULTIPLAYER_SKIRMISH, GT_PLAYBACK})
    {
        TestWorld world(6);
        TestSession session(gameType, slots);
        auto scripted = std::make_unique<ScriptedSync>();
        SyncCommand frame;
        frame.frame = 1;
        std::vector<std::vector<uint32_t>> expected(6);
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            const Case& c = cases[i];
            const uint32_t receiver = c.player == Player::InvalidID ? kFirst : c.player;
            WorldCommand command(static_cast<uint32_t>(10 + i), WorldCommand::PT_Immediate,
                                 c.player);
            command.AddReceiver(WorldCommandReceiver::RT_Player, receiver);
            frame.items.push_back({c.station, Encoded(command)});
            if (c.runs)
            {
                expected[receiver - kFirst].push_back(static_cast<uint32_t>(10 + i));
            }
        }
        scripted->frames.push_back(frame);
        SimulationController controller(std::move(scripted), nullptr, session);
        TraceCapture trace;
        EXPECT_EQ(controller.Simulate(true), 1);
        for (uint32_t id = kFirst; id < kFirst + 6; ++id)
        {
            EXPECT_EQ(world.GetTestPlayer(id)->received, expected[id - kFirst])
                << "game type " << gameType << ", player " << id;
        }
        EXPECT_EQ(trace.Count("Detected spoofed world command CMD_15 (1000 sent as 1002), not "
                              "executing it"),
                  1u);
        EXPECT_EQ(trace.Count("Detected spoofed world command CMD_17 (1000 sent as -1)"), 1u);
        EXPECT_EQ(trace.Count("Detected spoofed world command"), 7u);
    }
}

TEST_F(SimulationControllerTest, AMalformedItemIsRefusedWholeAndTheOthersStillRun)
{
    TestWorld world(1);
    TestSession session(GT_SINGLEPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, 1000}});
    auto scripted = std::make_unique<ScriptedSync>();
    SyncCommand frame;
    frame.frame = 1;
    std::vector<uint8_t> bad = Encoded(*MakePlayerCommand(kAddValue, kFirst, 1));
    bad.insert(bad.end(), {0x01, 0x00});  // a record of length 1
    frame.items.push_back({0, bad});
    frame.items.push_back({0, Encoded(*MakePlayerCommand(kSetValue, kFirst, 9))});
    scripted->frames.push_back(frame);
    SimulationController controller(std::move(scripted), nullptr, session);
    TraceCapture trace;
    EXPECT_EQ(controller.Simulate(true), 1);
    EXPECT_EQ(world.GetTestPlayer(kFirst)->received, (std::vector<uint32_t>{kSetValue}));
    EXPECT_EQ(trace.Count("refused the commands of station 0 at frame 1"), 1u);
}

TEST_F(SimulationControllerTest, HandsTheStrategysEventsToTheSessionInOrder)
{
    TestWorld world;
    TestSession session;
    auto scripted = std::make_unique<ScriptedSync>();
    ScriptedSync& sync = *scripted;
    SyncCommand frame;
    frame.frame = 1;
    sync.frames.push_back(frame);
    sync.recorded = {{1, {}}, {0, {1, 2}}};
    sync.errors.resize(2);
    sync.errors[1].frame = 4;
    sync.removed = {{0x77, 9}, {0x78, 10}};
    auto recorder = std::make_unique<TestRecorder>();
    SimulationController controller(std::move(scripted), recorder.get(), session);

    EXPECT_EQ(controller.Simulate(true), 1);
    EXPECT_EQ(session.recorded, (std::vector<uint32_t>{1, 0}));
    ASSERT_EQ(session.syncErrors.size(), 2u);
    EXPECT_EQ(session.syncErrors[1].frame, 4);
    EXPECT_TRUE(sync.errors.empty());
    ASSERT_EQ(session.removed.size(), 2u);
    EXPECT_EQ(session.removed[1].station, 0x78u);
    EXPECT_EQ(session.removed[1].frame, 10u);
    EXPECT_TRUE(sync.removed.empty());
    ASSERT_EQ(recorder->frames.size(), 1u);
    EXPECT_EQ(recorder->frames[0].frame, 1u);
    // The initial checksum, then the one after frame 1.
    EXPECT_EQ(sync.pushed.size(), 2u);

    // Without a command no frame runs; only a replay is told it has ended.
    EXPECT_EQ(controller.Simulate(true), 0);
    EXPECT_EQ(session.replayEnded, 0);
    session.gameInfo.SetGameType(GT_PLAYBACK);
    EXPECT_EQ(controller.Simulate(true), 0);
    EXPECT_EQ(session.replayEnded, 1);
    EXPECT_EQ(world.GetTick(), 1u);
}

// Every executed frame is recorded, empty ones included, and the checksum blocks of the last
// six frames stay; frames up to 6 release nothing.
TEST_F(SimulationControllerTest, RecordsEveryFrameAndKeepsTheLastSixChecksumBlocks)
{
    TestWorld world(1);
    TestSession session(GT_SINGLEPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, 1000}});
    TestRecorder recorder;
    SimulationController controller(std::make_unique<EchoSynchronization>(), &recorder, session);
    CRCBlockManager& blocks = *CRCBlockManager::Instance();
    for (int frame = 1; frame <= 6; ++frame)
    {
        EXPECT_EQ(controller.Simulate(true), 1);
    }
    EXPECT_EQ(blocks.GetBlockCount(), 7u);  // the initial state and frames 1 to 6
    for (int frame = 7; frame <= 10; ++frame)
    {
        EXPECT_EQ(controller.Simulate(true), 1);
    }
    EXPECT_EQ(recorder.frames.size(), 10u);
    EXPECT_TRUE(recorder.frames[9].items.empty());
    EXPECT_EQ(recorder.frames[9].frame, 10u);
    for (uint32_t frame = 1; frame <= 4; ++frame)
    {
        EXPECT_FALSE(blocks.HasCRCBlock(frame)) << frame;
    }
    for (uint32_t frame : {0u, 5u, 6u, 7u, 8u, 9u, 10u})
    {
        EXPECT_TRUE(blocks.HasCRCBlock(frame)) << frame;
    }
}

TEST_F(SimulationControllerTest, TheStepClockOwesAtMostOneFrame)
{
    TestSession session;
    SimulationController controller(std::make_unique<EchoSynchronization>(), nullptr, session);
    // While time stands still no frame is due, not even the first; the first is due as soon
    // as time runs, the next one a period later.
    EXPECT_FALSE(controller.Update(0.0f));
    EXPECT_TRUE(controller.Update(0.01f));
    EXPECT_FALSE(controller.Update(0.05f));
    EXPECT_TRUE(controller.Update(0.06f));
    EXPECT_FALSE(controller.Update(0.0f));
    // A long application frame makes one frame due now and keeps one more owed.
    EXPECT_TRUE(controller.Update(0.35f));
    EXPECT_TRUE(controller.Update(0.0f));
    EXPECT_FALSE(controller.Update(0.0f));

    controller.SetSimRate(20.0f);
    EXPECT_EQ(controller.GetSimRate(), 20.0f);
    EXPECT_TRUE(controller.Update(0.05f));
    controller.SetFrameCap(0);
    EXPECT_EQ(controller.GetFrameCap(), 1);
    controller.SetFrameCap(4);
    EXPECT_EQ(controller.GetFrameCap(), 4);
}

// Peer to peer, commands go out on a send clock of their own: after a long application frame
// one send now and at most one more owed; the threshold shortens to 0.08 seconds while the
// local queue is shorter than the longest remote one.
TEST_F(SimulationControllerTest, ThePeerToPeerSendClock)
{
    TestSession session;
    {
        auto scripted = std::make_unique<ScriptedSync>(SynchronizationInterface::kPeerToPeer);
        ScriptedSync& sync = *scripted;
        SimulationController controller(std::move(scripted), nullptr, session);
        controller.Update(0.25f);
        EXPECT_EQ(sync.sent.size(), 1u);
        controller.Update(0.0f);
        EXPECT_EQ(sync.sent.size(), 2u);
        controller.Update(0.0f);
        EXPECT_EQ(sync.sent.size(), 2u);
        EXPECT_EQ(sync.sent[1].frame, 2u);
        // Stepping does not send with this kind.
        EXPECT_EQ(controller.Simulate(true), 0);
        EXPECT_EQ(sync.sent.size(), 2u);
    }
    for (int32_t maxRemote : {1, 3})
    {
        auto scripted = std::make_unique<ScriptedSync>(SynchronizationInterface::kPeerToPeer);
        ScriptedSync& sync = *scripted;
        sync.maxRemoteQueue = maxRemote;
        SimulationController controller(std::move(scripted), nullptr, session);
        controller.Update(0.085f);
        EXPECT_EQ(sync.sent.size(), maxRemote > 1 ? 1u : 0u) << maxRemote;
    }
}

// Commands issued on another thread while frames run are each executed once or, when a frame
// had no room for them, cancelled once: none is lost or doubled.
TEST_F(SimulationControllerTest, CommandsIssuedWhileFramesRunAreExecutedOrCancelledOnce)
{
    constexpr size_t kCommands = 300;
    TestWorld world(1);
    CancelLog cancels;
    world.AttachCommandObserver(&cancels);
    TestSession session(GT_SINGLEPLAYER_SKIRMISH, {{GameInfo::LocalHuman, 0, 1000}});
    SimulationController controller(std::make_unique<EchoSynchronization>(), nullptr, session);
    std::atomic<bool> done{false};
    std::thread issuer(
        [&controller, &done]
        {
            for (size_t i = 0; i < kCommands; ++i)
            {
                controller.DoCommand(MakePlayerCommand(kSetValue, kFirst, static_cast<int32_t>(i)));
            }
            done = true;
        });
    while (!done.load())
    {
        EXPECT_EQ(controller.Simulate(true), 1);
    }
    issuer.join();
    EXPECT_EQ(controller.Simulate(true), 1);
    const size_t executed = world.GetTestPlayer(kFirst)->received.size();
    EXPECT_EQ(executed + cancels.cancelled.size(), kCommands);
    EXPECT_EQ(controller.GetSentCommands(), executed);
    EXPECT_EQ(controller.GetPendingCount(), 0u);
    world.DetachCommandObserver(&cancels);
}

TEST_F(SimulationControllerTest, PauseAndTheFrameToSendAreForwarded)
{
    TestWorld world;
    TestSession session;
    auto scripted = std::make_unique<ScriptedSync>();
    ScriptedSync& sync = *scripted;
    SimulationController controller(std::move(scripted), nullptr, session);
    TraceCapture trace;
    controller.Pause(true, 7);
    EXPECT_TRUE(controller.IsPaused());
    EXPECT_EQ(trace.Count("GAME -- SimulationController::Pause 1 (was 0), peer 7"), 1u);
    EXPECT_EQ(sync.pauses, (std::vector<std::pair<bool, uint64_t>>{{true, 7}}));

    controller.SetNextSendFrame(5);
    controller.GenerateSyncCmd();
    ASSERT_EQ(sync.sent.size(), 1u);
    EXPECT_EQ(sync.sent[0].frame, 5u);
    EXPECT_TRUE(sync.sent[0].items.empty());
    EXPECT_EQ(controller.GetNextSendFrame(), 6u);
}
}  // namespace
