/*
 * Drives Net::Transport through a fake subclass that keeps packets in memory, so traffic, time and
 * callbacks are under the test's control. Deliver builds a packet from header and payload, queues
 * it as received and runs the incoming and connection steps; Drain goes the other way, taking what
 * was queued for sending and decoding the headers. Time comes from a StepClock that the fixture
 * installs as the network clock, and tests with their own local transport depend on it too. Tests
 * often drain once and drop the result, so that later counts cover just the packets they provoke.
 */
#include "shared/network/transport/transport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/networkclock.h"
#include "support/tracecapture.h"

namespace
{
using Net::Transport;
using Buffer = Transport::Buffer;

// "lan:..." names a local-network socket address, anything else a peer-to-peer one.
class FakeAddress : public Net::Address
{
public:
    explicit FakeAddress(std::string text) : m_text(std::move(text)) {}
    std::string ToString() const override { return m_text; }
    // Compares by text, so the separate FakeAddress objects that tests make for one peer count as
    // the same address.
    bool Equals(const Address& other) const override { return other.ToString() == m_text; }
    // Not unique: "steam:7", "steam:8" and "steam:9" all give 7, so these peers can be told apart
    // through Equals but not through this number.
    uint32_t GetIdentifier() const override { return static_cast<uint32_t>(m_text.size()); }
    // A search backwards from position 0 can match just at the start, so this is a prefix test.
    bool IsLocalNetwork() const override { return m_text.rfind("lan:", 0) == 0; }

private:
    std::string m_text;
};

class FakeTransport : public Transport
{
public:
    explicit FakeTransport(EventHandler* handler = nullptr)
        : Transport(handler), m_local("lan:me"), m_broadcast("lan:broadcast")
    {
    }
    const Net::Address* GetLocalLanAddress() const override { return &m_local; }
    const Net::Address* GetBroadcastAddress() const override { return &m_broadcast; }
    std::unique_ptr<Net::Address> CreateAddress(const std::string& text) const override
    {
        // With no ';' find returns npos and the whole text stays. "lan:a;b" gives "lan:a", while
        // ";b" leaves an empty name and so no address.
        const std::string name = text.substr(0, text.find(';'));
        if (name.empty())
        {
            return nullptr;
        }
        return std::make_unique<FakeAddress>(name);
    }
    // With the 16-byte header this leaves 1200 - 16 = 1184 bytes of payload, the capacity that
    // ConnectionLifecycle expects.
    uint16_t GetMaxPacketSize() const override { return 1200; }

    // A 16-byte-form packet from `source`, received now and processed.
    void Deliver(const std::string& source, const Transport::Header& header, const Buffer& payload,
                 uint32_t receiptMs)
    {
        // Sized for both parts up front, because WriteHeader fills the first kHeaderSize bytes in
        // place and the payload is copied in behind them.
        Buffer packet(kHeaderSize + payload.size());
        WriteHeader(header, packet.data());
        std::copy(payload.begin(), payload.end(), packet.begin() + kHeaderSize);
        AddReceived(std::make_unique<FakeAddress>(source), std::move(packet), receiptMs);
        ProcessIncomingPackets();
        ProcessConnections();
    }

    // Every queued packet, decoded.
    struct Sent
    {
        std::string destination;
        Transport::Header header;
        size_t size = 0;
    };
    // Calls QueueOutgoing before taking the unsent list, so packets still pending are included.
    // Sizes in the result count the header, so a packet without payload has size 16.
    std::vector<Sent> Drain()
    {
        QueueOutgoing();
        std::vector<Sent> sent;
        for (const Unsent& unsent : TakeUnsent())
        {
            Sent one;
            one.destination = unsent.destination->ToString();
            // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
            // do not compile in a function that returns a vector.
            EXPECT_TRUE(ReadHeader(unsent.buffer.data(), unsent.buffer.size(), one.header));
            one.size = unsent.buffer.size();
            sent.push_back(one);
        }
        return sent;
    }

private:
    FakeAddress m_local;
    FakeAddress m_broadcast;
};

class StepClock : public Net::NetworkClock
{
public:
    uint32_t GetTimeMilliseconds() override { return ms; }
    // Starting far above zero keeps expressions such as clock.ms - 100 from wrapping round in
    // unsigned arithmetic.
    uint32_t ms = 1'000'000;
};

// Keeps what it is told in call order, so tests can compare whole sequences and notice an event
// that is repeated or missing.
class RecordingListener : public Transport::ConnectionListener
{
public:
    void OnConnectionEvent(const Transport::ConnectionEvent& event) override
    {
        states.push_back(event.state);
    }
    void OnPacket(const Transport::Packet& packet) override { packets.push_back(packet.payload); }
    void OnUnconnectedPacket(const Transport::UnconnectedPacket& packet) override
    {
        unconnected.push_back(packet.payload);
        unconnectedSenders.push_back(packet.senderId);
    }
    bool AcceptConnection(const Transport::Packet& packet) override
    {
        // The packet that opens a connection arrives here and not again through OnPacket, so
        // without this line its payload would be absent from packets.
        if (accept)
        {
            packets.push_back(packet.payload);
        }
        return accept;
    }

