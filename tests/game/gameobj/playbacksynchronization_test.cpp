/*
 * Feeds PlaybackSynchronization with replay records and checks which frames, events and checksum
 * errors come out. The first tests use an in-memory queue of prepared records: they take frames
 * with GetSyncCommand, hand in world checksums with PushChecksum and read the mismatches with
 * GetSyncErrors. The later ones record a match to a replay file, read it back through the recorder
 * and compare the played values and error frames with the recording. In the checksum tests the
 * state a frame is compared with is pushed before that frame is fetched.
 */
#include "game/game/src/gameobj/sync/playbacksynchronization.h"

#include <gtest/gtest.h>

#include "engine/base/endian.h"
#include "engine/corvane/tracecapture.h"
#include "game/game/src/gameobj/replay/replaylist.h"
#include "game/game/src/gameobj/sync/gamemsgsynccommand.h"
#include "game/gameobj/replaytestsupport.h"

namespace
{
using corvanetest::TraceCapture;
using namespace replaytest;

// A stream of prepared records.
class FakeStream : public PlaybackStream
{
public:
    // The lag says how far back the carried checksums reach: with 0, frame N carries the state
    // after frame N - 1, with 4 the state after frame N - 5.
    explicit FakeStream(int32_t lag) : lag(lag) {}

    std::unique_ptr<ReplayRecord> PopRecord() override
    {
        if (records.empty())
        {
            // Null stands for the end of the recording; GetSyncCommand then returns false.
            return nullptr;
        }
        // The copy has to be made before pop_front, which destroys the record that front() refers
        // to.
        auto record = std::make_unique<ReplayRecord>(records.front());
        records.pop_front();
        return record;
    }
    void ClearRecords() override { records.clear(); }
    int32_t GetChecksumLag() const override { return lag; }

    // The checksum is the one the command carries, so it belongs to an earlier state and not to
    // the result of this frame.
    void AddFrame(uint32_t frame, uint32_t checksum)
    {
        ReplayRecord record = FrameRecord(frame);
        record.command.checksum = checksum;
        records.push_back(record);
    }
    // The tag becomes the whole payload, one byte by which a test tells its events apart.
    void AddEvent(uint32_t classId, uint8_t tag) { records.push_back(EventRecord(classId, {tag})); }

    // Front is played next, so the order of the Add calls is the order of the recording.
    std::deque<ReplayRecord> records;
    int32_t lag;
};

TEST(PlaybackSynchronization, HandsOutEventsWithTheFrameThatFollowsThem)
{
    FakeStream stream(0);
    stream.AddFrame(1, 0);
    stream.AddEvent(RecordedCmd::kKillPlayer, 1);
    stream.AddEvent(RecordedCmd::kChat, 2);
    stream.AddFrame(2, 0);
    stream.AddEvent(RecordedCmd::kChat, 3);  // after the last frame
    PlaybackSynchronization sync(stream);
    EXPECT_EQ(sync.GetKind(), SynchronizationInterface::kPlayback);

    SyncCommand command;
    std::vector<RecordedCommandEntry> events;
    ASSERT_TRUE(sync.GetSyncCommand(command));
    EXPECT_EQ(command.frame, 1u);
    // Events 1 and 2 lie behind frame 1 in the stream and must not show up before frame 2 is
    // fetched.
    EXPECT_FALSE(sync.GetRecordedCommands(events));
    ASSERT_TRUE(sync.GetSyncCommand(command));
    EXPECT_EQ(command.frame, 2u);
    ASSERT_TRUE(sync.GetRecordedCommands(events));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].payload, std::vector<uint8_t>{1});
    EXPECT_EQ(events[1].payload, std::vector<uint8_t>{2});
    // The call before took the events, so they are handed out once.
    EXPECT_FALSE(sync.GetRecordedCommands(events));

    TraceCapture trace;
    // Clears the 2 left from the last frame, so that the check for 0 shows that the failed call
    // wrote nothing.
    command = SyncCommand();
    EXPECT_FALSE(sync.GetSyncCommand(command));
    EXPECT_EQ(command.frame, 0u);  // untouched
    EXPECT_EQ(
        trace.Count("PlaybackSynchronization::GetSyncCommand - info, recorded game finished."), 1u);
    EXPECT_FALSE(sync.GetRecordedCommands(events));  // the event after the last frame

    // What the controller sends goes nowhere; there are no peers.
    EXPECT_TRUE(sync.SendSyncCommand(command));
    EXPECT_FALSE(sync.RegisterPeer(5, false));
    EXPECT_EQ(sync.GetPeerCount(), 0u);
    EXPECT_EQ(sync.AdjustFrameTime(0.1f, 0.0f), 0.1f);
}

