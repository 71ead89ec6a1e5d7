/*
 * Checks that a match written as a replay reads back identically, and that a replay which is cut,
 * altered or recorded under other game data is refused or ends at its last good record. Most tests
 * take the same path: record into the temporary replay or build the bytes by hand, open them
 * through a recorder or the parser, then compare records and traced messages. The open call
 * answers with the frame count from the file, and 0 is its refusal. Scenarios, campaigns, file
 * aliases and the game-data checksum are process-wide, so tests that change them depend on the
 * fixture or on their own last lines to put them back.
 */
#include "game/game/src/gameobj/replay/gamerecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "engine/corvane/tracecapture.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/crcblock.h"
#include "game/game/src/gameobj/network/ingamemessage2chatadapter.h"
#include "game/game/src/gameobj/replay/gamerecorder2chatadapter.h"
#include "game/game/src/gameobj/replay/replaylist.h"
#include "game/game/src/gameobj/sync/gamemsgsynccommand.h"
#include "game/gameengine/scenariorecordchunk.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gameobj/replaytestsupport.h"

namespace
{
using corvanetest::TraceCapture;
using namespace replaytest;

// Gives the complete record as it stands in a file, framing included. The tests below rely on this
// when they add up sizes to find where a record ends.
std::vector<uint8_t> Encode(const ReplayRecord& record)
{
    std::vector<uint8_t> bytes;
    ReplayFile::AppendRecord(record, bytes);
    return bytes;
}

// Writes the low byte first whatever the machine's own byte order is: 0x12345678 becomes 78 56 34
// 12.
std::vector<uint8_t> LE32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The sender and channel are fixed, so two lines made here differ in their text alone and a mix-up
// of lines shows as a text difference.
ChatLine MakeChatLine(const std::u16string& text)
{
    ChatLine line;
    line.senderName = u"Player B";
    line.senderId = 1001;
    line.kind = ChatLine::kPlayer;
    line.channel = 1;
    line.text = text;
    return line;
}

// Adds nothing to its base; it gives these tests their suite name and gives the campaign tests
// below something to extend.
class GameRecorderTest : public ReplayTest
{
};

// Record N frames with kill and chat events, close, open, and compare record by record.
TEST_F(GameRecorderTest, ARecordedMatchReadsBackRecordByRecord)
{
    // The number is the frame an event comes before. Two events share frame 10 so that the order
    // within one frame is tested as well.
    std::vector<ScheduledEvent> events;
    events.push_back({4, std::make_unique<RecordedKillPlayerCmd>(1001, 2)});
    events.push_back({10, std::make_unique<RecordedChatCmd>(MakeChatLine(u"gg"))});
    events.push_back({10, std::make_unique<RecordedChatCmd>(MakeChatLine(u"well played"))});
    const GameInfo written = SinglePlayerInfo();
    const Recording recording = RecordTemp(30, written, events);
    ASSERT_EQ(recording.frames.size(), 30u);
    EXPECT_FALSE(m_recorder.IsRecording());

    GameInfo read;
    ASSERT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, read), 30u);
    EXPECT_TRUE(m_recorder.IsPlaying());
    EXPECT_EQ(m_recorder.GetChecksumLag(), 0);
    EXPECT_EQ(read.GetGameType(), written.GetGameType());
    EXPECT_EQ(read.GetRandomSeed(), written.GetRandomSeed());
    EXPECT_EQ(read.GetSessionName(), written.GetSessionName());
    EXPECT_EQ(read.GetScenarioInfo().GetPath(), kScenarioPath);
    ASSERT_EQ(read.GetPlayerCount(), 2u);
    EXPECT_EQ(read.GetPlayer(1).playerId, 1001);
    EXPECT_EQ(read.GetPlayer(1).kind, GameInfo::LocalComputer);

    // Counts the sync commands read so far. An event that turns up after nine of them came before
    // frame 10, which is why one is added when its position is noted.
    size_t frame = 0;
    std::vector<RecordedCommandEntry> eventsRead;
    std::vector<uint32_t> eventFrames;  // the frame each event came before
    while (std::unique_ptr<ReplayRecord> record = m_recorder.PopRecord())
    {
        if (record->kind == ReplayRecord::kSyncCommand)
        {
            // Checked before indexing, so a surplus frame in the file fails the test instead of
            // reading past the recorded list.
            ASSERT_LT(frame, recording.frames.size());
            EXPECT_EQ(record->command, recording.frames[frame]) << "frame " << frame + 1;
            ++frame;
        }
        else
        {
            // The entry is copied out because the record that holds it is destroyed at the end of
            // this pass.
            eventsRead.push_back(record->event);
            eventFrames.push_back(static_cast<uint32_t>(frame + 1));
        }
    }
    EXPECT_EQ(frame, 30u);
    ASSERT_EQ(eventsRead.size(), 3u);
    EXPECT_EQ(eventFrames, (std::vector<uint32_t>{4, 10, 10}));

    ASSERT_EQ(eventsRead[0].classId, RecordedCmd::kKillPlayer);
    // A kill is two 32-bit values, the player and the reason, so 8 bytes leave no room for
    // anything else.
    EXPECT_EQ(eventsRead[0].payload.size(), 8u);
    RecordedKillPlayerCmd kill;
    kill.ReadPayload(eventsRead[0].payload);
    EXPECT_EQ(kill.GetPlayer(), 1001u);
    EXPECT_EQ(kill.GetReason(), 2u);
    for (size_t i = 1; i < 3; ++i)
    {
        ASSERT_EQ(eventsRead[i].classId, RecordedCmd::kChat);
        RecordedChatCmd chat;
        chat.ReadPayload(eventsRead[i].payload);
        // The events were recorded as kill, "gg", "well played", so index 1 has to be "gg" and
        // index 2 the other line.
        EXPECT_EQ(chat.GetLine(), MakeChatLine(i == 1 ? u"gg" : u"well played"));
    }
    m_recorder.ClearRecords();
    EXPECT_FALSE(m_recorder.IsPlaying());
}