    bool accept = true;
    std::vector<int32_t> states;
    std::vector<Buffer> packets;
    std::vector<Buffer> unconnected;
    // Runs parallel to unconnected: the entries at one index come from the same packet.
    std::vector<uint16_t> unconnectedSenders;
};

class TransportTest : public ::testing::Test
{
protected:
    // The members, transport included, are constructed before SetUp, so the clock is in place for
    // the test body but not yet for the transport's constructor.
    void SetUp() override { Net::NetworkClock::Install(&clock); }
    // Withdraws the pointer before the fixture destroys its clock, so that it cannot dangle into
    // the next test.
    void TearDown() override { Net::NetworkClock::Install(nullptr); }

    void Advance(uint32_t ms)
    {
        clock.ms += ms;
        transport.ProcessConnections();
    }

    StepClock clock;
    FakeTransport transport;
};

// Closing a connection does not bring its id back at once: ids keep rising to 65535 before low
// ones return. After the wrap 0 is passed over, and so is 1 while its connection is still open,
// which gives 1 or 2.
TEST_F(TransportTest, IdsWrapPast65535To1AndSkipIdsInUse)
{
    struct Case
    {
        bool keepFirstOpen;
        uint16_t expectedAfterWrap;
    };
    const Case cases[] = {{false, 1}, {true, 2}};
    for (const Case& c : cases)
    {
        FakeTransport local;
        const FakeAddress peer("steam:7");
        RecordingListener first;
        EXPECT_EQ(local.Connection(&first, peer), 1);
        if (!c.keepFirstOpen)
        {
            local.Close(1);
        }
        // The counter is 32 bits wide because a uint16_t would wrap to 0 after 65535 and the loop
        // would never end.
        for (uint32_t expected = 2; expected <= 65535; ++expected)
        {
            RecordingListener listener;
            ASSERT_EQ(local.Connection(&listener, peer), expected);
            local.Close(static_cast<uint16_t>(expected));
        }
        RecordingListener next;
        EXPECT_EQ(local.Connection(&next, peer), c.expectedAfterWrap) << c.keepFirstOpen;
    }
}

// A ping stamp alone carries no payload: nothing is delivered, and the echo rides on the next
// data packet or, when none goes, on a keep-alive.
TEST_F(TransportTest, PingStampGetsReplyAndDeliversNothing)
{
    struct Case
    {
        bool sendData;
        size_t expectedSize;
        uint8_t expectedFlags;
    };
    // The data packet is header plus three bytes, 19 in all, with just the echo flag; the
    // keep-alive is a bare 16-byte header that also carries the control flag.
    const Case cases[] = {{true, 16 + 3, Transport::kFlagPingEcho},
                          {false, 16, Transport::kFlagControl | Transport::kFlagPingEcho}};
    for (const Case& c : cases)
    {
        FakeTransport local;
        RecordingListener listener;
        // A remote id set before connecting makes the connection count as connected from the
        // start, and data then goes out addressed to 9.
        listener.SetRemoteId(9);
        const uint16_t id = local.Connection(&listener, FakeAddress("steam:7"));
        local.ProcessConnections();  // the first ping request goes out
        local.Drain();

        Transport::Header ping;
        ping.flags = Transport::kFlagPingStamp;
        ping.pingStamp = 5000;
        local.Deliver("steam:7", ping, {}, clock.ms);
        EXPECT_TRUE(listener.packets.empty());
        EXPECT_TRUE(listener.unconnected.empty());

        clock.ms += 40;
        if (c.sendData)
        {
            local.SendToInternal(id, {1, 2, 3}, 0);
        }
        else
        {
            local.ProcessConnections();
        }
        const auto sent = local.Drain();
        ASSERT_EQ(sent.size(), 1u) << c.sendData;
        EXPECT_EQ(sent[0].size, c.expectedSize);
        EXPECT_EQ(sent[0].header.flags, c.expectedFlags);
        // Because the wait is added, the peer can subtract the echo from its own clock and get the
        // travel time alone.
        EXPECT_EQ(sent[0].header.pingEcho, 5040u);  // the stamp plus the 40 ms it waited here
        // Data names the connection, with the local id as sender and the peer's 9 as receiver; the
        // keep-alive has 0 for both.
        EXPECT_EQ(sent[0].header.senderId, c.sendData ? id : 0);
        EXPECT_EQ(sent[0].header.receiverId, c.sendData ? 9 : 0);
    }
}

TEST_F(TransportTest, EchoGivesRoundTripSamples)
{
    const uint16_t id = transport.Connection(nullptr, FakeAddress("steam:7"));
    Transport::Header echo;
    echo.flags = Transport::kFlagPingEcho;
    // The sample is receipt time minus echo: 1,000,000 - 999,900 = 100 ms.
    echo.pingEcho = clock.ms - 100;
    transport.Deliver("steam:7", echo, {}, clock.ms);
    EXPECT_EQ(transport.GetPing(id), 100u);
    echo.pingEcho = clock.ms - 50;
    transport.Deliver("steam:7", echo, {}, clock.ms);
    // The second sample of 50 ms is averaged with the first: (100 + 50) / 2 = 75.
    EXPECT_EQ(transport.GetPing(id), 75u);
}

// A packet no listener of that address claims is answered with a close for the id and still
// offered to every listener as unconnected.
TEST_F(TransportTest, UnclaimedReceiverIdGetsCloseAndIsOfferedUnconnected)
{
    struct Case
    {
        const char* name;
        const char* source;
        bool useListenerId;  // else an id nobody holds
        uint16_t receiverId;
        bool expectClose;
    };
    // A claim needs both the id and the source address to match. The second case sends a valid id
    // from steam:8, which has no connection; the third names no id, so there is nothing to close.
    const Case cases[] = {
        {"unknown id", "steam:7", false, 4321, true},
        {"id of another address", "steam:8", true, 0, true},
        {"no receiver id", "steam:7", false, 0, false},
    };
    for (const Case& c : cases)
    {
        FakeTransport local;
        RecordingListener first;
        RecordingListener second;
        first.SetRemoteId(3);
        const uint16_t firstId = local.Connection(&first, FakeAddress("steam:7"));
        local.Connection(&second, FakeAddress("steam:9"));
        local.ProcessConnections();  // the first pings go out
        local.Drain();
        testsupport::TraceCapture trace("Transport::ProcessConnections");

        Transport::Header header;
        header.senderId = 3;
        header.receiverId = c.useListenerId ? firstId : c.receiverId;
        local.Deliver(c.source, header, {0xAB}, clock.ms);

        EXPECT_TRUE(first.packets.empty()) << c.name;
        ASSERT_EQ(first.unconnected.size(), 1u) << c.name;
        ASSERT_EQ(second.unconnected.size(), 1u) << c.name;
        EXPECT_EQ(first.unconnected[0], Buffer{0xAB}) << c.name;
        EXPECT_EQ(first.unconnectedSenders[0], 3) << c.name;
        const auto sent = local.Drain();
        if (!c.expectClose)
        {
            EXPECT_TRUE(sent.empty()) << c.name;
            EXPECT_EQ(trace.Count(), 0u) << c.name;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0].destination, c.source) << c.name;
        EXPECT_EQ(sent[0].size, 16u) << c.name;
        EXPECT_EQ(sent[0].header.flags, 0x18) << c.name;
        // The ids are swapped for the reply: the id the peer asked for becomes the sender and the
        // peer's own 3 the receiver, so the peer can tell which connection is meant.
        EXPECT_EQ(sent[0].header.senderId, header.receiverId) << c.name;
        EXPECT_EQ(sent[0].header.receiverId, 3) << c.name;
        EXPECT_EQ(trace.Count("Expected ConnectionID"), 1u) << c.name;
        // Remote id 3 was set before connecting, so the listener went straight to CONNECTED; the
        // stray packet must not change that.
        EXPECT_EQ(first.states, std::vector<int32_t>{Transport::kStateConnected}) << c.name;
    }
}

