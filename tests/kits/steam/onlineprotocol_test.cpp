/*
 * Checks the wire layer with bytes built in memory and times passed as plain numbers, so no socket
 * or clock is involved. Bytes are appended to a FrameReader and frames are taken with Next until
 * it needs more or refuses. A bad length loses the whole stream, while an unknown kind costs one
 * frame. The same FrameError values go into BadFrameCounter, which decides between answering and
 * closing. The body field tests hold writer and reader to the same limits, and HeartbeatTracker is
 * driven by calling Tick with chosen times.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "kits/steam/protocol/badframecounter.h"
#include "kits/steam/protocol/bodyfields.h"
#include "kits/steam/protocol/frame.h"
#include "kits/steam/protocol/framereader.h"
#include "kits/steam/protocol/heartbeattracker.h"

namespace
{
using namespace SteamKit::Protocol;

// A frame header with any length and kind, as a peer might send it.
std::vector<uint8_t> RawHeader(uint32_t length, uint16_t kind, uint32_t callId)
{
    // Written field by field because WriteFrame refuses unknown kinds. The header is 4 + 2 + 4 =
    // 10 bytes, and `length` counts these as well as the body.
    std::vector<uint8_t> bytes;
    base::ByteWriter writer(bytes);
    writer.WriteU32(length);
    writer.WriteU16(kind);
    writer.WriteU32(callId);
    return bytes;
}

// Every frame the reader gives until it needs more; `status` is its last answer.
std::vector<Frame> Drain(FrameReader& reader, FrameStatus& status)
{
    // Next fills the same `frame` each time, so a copy is stored. The loop ends on Refused as well
    // as on NeedMore, which is why callers check `status`.
    std::vector<Frame> frames;
    Frame frame;
    while ((status = reader.Next(frame)) == FrameStatus::Frame)
    {
        frames.push_back(frame);
    }
    return frames;
}

void ExpectSameFrames(const std::vector<Frame>& actual, const std::vector<Frame>& expected)
{
    // Must be an ASSERT: with unequal sizes the loop below could index past the end of `expected`.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ(actual[i].kind, expected[i].kind) << i;
        EXPECT_EQ(actual[i].callId, expected[i].callId) << i;
        EXPECT_EQ(actual[i].body, expected[i].body) << i;
    }
}

TEST(OnlineFrameReaderTest, FramesSplitAtEveryByteAndSeveralInOneRead)
{
    // Covers an empty body, the highest call id, and a body of 300 bytes whose frame length of 310
    // no longer fits in one byte.
    const std::vector<Frame> sent = {
        {FrameKind::Heartbeat, 0, {}},
        {FrameKind::Answer, 7, {1, 2, 3, 4, 5}},
        {FrameKind::Notice, 0, {9}},
        {FrameKind::JoinLobby, 0xFFFFFFFF, std::vector<uint8_t>(300, 0xAB)},
    };
    std::vector<uint8_t> stream;
    for (const Frame& frame : sent)
    {
        ASSERT_TRUE(WriteFrame(stream, frame.kind, frame.callId, frame.body));
    }

    // Two reads cut at every point (each given as bytes and as a vector to take), then one
    // byte a read.
    for (size_t cut = 0; cut <= 2 * stream.size() + 1; ++cut)
    {
        const bool vectors = cut > stream.size();
        const size_t at = vectors ? cut - stream.size() - 1 : cut;
        FrameReader reader;
        // Starts as Frame, so the NeedMore expected below can only have come from the reader.
        FrameStatus status = FrameStatus::Frame;
        std::vector<uint8_t> first(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(at));
        std::vector<uint8_t> second(stream.begin() + static_cast<ptrdiff_t>(at), stream.end());
        vectors ? reader.AppendTaking(first) : reader.Append(first);
        std::vector<Frame> frames = Drain(reader, status);
        EXPECT_EQ(status, FrameStatus::NeedMore) << cut;
        vectors ? reader.AppendTaking(second) : reader.Append(second);
        if (vectors)
        {
            // The vectors must be left empty even when the second one continues a frame that the
            // first one began.
            EXPECT_TRUE(first.empty() && second.empty()) << cut;
        }
        const std::vector<Frame> rest = Drain(reader, status);
        frames.insert(frames.end(), rest.begin(), rest.end());
        EXPECT_EQ(status, FrameStatus::NeedMore) << cut;
        ExpectSameFrames(frames, sent);
        // Nothing left over and every byte counted: together these show that no byte was skipped
        // or read twice.
        EXPECT_EQ(reader.GetBufferedBytes(), 0u) << cut;
        EXPECT_EQ(reader.GetConsumedBytes(), stream.size()) << cut;
    }
    FrameReader reader;
    std::vector<Frame> frames;
    for (uint8_t byte : stream)
    {
        FrameStatus status = FrameStatus::Frame;
        reader.Append({&byte, 1});
        const std::vector<Frame> got = Drain(reader, status);
        frames.insert(frames.end(), got.begin(), got.end());
        EXPECT_EQ(status, FrameStatus::NeedMore);
    }
    ExpectSameFrames(frames, sent);
}

TEST(OnlineFrameReaderTest, LengthsAreCheckedAgainstTheHeaderAndTheLimit)
{
    struct Case
    {
        uint32_t length;
        FrameError error;  // None: accepted
    };
    // The limit includes the header, so a length of 262144 leaves 262134 bytes for the body. Each
    // bound is tested on its last good value and its first bad one.
    const Case cases[] = {
        {262144, FrameError::None},  // 256 KiB
        {kFrameHeaderBytes, FrameError::None},
        {262145, FrameError::LengthTooLong},
        {0xFFFFFFFF, FrameError::LengthTooLong},
        {kFrameHeaderBytes - 1, FrameError::LengthTooShort},
        {0, FrameError::LengthTooShort},
    };
    for (const Case& c : cases)
    {
        FrameReader reader;
        reader.Append(RawHeader(c.length, static_cast<uint16_t>(FrameKind::Answer), 5));
        Frame frame;
        if (c.error == FrameError::None)
        {
            const std::vector<uint8_t> body(c.length - kFrameHeaderBytes, 0x5A);
            // A length equal to the header size is a whole frame already, so there is no NeedMore
            // stage, and `body.size() - 1` would wrap around.
            if (!body.empty())
            {
                EXPECT_EQ(reader.Next(frame), FrameStatus::NeedMore) << c.length;
                // Everything except the last byte, to show that the frame appears with exactly
                // that byte and not earlier.
                reader.Append({body.data(), body.size() - 1});
                EXPECT_EQ(reader.Next(frame), FrameStatus::NeedMore) << c.length;
                reader.Append({body.data() + body.size() - 1, 1});
            }
            ASSERT_EQ(reader.Next(frame), FrameStatus::Frame) << c.length;
            EXPECT_EQ(frame.body, body);
            EXPECT_EQ(frame.callId, 5u);
            continue;
        }
        // Refused on the header alone, and nothing is taken afterwards.
        EXPECT_EQ(reader.Next(frame), FrameStatus::Refused) << c.length;
        EXPECT_EQ(reader.GetError(), c.error) << c.length;
        EXPECT_TRUE(reader.IsStreamLost());
        std::vector<uint8_t> heartbeat;
        WriteFrame(heartbeat, FrameKind::Heartbeat, 0, {});
        // Even a correct heartbeat is refused now: without a usable length the reader cannot tell
        // where the next frame starts.
        reader.Append(heartbeat);
        EXPECT_EQ(reader.Next(frame), FrameStatus::Refused) << c.length;
        EXPECT_EQ(reader.GetConsumedBytes(), 0u) << c.length;
    }
}

TEST(OnlineFrameReaderTest, AnUnknownKindIsRefusedAndTheStreamGoesOn)
{
    for (const uint16_t kind : {uint16_t{0}, uint16_t{0x0006}, uint16_t{0x0199}, uint16_t{0xFFFF}})
    {
        // The length of 12 is honest although the kind is not known, so the reader can step over
        // the two body bytes and find the heartbeat behind them.
        std::vector<uint8_t> stream = RawHeader(kFrameHeaderBytes + 2, kind, 42);
        stream.push_back(1);
        stream.push_back(2);
        WriteFrame(stream, FrameKind::Heartbeat, 0, {});
        FrameReader reader;
        reader.Append(stream);
        Frame frame;
        EXPECT_EQ(reader.Next(frame), FrameStatus::Refused) << kind;
        EXPECT_EQ(reader.GetError(), FrameError::UnknownKind) << kind;
        // The call id is kept from the refused header, so an error can still be tied to the call
        // it belongs to.
        EXPECT_EQ(reader.GetRefusedCallId(), 42u) << kind;
        EXPECT_FALSE(reader.IsStreamLost());
        ASSERT_EQ(reader.Next(frame), FrameStatus::Frame) << kind;
        EXPECT_EQ(frame.kind, FrameKind::Heartbeat);

        // The writer never sends one.
        std::vector<uint8_t> out;
        EXPECT_FALSE(WriteFrame(out, static_cast<FrameKind>(kind), 1, {}));
        EXPECT_TRUE(out.empty());
    }
}

TEST(OnlineFrameWriterTest, BodiesUpToTheLimitAndErrorFrames)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(WriteFrame(out, FrameKind::FileWrite, 1, std::vector<uint8_t>(kMaxBodyBytes)));
    EXPECT_EQ(out.size(), kMaxFrameBytes);
    out.clear();
    EXPECT_FALSE(WriteFrame(out, FrameKind::FileWrite, 1, std::vector<uint8_t>(kMaxBodyBytes + 1)));
    // A refusal leaves no partial frame behind, which would put the rest of the stream out of
    // step.
    EXPECT_TRUE(out.empty());

    WriteErrorFrame(out, 9, FrameError::BadBody);
    FrameReader reader;
    reader.Append(out);
    Frame frame;
    ASSERT_EQ(reader.Next(frame), FrameStatus::Frame);
    EXPECT_EQ(frame.kind, FrameKind::Error);
    EXPECT_EQ(frame.callId, 9u);
    // The body of an error frame is the two-byte code and nothing more.
    base::ByteReader body(frame.body);
    uint16_t code = 0;
    ASSERT_TRUE(body.ReadU16(code));
    EXPECT_EQ(code, static_cast<uint16_t>(FrameError::BadBody));
    EXPECT_TRUE(body.IsAtEnd());
}

TEST(OnlineBodyFieldsTest, TextsAreBoundedOnBothSides)
{
    struct Case
    {
        size_t limit;
        size_t bytes;
        bool accepted;
    };
    const Case cases[] = {
        {kMaxKeyBytes, 0, true},      {kMaxKeyBytes, 255, true},     {kMaxKeyBytes, 256, false},
        {kMaxValueBytes, 8192, true}, {kMaxValueBytes, 8193, false},
    };
    for (const Case& c : cases)
    {
        const std::string text(c.bytes, 'k');
        std::vector<uint8_t> written;
        base::ByteWriter writer(written);
        EXPECT_EQ(WriteBoundedText(writer, text, c.limit), c.accepted) << c.bytes;
        // An accepted empty text still writes its four-byte count, so `written` is empty only
        // after a refusal.
        EXPECT_EQ(written.empty(), !c.accepted) << c.bytes;

        // What a peer may send regardless.
        std::vector<uint8_t> sent;
        // WriteByteArray applies no such limit, so the reader is shown texts that the bounded
        // writer would not produce.
        base::ByteWriter(sent).WriteByteArray(text);
        base::ByteReader reader(sent);
        std::string read = "unchanged";
        EXPECT_EQ(c.limit == kMaxKeyBytes ? ReadKey(reader, read) : ReadValue(reader, read),
                  c.accepted)
            << c.bytes;
        // A refused read must leave the caller's string as it was.
        EXPECT_EQ(read, c.accepted ? text : "unchanged") << c.bytes;
    }

    // A count that claims more bytes than are present.
    std::vector<uint8_t> cut;
    // Ten is well within the key limit, so only the check against the five bytes present can
    // refuse it.
    base::ByteWriter(cut).WriteU32(10);
    cut.insert(cut.end(), 5, 'x');
    base::ByteReader reader(cut);
    std::string read;
    EXPECT_FALSE(ReadKey(reader, read));
}

TEST(OnlineBodyFieldsTest, CountsAreBoundedByTheLimitAndTheBytesLeft)
{
    struct Case
    {
        uint32_t count;
        size_t bytesAfter;
        bool accepted;
    };
    // Members of 8 bytes each, at most 250.
    const Case cases[] = {
        {250, size_t{250} * 8, true},
        {251, size_t{251} * 8, false},
        {3, 23, false},
        {0xFFFFFFFF, 64, false},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes;
        base::ByteWriter(bytes).WriteU32(c.count);
        bytes.resize(bytes.size() + c.bytesAfter);
        base::ByteReader reader(bytes);
        uint32_t count = 0;
        EXPECT_EQ(ReadBoundedCount(reader, count, kMaxLobbyMembers, 8), c.accepted) << c.count;
    }
}

TEST(OnlineBadFrameCounterTest, TheThirdBadFrameOrALostStreamCloses)
{
    struct Case
    {
        std::vector<FrameError> errors;
        std::vector<BadFrameAction> actions;
    };
    const auto answer = BadFrameAction::AnswerError;
    const auto close = BadFrameAction::AnswerErrorAndClose;
    // The first two bad frames are answered and the third closes, with both kinds of error adding
    // to one count. A length error closes at once, whether it comes first or second, because the
    // stream cannot be followed any further.
    const Case cases[] = {
        {{FrameError::UnknownKind, FrameError::BadBody, FrameError::UnknownKind},
         {answer, answer, close}},
        {{FrameError::LengthTooLong}, {close}},
        {{FrameError::BadBody, FrameError::LengthTooShort}, {answer, close}},
    };
    for (const Case& c : cases)
    {
        BadFrameCounter counter;
        for (size_t i = 0; i < c.errors.size(); ++i)
        {
            EXPECT_EQ(counter.Record(c.errors[i]), c.actions[i]) << i;
        }
    }
}

TEST(OnlineHeartbeatTrackerTest, SilenceDropsOnceAndTheClientRetriesEvery2s)
{
    using Reconnect = HeartbeatTracker::Reconnect;
    struct Case
    {
        const char* name;
        Reconnect reconnect;
        int64_t heardUntilMs;  // the peer sends a frame every second up to here
        int heartbeats;
        std::vector<int64_t> drops;
        std::vector<int64_t> reconnects;
    };
    // Silence is counted from the last frame heard: a peer heard until 4000 is dropped at 9000,
    // after heartbeats at 1000 to 8000. At 5000 a silent peer gets the drop and no fifth
    // heartbeat. After a drop no more heartbeats are sent, and retries follow every 2000 ms even
    // though no attempt reports back.
    const Case cases[] = {
        {"silent peer", Reconnect::Never, 0, 4, {5000}, {}},
        {"heartbeats in time", Reconnect::Never, 12000, 12, {}, {}},
        {"falls silent after 4 s", Reconnect::Never, 4000, 8, {9000}, {}},
        {"client retries", Reconnect::Every2s, 0, 4, {5000}, {7000, 9000, 11000}},
    };
    for (const Case& c : cases)
    {
        HeartbeatTracker tracker(c.reconnect);
        tracker.OnConnected(0);
        int heartbeats = 0;
        std::vector<int64_t> drops;
        std::vector<int64_t> reconnects;
        // Steps of 100 ms land exactly on each expected time, so drops and reconnects can be
        // compared as exact values.
        for (int64_t now = 100; now <= 12000; now += 100)
        {
            // Heard is reported before the tick of the same instant, so a frame arriving just then
            // already counts.
            if (now % 1000 == 0 && now <= c.heardUntilMs)
            {
                tracker.OnHeard(now);
            }
            switch (tracker.Tick(now))
            {
                case LinkAction::SendHeartbeat:
                    ++heartbeats;
                    break;
                case LinkAction::Drop:
                    drops.push_back(now);
                    break;
                case LinkAction::Reconnect:
                    reconnects.push_back(now);
                    break;
                case LinkAction::None:
                    break;
            }
        }
        EXPECT_EQ(heartbeats, c.heartbeats) << c.name;
        EXPECT_EQ(drops, c.drops) << c.name;
        EXPECT_EQ(reconnects, c.reconnects) << c.name;
    }
}

TEST(OnlineHeartbeatTrackerTest, AReconnectStartsANewSilenceWindow)
{
    HeartbeatTracker tracker(HeartbeatTracker::Reconnect::Every2s);
    EXPECT_EQ(tracker.Tick(0), LinkAction::None);  // never connected, no attempt due

    tracker.OnDisconnected(0);  // the first connect failed
    EXPECT_EQ(tracker.Tick(1999), LinkAction::None);
    EXPECT_EQ(tracker.Tick(2000), LinkAction::Reconnect);
    // Connecting opens a fresh window of 5000 ms, so the drop is due at 7100 and 7099 is still
    // inside it.
    tracker.OnConnected(2100);
    EXPECT_TRUE(tracker.IsConnected());
    EXPECT_EQ(tracker.Tick(7099), LinkAction::SendHeartbeat);  // a late tick: one heartbeat
    // The heartbeats missed since 2100 are not made up for: asking again at the same time gives
    // nothing.
    EXPECT_EQ(tracker.Tick(7099), LinkAction::None);
    EXPECT_EQ(tracker.Tick(7100), LinkAction::Drop);
    EXPECT_FALSE(tracker.IsConnected());
    // The drop at 7100 itself starts the 2000 ms wait, without a call to OnDisconnected, so the
    // retry falls at 9100.
    EXPECT_EQ(tracker.Tick(9099), LinkAction::None);
    EXPECT_EQ(tracker.Tick(9100), LinkAction::Reconnect);
}
}  // namespace