// The frame count is rewritten in place: the file is the header, the chunks and the records,
// nothing more.
TEST_F(GameRecorderTest, TheFrameCountIsRewrittenInPlace)
{
    RecordTemp(25);
    GameInfo info;
    uint32_t frameCount = 0;
    uint64_t firstRecord = 0;
    ASSERT_TRUE(ReadReplayHeader(GameRecorder::kTempReplayPath, info, frameCount, firstRecord));
    EXPECT_EQ(frameCount, 25u);

    ParsedReplay parsed;
    const std::vector<uint8_t> bytes = ReadFileBytes(Disk("temp.rec"));
    ASSERT_TRUE(Parse(bytes, parsed));
    EXPECT_EQ(parsed.firstRecord, firstRecord);
    // Starts where the header and chunks end and adds the size of each record. The sum meets the
    // file size only if no stray bytes lie between the records or after them.
    size_t end = firstRecord;
    for (const std::unique_ptr<ReplayRecord>& record : parsed.records)
    {
        end += Encode(*record).size();
    }
    EXPECT_EQ(end, bytes.size());

    // The same match with the count written as 0 has the same bytes but for the count.
    fs::RamStream stream;
    // The stream is filled with the whole file, which leaves its position at the end. Rewriting
    // the count must find its own place and must not make the stream longer, so the length is
    // compared before the bytes.
    ASSERT_TRUE(stream.Open(bytes.size()));
    stream.WriteExact(bytes.data(), bytes.size());
    ReplayFile::RewriteFrameCount(stream, 0);
    ASSERT_EQ(stream.GetBufferLength(), bytes.size());
    // 25 is 0x19, so the other bytes of the count are 0 already and one byte changes. A count such
    // as 300, which is 0x12C, would change two, so the expected number belongs to the frame count
    // chosen above.
    size_t differing = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        differing += bytes[i] != stream.GetBuffer()[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 1u);  // 25 fits the count's low byte
}

// Refusals of the header: build number, reserved word, game-data checksum, the tag's first
// letter; the rest of the tag is not compared.
TEST_F(GameRecorderTest, TheHeaderIsChecked)
{
    RecordTemp(5);
    const std::vector<uint8_t> valid = ReadFileBytes(Disk("temp.rec"));
    struct Case
    {
        const char* what;
        size_t offset;
        uint8_t value;
        bool accepted;
    };
    // Each case replaces one byte. The offsets show the layout: the build number at 0, the
    // game-data checksum at 4, the reserved word at 8 and the tag in bytes 12 to 19.
    const Case cases[] = {
        {"build number", 0, 0xEC, false},  // 6124
        {"reserved", 8, 1, false},
        {"game-data checksum", 4, 0x02, false},
        {"first tag letter", 12, 'B', false},
        {"second tag letter", 13, 'X', true},
        {"last tag letter", 19, 'X', true},
    };
    for (const Case& c : cases)
    {
        // Starts from the valid bytes each time, so a case is judged by its own change and not by
        // those before it.
        std::vector<uint8_t> bytes = valid;
        bytes[c.offset] = c.value;
        WriteFileBytes(Disk("case.rec"), bytes);
        TraceCapture trace;
        // A recorder of its own for each case, so an accepted replay does not leave the next case
        // with a recorder that is already playing.
        GameRecorder recorder;
        GameInfo info;
        EXPECT_EQ(recorder.OpenForRead("playback:case.rec", info), c.accepted ? 5u : 0u) << c.what;
        EXPECT_EQ(recorder.IsPlaying(), c.accepted) << c.what;
        EXPECT_EQ(trace.Count("REC -- Invalid playback file playback:case.rec"),
                  c.accepted ? 0u : 1u)
            << c.what;
    }

    // Another game-data checksum now refuses the replay as a whole.
    g_dataChecksum = kOtherDataChecksum;
    GameInfo info;
    EXPECT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, info), 0u);
    // The checksum is a global, so it goes back before the next check; otherwise a refusal there
    // could have this as its reason.
    g_dataChecksum = kDataChecksum;

    TraceCapture trace;
    EXPECT_EQ(m_recorder.OpenForRead("playback:missing.rec", info), 0u);
    EXPECT_EQ(trace.Count("REC -- Error opening file playback:missing.rec for read"), 1u);
}

// Every cut of a valid replay reads cleanly: refused inside the header and chunks, and up to
// the last complete record after them.
TEST_F(GameRecorderTest, EveryTruncationReadsUpToTheLastCompleteRecord)
{
    std::vector<ScheduledEvent> events;
    events.push_back({3, std::make_unique<RecordedChatCmd>(MakeChatLine(u"hello"))});
    RecordTemp(12, SinglePlayerInfo(), events);
    const std::vector<uint8_t> bytes = ReadFileBytes(Disk("temp.rec"));
    ParsedReplay whole;
    ASSERT_TRUE(Parse(bytes, whole));
    // Running ends, not sizes: entry k is the offset just past record k. The chat line adds one
    // record to the 12 frames, which makes 13.
    std::vector<size_t> ends;  // where each record ends
    size_t end = whole.firstRecord;
    for (const std::unique_ptr<ReplayRecord>& record : whole.records)
    {
        end += Encode(*record).size();
        ends.push_back(end);
    }
    ASSERT_EQ(ends.size(), 13u);

    for (size_t length = 0; length < bytes.size(); ++length)
    {
        // The shortened copy is a vector of its own, so a read past the cut leaves the data
        // instead of quietly finding the bytes that were removed.
        const std::vector<uint8_t> cut(bytes.begin(),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(length));
        ParsedReplay parsed;
        const bool valid = Parse(cut, parsed);
        // A cut exactly at the first record is still a valid replay, one with no records. One byte
        // less reaches into the chunks and is refused.
        ASSERT_EQ(valid, length >= whole.firstRecord) << "cut at " << length;
        if (valid)
        {
            // Counts the records that lie wholly before the cut. A cut right at the end of the
            // first record keeps it, and a cut one byte earlier keeps none.
            size_t complete = 0;
            while (complete < ends.size() && ends[complete] <= length)
            {
                ++complete;
            }
            ASSERT_EQ(parsed.records.size(), complete) << "cut at " << length;
        }
    }
}