// OPEN until the first accepted packet, then CONNECTED and delivering; a local close tells the
// peer and the listener; a remote close of the id ends it.
TEST_F(TransportTest, ConnectionLifecycle)
{
    RecordingListener listener;
    const uint16_t id = transport.Connection(&listener, FakeAddress("steam:7"));
    EXPECT_EQ(listener.GetConnectionId(), id);
    EXPECT_EQ(transport.GetPayloadCapacity(id), 1184u);
    EXPECT_EQ(listener.states, std::vector<int32_t>{Transport::kStateOpen});

    Transport::Header header;
    header.senderId = 12;
    header.receiverId = id;
    transport.Deliver("steam:7", header, {1}, clock.ms);
    EXPECT_EQ(listener.GetRemoteId(), 12);
    transport.Deliver("steam:7", header, {2}, clock.ms);
    // Payload 1 came in through AcceptConnection and 2 through OnPacket; each appears once because
    // the accepted packet is not delivered a second time.
    EXPECT_EQ(listener.packets, (std::vector<Buffer>{{1}, {2}}));
    EXPECT_EQ(listener.states,
              (std::vector<int32_t>{Transport::kStateOpen, Transport::kStateConnected}));
    EXPECT_TRUE(listener.unconnected.empty());

    // Clears anything already queued, so that the close is the one packet the next drain finds.
    transport.Drain();
    transport.Close(id);
    EXPECT_EQ(listener.states.back(), Transport::kStateClosed);
    const auto sent = transport.Drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header.flags, 0x18);
    EXPECT_EQ(sent[0].header.senderId, id);
    EXPECT_EQ(sent[0].header.receiverId, 12);
    EXPECT_EQ(transport.GetListener(id), nullptr);

    // A second listener closed from the far side.
    RecordingListener other;
    other.SetRemoteId(20);
    const uint16_t otherId = transport.Connection(&other, FakeAddress("steam:7"));
    EXPECT_EQ(other.states, std::vector<int32_t>{Transport::kStateConnected});
    Transport::Header close;
    // The same flag value that Close sent above, now seen from the other side: the peer's id 20 is
    // the sender and the local id the receiver.
    close.flags = 0x18;
    close.senderId = 20;
    close.receiverId = otherId;
    transport.Deliver("steam:7", close, {}, clock.ms);
    EXPECT_EQ(other.states.back(), Transport::kStateClosedByRemote);
}