// Frame N carries the checksum of frame N - 1 - lag; the first lag frames are not checked; a
// mismatch is one error per frame, naming the frame compared.
// Played over a world saved at tick 3: the frames up to it and the events before them are
// passed over, and the loaded world's checksum is compared with the one frame 4 recorded.
TEST(PlaybackSynchronization, ResumedAtASavedTickStartsWithTheNextFrame)
{
    // Frame 4 carries 0x10 * 3 = 0x30, so the first run matches and the second must report one
    // mismatch.
    for (const uint32_t loadedChecksum : {0x30u, 0x99u})
    {
        FakeStream stream(0);
        for (uint32_t frame = 1; frame <= 5; ++frame)
        {
            stream.AddEvent(RecordedCmd::kChat, static_cast<uint8_t>(frame));
            stream.AddFrame(frame, 0x10u * (frame - 1));  // the checksum of the frame before
        }
        PlaybackSynchronization sync(stream);
        // 0x99 equals none of the recorded checksums, so a leftover compared with a frame would
        // give an error even in the 0x30 run.
        sync.PushChecksum(0x99);  // before the load: forgotten
        sync.ResumeAtTick(3);
        EXPECT_EQ(sync.GetResumeTick(), 3u);
        // Pushed after the resume, which drops the checksums handed in earlier.
        sync.PushChecksum(loadedChecksum);

        SyncCommand command;
        std::vector<RecordedCommandEntry> events;
        ASSERT_TRUE(sync.GetSyncCommand(command));
        EXPECT_EQ(command.frame, 4u);
        ASSERT_TRUE(sync.GetRecordedCommands(events));
        // The events tagged 1 to 3 went with the skipped frames; just the one in front of frame 4
        // is left.
        EXPECT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].payload, std::vector<uint8_t>{4});
        // Shows that the run without an error did compare something.
        EXPECT_EQ(sync.GetComparedChecksums(), 1u);
        std::vector<SyncErrorRecord> errors;
        if (loadedChecksum == 0x30u)
        {
            EXPECT_FALSE(sync.GetSyncErrors(errors));
        }
        else
        {
            ASSERT_TRUE(sync.GetSyncErrors(errors));
            // The error names the state that differed, the one after frame 3, and not frame 4 that
            // carried its checksum.
            EXPECT_EQ(errors[0].frame, 3);
        }
        sync.PushChecksum(0x40);
        ASSERT_TRUE(sync.GetSyncCommand(command));
        EXPECT_EQ(command.frame, 5u);
        EXPECT_FALSE(sync.GetSyncCommand(command));
    }
}