// Damaged or hostile records end the replay after the record before them, without reading or
// allocating what their fields claim.
TEST_F(GameRecorderTest, HugeOrInconsistentFieldsEndTheReplayThere)
{
    const GameInfo info = SinglePlayerInfo();
    const std::vector<uint8_t> frame1 = Encode(FrameRecord(1));
    // A sync-command body: type byte, frame 2, totals, checksum, then `rest`.
    auto body = [](std::vector<uint8_t> rest) {
        // These fields take 13 bytes: one for the type and three times four. The frame is 2, so
        // the body would be the right successor of frame 1 if `rest` were in order.
        return Concat({{0x20}, LE32(2), LE32(0), LE32(0), std::move(rest)});
    };
    // States the true payload size, so a case built with it is wrong inside the payload and not in
    // its framing. The two record-length cases write their length by hand for the opposite reason.
    auto framed = [](uint32_t kind, const std::vector<uint8_t>& payload) {
        return Concat({LE32(kind), LE32(static_cast<uint32_t>(payload.size())), payload});
    };
    const std::vector<uint8_t> station(8, 0);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> tail;
        const char* trace;
    };
    // Cases that test a limit carry all the bytes they announce, so the limit itself has to refuse
    // them: 17 items come with 17 times 13 bytes, since an empty item is 8 bytes of station, 4 of
    // count and 1 check byte, and the 9000-byte event payload is complete. The cases that test a
    // false count announce far more than follows, such as 0x7FFFFFFF bytes with none behind them.
    const Case cases[] = {
        {"record length above the limit", Concat({LE32(0), LE32(0xFFFFFFF0), body({})}),
         "does not fit"},
        {"record length beyond the end", Concat({LE32(0), LE32(100), body({LE32(0)})}),
         "does not fit"},
        {"item count", framed(0, body({LE32(0xFFFFFFFF)})), "stream is corrupt!"},
        {"item count above the limit",
         framed(0, body(Concat({LE32(17), std::vector<uint8_t>(size_t{17} * 13)}))),
         "stream is corrupt!"},
        {"item byte count", framed(0, body(Concat({LE32(1), station, LE32(0x7FFFFFFF), {0xFF}}))),
         "stream is corrupt!"},
        {"check byte", framed(0, body(Concat({LE32(1), station, LE32(2), {0x03}, {1, 2}}))),
         "stream is corrupt!"},
        {"bytes after the items", framed(0, body(Concat({LE32(0), {9}}))), "stream is corrupt!"},
        {"message type", framed(0, Concat({{0x30}, LE32(2), LE32(0), LE32(0), LE32(0)})), ""},
        {"short body", framed(0, {0x20, 2, 0}), "message type was 2"},
        {"event payload count", framed(1, Concat({LE32(1), LE32(0xFFFFFFFF)})),
         "REC -- Error reading GameObjCommand from stream"},
        {"event payload above the limit",
         framed(1, Concat({LE32(1), LE32(9000), std::vector<uint8_t>(9000)})),
         "REC -- Error reading GameObjCommand from stream"},
        {"unknown kind", framed(7, {}), "unknown kind 7"},
        {"frame out of order", Encode(FrameRecord(3)), "Frame 3 does not follow frame 1"},
        {"frame repeated", Encode(FrameRecord(1)), "Frame 1 does not follow frame 1"},
    };
    for (const Case& c : cases)
    {
        // A good frame 2 follows the damage. It must not be picked up, because the reader is
        // expected to stop at the damage rather than search for the next usable record.
        const std::vector<uint8_t> bytes =
            Concat({BuildReplay(info, 2, {}), frame1, c.tail, Encode(FrameRecord(2))});
        TraceCapture trace;
        ParsedReplay parsed;
        // Damage among the records does not make the replay invalid: parsing succeeds and just
        // frame 1 is kept.
        ASSERT_TRUE(Parse(bytes, parsed)) << c.what;
        EXPECT_EQ(parsed.records.size(), 1u) << c.what;
        // An empty text means that the case checks the record count alone and makes no demand on
        // the traced message.
        if (*c.trace != '\0')
        {
            EXPECT_EQ(trace.Count(c.trace), 1u) << c.what;
        }
    }

    // A replay's first frame must be frame 1.
    ParsedReplay late;
    // The header and chunks are fine, so the parse succeeds, but the record list stays empty
    // because counting starts at 1.
    ASSERT_TRUE(Parse(BuildReplay(info, 1, {FrameRecord(2)}), late));
    EXPECT_TRUE(late.records.empty());
}

// Collects what executed commands do to their target. Wins and losses share one list, with true
// for a win, so their order relative to each other is kept.
class EventLog : public RecordedCommandTarget
{
public:
    void KillPlayer(uint32_t player, uint32_t reason) override
    {
        kills.push_back({player, reason});
    }
    void AddChatLine(const ChatLine& line) override { lines.push_back(line); }
    void SetPlayerWon(uint32_t player) override { outcomes.push_back({player, true}); }
    void SetPlayerLost(uint32_t player) override { outcomes.push_back({player, false}); }

    std::vector<std::pair<uint32_t, uint32_t>> kills;
    std::vector<ChatLine> lines;
    std::vector<std::pair<uint32_t, bool>> outcomes;
};

// A payload has to be used up exactly: one byte too few or too many refuses the command, and a
// refused command must not have reached the target. The size cases sit one byte either side of the
// right size, 7 and 9 for a kill and 3 and 5 for a loss.
TEST_F(GameRecorderTest, RecordedEventsExecuteOnlyWhenTheirPayloadHoldsTogether)
{
    const std::vector<uint8_t> chat = RecordedChatCmd(MakeChatLine(u"hi")).WritePayload();
    struct Case
    {
        const char* what;
        RecordedCommandEntry entry;
        bool good;
    };
    // Starts from a good payload and raises the count in front of the name to at least 65535, far
    // more units than the payload holds.
    std::vector<uint8_t> longName = chat;
    longName[0] = 0xFF;  // the sender name's unit count
    longName[1] = 0xFF;
    std::vector<uint8_t> trailing = chat;
    trailing.push_back(0);
    // An unknown class counts as good even though there is nothing to run for it, so a replay with
    // such an event can play on past it.
    const Case cases[] = {
        {"kill", {RecordedCmd::kKillPlayer, RecordedKillPlayerCmd(1000, 1).WritePayload()}, true},
        {"chat", {RecordedCmd::kChat, chat}, true},
        {"unknown class", {9, {1, 2, 3}}, true},
        {"short kill", {RecordedCmd::kKillPlayer, {1, 2, 3, 4, 5, 6, 7}}, false},
        {"kill with bytes left over", {RecordedCmd::kKillPlayer, std::vector<uint8_t>(9)}, false},
        {"huge name count", {RecordedCmd::kChat, longName}, false},
        {"chat with bytes left over", {RecordedCmd::kChat, trailing}, false},
        {"won", {RecordedCmd::kPlayerWon, RecordedPlayerWonCmd(1000).WritePayload()}, true},
        {"lost", {RecordedCmd::kPlayerLost, RecordedPlayerLostCmd(1001).WritePayload()}, true},
        {"short loss", {RecordedCmd::kPlayerLost, {1, 2, 3}}, false},
        {"loss with bytes left over", {RecordedCmd::kPlayerLost, std::vector<uint8_t>(5)}, false},
    };
    for (const Case& c : cases)
    {
        EventLog log;
        TraceCapture trace;
        EXPECT_EQ(ExecuteRecordedCommand(c.entry, log), c.good) << c.what;
        EXPECT_EQ(trace.Count("REC -- Error reading RecordedCommand -- "), c.good ? 0u : 1u)
            << c.what;
        // Shows that a payload is checked to its end before the target is called. A command that
        // acted while it was still reading would leave an entry here.
        if (!c.good)
        {
            EXPECT_TRUE(log.kills.empty() && log.lines.empty() && log.outcomes.empty()) << c.what;
        }
    }
    // The table above checks just the return value of the good cases. These two runs look at what
    // arrives: the loss as false for its player, and the chat line equal to the one encoded.
    EventLog outcomes;
    ExecuteRecordedCommand({RecordedCmd::kPlayerLost, RecordedPlayerLostCmd(1001).WritePayload()},
                           outcomes);
    EXPECT_EQ(outcomes.outcomes, (std::vector<std::pair<uint32_t, bool>>{{1001, false}}));
    EventLog log;
    ExecuteRecordedCommand({RecordedCmd::kChat, chat}, log);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], MakeChatLine(u"hi"));

    // A line whose text is above the limit is not recorded; the recording goes on.
    ASSERT_TRUE(m_recorder.OpenForWrite(GameRecorder::kTempReplayPath, SinglePlayerInfo()));
    TraceCapture trace;
    // A refused event costs that event alone. This differs from a refused sync command, which ends
    // the recording, because a replay can do without a chat line but not without a frame.
    EXPECT_FALSE(
        m_recorder.RecordCommand(RecordedChatCmd(MakeChatLine(std::u16string(600, u'x')))));
    EXPECT_EQ(trace.Count("REC -- Error writing RecordedCmd -- "), 1u);
    EXPECT_TRUE(m_recorder.RecordCommand(RecordedChatCmd(MakeChatLine(u"short"))));
    EXPECT_TRUE(m_recorder.Close());
}