// The first id belongs to a connection without a listener, and 999 was never handed out. Each
// close leaves its own trace line and no packet.
TEST_F(TransportTest, CloseWithoutListenerTracesAndSendsNothing)
{
    const uint16_t id = transport.Connection(nullptr, FakeAddress("steam:7"));
    transport.Drain();
    testsupport::TraceCapture trace("Transport::Close");
    transport.Close(id);
    transport.Close(999);
    EXPECT_TRUE(transport.Drain().empty());
    EXPECT_EQ(trace.Count("connectionID " + std::to_string(id) + " with no event handlers."), 1u);
    EXPECT_EQ(trace.Count("connectionID 999 with no connection"), 1u);
}

// A local-network peer silent for 10 s is reported LOST once to each listener; peer-to-peer
// connections are not watched.
TEST_F(TransportTest, SilentLocalNetworkPeerIsLostOnce)
{
    struct Case
    {
        const char* address;
        bool expectLost;
    };
    const Case cases[] = {
        {"lan:10.0.0.2:6112", true},
        {"steam:7", false},
        {"lan:broadcast", false},  // neither the broadcast address
        {"lan:me", false},         // nor this machine is watched
    };
    for (const Case& c : cases)
    {
        FakeTransport local;
        RecordingListener a;
        RecordingListener b;
        local.Connection(&a, FakeAddress(c.address));
        local.Connection(&b, FakeAddress(c.address));
        // One millisecond short of the limit, so OPEN must still be the last state.
        clock.ms += 9'999;
        local.ProcessConnections();
        EXPECT_EQ(a.states.back(), Transport::kStateOpen) << c.address;
        // Goes on for another 20 s in half-second steps. The first step passes the limit at 10,499
        // ms, and the other 39 would add more LOST entries if the report were repeated.
        for (int step = 0; step < 40; ++step)
        {
            clock.ms += 500;
            local.ProcessConnections();
        }
        const std::vector<int32_t> expected =
            c.expectLost ? std::vector<int32_t>{Transport::kStateOpen, Transport::kStateLost}
                         : std::vector<int32_t>{Transport::kStateOpen};
        EXPECT_EQ(a.states, expected) << c.address;
        EXPECT_EQ(b.states, expected) << c.address;
        // Picks the broadcast and local addresses, which get no timed traffic; steam:7 is left out
        // because pings do go to it.
        if (std::string(c.address).rfind("lan:", 0) == 0 && !c.expectLost)
        {
            EXPECT_TRUE(local.Drain().empty()) << c.address << ": no pings or keep-alives";
        }
    }
}

