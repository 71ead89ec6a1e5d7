/*
 * Exercises the session message codec through its public calls, with Google Test and no network:
 * Create and Write build bytes, Encode and Decode carry them over a simulated wire, Parse and Read
 * turn them back. One test sends the types a factory can build through the full trip; the others
 * pin exact layouts, refused buffers, size limits, sequence order and compression with
 * hand-written bytes and real zlib streams. The file-local helpers turn a message, a seed or a
 * byte vector into bytes for these checks. The tests share no state, so they can run in any order.
 */
#include "shared/network/session/sessionmessage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/tracecapture.h"

namespace
{
namespace SM = Net::SessionMessage;
using Bytes = std::vector<uint8_t>;

// The size check inside is an EXPECT, so a failed Write marks the test as failed but still hands
// back whatever is in the vector, and the caller's comparisons go on.
Bytes WriteOf(const SM::Message& message)
{
    Bytes out;
    EXPECT_TRUE(message.Write(out));
    return out;
}

// The standard fixes the output of mt19937 for a given seed, so the same size and seed give the
// same bytes on every platform and run. Each 32-bit draw is cut to its low 8 bits. The result is
// practically incompressible, which the compression tests rely on.
Bytes RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& byte : bytes)
    {
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

// Builds streams independently of Encode, so Decode can be fed input that Encode would not
// produce. compressBound gives the worst-case size, so compress cannot run out of room; compress
// then overwrites length with the real size, and the resize drops the unused tail.
Bytes ZlibOf(const Bytes& bytes)
{
    Bytes out(compressBound(bytes.size()));
    uLongf length = out.size();
    EXPECT_EQ(compress(out.data(), &length, bytes.data(), bytes.size()), Z_OK);
    out.resize(length);
    return out;
}

// Every message, filled, travels from its source and reads back to the same bytes; the size
// it announces is the size it writes.
TEST(SessionMessageTest, EveryMessageRoundTrips)
{
    // The source is part of each case because Decode accepts a type only from the kind of sender
    // allowed to send it. The message is built by a function so that it happens inside the loop,
    // under the trace that names the case.
    struct Case
    {
        const char* name;
        SM::Source source;
        std::function<SM::MessagePtr()> make;
    };
    const std::vector<Case> cases = {
        {"seek", SM::Source::kBroadcast,
         [] { return SM::Create(SM::kSeek, SM::Source::kBroadcast); }},
        {"request join", SM::Source::kIntroduction,
         []
         {
             SM::MessagePtr m = SM::Create(SM::kRequestJoin, SM::Source::kIntroduction);
             auto& f = static_cast<SM::RequestJoinMessage&>(*m);
             f.joinerAddress = "127.0.0.1:4000;127.0.0.1:4001";
             f.customData = {1, 2, 3};
             f.sessionAddress = "127.0.0.1:5000";
             return m;
         }},
        {"integrity check", SM::Source::kPeer,
         []
         {
             SM::MessagePtr m = SM::Create(SM::kIntegrityCheck, SM::Source::kPeer);
             static_cast<SM::IntegrityCheckMessage&>(*m).peerIds = {1, 2, 0xFFFF};
             return m;
         }},
        {"seek response", SM::Source::kBroadcast,
         []
         {
             SM::MessagePtr m = SM::Create(SM::kSeekResponse, SM::Source::kBroadcast);
             auto& f = static_cast<SM::SeekResponseMessage&>(*m);
             f.hostAddress = "127.0.0.1:6000";
             f.sessionData = {9, 0, 9};
             return m;
         }},
        {"join response", SM::Source::kPeer,
         []
         {
             SM::MessagePtr m = SM::Create(SM::kRequestJoinResponse, SM::Source::kPeer);
             auto& f = static_cast<SM::RequestJoinResponseMessage&>(*m);
             f.customData = {7};
             f.reasonText = "session full";
             // A negative code shows that the sign survives the trip.
             f.reasonCode = -3;
             return m;
         }},
        {"add peer", SM::Source::kPeer,
         []
         {
             SM::MessagePtr m = SM::Create(SM::kAddPeer, SM::Source::kPeer);
             auto& f = static_cast<SM::AddPeerMessage&>(*m);
             f.peerId = 8;
             f.address = "127.0.0.1:4002";
             // An empty block covers the zero-length field between the filled ones of other cases.
             f.customData = {};
             return m;
         }},
        {"remove peer", SM::Source::kPeer,
         []
         {
             SM::MessagePtr m = SM::Create(SM::kRemovePeer, SM::Source::kPeer);
             auto& f = static_cast<SM::RemovePeerMessage&>(*m);
             f.peerId = 3;
             f.reasonCode = 2;
             f.reasonText = "kicked";
             return m;
         }},
        {"dropout peer", SM::Source::kPeer,
         []
         {
             SM::MessagePtr m = SM::Create(SM::kDropoutPeer, SM::Source::kPeer);
             static_cast<SM::DropoutPeerMessage&>(*m).peerId = 4;
             return m;
         }},
        {"game data", SM::Source::kPeer,
         []
         {
             SM::MessagePtr m = SM::Create(SM::kGameData, SM::Source::kPeer);
             auto& f = static_cast<SM::GameDataMessage&>(*m);
             f.sourcePeerId = 2;
             f.channel = SM::GameDataFields::kBogusChannel;
             f.data = RandomBytes(70000, 1);  // past what a 16-bit length could say
             return m;
         }},
        {"game voice", SM::Source::kPeer,
         []
         {
             SM::MessagePtr m = SM::Create(SM::kGameVoice, SM::Source::kPeer);
             static_cast<SM::GameVoiceMessage&>(*m).data = RandomBytes(300, 2);
             return m;
         }},
        {"route check", SM::Source::kIntroduction,
         []
         {
             SM::MessagePtr m = SM::Create(SM::kRouteCheck, SM::Source::kIntroduction);
             auto& f = static_cast<SM::RouteCheckMessage&>(*m);
             f.peerId = 5;
             f.sessionAddress = "127.0.0.1:5000";
             return m;
         }},
        {"peer verification", SM::Source::kPeer,
         []
         {
             SM::MessagePtr m = SM::Create(SM::kPeerVerification, SM::Source::kPeer);
             auto& f = static_cast<SM::PeerVerificationMessage&>(*m);
             f.peerId = 6;
             f.data = {1, 2};
             return m;
         }},
        {"extended ack", SM::Source::kPeer,
         []
         {
             SM::MessagePtr m = SM::Create(SM::kExtendedAck, SM::Source::kPeer);
             // The numbers run across the wrap from 65535 to 1, so they are not ascending; the
             // reader must keep them in the order written.
             static_cast<SM::ExtendedAckMessage&>(*m).sequenceNumbers = {65535, 1, 2};
             return m;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SM::MessagePtr message = c.make();
        ASSERT_NE(message, nullptr);
        // These bytes are the reference for both passes below, so encoding is compared with one
        // fixed result.
        const Bytes bytes = WriteOf(*message);
        EXPECT_EQ(bytes.size(), message->GetSize());
        // Asking for compression does not guarantee it: Encode reports in compressed what it
        // really did, and a short message may stay raw. Decode must be given that flag, not the
        // request, or it would try to inflate raw bytes.
        for (bool compress : {false, true})
        {
            Bytes wire;
            bool compressed = false;
            ASSERT_TRUE(SM::Encode(*message, compress, wire, compressed));
            SM::MessagePtr back = SM::Decode(wire.data(), wire.size(), compressed, c.source);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->GetType(), message->GetType());
            // Writing the decoded message again compares all written fields at once, without a
            // separate check for each type.
            EXPECT_EQ(WriteOf(*back), bytes);
        }
    }
}

// The layouts on the wire: little-endian, text with its terminating zero.
TEST(SessionMessageTest, WritesTheDocumentedBytes)
{
    SM::RemovePeerMessage remove;
    remove.peerId = 0x0102;
    remove.reasonCode = 5;
    remove.reasonText = "ab";
    // Type 7, then peer 0x0102 as 02 01, the code 5 in four bytes, and a 16-bit length of 3 that
    // counts "ab" and its zero.
    EXPECT_EQ(WriteOf(remove), (Bytes{7, 0x02, 0x01, 5, 0, 0, 0, 3, 0, 'a', 'b', 0}));

    SM::GameDataMessage data;
    data.sourcePeerId = 3;
    data.channel = -2;
    data.data = {0xAA};
    // Here the length takes four bytes, unlike the text length above. Channel -2 is 0xFFFFFFFE, so
    // it starts with FE. The fixed part is 1 + 2 + 4 + 4 = 11 bytes, the figure the size tests
    // below subtract.
    EXPECT_EQ(WriteOf(data), (Bytes{9, 3, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0xAA}));

    SM::SeekMessage seek;
    EXPECT_EQ(WriteOf(seek), (Bytes{1, 0x51, 0x48}));

    SM::Header header;
    header.flags = SM::Header::kReliable | SM::Header::kSequenced;
    header.sequence = 0x1234;
    header.ack = 0xFFFF;
    Bytes out;
    header.Write(out);
    // The header opens with 16, a value that Parse refuses as a message type. The two flags
    // combine to 3, and both numbers follow low byte first.
    EXPECT_EQ(out, (Bytes{16, 3, 0x34, 0x12, 0xFF, 0xFF}));
}

// Which received buffers make a message, by the rules on sizes, lengths and trailing bytes.
TEST(SessionMessageTest, ParseAcceptsOnlyExactBuffers)
{
    // remove peer 3, reason 1, text length 10 followed by `n` bytes
    auto removeWithText = [](uint8_t type, size_t n)
    {
        // The nine fixed bytes serve type 7 and type 8 alike. With a text length of 10, n = 9
        // gives 18 bytes and is one short, 10 gives 19 and fits, 11 gives 20 and leaves one over.
        // The text ends in 'x' rather than zero, and the exact case is still accepted.
        Bytes bytes = {type, 3, 0, 1, 0, 0, 0, 10, 0};
        bytes.resize(bytes.size() + n, 'x');
        return bytes;
    };
    struct Case
    {
        const char* name;
        Bytes bytes;
        SM::Source source;
        bool valid;
    };
    // Most refusals come from counting. An extended ack {15, 2, 0, 5, 0, 6} announces two numbers,
    // so four bytes, but has three. For game data with length 0xFFFFFFFF, a 32-bit sum with the 11
    // fixed bytes would wrap to 10 and seem to fit, so the length check must not wrap. The request
    // join has a first field of one byte, then a length of 5 with nothing behind it. The last
    // group holds well-formed bytes refused only because of their source.
    const std::vector<Case> cases = {
        {"seek with its magic", {1, 0x51, 0x48}, SM::Source::kBroadcast, true},
        {"seek with the magic reversed", {1, 0x48, 0x51}, SM::Source::kBroadcast, false},
        {"seek of two bytes", {1, 0x51}, SM::Source::kBroadcast, false},
        {"seek with any other pair", {1, 0x51, 0x49}, SM::Source::kBroadcast, false},
        {"remove peer text short by one", removeWithText(7, 9), SM::Source::kPeer, false},
        {"remove peer text exact", removeWithText(7, 10), SM::Source::kPeer, true},
        {"remove peer trailing byte", removeWithText(7, 11), SM::Source::kPeer, false},
        {"dropout peer text short by one", removeWithText(8, 9), SM::Source::kPeer, false},
        {"dropout peer trailing byte", removeWithText(8, 11), SM::Source::kPeer, false},
        {"remove peer shorter than empty", {7, 3, 0, 1, 0, 0, 0, 0}, SM::Source::kPeer, false},
        {"extended ack of 3 bytes", {15, 0, 0}, SM::Source::kPeer, true},
        {"extended ack count 0 with a byte", {15, 0, 0, 0}, SM::Source::kPeer, false},
        {"extended ack of one number", {15, 1, 0, 5, 0}, SM::Source::kPeer, true},
        {"extended ack number cut", {15, 2, 0, 5, 0, 6}, SM::Source::kPeer, false},
        {"extended ack count past the end", {15, 0xFF, 0xFF, 1, 0}, SM::Source::kPeer, false},
        {"game data of 11 bytes, length 0",
         {9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         SM::Source::kPeer,
         true},
        {"game data of 10 bytes", {9, 1, 0, 0, 0, 0, 0, 0, 0, 0}, SM::Source::kPeer, false},
        {"game data length past the end",
         {9, 1, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1},
         SM::Source::kPeer,
         false},
        {"integrity check count past the end", {3, 2, 0, 1, 0}, SM::Source::kPeer, false},
        {"voice length past the end", {10, 4, 0, 1, 2, 3}, SM::Source::kPeer, false},
        {"join response without its code", {5, 0, 0, 0, 0, 0, 0, 0}, SM::Source::kPeer, false},
        {"join response empty", {5, 0, 0, 0, 0, 0, 0, 0, 0}, SM::Source::kPeer, true},
        {"nudge, which no factory builds", {12}, SM::Source::kPeer, false},
        {"type 13", {13}, SM::Source::kPeer, false},
        {"type 0", {0, 0, 0}, SM::Source::kPeer, false},
        {"type 16", {16, 0, 0}, SM::Source::kPeer, false},
        {"seek from an established peer", {1, 0x51, 0x48}, SM::Source::kPeer, false},
        {"game data from an introduction",
         {9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         SM::Source::kIntroduction,
         false},
        {"route check from a peer", {11, 1, 0, 0, 0}, SM::Source::kPeer, false},
        {"route check from an introduction", {11, 1, 0, 0, 0}, SM::Source::kIntroduction, true},
        {"request join cut in its second field",
         {2, 1, 0, 0, 5, 0},
         SM::Source::kIntroduction,
         false},
        {"empty buffer", {}, SM::Source::kPeer, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // For the empty case data() may be a null pointer, so Parse has to look at the size before
        // it reads the type byte.
        SM::MessagePtr message = SM::Parse(c.bytes.data(), c.bytes.size(), c.source);
        EXPECT_EQ(message != nullptr, c.valid);
    }

    // A class reading another type's bytes reads as invalid, and its old contents are gone.
    SM::RemovePeerMessage remove;
    remove.reasonText = "old";
    // The layout and lengths would be valid for a remove peer message; only the type byte, 8
    // instead of 7, can cause the refusal.
    const Bytes dropout = removeWithText(8, 10);
    remove.Read(dropout.data(), dropout.size());
    EXPECT_EQ(remove.GetType(), SM::kInvalid);
    EXPECT_TRUE(remove.reasonText.empty());

    // A nudge is its type byte, whatever follows.
    SM::NudgeMessage nudge;
    EXPECT_EQ(WriteOf(nudge), Bytes{12});
    // Read is called directly, since Parse does not build this type. Braces make these vectors of
    // the listed values, not vectors of 12 elements.
    for (const Bytes& bytes : {Bytes{12}, Bytes{12, 1, 2}})
    {
        nudge.Read(bytes.data(), bytes.size());
        EXPECT_TRUE(nudge.IsValid());
    }
}

// A text field is read without its terminating zero; a field too long for its length, or a
// message past the largest legal size, is not written.
TEST(SessionMessageTest, TextAndWriteBounds)
{
    const Bytes route = {11, 5, 0, 3, 0, 'a', 'b', 0};
    SM::MessagePtr message = SM::Parse(route.data(), route.size(), SM::Source::kIntroduction);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(static_cast<SM::RouteCheckMessage&>(*message).sessionAddress, "ab");

    // The old contents matter: a refused Write must leave the vector empty, not holding stale or
    // partial bytes.
    Bytes out = {1, 2, 3};
    SM::RouteCheckMessage tooLong;
    tooLong.sessionAddress.assign(65535, 'a');  // 65,536 with its zero
    EXPECT_FALSE(tooLong.Write(out));
    EXPECT_TRUE(out.empty());
    // With 65,534 characters and the zero, the length is 65,535, the largest a 16-bit field can
    // hold. The whole message adds 5 bytes: type, peer id and length.
    tooLong.sessionAddress.pop_back();
    EXPECT_TRUE(tooLong.Write(out));
    EXPECT_EQ(out.size(), 5u + 65535u);

    SM::GameDataMessage big;
    // The 11 fixed bytes of game data plus this block come to exactly the limit, so the single
    // byte added afterwards is what tips it over.
    big.data.resize(SM::kMaxMessageBytes - 11);
    EXPECT_TRUE(big.Write(out));
    EXPECT_EQ(out.size(), SM::kMaxMessageBytes);
    big.data.push_back(0);
    EXPECT_FALSE(big.Write(out));
    EXPECT_TRUE(out.empty());
}

// Covers the six-byte packet header and the arithmetic on 16-bit sequence numbers, where zero is
// skipped and order has to survive the wrap.
TEST(SessionMessageTest, HeaderAndSequenceNumbers)
{
    struct HeaderCase
    {
        Bytes bytes;
        bool valid;
    };
    // 0x63 is 0x23 with 0x40 added, the last-fragment bit; it is valid there because 0x20, the
    // fragment bit, is also set. The final two cases fail on a wrong first byte and on a missing
    // sixth byte.
    const std::vector<HeaderCase> headers = {
        {{16, 0x23, 1, 0, 2, 0}, true},  {{16, 0x63, 1, 0, 2, 0}, true},
        {{16, 0x40, 1, 0, 2, 0}, false},  // last fragment without the fragment flag
        {{17, 0x01, 1, 0, 2, 0}, false}, {{16, 0x10, 0, 0, 2}, false},
    };
    for (const HeaderCase& c : headers)
    {
        SM::Header header;
        EXPECT_EQ(header.Read(c.bytes.data(), c.bytes.size()), c.valid);
    }
    SM::Header header;
    const Bytes bytes = {16, 0x63, 0x34, 0x12, 0x78, 0x56};
    ASSERT_TRUE(header.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(header.flags, 0x63);
    EXPECT_EQ(header.sequence, 0x1234);
    EXPECT_EQ(header.ack, 0x5678);

    // The number after 65535 is 1, not 0.
    EXPECT_EQ(SM::NextSequence(65535), 1);
    EXPECT_EQ(SM::NextSequence(1), 2);
    struct NewerCase
    {
        uint16_t a;
        uint16_t b;
        bool newer;
    };
    // IsNewer(a, b) asks whether b comes after a. From 1 to 0x8000 is 32,767 steps ahead, so
    // newer; from 65535 to 1 the count has wrapped, so newer too. At exactly 32,768 apart, as with
    // 1 and 0x8001, the lower value counts as newer, so just one direction is true.
    const std::vector<NewerCase> newer = {
        {1, 2, true},       {2, 1, false},      {5, 5, false},       {65535, 1, true},
        {1, 65535, false},  {1, 0x8000, true},  {1, 0x8001, false},  {0x8001, 1, true},
        {0x8000, 1, false}, {60000, 100, true}, {100, 60000, false},
    };
    for (const NewerCase& c : newer)
    {
        EXPECT_EQ(SM::IsNewer(c.a, c.b), c.newer) << c.a << " -> " << c.b;
    }
}

// Compression is used only when it makes the message shorter; the receiver inflates within
// the largest legal message and drops a stream that needs more.
TEST(SessionMessageTest, CompressionAndItsBound)
{
    // Random data compresses larger: sent raw, without the flag.
    SM::GameDataMessage noisy;
    noisy.data = RandomBytes(1000, 7);
    Bytes wire;
    // Starts as true so that the check below proves Encode clears it.
    bool compressed = true;
    ASSERT_TRUE(SM::Encode(noisy, true, wire, compressed));
    EXPECT_FALSE(compressed);
    EXPECT_EQ(wire, WriteOf(noisy));

    // A large repetitive message compresses, and inflates past the first buffers.
    SM::GameDataMessage quiet;
    // 204,800 bytes stay under the 262,144-byte limit, so the size is legal and only the inflating
    // is put to work.
    quiet.data.assign(size_t{200} * 1024, 0x11);
    ASSERT_TRUE(SM::Encode(quiet, true, wire, compressed));
    EXPECT_TRUE(compressed);
    EXPECT_LT(wire.size(), 4096u);
    SM::MessagePtr back = SM::Decode(wire.data(), wire.size(), true, SM::Source::kPeer);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<SM::GameDataMessage&>(*back).data, quiet.data);

    struct Case
    {
        const char* name;
        Bytes stream;
        const char* trace;
    };
    // The prefix is a plausible start of game data, but the 16 MiB are 64 times the limit, so
    // Decode must give up on size before the contents matter.
    Bytes bomb = {9, 1, 0, 0, 0, 0, 0};
    bomb.resize(size_t{16} * 1024 * 1024, 0);
    // A zlib stream ends in a checksum of the data, so a flipped byte is caught even where the
    // compressed blocks can still be read.
    Bytes corrupt = ZlibOf(WriteOf(noisy));
    corrupt[corrupt.size() / 2] ^= 0xFF;
    Bytes cut = ZlibOf(WriteOf(noisy));
    cut.resize(cut.size() / 2);
    // Each entry pairs a stream with the trace it must leave, so a refusal for the wrong reason
    // fails as well. Running out of room is reported as a size problem, running out of input as a
    // data error. The three raw bytes name no error code, so that case accepts whichever one zlib
    // returns.
    const std::vector<Case> refused = {
        {"a bomb of 16 MiB", ZlibOf(bomb), "inflates past 262144 bytes, dropped"},
        {"one byte past the bound", ZlibOf(Bytes(SM::kMaxMessageBytes + 1, 0)),
         "inflates past 262144 bytes"},
        {"a corrupt stream", corrupt, "uncompress returned Z_DATA_ERROR"},
        {"a cut stream", cut, "uncompress returned Z_DATA_ERROR"},
        {"no stream at all", Bytes{9, 1, 0}, "uncompress returned"},
        {"an empty stream", Bytes{}, "uncompress returned Z_DATA_ERROR"},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        // Created anew for each stream and before Decode runs, so the expected trace is counted
        // for this stream alone.
        testsupport::TraceCapture traces;
        EXPECT_EQ(SM::Decode(c.stream.data(), c.stream.size(), true, SM::Source::kPeer), nullptr);
        EXPECT_EQ(traces.Count(c.trace), 1u);
    }

    // Exactly the bound inflates (and then reads as the message it is).
    Bytes atBound = {9, 1, 0, 0, 0, 0, 0};
    // The length must match the buffer exactly, or the message would inflate but then be refused
    // by Parse. Here it is 262,133, or 0x3FFF5, which the loop appends as F5 FF 03 00; with the 7
    // bytes before it that makes the 11 fixed bytes, and the resize fills in the data.
    const uint32_t length = static_cast<uint32_t>(SM::kMaxMessageBytes - 11);
    for (int shift = 0; shift < 32; shift += 8)
    {
        atBound.push_back(static_cast<uint8_t>(length >> shift));
    }
    atBound.resize(SM::kMaxMessageBytes, 0x22);
    const Bytes stream = ZlibOf(atBound);
    EXPECT_NE(SM::Decode(stream.data(), stream.size(), true, SM::Source::kPeer), nullptr);
}

// The seek response's broadcast form: marker 4, then the stream without the type byte,
// within 4,096 bytes each way.
TEST(SessionMessageTest, CompressedSeekResponse)
{
    SM::SeekResponseMessage response;
    response.hostAddress = "127.0.0.1:6000";
    response.sessionData.assign(3000, 0x33);
    Bytes packet;
    ASSERT_TRUE(SM::WriteCompressedSeekResponse(response, packet));
    ASSERT_GE(packet.size(), 2u);
    EXPECT_EQ(packet[0], SM::kCompressedSeekResponseMarker);
    Bytes body = WriteOf(response);
    // The marker takes the place of the type byte, so the stream must hold the written message
    // without its first byte.
    body.erase(body.begin());
    // Larger than the 4,096-byte limit, so this buffer is not what bounds the result. uncompress
    // reads length as the room available and replaces it with the size produced.
    uLongf length = 8192;
    Bytes inflated(length);
    ASSERT_EQ(uncompress(inflated.data(), &length, packet.data() + 1, packet.size() - 1), Z_OK);
    inflated.resize(length);
    EXPECT_EQ(inflated, body);

    SM::SeekResponseMessage read;
    ASSERT_TRUE(SM::ReadCompressedSeekResponse(packet.data(), packet.size(), read));
    EXPECT_EQ(read.hostAddress, response.hostAddress);
    EXPECT_EQ(read.sessionData, response.sessionData);

    // Inflating past 4,096 bytes is ignored, as is another marker or a bad body.
    SM::SeekResponseMessage large;
    large.sessionData.assign(5000, 0x44);
    Bytes largeBody = WriteOf(large);
    largeBody.erase(largeBody.begin());
    // Put together by hand, marker first and then the stream, to test the reader's own limit
    // independently of the writer's.
    Bytes tooLarge = {SM::kCompressedSeekResponseMarker};
    const Bytes largeStream = ZlibOf(largeBody);
    tooLarge.insert(tooLarge.end(), largeStream.begin(), largeStream.end());
    testsupport::TraceCapture traces;
    EXPECT_FALSE(SM::ReadCompressedSeekResponse(tooLarge.data(), tooLarge.size(), read));
    EXPECT_EQ(traces.Count("inflates past 4096 bytes"), 1u);
    Bytes otherMarker = packet;
    // Only the marker differs from the packet accepted above, so nothing else can explain the
    // refusal.
    otherMarker[0] = 5;
    EXPECT_FALSE(SM::ReadCompressedSeekResponse(otherMarker.data(), otherMarker.size(), read));
    Bytes badBody = {SM::kCompressedSeekResponseMarker};
    // The stream itself inflates without error; the refusal has to come from reading the body,
    // which starts directly with the address length because the type byte is left out.
    const Bytes badStream = ZlibOf(Bytes{5, 0, 'a'});  // address length past the end
    badBody.insert(badBody.end(), badStream.begin(), badStream.end());
    EXPECT_FALSE(SM::ReadCompressedSeekResponse(badBody.data(), badBody.size(), read));

    // A response too large for the broadcast buffer is not produced.
    large.sessionData = RandomBytes(5000, 3);
    EXPECT_FALSE(SM::WriteCompressedSeekResponse(large, packet));
}
}  // namespace