// A frame far above the former 8 KiB buffer is recorded whole; a frame that no reader would
// accept stops the recording there, so the replay has no hole.
TEST_F(GameRecorderTest, EveryFrameIsRecordedWholeOrTheRecordingStopsThere)
{
    ASSERT_TRUE(m_recorder.OpenForWrite(GameRecorder::kTempReplayPath, SinglePlayerInfo()));
    m_recorder.RecordSyncCommand(FrameRecord(1).command);
    // One item of 100000 bytes in a single frame. The comparison after reading back shows that it
    // was neither cut nor split.
    SyncCommand large = FrameRecord(2, {{0, std::vector<uint8_t>(100000, 0x5A)}}).command;
    m_recorder.RecordSyncCommand(large);
    SyncCommand tooMany = FrameRecord(3).command;
    // One item above the limit is enough. The items are left empty, so their number is the one
    // thing wrong with this command.
    tooMany.items.resize(GameMsgSyncCommand::kMaxItems + 1);
    TraceCapture trace;
    m_recorder.RecordSyncCommand(tooMany);
    EXPECT_EQ(trace.Count("GameMsgSyncCommand::StreamMessageOut - error, cannot write ["), 1u);
    EXPECT_EQ(trace.Count("REC -- Recording stopped after frame 2"), 1u);
    // Frame 4 is good by itself but would follow frame 2 in the file, and a reader stops where the
    // frame numbers do not go up by one. It is dropped without an error, and the event after it is
    // refused too.
    m_recorder.RecordSyncCommand(FrameRecord(4).command);
    EXPECT_FALSE(m_recorder.RecordCommand(RecordedKillPlayerCmd(1000, 0)));
    EXPECT_EQ(m_recorder.GetFrameCount(), 2u);
    // The recorder still counts as recording after the stop, so closing it can write the two good
    // frames to disk.
    EXPECT_TRUE(m_recorder.IsRecording());
    ASSERT_TRUE(m_recorder.Close());

    GameInfo info;
    ASSERT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, info), 2u);
    ASSERT_EQ(m_recorder.GetRecordCount(), 2u);
    // Takes frame 1 out of the way, so the next record popped is the large one.
    m_recorder.PopRecord();
    EXPECT_EQ(m_recorder.PopRecord()->command, large);
}

// One lock: frames from the step's thread and chat lines from the main thread all arrive.
TEST_F(GameRecorderTest, FramesAndChatFromTwoThreadsAreAllRecorded)
{
    ASSERT_TRUE(m_recorder.OpenForWrite(GameRecorder::kTempReplayPath, SinglePlayerInfo()));
    constexpr uint32_t kFrames = 300;
    // The frames are recorded on this thread in rising order, which is the order the reader
    // insists on. The chat lines may fall anywhere between them.
    std::thread step(
        [this]
        {
            for (uint32_t frame = 1; frame <= kFrames; ++frame)
            {
                m_recorder.RecordSyncCommand(FrameRecord(frame, {{0, {1, 2, 3}}}).command);
            }
        });
    for (uint32_t i = 0; i < kFrames; ++i)
    {
        m_recorder.RecordCommand(RecordedChatCmd(MakeChatLine(u"line")));
    }
    // The thread must be finished before the recorder is closed, otherwise frames could still
    // arrive after the file was written.
    step.join();
    ASSERT_TRUE(m_recorder.Close());

    GameInfo info;
    ASSERT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, info), kFrames);
    // 300 frames and 300 chat lines make 600 records. How the two mix differs from run to run, so
    // the test counts them and does not look at their order.
    EXPECT_EQ(m_recorder.GetRecordCount(), 2 * kFrames);
}

// The session's start and end: matches continued from a save and single-player campaigns
// are not recorded; a replay game clears its records.
TEST_F(GameRecorderTest, StartsRecordingOnlyMatchesThatStartFromTheScenario)
{
    GameInfo info = SinglePlayerInfo();
    {
        TraceCapture trace;
        // The second argument is the tick at which the match begins. Anything but the start means
        // the records could not be played from the scenario alone, so the recording is refused and
        // the reason traced.
        EXPECT_FALSE(m_recorder.StartRecording(info, 120));
        EXPECT_FALSE(m_recorder.IsRecording());
        EXPECT_EQ(
            trace.Count("GAME -- Not recording: the match continues a saved game at tick 120"), 1u);
    }
    GameInfo campaign = info;
    campaign.SetGameType(GT_SINGLEPLAYER_CAMPAIGN);
    EXPECT_FALSE(m_recorder.StartRecording(campaign, 0));
    GameInfo unrecorded = info;
    unrecorded.SetRecordGame(false);
    EXPECT_FALSE(m_recorder.StartRecording(unrecorded, 0));
    EXPECT_FALSE(m_recorder.IsRecording());

    TraceCapture trace;
    ASSERT_TRUE(m_recorder.StartRecording(info, 0));
    EXPECT_EQ(trace.Count("GAME -- Recording game"), 1u);
    EXPECT_TRUE(m_recorder.IsRecording());
    EXPECT_FALSE(std::filesystem::exists(Disk("temp.rec")));  // on disk only after closing
    GameInfo read;
    // Opening a replay while the same recorder is writing one gives 0 and must leave the recording
    // alone, which the frame recorded next depends on.
    EXPECT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, read), 0u);  // while recording
    m_recorder.RecordSyncCommand(FrameRecord(1).command);
    // The game type decides what stopping means. A played match is closed and written to disk
    // here; for a playback the same call further down drops the loaded records instead.
    m_recorder.StopRecording(info.GetGameType());
    EXPECT_FALSE(m_recorder.IsRecording());
    EXPECT_TRUE(std::filesystem::exists(Disk("temp.rec")));

    ASSERT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, read), 1u);
    m_recorder.StopRecording(GT_PLAYBACK);
    EXPECT_FALSE(m_recorder.IsPlaying());
    EXPECT_EQ(m_recorder.GetRecordCount(), 0u);
}