TEST_F(TransportTest, WireHeaderLengthsAndBounds)
{
    struct Case
    {
        uint8_t flags;
        size_t length;
    };
    // Six bytes are fixed and each of the two time flags adds four, giving 6, 6 + 4 = 10 and 6 + 4
    // + 4 = 14. Flag 0x10 adds nothing.
    const Case cases[] = {{0x10, 6}, {0x01, 10}, {0x02, 10}, {0x03, 14}};
    for (const Case& c : cases)
    {
        Transport::Header header;
        header.flags = c.flags;
        header.senderId = 0x1234;
        header.receiverId = 0xBEEF;
        // A time whose flag is not set takes no room on the wire, so it is left at 0 here to equal
        // what decoding gives back.
        header.pingStamp = c.flags & 0x01 ? 0x01020304 : 0;
        header.pingEcho = c.flags & 0x02 ? 0xA0B0C0D0 : 0;
        uint8_t wire[Transport::kMaxWireHeaderSize];
        ASSERT_EQ(Transport::EncodeHeader(header, wire), c.length);
        // The sender id follows two leading bytes, low byte first, so 0x1234 appears as 0x34 and
        // then 0x12.
        EXPECT_EQ(wire[2], 0x34);
        EXPECT_EQ(wire[3], 0x12);
        Transport::Header back;
        EXPECT_EQ(Transport::DecodeHeader(wire, c.length, back), c.length);
        EXPECT_EQ(back.senderId, header.senderId);
        EXPECT_EQ(back.receiverId, header.receiverId);
        EXPECT_EQ(back.pingStamp, header.pingStamp);
        EXPECT_EQ(back.pingEcho, header.pingEcho);
        // One byte short of what the flags promise.
        EXPECT_EQ(Transport::DecodeHeader(wire, c.length - 1, back), 0u);
    }
}

TEST_F(TransportTest, WirePacketsAreCheckedBeforeQueueing)
{
    RecordingListener listener;
    listener.SetRemoteId(5);
    const uint16_t id = transport.Connection(&listener, FakeAddress("steam:7"));
    struct Case
    {
        Buffer wire;
        bool accepted;
    };
    // The bytes are version, flags, sender id and receiver id with the low byte first, then
    // payload. The id fits in one byte because a new transport hands out 1 first.
    const Case cases[] = {
        {{10, 0, 5, 0, static_cast<uint8_t>(id), 0, 'h', 'i'}, true},
        {{10, 0, 5, 0, static_cast<uint8_t>(id), 0}, true},            // empty payload
        {{11, 0, 5, 0, static_cast<uint8_t>(id), 0, 'x'}, false},      // another version
        {{10, 0x01, 5, 0, static_cast<uint8_t>(id), 0, 1, 2}, false},  // stamp cut short
        {{10, 0}, false},
        {{}, false},
    };
    for (const Case& c : cases)
    {
        // For the empty case data() may be null, so the size has to decide before a byte is read.
        EXPECT_EQ(transport.ReceiveFromWire(std::make_unique<FakeAddress>("steam:7"), c.wire.data(),
                                            c.wire.size(), clock.ms),
                  c.accepted);
    }
    transport.ProcessIncomingPackets();
    transport.ProcessConnections();
    // Two packets were accepted, but the empty one has no payload to deliver, so the listener sees
    // one.
    EXPECT_EQ(listener.packets, std::vector<Buffer>{Buffer({'h', 'i'})});
    // The packet marked 11 is the one that counts; those cut short are refused without being taken
    // for another version.
    EXPECT_EQ(transport.GetStatistics().versionMismatches, 1);

    // A queued packet shorter than the header is dropped, never read past its end.
    transport.AddReceived(std::make_unique<FakeAddress>("steam:7"), Buffer{10, 0, 5}, clock.ms);
    // AddReceived does not go through the checks of ReceiveFromWire, so the length has to be
    // tested again when the queue is processed.
    transport.ProcessIncomingPackets();
    transport.ProcessConnections();
    EXPECT_EQ(listener.packets.size(), 1u);
}