TEST(PlaybackSynchronization, ComparesEachFrameWithTheChecksumOfItsLaggedFrame)
{
    struct Case
    {
        int32_t lag;
        std::vector<int32_t> errorFrames;
    };
    // Both lags expect the same error frames because errors name the compared state: the wrong
    // values ride in frames 1 and 3 with lag 0, and in frames 5 and 7 with lag 4.
    for (const Case& c : {Case{0, {0, 2}}, Case{4, {0, 2}}})
    {
        FakeStream stream(c.lag);
        // The checksum after frame f is 100 + f (the initial state's is 100). Frame
        // N = f + 1 + lag carries 100 + f, except for the ones made wrong: f = 0 and f = 2.
        const uint32_t frames = 10;
        for (uint32_t n = 1; n <= frames; ++n)
        {
            // Signed, as the first lagged frames have no state to compare: frame 1 with lag 4
            // gives -4.
            const int64_t compared = static_cast<int64_t>(n) - 1 - c.lag;
            // Frames without a compared state carry 0xBAD, which would add errors if they were
            // checked after all.
            uint32_t carried = compared >= 0 ? 100 + static_cast<uint32_t>(compared) : 0xBAD;
            if (compared == 0 || compared == 2)
            {
                carried = 0xDEAD;
            }
            stream.AddFrame(n, carried);
        }
        PlaybackSynchronization sync(stream);
        EXPECT_EQ(sync.GetChecksumLag(), c.lag);
        // The initial state has to be known before the first fetch, since with lag 0 frame 1 is
        // already compared with it.
        sync.PushChecksum(100);
        TraceCapture trace;
        SyncCommand command;
        for (uint32_t n = 1; n <= frames; ++n)
        {
            ASSERT_TRUE(sync.GetSyncCommand(command));
            sync.PushChecksum(100 + n);
        }
        std::vector<SyncErrorRecord> errors;
        ASSERT_TRUE(sync.GetSyncErrors(errors)) << "lag " << c.lag;
        std::vector<int32_t> errorFrames;
        for (const SyncErrorRecord& error : errors)
        {
            errorFrames.push_back(error.frame);
            EXPECT_EQ(error.station, 0u);
            EXPECT_EQ(error.isLocal, 0);
        }
        EXPECT_EQ(errorFrames, c.errorFrames) << "lag " << c.lag;
        // Unlike the error record, the trace names the carrying frame: 1 with lag 0, 5 with lag 4.
        // The 64 is hexadecimal for the pushed 100.
        const std::string first =
            "REC -- SyncCmd Checksum Error - Frame=" + std::to_string(1 + c.lag) +
            "  sync->checksum=0000DEADm_nextChecksum=00000064";
        EXPECT_EQ(trace.Count(first), 1u) << "lag " << c.lag;
        EXPECT_TRUE(sync.ClearSyncErrors());
        EXPECT_FALSE(sync.GetSyncErrors(errors));
    }
}

// Adds nothing to ReplayTest but a suite name for the tests that play whole replay files.
class PlaybackTest : public ReplayTest
{
};

TEST_F(PlaybackTest, ASinglePlayerReplayPlaysBackWithoutChecksumErrors)
{
    std::vector<ScheduledEvent> events;
    events.push_back({6, std::make_unique<RecordedChatCmd>(ChatLine{})});
    events.push_back({9, std::make_unique<RecordedKillPlayerCmd>(1001, 0)});
    const Recording recording = RecordTemp(40, SinglePlayerInfo(), events);

    GameInfo info;
    ASSERT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, info), 40u);
    const Playback playback = Play(m_recorder, info);
    EXPECT_EQ(playback.frames, 40u);
    EXPECT_TRUE(playback.errorFrames.empty());
    EXPECT_EQ(playback.values, recording.values);
    // In the order played: the chat scheduled at 6 comes before the kill at 9.
    EXPECT_EQ(playback.recordedClasses, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(playback.replayEnded, 1);
}

TEST_F(PlaybackTest, AMultiplayerReplayIsCheckedWithLagFourAndTheRecordedStations)
{
    const GameInfo written = MultiplayerInfo();
    ASSERT_TRUE(m_recorder.OpenForWrite(GameRecorder::kTempReplayPath, written));
    const Recording recording = RecordTwoStations(m_recorder, written, 30, 4);
    ASSERT_TRUE(m_recorder.Close());
    // Makes sure that commands changed the world; otherwise equal values would prove little.
    ASSERT_GT(recording.values[0], 0);

    GameInfo info;
    ASSERT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, info), 30u);
    EXPECT_EQ(m_recorder.GetChecksumLag(), 4);
    const Playback playback = Play(m_recorder, info);
    EXPECT_EQ(playback.frames, 30u);
    EXPECT_TRUE(playback.errorFrames.empty());
    EXPECT_EQ(playback.values, recording.values);

    // Without the stations every command would be refused as spoofed, and the replay would
    // diverge at the first frame with a command (frame 2, compared at frame 7).
    ASSERT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, info), 30u);
    GameInfo withoutStations = info;
    for (size_t i = 0; i < withoutStations.GetPlayerCount(); ++i)
    {
        withoutStations.GetPlayer(i).stationAddress = 0;
    }
    const Playback refused = Play(m_recorder, withoutStations);
    ASSERT_FALSE(refused.errorFrames.empty());
    EXPECT_EQ(refused.errorFrames.front(), 2);
}