// Opening succeeds even though the target cannot be written, because the disk is not touched until
// the recording is closed. The failure therefore appears at the close, which still ends the
// recording, and a second close finds nothing left to write.
TEST_F(GameRecorderTest, AReplayThatCannotBeWrittenIsTracedAndTheMatchGoesOn)
{
    ASSERT_TRUE(m_recorder.OpenForWrite("nowhere:temp.rec", SinglePlayerInfo()));
    m_recorder.RecordSyncCommand(FrameRecord(1).command);
    TraceCapture trace;
    EXPECT_FALSE(m_recorder.Close());
    EXPECT_EQ(trace.Count("Failure writing record game to disk"), 1u);
    EXPECT_FALSE(m_recorder.IsRecording());
    EXPECT_FALSE(m_recorder.Close());
}

// The scenario read from a replay must be one the world manager knows; the replay then plays
// the world manager's own record of it.
TEST_F(GameRecorderTest, TheScenarioIsResolvedThroughTheKnownScenarios)
{
    RecordTemp(3);
    // A newly created world manager knows no scenarios, so the path in the replay matches nothing
    // and the whole replay is refused.
    WorldManager::Destroy();
    WorldManager::Create();
    GameInfo info;
    TraceCapture trace;
    EXPECT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, info), 0u);
    EXPECT_EQ(trace.Count("unknown scenario 'Data:Maps/PvP/ashen_ridge'"), 1u);

    // Same scenario, but with its path in different letter case and with another name. The match
    // must ignore the case, and the name and path read back must be these, not the recorded ones.
    ScenarioInfo known = TestScenario();
    known.SetPath("data:maps/pvp/ASHEN_RIDGE");
    known.SetName(u"Ashen Ridge, as installed");
    WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::TestAndMultiplayer, known);
    ASSERT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, info), 3u);
    EXPECT_EQ(info.GetScenarioInfo().GetName(), u"Ashen Ridge, as installed");
    EXPECT_EQ(info.GetScenarioInfo().GetPath(), "data:maps/pvp/ASHEN_RIDGE");
}

// A scenario script the match description chose for the map travels in the scenario record:
// the replay plays the known scenario with the recorded script.
TEST_F(GameRecorderTest, TheRecordedScenarioScriptIsKept)
{
    GameInfo written = SinglePlayerInfo();
    // The scenario is copied, changed and set again, so the script path becomes part of the
    // description before it is recorded.
    ScenarioInfo scenario = written.GetScenarioInfo();
    scenario.SetScriptPath("DATA:Maps\\PvP/ashen_ridge_skirmish");
    written.SetScenario(scenario);
    RecordTemp(2, written);
    GameInfo info;
    ASSERT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, info), 2u);
    EXPECT_EQ(info.GetScenarioInfo().GetPath(), TestScenario().GetPath());
    // Mixed case and both kinds of slash come back unchanged, so the script path travels as plain
    // text and is not normalised on the way. The scenario path still comes from the known
    // scenario.
    EXPECT_EQ(info.GetScenarioInfo().GetScriptPath(), "DATA:Maps\\PvP/ashen_ridge_skirmish");
}

// The scenario record chunk refuses what it cannot hold instead of cutting it.
TEST_F(GameRecorderTest, TheScenarioRecordRoundTripsAndRefusesUnknownVersions)
{
    ScenarioInfo written;
    written.SetFileType(ScenarioInfo::kFileTypeScenario);
    written.SetPath("data:maps/pvp/a_b");
    written.SetMaxPlayers(4);
    fs::RamStream stream;
    stream.Open(512);
    {
        // The writer's scope ends before the stream is rewound, so a writer and a reader are not
        // at work on one stream at the same time.
        fs::Chunky writer(stream);
        ScenarioRecordChunk::Write(writer, written);
    }
    stream.Seek(0);
    ScenarioInfo read;
    {
        fs::Chunky reader(stream);
        ScenarioRecordChunk::Read(reader, read);
    }
    EXPECT_TRUE(read.IsSameScenario(written));
    EXPECT_EQ(read.GetMaxPlayers(), 4);

    // A newer version, and a string count beyond the chunk, are refused.
    auto readRaw = [](uint32_t version, uint32_t firstCount)
    {
        // Builds a record by hand that holds two numbers and then ends, so a string count taken at
        // its word would lead straight out of the chunk.
        fs::RamStream raw;
        raw.Open(256);
        {
            fs::Chunky writer(raw);
            writer.WriteDataChunk("SDSC", version);
            writer.GetAdapter().WriteUInt32(2);
            writer.GetAdapter().WriteUInt32(firstCount);
            writer.PopChunk();
        }
        raw.Seek(0);
        fs::Chunky reader(raw);
        ScenarioInfo scenario;
        ScenarioRecordChunk::Read(reader, scenario);
    };
    // The two exception types tell the refusals apart. Version 2009 is turned down by the chunk
    // layer's exception, while 2008 is accepted and then fails in the stream when the huge count
    // is read.
    EXPECT_THROW(readRaw(2009, 0), fs::Chunky::Exception);
    EXPECT_THROW(readRaw(2008, 0xFFFFFFFF), fs::ByteStream::Exception);
}

// The chunks of `info` as the recorder writes them, by hand: the "POST" value, the first
// `addresses` station addresses of the slots, and `campaign` as a "CAMP" chunk when given,
// ending the "INFO" folder.
std::vector<uint8_t> HandWrittenReplay(const GameInfo& info, uint32_t post, size_t addresses,
                                       const std::vector<uint8_t>* campaign)
{
    // Follows the recorder's chunk order but leaves the number of addresses and the campaign bytes
    // to the caller, so descriptions can be built that the recorder itself would not write.
    // `addresses` must not be above the number of slots, because each one is read from a slot.
    fs::RamStream stream;
    stream.Open(4096);
    ReplayFile::WriteHeader(stream, ReplayFile::MakeHeader());
    {
        fs::Chunky chunky(stream);
        // The value sits in a data chunk inside a folder, which is why two pops follow it. Each
        // push needs its own pop, or the following chunks would end up inside the wrong parent.
        chunky.WriteFolderChunk("POST", 1);
        chunky.WriteDataChunk("DATA", 1);
        chunky.GetAdapter().WriteUInt32(post);
        chunky.PopChunk();
        chunky.PopChunk();
        ScenarioRecordChunk::Write(chunky, TestScenario());
        // This folder stays open until the last pop: the description's own chunks, the addresses
        // and the campaign state are all written inside it.
        chunky.WriteFolderChunk("INFO", 1);
        info.Write(chunky);
        chunky.WriteDataChunk("ADDR", 1);
        // The count is written as given and is not checked against the slots. Writing 1 for a
        // description with two slots makes the list that the reader must refuse.
        chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(addresses));
        for (size_t i = 0; i < addresses; ++i)
        {
            chunky.GetAdapter().WriteUInt64(info.GetPlayer(i).stationAddress);
        }
        chunky.PopChunk();
        if (campaign != nullptr)
        {
            chunky.WriteDataChunk("CAMP", 1);
            // The campaign bytes go in without a length of their own; the chunk is the only thing
            // that bounds them.
            chunky.GetStream().WriteExact(campaign->data(), campaign->size());
            chunky.PopChunk();
        }
        chunky.PopChunk();
    }
    // Copies the written range into a vector, since the stream and its buffer end with this
    // function.
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// The slots' station addresses travel in the replay, and a description whose address list
// does not match its slots is refused.
TEST_F(GameRecorderTest, TheStationAddressesTravelWithTheDescription)
{
    const GameInfo written = MultiplayerInfo();
    ParsedReplay parsed;
    ASSERT_TRUE(Parse(BuildReplay(written, 0, {}), parsed));
    EXPECT_EQ(parsed.info.GetPlayer(0).stationAddress, kStationA);
    EXPECT_EQ(parsed.info.GetPlayer(1).stationAddress, kStationB);

    // The same chunks with one address too few.
    const std::vector<uint8_t> bytes = HandWrittenReplay(written, 0, 1, nullptr);
    ParsedReplay refused;
    EXPECT_FALSE(Parse(bytes, refused));
    // A refused description is left empty, so a caller that overlooks the refusal does not find
    // half-read slots.
    EXPECT_EQ(refused.info.GetPlayerCount(), 0u);
}
// Boils a campaign state down to one number, so two states can be compared without visiting their
// fields.
uint32_t CampaignChecksum(const CampaignState& state)
{
    CRCBlock block;
    state.AddToChecksum(block);
    return block.GetCRCValue();
}

