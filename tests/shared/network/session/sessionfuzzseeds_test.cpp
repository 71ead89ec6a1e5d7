// The seed corpora of fuzz_steamsessionpacket and fuzz_steamseekresponse, made with the session's
// own writers: the reliable link's packets (fragments and compression included), the transport's
// compact header and the seek messages, laid out as fuzz/fuzzdatagrams.h's records.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/network/core/networkclock.h"
#include "shared/network/session/peerlink.h"
#include "shared/network/session/sessionmessage.h"
#include "shared/network/transport/transport.h"
#include "support/fuzzseeds.h"

namespace
{
namespace SM = Net::SessionMessage;
using Bytes = std::vector<uint8_t>;

// The fuzzed station's route to its peer gets the transport's second connection id (the first
// is the transport's own broadcast connection); the peer calls its own side 7.
constexpr uint16_t kStationRouteId = 2;
constexpr uint16_t kPeerConnectionId = 7;

// Time stands still, so any time written into a packet is the same on every run and the seeds can
// be compared byte for byte.
class FixedClock final : public Net::NetworkClock
{
public:
    uint32_t GetTimeMilliseconds() override { return 1'000'000; }
    int64_t GetCalendarSeconds() override { return 1'700'000'000; }
};

// Keeps what a link sends.
class CapturingOwner final : public Net::PeerLinkOwner
{
public:
    // Decides where messages are split: 1,184 leaves 1,178 message bytes for each fragment, the
    // figure the fragment seed is built on.
    size_t GetPacketCapacity() override { return 1184; }
    bool HasUsableRoute() override { return true; }
    bool SendPacket(const uint8_t* data, size_t size, uint8_t) override
    {
        // Copies the bytes, as the pointer belongs to the caller. Nothing ever answers, so the
        // link sees its packets sent but never acknowledged.
        sent.emplace_back(data, data + size);
        return true;
    }
    std::vector<Bytes> sent;
};

// A session packet as a local-network datagram: the transport's own channel byte, its compact
// header, the packet.
Bytes Datagram(const Bytes& payload, uint8_t flags = 0, uint16_t sender = kPeerConnectionId,
               uint16_t receiver = kStationRouteId)
{
    Net::Transport::Header header;
    header.flags = flags;
    header.senderId = sender;
    header.receiverId = receiver;
    header.pingStamp = 1'000'000;
    header.pingEcho = 999'990;
    uint8_t wire[Net::Transport::kMaxWireHeaderSize];
    Bytes out{Net::Transport::kDefaultChannel};
    // EncodeHeader fills the buffer and returns the length used. The call is an argument, so it
    // has finished before insert copies, and only the used part is taken.
    out.insert(out.end(), wire, wire + Net::Transport::EncodeHeader(header, wire));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A record is the sender's number, the datagram's length in two bytes, low byte first, and the
// datagram. A length of 300 is written as 0x2C, 0x01, and it must fit in 16 bits.
void AddRecord(Bytes& input, const Bytes& datagram, uint8_t sender = 0)
{
    input.push_back(sender);
    input.push_back(static_cast<uint8_t>(datagram.size()));
    input.push_back(static_cast<uint8_t>(datagram.size() >> 8));
    input.insert(input.end(), datagram.begin(), datagram.end());
}

// Gives every record the same sender; input that mixes senders is built with AddRecord directly.
Bytes Records(const std::vector<Bytes>& datagrams, uint8_t sender = 0)
{
    Bytes input;
    for (const Bytes& datagram : datagrams)
    {
        AddRecord(input, datagram, sender);
    }
    return input;
}

// The data comes from a fixed generator, not a random one, so a seed always yields the same bytes.
// Seed 1 steps the state to 1,103,527,590, whose top byte, 0x41, comes first. A size of 0 gives a
// message without data.
SM::GameDataMessage GameData(size_t bytes, uint8_t seed)
{
    SM::GameDataMessage message;
    message.sourcePeerId = 2;
    message.channel = 1;
    uint32_t state = seed;
    for (size_t i = 0; i < bytes; ++i)
    {
        state = state * 1'103'515'245u + 12'345u;
        message.data.push_back(static_cast<uint8_t>(state >> 24));
    }
    return message;
}

// The session packets a link sends for `messages`, in order, wrapped as datagrams.
std::vector<Bytes> LinkDatagrams(const std::vector<const SM::Message*>& messages, bool reliable,
                                 bool compress, bool control = false)
{
    // The link keeps using the owner, so the owner is declared first and outlives it. Each call
    // makes a new link, and its numbering starts over.
    CapturingOwner owner;
    Net::PeerLink link(owner, 2);
    uint64_t counter = 1;
    for (const SM::Message* message : messages)
    {
        EXPECT_TRUE(link.Send(*message, reliable, true, compress, control, counter++));
    }
    std::vector<Bytes> out;
    // Goes by packets, not messages: a message that was split yields several datagrams.
    for (const Bytes& packet : owner.sent)
    {
        out.push_back(Datagram(packet));
    }
    return out;
}

// An introduction: a session packet with no sequence, to the station's receiver id 0.
Bytes Introduction(const SM::Message& message, bool compress)
{
    Bytes body;
    bool compressed = false;
    EXPECT_TRUE(SM::Encode(message, compress, body, compressed));
    SM::Header header;
    // The flag follows what Encode reports, not what was asked for, because the body may be left
    // uncompressed even when compression is requested.
    header.flags = compressed ? SM::Header::kCompressed : 0;
    Bytes packet;
    header.Write(packet);
    packet.insert(packet.end(), body.begin(), body.end());
    return Datagram(packet, 0, kPeerConnectionId, 0);
}

testsupport::FuzzSeeds SessionPacketSeeds()
{
    testsupport::FuzzSeeds seeds;
    const SM::GameDataMessage small[3] = {GameData(20, 1), GameData(0, 2), GameData(300, 3)};
    seeds.emplace_back("game-data.bin",
                       Records(LinkDatagrams({&small[0], &small[1], &small[2]}, true, true)));
    seeds.emplace_back("unreliable.bin",
                       Records(LinkDatagrams({&small[0], &small[2]}, false, false)));

    // 3 x 1,178 + 1 message bytes: four fragments.
    const SM::GameDataMessage large = GameData(3 * 1178 + 1 - 11, 4);
    seeds.emplace_back("fragments.bin", Records(LinkDatagrams({&large}, true, false)));

    // Five in a row arriving 2, 3, 4, 5, 1, with a duplicate of 3.
    std::vector<Bytes> five =
        LinkDatagrams({&small[0], &small[0], &small[0], &small[0], &small[0]}, true, false);
    // Index 0 is the first message sent. It arrives last, so a receiver that keeps order can hand
    // on nothing until then, and the second five[2] is the duplicate.
    seeds.emplace_back("reordered.bin",
                       Records({five[1], five[2], five[3], five[2], five[4], five[0]}));

    SM::AddPeerMessage add;
    add.peerId = 3;
    add.address = "lan://127.0.0.1:50003";
    add.customData = {'j'};
    SM::RemovePeerMessage remove;
    remove.peerId = 3;
    remove.reasonCode = 5;
    remove.reasonText = "Session is full";
    SM::DropoutPeerMessage dropout;
    dropout.peerId = 2;
    dropout.reasonText = "leaving";
    SM::IntegrityCheckMessage check;
    check.peerIds = {1, 2, 3};
    // The last argument marks these as control messages, unlike the other link seeds.
    seeds.emplace_back("control.bin",
                       Records(LinkDatagrams({&add, &remove, &dropout, &check}, true, true, true)));

    SM::ExtendedAckMessage ack;
    ack.sequenceNumbers = {2, 4};
    SM::RequestJoinResponseMessage refusal;
    refusal.customData = {'j'};
    refusal.reasonText = "Session is full";
    refusal.reasonCode = 5;
    SM::GameVoiceMessage voice;
    voice.data = {1, 2, 3};
    SM::PeerVerificationMessage verification;
    verification.peerId = 2;
    verification.data = {9};
    seeds.emplace_back(
        "unsequenced.bin",
        Records(LinkDatagrams({&ack, &refusal, &voice, &verification}, false, false)));

    SM::RequestJoinMessage join;
    join.joinerAddress = "lan://127.0.0.1:50001";
    join.customData = {'j'};
    join.sessionAddress = "lan://127.0.0.1:50000";
    SM::RouteCheckMessage route;
    route.peerId = 3;
    route.sessionAddress = "lan://127.0.0.1:50000";
    seeds.emplace_back("introductions.bin",
                       Records({Introduction(join, true), Introduction(route, false)}));

    // Transport-only packets: a keep-alive asking for a ping, one echoing, a close of the
    // station's id, another version, a header cut short.
    Bytes otherVersion = Datagram(Bytes{16, 0, 0, 0, 0, 0});
    // Byte 0 is the channel, so byte 1 is where the compact header starts; the handwritten packets
    // below carry 10 there.
    otherVersion[1] = 9;
    // The close comes last so that the packets before it are handled while the station's
    // connection still exists.
    seeds.emplace_back(
        "transport.bin",
        Records({Datagram({}, Net::Transport::kFlagControl | Net::Transport::kFlagPingStamp, 0, 0),
                 Datagram({}, Net::Transport::kFlagControl | Net::Transport::kFlagPingEcho, 0, 0),
                 otherVersion, Bytes{Net::Transport::kDefaultChannel, 10, 0x01, 7, 0},
                 Bytes{'M', 10, 0, 7, 0, 0, 0, 16}, Bytes{'Z', 10, 0, 7, 0, 0, 0},
                 Datagram({}, Net::Transport::kFlagControl | Net::Transport::kFlagCloseConnection,
                          kPeerConnectionId, kStationRouteId)}));

    // A compressed packet that inflates far past the largest legal message.
    Bytes zeros(4 * SM::kMaxMessageBytes, 0);
    // Compressed and wrapped by hand instead of going through a link. A run of zeros shrinks so
    // far that the packet itself stays small, and only inflating it shows the size.
    Bytes bomb;
    EXPECT_TRUE(SM::Compress(zeros.data(), zeros.size(), bomb));
    SM::Header header;
    // These flags and the sequence number make it look like ordinary reliable data, so that it
    // gets as far as being inflated.
    header.flags = SM::Header::kReliable | SM::Header::kSequenced | SM::Header::kCompressed;
    header.sequence = 1;
    Bytes packet;
    header.Write(packet);
    packet.insert(packet.end(), bomb.begin(), bomb.end());
    seeds.emplace_back("bomb.bin", Records({Datagram(packet)}));

    // The same kind of link packets as above, but recorded under sender 1 where the other session
    // seeds use 0.
    seeds.emplace_back("stranger.bin",
                       Records(LinkDatagrams({&small[0], &small[2]}, true, true), 1));
    return seeds;
}

testsupport::FuzzSeeds SeekResponseSeeds()
{
    testsupport::FuzzSeeds seeds;
    SM::SeekMessage seek;
    Bytes seekBytes;
    EXPECT_TRUE(seek.Write(seekBytes));
    // Differs from the valid seek in one byte only, so nothing else can be the reason for turning
    // it down.
    Bytes wrongMagic = seekBytes;
    wrongMagic[2] = 0x49;

    SM::SeekResponseMessage response;
    response.hostAddress = "lan://127.0.0.1:50001";
    response.sessionData = {'s', 'e', 's', 's', 'i', 'o', 'n'};
    Bytes responseBytes;
    EXPECT_TRUE(SM::WriteCompressedSeekResponse(response, responseBytes));
    SM::SeekResponseMessage unnamed = response;
    unnamed.hostAddress = "somewhere";
    Bytes unnamedBytes;
    EXPECT_TRUE(SM::WriteCompressedSeekResponse(unnamed, unnamedBytes));

    // A stream that inflates past the 4,096 bytes a response may take.
    Bytes zeros(8192, 0);
    // The marker is put in front by hand, so the stream is taken for a compressed response. Its
    // 8,192 bytes are twice the limit.
    Bytes tooLarge{SM::kCompressedSeekResponseMarker};
    Bytes stream;
    EXPECT_TRUE(SM::Compress(zeros.data(), zeros.size(), stream));
    tooLarge.insert(tooLarge.end(), stream.begin(), stream.end());
    // The first half of a valid response: the marker and the start of the stream are right, but
    // the stream ends early.
    Bytes cut(responseBytes.begin(),
              responseBytes.begin() + static_cast<ptrdiff_t>(responseBytes.size() / 2));

    seeds.emplace_back("seek.bin", Records({seekBytes}));
    seeds.emplace_back("response.bin", Records({responseBytes}));
    // Built record by record because the senders alternate between 0 and 1. The empty datagram
    // becomes a record of three bytes with length 0.
    seeds.emplace_back("mixed.bin",
                       [&]
                       {
                           Bytes input;
                           AddRecord(input, seekBytes, 0);
                           AddRecord(input, wrongMagic, 1);
                           AddRecord(input, responseBytes, 1);
                           AddRecord(input, unnamedBytes, 0);
                           AddRecord(input, tooLarge, 0);
                           AddRecord(input, cut, 1);
                           AddRecord(input, {}, 0);
                           return input;
                       }());
    return seeds;
}

TEST(SessionFuzzSeeds, CorporaAreWhatTheWritersWrite)
{
    FixedClock clock;
    // Installed before the seeds are built, so the writers run under the fixed time, and removed
    // at the end because the clock is a local that dies with the test.
    Net::NetworkClock::Install(&clock);
    testsupport::CheckFuzzSeeds("fuzz_steamsessionpacket", SessionPacketSeeds());
    testsupport::CheckFuzzSeeds("fuzz_steamseekresponse", SeekResponseSeeds());
    Net::NetworkClock::Install(nullptr);
}
}  // namespace