// The figures of each completed second fold into running averages; the log line comes every 61
// seconds in KiB and resets the per-minute counts.
TEST_F(TransportTest, BandwidthStatisticsTraceEverySixtyOneSeconds)
{
    testsupport::TraceCapture trace("Transport::Update");
    transport.Update();  // starts the first second
    transport.CountSent(4096);
    transport.CountSent(1200);
    transport.AddReceived(std::make_unique<FakeAddress>("steam:7"), Buffer(2048), clock.ms);
    transport.CountBlocked();
    clock.ms += 1000;
    transport.Update();
    // 4096 + 1200 = 5296. The first completed second sets the average directly, as there is no
    // earlier figure to fold it into.
    EXPECT_EQ(transport.GetStatistics().averageSent, 5296u);
    EXPECT_EQ(transport.GetStatistics().largestPacket, 4096);
    EXPECT_EQ(transport.GetStatistics().sentThisSecond, 0u);
    transport.CountSent(2000);
    clock.ms += 1000;
    transport.Update();
    EXPECT_EQ(transport.GetStatistics().averageSent, 3648u);  // (5296 + 2000) / 2
    EXPECT_EQ(transport.GetStatistics().highestSent, 5296u);
    // The starting call and the two timed ones make three updates, so the loop covers 4 to 60 and
    // must stay silent; the next update is the 61st and writes the line.
    for (int second = 4; second <= 60; ++second)
    {
        clock.ms += 1000;
        transport.Update();
    }
    EXPECT_EQ(trace.Count(), 0u);
    clock.ms += 1000;
    transport.Update();
    clock.ms += 500;
    transport.Update();  // the same second again: nothing
    ASSERT_EQ(trace.Count(), 1u);
    // Whole KiB, rounded down: 5296 / 1024 gives 5, 2048 / 1024 gives 2, and together 7344 / 1024
    // gives 7. The zeros fit averages that have shrunk over the idle seconds.
    EXPECT_NE(trace.Lines()[0].find("sent = 5/0, recvd = 2/0, total = 7/0, max unsent 0, version "
                                    "mismatches 0 and blocked 1"),
              std::string::npos)
        << trace.Lines()[0];
    EXPECT_EQ(transport.GetStatistics().blocked, 0u);
}

TEST_F(TransportTest, ShutdownTracesUnsentPackets)
{
    testsupport::TraceCapture trace("Transport::~Transport");
    {
        // The inner scopes end the transports while the capture is still alive, as the trace comes
        // from the destructor. The idle one below has nothing unsent and adds no line.
        FakeTransport local;
        const uint16_t id = local.Connection(nullptr, FakeAddress("steam:7"));
        // Sizes include headers: (16 + 10) + (16 + 4) = 46 bytes. No connection pass runs, so no
        // ping joins the count.
        local.SendToInternal(id, Buffer(10), 0x20);
        local.SendToInternal(id, Buffer(4), 0);
        local.QueueOutgoing();
    }
    {
        FakeTransport idle;
    }
    ASSERT_EQ(trace.Count(), 1u);
    EXPECT_NE(trace.Lines()[0].find("shutdown with 2 unsent packets (46 bytes)"),
              std::string::npos);
}

