/*
 * Exercises SessionHostSelection::Select, which picks a new host from an input record, a wait
 * state and a time, using fakes for addresses, transport and platform. A test builds a Fixture
 * describing a session that has lost peer 1, changes routes, marks, the lobby owner or the
 * connection flag, then calls Select with a time of its own choosing and checks the result and the
 * trace lines. On the local network the outcome depends on peer ids and routes; in a peer-to-peer
 * session it depends on who owns the lobby. The wait state lives in the fixture, so repeated calls
 * on one fixture continue the same wait.
 */
#include "shared/network/session/sessionhostselection.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/session/sessionplatform.h"
#include "support/tracecapture.h"

namespace
{
using Net::SessionHostSelection;
using Net::SessionPlatform;
using PeerView = SessionHostSelection::PeerView;
using Result = SessionHostSelection::Result;
using WaitState = SessionHostSelection::WaitState;

// "lan:..." names a local-network address, "p2p:<account>:<channel>" a peer-to-peer one.
class FakeAddress : public Net::Address
{
public:
    explicit FakeAddress(std::string text) : m_text(std::move(text)) {}
    std::string ToString() const override { return m_text; }
    // Equality goes by text alone, so a route's address and one made later by the transport or the
    // platform match without being the same object.
    bool Equals(const Address& other) const override { return other.ToString() == m_text; }
    // The text length stands in for an identifier and is not unique: lan:2 and lan:3 both give 5.
    uint32_t GetIdentifier() const override { return static_cast<uint32_t>(m_text.size()); }
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // test.
    bool IsLocalNetwork() const override { return m_text.rfind("lan:", 0) == 0; }

private:
    std::string m_text;
};

class FakeTransport : public Net::Transport
{
public:
    // lan:me is the address expected when the local peer takes over on the local network without a
    // route of its own.
    FakeTransport() : Transport(nullptr), m_local("lan:me"), m_broadcast("lan:all") {}
    const Net::Address* GetLocalLanAddress() const override { return &m_local; }
    const Net::Address* GetBroadcastAddress() const override { return &m_broadcast; }
    std::unique_ptr<Net::Address> CreateAddress(const std::string& text) const override
    {
        // Anything from the first semicolon on is cut off. Without one, find returns npos and
        // substr keeps the whole text.
        const std::string name = text.substr(0, text.find(';'));
        // An empty name yields no address at all, so callers have to cope with null.
        return name.empty() ? nullptr : std::make_unique<FakeAddress>(name);
    }
    uint16_t GetMaxPacketSize() const override { return 1200; }

private:
    FakeAddress m_local;
    FakeAddress m_broadcast;
};

std::string PeerText(uint64_t account, uint8_t channel)
{
    // The channel is promoted to int, so it prints as digits and not as a character: account 1 on
    // channel 77 gives p2p:1:77.
    return "p2p:" + std::to_string(account) + ":" + std::to_string(channel);
}

class FakePlatform : public SessionPlatform
{
public:
    struct Lobby
    {
        int32_t kind = kLobbyKindMatch;
        uint64_t owner = 0;  // 0: no owner known
    };
    // Filled and edited directly by the tests. An id that is not listed has kind kLobbyKindNone
    // and no owner.
    std::map<uint64_t, Lobby> lobbies;