// Changes the last byte of the first non-empty item of frame `frame` in a replay file.
void ChangeCommandByte(std::vector<uint8_t>& bytes, uint64_t firstRecord, uint32_t frame)
{
    size_t at = static_cast<size_t>(firstRecord);
    while (at + 8 <= bytes.size())
    {
        const uint32_t kind = base::ReadLE32(&bytes[at]);
        const uint32_t length = base::ReadLE32(&bytes[at + 4]);
        const size_t body = at + 8;
        // The frame number sits one byte into the body of a sync command.
        if (kind == ReplayRecord::kSyncCommand && base::ReadLE32(&bytes[body + 1]) == frame)
        {
            size_t item = body + GameMsgSyncCommand::kFixedSize;
            for (;;)
            {
                const uint32_t count = base::ReadLE32(&bytes[item + 8]);
                if (count > 0)
                {
                    // Flipping the lowest bit is sure to change the byte and leaves every length
                    // as it was, so the file still parses.
                    bytes[item + GameMsgSyncCommand::kItemFixedSize + count - 1] ^= 0x01;
                    return;
                }
                // An empty item consists of its fixed part alone, so the next one follows
                // directly.
                item += GameMsgSyncCommand::kItemFixedSize;
            }
        }
        // The length counts the body without the eight-byte head.
        at = body + length;
    }
    // FAIL returns from this function alone; the calling test goes on.
    FAIL() << "no frame " << frame;
}

// One byte of one command changed: the replay diverges at that frame, and the first error
// names it, for single-player (lag 0) and multiplayer (lag 4) replays.
TEST_F(PlaybackTest, AChangedCommandByteGivesAnErrorAtTheFrameThatDiverged)
{
    struct Case
    {
        bool multiplayer;
        uint32_t changedFrame;
    };
    for (const Case& c : {Case{false, 7}, Case{true, 8}})
    {
        const GameInfo written = c.multiplayer ? MultiplayerInfo() : SinglePlayerInfo();
        ASSERT_TRUE(m_recorder.OpenForWrite(GameRecorder::kTempReplayPath, written));
        if (c.multiplayer)
        {
            RecordTwoStations(m_recorder, written, 20, 4);
        }
        else
        {
            RecordSinglePlayer(m_recorder, written, 20);
        }
        ASSERT_TRUE(m_recorder.Close());

        GameInfo info;
        uint32_t frameCount = 0;
        uint64_t firstRecord = 0;
        // Supplies the offset behind the header, where the walk over the records has to start.
        ASSERT_TRUE(ReadReplayHeader(GameRecorder::kTempReplayPath, info, frameCount, firstRecord));
        std::vector<uint8_t> bytes = ReadFileBytes(Disk("temp.rec"));
        ChangeCommandByte(bytes, firstRecord, c.changedFrame);
        WriteFileBytes(Disk("changed.rec"), bytes);

        ASSERT_EQ(m_recorder.OpenForRead("playback:changed.rec", info), 20u);
        const int lag = c.multiplayer ? 4 : 0;
        const Playback playback = Play(m_recorder, info);
        // A divergence does not stop the playback: all 20 frames still run.
        EXPECT_EQ(playback.frames, 20u);
        // Every later frame is checked again and differs too.
        std::vector<int32_t> expected;
        // The last frame, 20, carries the checksum of frame 19 - lag, so later states are never
        // compared. Single-player expects errors for 7 to 19, multiplayer for 8 to 15.
        for (int32_t f = static_cast<int32_t>(c.changedFrame); f <= 20 - 1 - lag; ++f)
        {
            expected.push_back(f);
        }
        EXPECT_EQ(playback.errorFrames, expected) << (c.multiplayer ? "multiplayer" : "single");
    }
}
}  // namespace