// The event handler sees every data packet, whoever it is for, and the platform's own packets.
TEST_F(TransportTest, EventHandlerSeesDataAndPlatformPackets)
{
    // The object must be declared before the transport that is given its address: locals are
    // destroyed in reverse order, so the handler outlives it.
    class Handler : public Transport::EventHandler
    {
    public:
        void OnDataPacket(uint16_t receiverId, uint16_t senderId, const Buffer& payload) override
        {
            data.push_back({receiverId, senderId, payload.size()});
        }
        void OnPlatformPacket(const Net::Address& address, const Buffer& buffer) override
        {
            platform.push_back(address.ToString() + ":" + std::to_string(buffer.size()));
        }
        std::vector<std::vector<size_t>> data;
        std::vector<std::string> platform;
    } handler;
    FakeTransport local(&handler);
    RecordingListener listener;
    listener.SetRemoteId(5);
    const uint16_t id = local.Connection(&listener, FakeAddress("steam:7"));
    Transport::Header header;
    header.senderId = 5;
    header.receiverId = id;
    local.Deliver("steam:7", header, {1, 2}, clock.ms);
    header.receiverId = 0;
    header.senderId = 8;
    // Addressed to no connection and sent from a peer without one, yet the handler gets it as {0,
    // 8, 1}.
    local.Deliver("steam:9", header, {3}, clock.ms);
    header.flags = Transport::kFlagPingStamp;
    local.Deliver("steam:9", header, {}, clock.ms);  // no payload: not a data packet
    local.AddPlatformPacket(std::make_unique<FakeAddress>("steam:9"), Buffer(3));
    local.ProcessIncomingPackets();
    EXPECT_EQ(handler.data, (std::vector<std::vector<size_t>>{{id, 5, 2}, {0, 8, 1}}));
    EXPECT_EQ(handler.platform, std::vector<std::string>{"steam:9:3"});
    EXPECT_EQ(listener.packets.size(), 1u);
}
// A listener told of a loss may close and free another listener of the same connection; the
// freed one is not told again.
TEST_F(TransportTest, ListenerMayCloseAnotherWhileTold)
{
    class Closer : public RecordingListener
    {
    public:
        void OnConnectionEvent(const Transport::ConnectionEvent& event) override
        {
            RecordingListener::OnConnectionEvent(event);
            if (event.state == Transport::kStateLost && victim)
            {
                // The order matters: closing first lets the living victim receive CLOSED, then its
                // states are copied, and only then is it freed.
                transport->Close(victim->GetConnectionId());
                victimStates = victim->states;
                victim.reset();
            }
        }
        Transport* transport = nullptr;
        std::unique_ptr<RecordingListener> victim;
        std::vector<int32_t> victimStates;
    } closer;
    closer.transport = &transport;
    closer.victim = std::make_unique<RecordingListener>();
    const FakeAddress peer("lan:10.0.0.2:6112");
    // Connected before the victim, so it hears of the loss first, while the victim still waits its
    // turn in the same pass.
    transport.Connection(&closer, peer);
    transport.Connection(closer.victim.get(), peer);
    // Exactly 10,000 ms of silence already counts as lost, while 9,999 in the test of silent peers
    // does not.
    Advance(10'000);
    EXPECT_EQ(closer.states.back(), Transport::kStateLost);
    EXPECT_EQ(closer.victimStates,
              (std::vector<int32_t>{Transport::kStateOpen, Transport::kStateClosed}));
}
TEST_F(TransportTest, BroadcastPacketsCarryNoSenderId)
{
    const uint16_t id = transport.Connection(nullptr, FakeAddress("lan:broadcast"));
    transport.SendToInternal(id, {'s'}, 0);
    const auto sent = transport.Drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].destination, "lan:broadcast");
    // The connection has a nonzero id, yet 0 goes out in its place; the size is the 16-byte header
    // plus one byte.
    EXPECT_EQ(sent[0].header.senderId, 0);
    EXPECT_EQ(sent[0].size, 17u);
}

TEST_F(TransportTest, PeerDisconnectionReason)
{
    // The short prefix takes in the traces of both the set and the clear call.
    testsupport::TraceCapture trace("Transport::");
    Transport::DisconnectionReason reason;
    EXPECT_FALSE(transport.GetPeerDisconnectionReason(reason));
    transport.SetPeerDisconnectionReason(3, "host left");
    ASSERT_TRUE(transport.GetPeerDisconnectionReason(reason));
    EXPECT_EQ(reason.code, 3);
    EXPECT_EQ(reason.text, "host left");
    transport.ClearPeerDisconnectionReason();
    EXPECT_FALSE(transport.GetPeerDisconnectionReason(reason));
    EXPECT_EQ(trace.Count("SetPeerDisconnectionReason: changed to 3 (host left)"), 1u);
    EXPECT_EQ(trace.Count("ClearPeerDisconnectionReason: cleared"), 1u);
}
}  // namespace