    // Local-network fixtures pass lobby id 0, which makes them sessions without a lobby.
    bool IsValidLobbyId(uint64_t lobbyId) const override { return lobbyId != 0; }
    int32_t GetLobbyKind(uint64_t lobbyId) const override
    {
        const auto found = lobbies.find(lobbyId);
        return found != lobbies.end() ? found->second.kind : kLobbyKindNone;
    }
    // Returns false both for an unlisted lobby and for one whose owner is 0, and leaves the output
    // untouched in either case.
    bool GetLobbyOwner(uint64_t lobbyId, uint64_t& owner) const override
    {
        const auto found = lobbies.find(lobbyId);
        if (found == lobbies.end() || found->second.owner == 0)
        {
            return false;
        }
        owner = found->second.owner;
        return true;
    }
    std::unique_ptr<Net::Address> CreatePeerAddress(uint64_t account,
                                                    uint8_t channel) const override
    {
        return std::make_unique<FakeAddress>(PeerText(account, channel));
    }
    // Differs on purpose from the local peer ids used below, so an address built from the account
    // (p2p:9:77) cannot be confused with one built from the peer id (p2p:3:77).
    uint64_t GetLocalAccountId() const override { return 9; }
    bool IsValidPeerAddress(const Net::Address& address) const override
    {
        return address.ToString().rfind("p2p:", 0) == 0;
    }
    // Does nothing; the tests read the channel to be closed from the result instead.
    void ClosePeerConnections(uint8_t) override {}
};

// Appears in the traces in front of the channel, as p2p:500:77.
constexpr uint64_t kLobby = 500;
constexpr uint8_t kMatch = SessionPlatform::kChannelMatch;

// A joined session whose host (peer 1, account 1) is lost. Peer n is account n; each peer has
// one route, to its address on `channel` (or its local-network address on the local network).
struct Fixture
{
    // The input holds plain pointers to this transport and to the platform below, so a fixture has
    // to stay where it was built and must not be copied.
    FakeTransport transport;
    FakePlatform platform;
    // Owns the addresses that the peers' route lists point to. Each sits in its own allocation, so
    // the pointers stay valid when the vector grows.
    std::vector<std::unique_ptr<FakeAddress>> routes;
    SessionHostSelection::Input input;

    // A local id of 0 means there is no local peer. The ids should include 1, as that entry
    // becomes the lost host.
    Fixture(bool localNetwork, uint16_t localId, const std::vector<uint16_t>& ids,
            uint8_t channel = kMatch)
    {
        input.transport = &transport;
        input.platform = &platform;
        input.hasLocalPeer = localId != 0;
        input.localPeerId = localId;
        input.lobbyId = localNetwork ? 0 : kLobby;
        input.hostAddress = localNetwork ? "lan:1" : PeerText(1, channel);
        input.transportConnectionOpen = true;
        for (const uint16_t id : ids)
        {
            PeerView peer;
            peer.id = id;
            peer.isOldHost = id == 1;
            // Everyone but the old host starts out reachable; tests take routes away through
            // Peer().
            peer.hasWorkingRoute = id != 1;
            peer.addressText = localNetwork ? "lan:" + std::to_string(id) : PeerText(id, channel);
            routes.push_back(std::make_unique<FakeAddress>(peer.addressText));
            peer.routeAddresses.push_back(routes.back().get());
            input.activePeers.push_back(peer);
        }
        // The lobby starts as a match lobby without an owner, so a test that needs one has to set
        // it before calling Select.
        platform.lobbies[kLobby] = FakePlatform::Lobby{};
    }

    // Gives access to a peer for editing. An unknown id records a test failure and returns the
    // first peer, since a reference has to refer to something; the list must therefore not be
    // empty.
    PeerView& Peer(uint16_t id)
    {
        for (PeerView& peer : input.activePeers)
        {
            if (peer.id == id)
            {
                return peer;
            }
        }
        ADD_FAILURE() << "no peer " << id;
        return input.activePeers.front();
    }

    // Passes the same wait state each time, so the times given to successive calls should not run
    // backwards.
    Result Select(int64_t now) { return SessionHostSelection::Select(input, wait, now); }