// The bytes match the content of the replay's campaign chunk, which lets the tests compare a
// carried state directly and also damage one on purpose.
std::vector<uint8_t> StateRecord(const CampaignState& state)
{
    fs::RamStream stream;
    stream.Open(4096);
    CampaignManager::WriteStateRecord(state, stream);
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

GameInfo CoopCampaignInfo()
{
    GameInfo info = MultiplayerInfo();
    info.SetGameType(GT_MULTIPLAYER_CAMPAIGN);
    return info;
}

// A co-operative replay of one frame with `campaign` as its "CAMP" chunk when given.
std::vector<uint8_t> CampaignReplay(const GameInfo& info, const std::vector<uint8_t>* campaign)
{
    // The frame count is written as 1 and one frame is appended below, so the two agree. The
    // addresses cover all slots, which leaves the campaign chunk as the one thing that varies.
    std::vector<uint8_t> bytes = HandWrittenReplay(info, 1, info.GetPlayerCount(), campaign);
    ReplayFile::AppendRecord(FrameRecord(1), bytes);
    return bytes;
}

// The sample campaign current in the process-wide campaign manager, gone at the end.
class CampaignReplayTest : public GameRecorderTest
{
protected:
    // The base fixture comes first and the sample data must be loaded before a campaign can be
    // made from it. A negative slot is a failure and must not be activated, hence the assert
    // between the two calls.
    void SetUp() override
    {
        GameRecorderTest::SetUp();
        ASSERT_TRUE(m_data.IsLoaded());
        CampaignManager::Create();
        CampaignManager* manager = CampaignManager::Instance();
        const int32_t slot = manager->AddNewCampaign("xp2_ordovar", LocString(u"Rook"), 2);
        ASSERT_GE(slot, 0);
        manager->ActivateSaveSlot(slot, true, false);
        ASSERT_NE(manager->GetCurrentState(), nullptr);
    }
    void TearDown() override
    {
        // The reverse of the setup: the campaign manager goes while the base fixture's environment
        // is still there.
        CampaignManager::Destroy();
        GameRecorderTest::TearDown();
    }

    testsupport::SampleCampaignData m_data;
};

TEST_F(CampaignReplayTest, ACoopCampaignReplayCarriesAndRestoresTheDeployedState)
{
    // A reference into the campaign manager. The checksum and the bytes are taken from it right
    // away, because the manager is destroyed further down and the reference dies with it.
    const CampaignState& recorded = *CampaignManager::Instance()->GetCurrentState();
    const uint32_t checksum = CampaignChecksum(recorded);
    const std::vector<uint8_t> record = StateRecord(recorded);
    const GameInfo info = CoopCampaignInfo();
    ASSERT_TRUE(info.IsRecording());
    ASSERT_TRUE(m_recorder.StartRecording(info, 0));
    m_recorder.RecordSyncCommand(FrameRecord(1).command);
    m_recorder.StopRecording(info.GetGameType());

    // Filled through the optional last argument of the header reader. The bytes must equal the
    // recorded state exactly, so nothing was converted on its way into the file.
    std::vector<uint8_t> carried;
    GameInfo listed;
    uint32_t frames = 0;
    uint64_t firstRecord = 0;
    ASSERT_TRUE(ReadReplayHeader(GameRecorder::kTempReplayPath, listed, frames, firstRecord,
                                 nullptr, nullptr, nullptr, &carried));
    EXPECT_EQ(carried, record);

    // At playback the player's campaign is gone (or another one is current): the replay's
    // state becomes current, with the recorded checksum.
    for (const bool managerLeft : {false, true})
    {
        SCOPED_TRACE(managerLeft);
        CampaignManager::Destroy();
        // The first pass has no campaign manager at all and the second has one without a campaign.
        // Opening the replay must end in the same place both times, so it has to create the
        // manager in the first case.
        if (managerLeft)
        {
            CampaignManager::Create();
        }
        GameInfo read;
        ASSERT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, read), 1u);
        EXPECT_EQ(read.GetGameType(), GT_MULTIPLAYER_CAMPAIGN);
        ASSERT_NE(CampaignManager::Instance(), nullptr);
        const CampaignState* played = CampaignManager::Instance()->GetCurrentState();
        ASSERT_NE(played, nullptr);
        EXPECT_EQ(CampaignChecksum(*played), checksum);
        // Drops the loaded records, so the next pass opens the replay with an idle recorder.
        m_recorder.StopRecording(GT_PLAYBACK);
    }

    // A saved copy keeps the state.
    std::string saved;
    ASSERT_TRUE(SaveReplay(m_recorder, u"coop", nullptr, saved));
    // Emptied first, so the bytes left from the earlier read cannot pass the comparison on their
    // own.
    carried.clear();
    ASSERT_TRUE(
        ReadReplayHeader(saved, listed, frames, firstRecord, nullptr, nullptr, nullptr, &carried));
    EXPECT_EQ(carried, record);
}