    WaitState wait;
};

// Each machine decides by itself, so the same peer list is tried from three local ids and must
// give the same host. Peer 2 is expected at lan:2 even when it is the local peer, because its
// route works in this fixture.
TEST(SessionHostSelection, EverySurvivorOnTheLocalNetworkChoosesTheLowestReachableId)
{
    for (const uint16_t local : {2, 3, 5})
    {
        Fixture fixture(true, local, {1, 2, 3, 5});
        const Result result = fixture.Select(100);
        EXPECT_EQ(result.kind, Result::kNewHost) << local;
        EXPECT_EQ(result.newHostId, 2) << local;
        EXPECT_EQ(result.newHostAddress, "lan:2") << local;
        EXPECT_TRUE(result.peersToDrop.empty());
    }
}

// Takes candidates away one at a time. With 2 marked, 3 is the lowest left; with 3 unreachable as
// well, 5 is chosen; with 5 unreachable and no local peer, there is no host.
TEST(SessionHostSelection, LocalNetworkSkipsUnfitPeersAndFallsBackToTheLocalPeer)
{
    struct Case
    {
        const char* name;
        uint16_t local;
        bool markTwo;
        bool unrouteThree;
        Result::Kind kind;
        uint16_t host;
        const char* address;
    };
    const Case cases[] = {
        {"marked peer skipped", 5, true, false, Result::kNewHost, 3, "lan:3"},
        {"unreachable and marked skipped", 5, true, true, Result::kNewHost, 5, "lan:5"},
        {"nobody fit, no local peer", 0, true, true, Result::kNoHost, 0, ""},
    };
    for (const Case& c : cases)
    {
        Fixture fixture(true, c.local, {1, 2, 3, 5});
        fixture.Peer(2).markedForDeath = c.markTwo;
        fixture.Peer(3).hasWorkingRoute = !c.unrouteThree;
        // Without a local peer, 5 is just another remote peer and would be chosen, so its route
        // has to go too.
        if (c.local == 0)
        {
            fixture.Peer(5).hasWorkingRoute = false;
        }
        const Result result = fixture.Select(100);
        EXPECT_EQ(result.kind, c.kind) << c.name;
        EXPECT_EQ(result.newHostId, c.host) << c.name;
        EXPECT_EQ(result.newHostAddress, c.address) << c.name;
    }

    // Nobody else left: the local peer hosts at this machine's local-network address.
    Fixture alone(true, 2, {1, 2});
    alone.Peer(2).hasWorkingRoute = false;
    const Result result = alone.Select(100);
    EXPECT_EQ(result.kind, Result::kNewHost);
    EXPECT_EQ(result.newHostId, 2);
    EXPECT_EQ(result.newHostAddress, "lan:me");
}

// Account 1, the lost host, still owns the lobby, so no survivor can take over yet. The selection
// is polled for 30 seconds of passed-in time and then gives up.
TEST(SessionHostSelection, WaitsForTheLostHostToYieldTheLobbyThenContinuesAlone)
{
    Fixture fixture(false, 3, {1, 2, 3, 5});
    fixture.platform.lobbies[kLobby].owner = 1;
    fixture.Peer(5).markedForDeath = true;
    testsupport::TraceCapture traces("Session::SelectNewSessionHost");

    // The wait starts at 100, so these calls cover elapsed times 0 to 29, all short of the limit.
    for (int64_t now = 100; now < 130; ++now)
    {
        EXPECT_EQ(fixture.Select(now).kind, Result::kNoHost) << now;
    }
    // Logged when the wait begins and not again on the later calls.
    EXPECT_EQ(traces.Count("waiting for host (p2p:1:77) to yield ownership of p2p:500:77"), 1u);
    // At 105, 110, 115, 120 and 125.
    EXPECT_EQ(traces.Count("old host (p2p:1:77) is still owner of p2p:500:77"), 5u);
    // Matches the report at 105 only; the one at 125 reads elapsed=25.0, which does not contain
    // this text.
    EXPECT_EQ(traces.Count("elapsed=5.0"), 1u);

    // 130 - 100 = 30 reaches the limit.
    const Result result = fixture.Select(130);
    EXPECT_EQ(result.kind, Result::kContinueAlone);
    EXPECT_EQ(result.failureText, "Old host retained ownership");
    // Continuing alone still names a host: the local peer 3, at the address the platform makes for
    // account 9.
    EXPECT_EQ(result.newHostId, 3);
    EXPECT_EQ(result.newHostAddress, "p2p:9:77");
    EXPECT_EQ(result.closeChannel, std::optional<uint8_t>(kMatch));
    // The old host and peer 2; the marked peer 5 is gone already.
    EXPECT_EQ(result.peersToDrop, (std::vector<uint16_t>{1, 2}));
    EXPECT_FALSE(result.transportReason.has_value());
    EXPECT_EQ(traces.Count("appears to have retained ownership of p2p:500:77"), 1u);
    EXPECT_EQ(traces.Count("elapsed=30.0"), 1u);
    EXPECT_EQ(traces.Count("migrating to local peer (url=p2p:9:77)"), 1u);
    // The wait must be cleared on giving up, or a later selection would start with its time
    // already spent.
    EXPECT_FALSE(fixture.wait.active);
}

// With the transport connection closed, an expired wait ends quietly in no host, where the
// previous test continued alone.
TEST(SessionHostSelection, AWaitWithNoConnectionLeftEndsWithoutGivingUp)
{
    Fixture fixture(false, 3, {1, 2, 3});
    fixture.platform.lobbies[kLobby].owner = 1;
    fixture.input.transportConnectionOpen = false;
    testsupport::TraceCapture traces("Session::SelectNewSessionHost");

    // 0 is a valid start time, as the active flag and not the time tells whether a wait is
    // running.
    EXPECT_EQ(fixture.Select(0).kind, Result::kNoHost);
    EXPECT_TRUE(fixture.wait.active);
    // 31 seconds have passed, beyond the limit of 30, so the wait ends.
    EXPECT_EQ(fixture.Select(31).kind, Result::kNoHost);
    EXPECT_FALSE(fixture.wait.active);
    EXPECT_EQ(traces.Count("retained"), 0u);
    // The next selection waits anew.
    EXPECT_EQ(fixture.Select(32).kind, Result::kNoHost);
    // One line for the wait begun at 0 and one for the wait begun at 32.
    EXPECT_EQ(traces.Count("waiting for host"), 2u);

    // The lobby moves meanwhile: its new owner is chosen and the wait ends.
    fixture.platform.lobbies[kLobby].owner = 2;
    // Only one second into the second wait: a new owner with a route is taken at once, even though
    // the transport connection is still marked closed.
    const Result moved = fixture.Select(33);
    EXPECT_EQ(moved.kind, Result::kNewHost);
    EXPECT_EQ(moved.newHostId, 2);
    EXPECT_EQ(moved.newHostAddress, "p2p:2:77");
    EXPECT_FALSE(fixture.wait.active);
    EXPECT_EQ(traces.Count("found new owner (p2p:2:77) for p2p:500:77 (url=p2p:1:77)"), 1u);
}

// Each row makes a single call on a fresh fixture with local peer 3 and peers 1 and 2, and no row
// leaves the lobby with the old host, so none of them waits.
TEST(SessionHostSelection, LobbyOutcomes)
{
    struct Case
    {
        const char* name;
        int32_t kind;         // lobby kind
        uint64_t owner;       // 0: no owner known
        bool ownerRouted;     // the owner's peer (2) has a working route
        bool connectionOpen;  // some transport listener is OPEN or CONNECTED
        int32_t reasonCode;   // the transport's reason code before
        Result::Kind result;
        uint16_t host;
        // Empty when the row does not continue alone.
        const char* failure;
        const char* trace;
        bool setsReason;
        std::optional<uint8_t> closes;
    };
    const std::optional<uint8_t> match = kMatch;
    const std::optional<uint8_t> party = SessionPlatform::kChannelParty;
    const std::optional<uint8_t> none;
    // The no-owner rows show when the transport's reason is overwritten: -1 and 4 become code 3
    // for a match lobby, 2 is kept, and a party lobby sets none. Owner 7 matches none of the peers
    // 1 to 3, which separates a missing peer from a missing route. For both of those, an open
    // connection means continuing alone and a closed one means no host.
    const Case cases[] = {
        {"moved to a reachable peer", SessionPlatform::kLobbyKindMatch, 2, true, true, -1,
         Result::kNewHost, 2, "", "found new owner (p2p:2:77)", false, none},
        {"automatch lobby", SessionPlatform::kLobbyKindAutomatch, 2, true, true, -1,
         Result::kNewHost, 2, "", "found new owner (p2p:2:77)", false, none},
        {"no owner", SessionPlatform::kLobbyKindMatch, 0, true, true, -1, Result::kContinueAlone, 3,
         "Unable to determine new host", "unable to find current owner of p2p:500:77", true, match},
        {"no owner, reason 4 replaced", SessionPlatform::kLobbyKindMatch, 0, true, true, 4,
         Result::kContinueAlone, 3, "Unable to determine new host", "disconnecting", true, match},
        {"no owner, reason 2 kept", SessionPlatform::kLobbyKindMatch, 0, true, true, 2,
         Result::kContinueAlone, 3, "Unable to determine new host", "disconnecting", false, match},
        {"no owner of a party lobby", SessionPlatform::kLobbyKindParty, 0, true, true, -1,
         Result::kContinueAlone, 3, "Unable to determine new host",
         "unable to find current owner of p2p:500:80", false, party},
        {"no route to owner", SessionPlatform::kLobbyKindMatch, 2, false, true, -1,
         Result::kContinueAlone, 3, "No route to new host",
         "no route to owner of p2p:500:77 (p2p:2:77)", false, match},
        {"no route, nothing open", SessionPlatform::kLobbyKindMatch, 2, false, false, -1,
         Result::kNoHost, 0, "", "found new owner", false, none},
        {"no peer for owner", SessionPlatform::kLobbyKindMatch, 7, true, true, -1,
         Result::kContinueAlone, 3, "No peer for new host",
         "unable to find peer for new owner of p2p:500:77 (url=p2p:1:77,owner=p2p:7:77)", false,
         match},
        {"no peer, nothing open", SessionPlatform::kLobbyKindMatch, 7, true, false, -1,
         Result::kNoHost, 0, "", "", false, none},
    };
    for (const Case& c : cases)
    {
        // The host address has to carry the channel that fits the lobby kind; the party row
        // expects 80 in its trace where the match rows expect 77.
        const uint8_t channel =
            c.kind == SessionPlatform::kLobbyKindParty ? SessionPlatform::kChannelParty : kMatch;
        Fixture fixture(false, 3, {1, 2, 3}, channel);
        fixture.platform.lobbies[kLobby] = {c.kind, c.owner};
        fixture.Peer(2).hasWorkingRoute = c.ownerRouted;
        fixture.input.transportConnectionOpen = c.connectionOpen;
        fixture.input.transportReasonCode = c.reasonCode;
        testsupport::TraceCapture traces("Session::SelectNewSessionHost");

        const Result result = fixture.Select(100);
        EXPECT_EQ(result.kind, c.result) << c.name;
        EXPECT_EQ(result.newHostId, c.host) << c.name;
        EXPECT_EQ(result.failureText, c.failure) << c.name;
        EXPECT_EQ(result.closeChannel, c.closes) << c.name;
        // An empty text means that the row makes no claim about the traces.
        if (*c.trace != '\0')
        {
            EXPECT_EQ(traces.Count(c.trace), 1u) << c.name;
        }
        // An assertion, because the lines below dereference the optional.
        ASSERT_EQ(result.transportReason.has_value(), c.setsReason) << c.name;
        if (c.setsReason)
        {
            EXPECT_EQ(result.transportReason->code, 3) << c.name;
            EXPECT_EQ(result.transportReason->text, "Unable to determine match owner") << c.name;
        }
        if (c.result == Result::kContinueAlone)
        {
            EXPECT_EQ(result.newHostAddress, PeerText(9, channel)) << c.name;
            // Everyone except the local peer 3 is dropped, including peer 2 when it was reachable.
            EXPECT_EQ(result.peersToDrop, (std::vector<uint16_t>{1, 2})) << c.name;
        }
    }
}

// Neither a local-network host address nor a usable lobby is available, so there is nothing to
// select from and the result is no host, with one trace.
TEST(SessionHostSelection, APeerToPeerSessionWithoutALobbyCannotBeIdentified)
{
    struct Case
    {
        const char* name;
        bool withPlatform;
        uint64_t lobby;
    };
    const Case cases[] = {{"invalid lobby", true, 0}, {"no platform", false, kLobby}};
    for (const Case& c : cases)
    {
        Fixture fixture(false, 3, {1, 2, 3});
        fixture.input.lobbyId = c.lobby;
        testsupport::TraceCapture traces("Session::SelectNewSessionHost");
        if (!c.withPlatform)
        {
            // Without a platform every address is a local-network one; an empty text is none.
            fixture.input.platform = nullptr;
            fixture.input.hostAddress.clear();
        }
        const Result result = fixture.Select(100);
        EXPECT_EQ(result.kind, Result::kNoHost) << c.name;
        EXPECT_EQ(traces.Count("unable to identify session"), 1u) << c.name;
    }
}

// Continuing alone needs a local peer to become the host. Without one the failure gives no host
// and drops nobody, yet the channel is still to be closed.
TEST(SessionHostSelection, WithoutALocalPeerNoFailureContinuesAlone)
{
    Fixture fixture(false, 0, {1, 2, 3});
    const Result result = fixture.Select(100);  // the lobby has no owner
    EXPECT_EQ(result.kind, Result::kNoHost);
    EXPECT_TRUE(result.peersToDrop.empty());
    EXPECT_EQ(result.closeChannel, std::optional<uint8_t>(kMatch));
}
}  // namespace