TEST_F(CampaignReplayTest, ACoopCampaignReplayWithoutItsStateIsRefused)
{
    const GameInfo info = CoopCampaignInfo();
    // Taken while the campaign still exists; the manager is destroyed a few lines down and the
    // rest of the test works from these bytes.
    const std::vector<uint8_t> record =
        StateRecord(*CampaignManager::Instance()->GetCurrentState());
    std::vector<uint8_t> damaged = record;
    damaged.back() ^= 0x01;  // the record's CRC no longer matches
    CampaignManager::Destroy();

    // Recording one without a current campaign state records nothing.
    {
        TraceCapture trace;
        // The refusal comes at the opening, before a frame is recorded, so no replay comes about
        // that could not be played back later.
        EXPECT_FALSE(m_recorder.OpenForWrite(GameRecorder::kTempReplayPath, info));
        EXPECT_FALSE(m_recorder.IsRecording());
        EXPECT_EQ(trace.Count("needs its campaign state"), 1u);
    }

    // A null pointer stands for a replay with no campaign chunk at all, while the second case has
    // one whose content is refused. The traced texts differ, so each case has to fail for its own
    // reason.
    const struct
    {
        const char* name;
        const std::vector<uint8_t>* campaign;
        const char* trace;
    } cases[] = {
        {"no chunk", nullptr, "without its campaign state (chunk CAMP)"},
        {"refused state", &damaged, "The campaign state of the co-operative campaign replay"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFileBytes(Disk("coop.rec"), CampaignReplay(info, c.campaign));
        TraceCapture trace;
        GameInfo read;
        EXPECT_EQ(m_recorder.OpenForRead("playback:coop.rec", read), 0u);
        EXPECT_EQ(trace.Count(c.trace), 1u);
        EXPECT_FALSE(m_recorder.IsPlaying());
        // Both refusals happen after a good header and good slots, yet the description must come
        // back empty and no campaign manager may be left over from the attempt.
        EXPECT_EQ(read.GetPlayerCount(), 0u);
        EXPECT_EQ(CampaignManager::Instance(), nullptr);  // none made for a refused replay
    }

    // The intact record plays; a skirmish replay carries no campaign chunk.
    WriteFileBytes(Disk("coop.rec"), CampaignReplay(info, &record));
    GameInfo read;
    EXPECT_EQ(m_recorder.OpenForRead("playback:coop.rec", read), 1u);
    m_recorder.StopRecording(GT_PLAYBACK);
    // Starts with one byte in it, so an empty result shows that reading the chunks cleared the
    // list and did not just leave it alone.
    std::vector<uint8_t> none = {1};
    fs::RamStream stream;
    const std::vector<uint8_t> bytes = BuildReplay(MultiplayerInfo(), 0, {});
    stream.Attach(bytes.data(), bytes.size());
    ReplayHeader header;
    // Reading the header moves the stream to the first chunk, so this has to come before the
    // chunks are read.
    ASSERT_TRUE(ReplayFile::ReadHeader(stream, header));
    uint32_t frames = 0;
    ReplayFile::ReadChunks(stream, frames, read, &none);
    EXPECT_TRUE(none.empty());
}
}  // namespace

// The fuzz seeds are replays our recorder wrote; they must stay readable as the format moves.
TEST_F(GameRecorderTest, TheFuzzSeedsAreValidReplays)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    // Stops the test when the variable is not set, since building a path from a null pointer is
    // undefined.
    ASSERT_NE(source, nullptr);
    for (const char* name : {"singleplayer.rec", "multiplayer.rec"})
    {
        const std::vector<uint8_t> bytes =
            ReadFileBytes(std::filesystem::path(source) / "fuzz/corpus/fuzz_replay" / name);
        ParsedReplay parsed;
        ASSERT_TRUE(Parse(bytes, parsed)) << name;
        EXPECT_EQ(parsed.frameCount, 8u) << name;
        // Frames alone make 8 records. Chat lines or other events would add to them, so the record
        // count has a lower bound while the frame count is exact.
        EXPECT_GE(parsed.records.size(), 8u) << name;
    }
}

// A chat with nothing but its observer list. The observers are plain pointers that are not owned,
// so an adapter has to remove itself before it is destroyed.
class TestChat : public AppChatInterface
{
public:
    void AddObserver(Observer* observer) override { observers.push_back(observer); }
    void RemoveObserver(Observer* observer) override
    {
        // Removing an observer that is not in the list changes nothing, and one that was added
        // twice goes completely.
        observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
    }
    // Walks the live list, so an observer must not add or remove observers from inside its
    // callback; that would invalidate the loop's iterators.
    void Notify(const ChatLine& line, bool visible)
    {
        for (Observer* observer : observers)
        {
            observer->OnChatLine(line, visible);
        }
    }
    std::vector<Observer*> observers;
};

// The recorder's adapter records only the lines the local player may see (a replay must not
// leak an enemy's team line); the display's shows only the visible ones; both leave the chat
// when they go.
TEST_F(GameRecorderTest, TheChatAdaptersRecordAndShowOnlyTheVisibleLines)
{
    TestChat chat;
    std::vector<ChatLine> shown;
    ASSERT_TRUE(m_recorder.OpenForWrite(GameRecorder::kTempReplayPath, SinglePlayerInfo()));
    {
        // The block bounds the life of both adapters. They sign off when they are destroyed at its
        // end, which the empty observer list afterwards confirms, and the chat outlives them
        // because it was declared before.
        GameRecorder2ChatAdapter recording(chat, m_recorder);
        InGameMessage2ChatAdapter display(chat,
                                          [&](const ChatLine& line) { shown.push_back(line); });
        EXPECT_EQ(chat.observers.size(), 2u);
        chat.Notify(MakeChatLine(u"seen"), true);
        chat.Notify(MakeChatLine(u"hidden"), false);
    }
    EXPECT_TRUE(chat.observers.empty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"seen");
    // Chat lines do not count as frames. Without this one the open below would answer 0, which
    // could not be told from a refusal.
    m_recorder.RecordSyncCommand(FrameRecord(1).command);
    ASSERT_TRUE(m_recorder.Close());

    GameInfo info;
    ASSERT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, info), 1u);
    std::vector<std::u16string> recorded;
    while (std::unique_ptr<ReplayRecord> record = m_recorder.PopRecord())
    {
        // The frame recorded above comes back in the same list, so records that are not events are
        // passed over.
        if (record->kind == ReplayRecord::kRecordedEvent)
        {
            RecordedChatCmd chatRead;
            chatRead.ReadPayload(record->event.payload);
            recorded.push_back(chatRead.GetLine().text);
        }
    }
    EXPECT_EQ(recorded, (std::vector<std::u16string>{u"seen"}));
}

// The game-data checksum follows the multiplayer camera files; an installed source replaces
// the computation.
TEST_F(GameRecorderTest, TheGameDataChecksumFollowsTheCameraFiles)
{
    const std::filesystem::path cameras = m_folder / "data" / "maps" / "pvp" / "_cameras";
    std::filesystem::create_directories(cameras);
    ASSERT_TRUE(fs::FilePath::AddAlias("data", "hd", (m_folder / "data").string(), 100));
    // The reference value, taken while the folder exists but holds no camera file yet.
    const uint32_t none = ComputeGameDataChecksum();
    WriteFileBytes(cameras / "ridge.lua", {1, 2, 3});
    const uint32_t one = ComputeGameDataChecksum();
    // Same name and same length, one byte different. A checksum over names or sizes alone would
    // not notice, so this shows that the content counts.
    WriteFileBytes(cameras / "ridge.lua", {1, 2, 4});
    const uint32_t changed = ComputeGameDataChecksum();
    EXPECT_NE(one, none);
    EXPECT_NE(changed, one);
    // With nothing changed the value is the same again. It has to be repeatable, or a replay could
    // be refused under the very data it was recorded with.
    EXPECT_EQ(ComputeGameDataChecksum(), changed);
    EXPECT_EQ(GetGameDataChecksum(), kDataChecksum);
    // The fixture's fixed value is still in force up to here. Without a source the call falls back
    // to the computation and gives the value worked out above.
    SetGameDataChecksumSource(nullptr);
    EXPECT_EQ(GetGameDataChecksum(), changed);
    // Aliases are process-wide, so this one is removed before another test can resolve paths
    // through it.
    fs::FilePath::RemoveAlias("data");
}

// The game-data checksum covers the blueprints: a replay recorded before a race file changed
// is refused once the changed blueprints are loaded, and read again with the old ones.
TEST_F(GameRecorderTest, AReplayFromBeforeABlueprintChangeIsRefused)
{
    // Turns off the fixture's fixed checksum, with which a change in the blueprints would go
    // unnoticed.
    SetGameDataChecksumSource(nullptr);
    testsupport::BlueprintFolder blueprints;
    // Kept in a variable because exactly the same text is written again at the end.
    const std::string before = "race_bag = { race_id = 0, hero_list = { { name = \"Warden\" } } }";
    blueprints.Write("RaceBPs/vendrake.attr", before);
    ASSERT_TRUE(blueprints.Load());
    // The checksum of the blueprints loaded at this moment goes into the replay's header, so the
    // recording has to come after the load.
    RecordTemp(5);
    GameInfo info;
    EXPECT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, info), 5u);

    blueprints.Write("RaceBPs/vendrake.attr",
                     "race_bag = { race_id = 0, hero_list = { { name = \"Ashcaller\" } } }");
    ASSERT_TRUE(blueprints.Load());
    TraceCapture trace;
    EXPECT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, info), 0u);
    EXPECT_EQ(trace.Count("REC -- Invalid playback file"), 1u);

    // The old text gives the old checksum back and the untouched replay opens again. The checksum
    // thus follows the content of the blueprints and not how often or when they were loaded.
    blueprints.Write("RaceBPs/vendrake.attr", before);
    ASSERT_TRUE(blueprints.Load());
    EXPECT_EQ(m_recorder.OpenForRead(GameRecorder::kTempReplayPath, info), 5u);
}

namespace
{
// A frame record whose items hold `commands` scripted commands in all, sent after `before`.
ReplayRecord CountedFrame(uint32_t frame, uint32_t before, int commands)
{
    // With no commands the frame has no items at all. Otherwise one item holds the encoded
    // commands back to back, so the reader has to count commands and not items.
    std::vector<StationCommands> items;
    if (commands > 0)
    {
        StationCommands item;
        for (int i = 0; i < commands; ++i)
        {
            const std::vector<uint8_t> one = Encoded(kFirst, i + 1);
            item.bytes.insert(item.bytes.end(), one.begin(), one.end());
        }
        items.push_back(item);
    }
    ReplayRecord record = FrameRecord(frame, items);
    // Set afterwards and taken from the caller unchecked, which is what lets a case claim a wrong
    // number.
    record.command.totalCommands = before;
    return record;
}
}  // namespace

// The records of a replay are read up to its frame count: each frame's count of commands sent
// before it must match the frames read, and a replay whose records end early is incomplete and
// plays the frames it has.
TEST_F(GameRecorderTest, FramesAreCheckedAgainstTheirCommandCountAndShortReplaysAreIncomplete)
{
    struct Case
    {
        const char* name;
        uint32_t frameCount;  // "POST"
        std::vector<ReplayRecord> records;
        uint32_t readFrames;
        bool incomplete;
        const char* traced;
    };
    // The second number of a frame should equal the sum of the commands in the frames before it.
    // In the first case the frames hold 2, 0, 1 and 0 commands, so the right claims are 0, 2, 2
    // and 3. Where frame 3 claims 7, the two frames before it held 1 + 1 = 2, so reading stops
    // with 2 frames. Claims that are too low stop it in the same way.
    const std::vector<Case> cases = {
        {"whole",
         4,
         {CountedFrame(1, 0, 2), CountedFrame(2, 2, 0), CountedFrame(3, 2, 1),
          CountedFrame(4, 3, 0)},
         4,
         false,
         nullptr},
        {"records end early",
         5,
         {CountedFrame(1, 0, 1), CountedFrame(2, 1, 0)},
         2,
         true,
         "REC -- The replay playback:case.rec is incomplete: its records hold 2 of its 5 frames"},
        {"no records", 3, {}, 0, true, "is incomplete: its records hold 0 of its 3 frames"},
        {"a count above the commands read",
         4,
         {CountedFrame(1, 0, 1), CountedFrame(2, 1, 1), CountedFrame(3, 7, 0),
          CountedFrame(4, 7, 0)},
         2,
         true,
         "REC -- Frame 3 of the replay says 7 commands were sent before it, its records hold 2"},
        {"a count below the commands read",
         3,
         {CountedFrame(1, 0, 3), CountedFrame(2, 0, 0), CountedFrame(3, 3, 0)},
         1,
         true,
         "Frame 2 of the replay says 0 commands were sent before it, its records hold 3"},
        {"a first frame that claims earlier commands",
         2,
         {CountedFrame(1, 4, 0), CountedFrame(2, 4, 0)},
         0,
         true,
         "Frame 1 of the replay says 4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFileBytes(Disk("case.rec"), BuildReplay(SinglePlayerInfo(), c.frameCount, c.records));
        TraceCapture trace;
        GameInfo info;
        // The open call answers with the count the header promises even if fewer frames are there.
        // The frames really read are reported separately, so a caller has to ask for both to
        // notice a short replay.
        EXPECT_EQ(m_recorder.OpenForRead("playback:case.rec", info), c.frameCount);
        EXPECT_EQ(m_recorder.GetReadFrameCount(), c.readFrames);
        // The cases hold frames and no events, so the number of records equals the number of
        // frames read.
        EXPECT_EQ(m_recorder.GetRecordCount(), c.readFrames);
        EXPECT_EQ(m_recorder.IsReplayIncomplete(), c.incomplete);
        if (c.traced != nullptr)
        {
            EXPECT_EQ(trace.Count(c.traced), 1u);
        }
        // A wrong command count is traced as such and also makes the replay incomplete, so those
        // cases give two messages, while the whole replay gives none.
        EXPECT_EQ(trace.Count("is incomplete"), c.incomplete ? 1u : 0u);
        // Ends this playback before the next case writes and opens the same file with the same
        // recorder.
        m_recorder.ClearRecords();
    }
}
