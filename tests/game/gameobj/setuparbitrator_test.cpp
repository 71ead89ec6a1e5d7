// The lobby's start countdown: the host's ticks, its acknowledgement request, the start when
// every client acknowledged, the stop rules, and clients that send what only the host may.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/game/src/gameobj/arbitrators/setuparbitrator.h"
#include "game/game/src/gameobj/arbitrators/startbuttonhelper.h"
#include "shared/network/core/messageevent.h"
#include "shared/network/internal/interfaces/matchinfo.h"

namespace
{
using MatchSetupHelpers::SetupArbitrator;

// Drives SetupArbitrator and StartButtonHelper without a network or a real clock. A fake host
// answers the arbitrator's questions from plain fields and keeps the body of each message handed
// to it for sending. Tests raise its clock by hand, call Update, and feed in peer messages through
// OnMessageEvent with a sender of their choosing. Results are read back from the recorded bodies,
// the callbacks and the arbitrator's state. The fake's local station decides whether the
// arbitrator acts as host or client, so tests set it before building one.
constexpr uint64_t kHost = 1;
constexpr uint64_t kClient = 2;

// Models three peers, stations 1 to 3, whose user is 100 plus the station. The lookups below
// repeat that rule separately, so a fourth peer must be added to GetUserOfStation, GetPeerUsers
// and GetSlotStations together.
class FakeHost : public SetupArbitrator::Host
{
public:
    int64_t Now() const override { return now; }
    bool IsConnected() const override { return true; }
    bool IsHost() const override { return local == kHost; }
    uint64_t GetLocalStation() const override { return local; }
    uint64_t GetHostStation() const override { return kHost; }
    uint64_t GetLocalUser() const override { return 100 + local; }
    bool GetUserOfStation(uint64_t station, uint64_t& user) const override
    {
        // Other stations have no user. The acknowledgement from station 77 relies on this failing
        // lookup.
        if (station != kHost && station != kClient && station != 3)
        {
            return false;
        }
        user = 100 + station;
        return true;
    }
    std::vector<uint64_t> GetPeerUsers() const override { return {101, 102, 103}; }
    std::vector<uint64_t> GetSlotStations() const override { return {kHost, kClient, 3}; }
    bool AllPlayersReady(bool) const override { return ready; }
    bool AllPeersHaveContent() const override { return true; }
    void SetJoinable(bool value) override { joinable.push_back(value); }
    void MarkLocalNotReady() override { ++notReady; }
    void SendToAll(const SetupMessage& message) override { toAll.push_back(message.GetBody()); }
    void SendToHost(const SetupMessage& message) override { toHost.push_back(message.GetBody()); }
    bool PrepareDescription(int32_t, size_t& slotCount, std::vector<uint32_t>& computers) override
    {
        // Six slots make 0 to 5 the valid indices, which is why slot 6 serves as the invalid one
        // in the client test. Must agree with GetDescriptionSlotCount. Three computers for three
        // stations let the start record show an even split.
        slotCount = 6;
        computers = {3, 4, 5};
        return valid;
    }
    size_t GetDescriptionSlotCount() const override { return 6; }
    uint8_t GetDescriptionValue() const override { return 7; }
    // Writes the first byte and leaves the other 15 as the caller passed them, so tests compare
    // guid[0] alone.
    void MakeGuid(uint8_t (&guid)[16]) override { guid[0] = 0xAB; }

    uint64_t local = kHost;
    // Counted in seconds: each step of one is a countdown second. Tests depend on the differences,
    // not on the starting value.
    int64_t now = 5000;
    bool ready = true;
    bool valid = true;
    std::vector<bool> joinable;
    int notReady = 0;
    std::vector<std::vector<uint8_t>> toAll;
    std::vector<std::vector<uint8_t>> toHost;
};

// Wraps a message as if it had arrived from the given station. The sender is set apart from the
// body, so a test can make the two disagree about who is speaking.
Net::MessageEvent From(uint64_t station, const SetupMessage& message)
{
    Net::MessageEvent event;
    event.channel = kSetupChannel;
    event.sender = station;
    event.body = message.GetBody();
    return event;
}

// Picks the countdown values out of recorded bodies, in sending order. ReadCountdown returns false
// for other kinds of message, so an acknowledgement request in between is skipped.
std::vector<int32_t> Countdowns(const std::vector<std::vector<uint8_t>>& bodies)
{
    std::vector<int32_t> values;
    for (const auto& body : bodies)
    {
        int32_t value = 0;
        if (SetupMessage(body).ReadCountdown(value))
        {
            values.push_back(value);
        }
    }
    return values;
}

// The claimed user goes into the body and may differ from the user of the station passed to From.
SetupMessage Ack(uint64_t claimedUser)
{
    SetupMessage message;
    message.WriteAck(claimedUser);
    return message;
}
}  // namespace

TEST(SetupArbitratorTest, TheHostCountsDownAsksForAcksAndStartsOnceAllAcknowledged)
{
    FakeHost host;
    SetupArbitrator arbitrator(host, 3);
    std::vector<SetupMessage::StartRecord> started;
    arbitrator.SetOnStart([&](const SetupMessage::StartRecord& r) { started.push_back(r); });
    arbitrator.StartCountdown();
    // Starting closes the lobby to newcomers; the stop test below checks that it is opened again.
    EXPECT_EQ(host.joinable, std::vector<bool>{false});
    // Three ticks take the count from 3 to 0. The first sends 2, the second sends 1 and then the
    // acknowledgement request, making that request the third body, toAll[2].
    for (int second = 0; second < 3; ++second)
    {
        ++host.now;
        arbitrator.Update();
    }
    EXPECT_EQ(Countdowns(host.toAll), (std::vector<int32_t>{2, 1}));  // 0 waits for the acks
    uint32_t left = 0;
    ASSERT_TRUE(SetupMessage(host.toAll[2]).ReadRequestAck(left));  // asked at 1 second left
    EXPECT_TRUE(started.empty());
    // Station 2 acknowledges in the name of user 103; a stranger's ack does not count.
    arbitrator.OnMessageEvent(From(kClient, Ack(103)));
    arbitrator.OnMessageEvent(From(77, Ack(103)));
    // The acknowledgement is booked for 102, the user of sending station 2, not for the claimed
    // 103. Otherwise one client could answer for another and the start would come too early.
    EXPECT_EQ(arbitrator.GetAcks(), std::vector<uint64_t>{102});
    // The count has already run out, yet another tick must not start the match while user 103 is
    // missing.
    ++host.now;
    arbitrator.Update();
    EXPECT_TRUE(started.empty());
    // A claimed user of 0 does no harm: station 3 gives user 103, which completes the set. The
    // host's own user 101 was never in the list and is not waited for.
    arbitrator.OnMessageEvent(From(3, Ack(0)));
    ++host.now;
    arbitrator.Update();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].guid[0], 0xAB);
    EXPECT_EQ(started[0].descriptionValue, 7);
    // The three computer slots go one to each station.
    ASSERT_EQ(started[0].stations.size(), 3u);
    EXPECT_EQ(started[0].stations[0].slots, std::vector<uint32_t>{3});
    EXPECT_EQ(started[0].stations[2].slots, std::vector<uint32_t>{5});
    EXPECT_TRUE(arbitrator.IsStarted());
}

TEST(SetupArbitratorTest, StopRulesOfTheCountdown)
{
    struct Case
    {
        const char* what;
        int32_t setupKind;
        bool clientStops;
        bool stopped;
    };
    for (const Case& c : {Case{"client stop request", 0, true, true},
                          Case{"client stop request in a ranked match", 1, true, false},
                          Case{"no acks, five seconds over", 0, false, true},
                          Case{"no acks, kind 3 waits", 3, false, false}})
    {
        SCOPED_TRACE(c.what);
        FakeHost host;
        SetupArbitrator arbitrator(host, 2);
        arbitrator.SetSetupKind(c.setupKind);
        arbitrator.StartCountdown();
        if (c.clientStops)
        {
            SetupMessage stop;
            // 999 belongs to no peer, and the request from station 2 still stops an unranked
            // countdown.
            stop.WriteRequestCountdownStop(999);
            arbitrator.OnMessageEvent(From(kClient, stop));
        }
        else
        {
            // From 2, the count reaches 0 on the second tick. Eight ticks go six seconds past
            // that, beyond the five-second limit for missing acknowledgements.
            for (int second = 0; second < 8; ++second)
            {
                ++host.now;
                arbitrator.Update();
            }
        }
        EXPECT_EQ(!arbitrator.IsCountingDown(), c.stopped);
        if (c.stopped)
        {
            // -1 is the value that tells clients the countdown has stopped. Checking it also
            // separates a stop from a start, as a started match could have left the countdown too.
            EXPECT_EQ(Countdowns(host.toAll).back(), -1);
            EXPECT_EQ(host.joinable.back(), true);
        }
    }
    // A client's stop marks it not ready and asks the host.
    FakeHost client;
    client.local = kClient;
    SetupArbitrator arbitrator(client, 5);
    arbitrator.StopCountdown(false);
    EXPECT_EQ(client.notReady, 1);
    ASSERT_EQ(client.toHost.size(), 1u);
}

TEST(SetupArbitratorTest, ClientsFollowOnlyTheHost)
{
    FakeHost client;
    client.local = kClient;
    SetupArbitrator arbitrator(client, 5);
    int starts = 0;
    std::vector<int32_t> seen;
    arbitrator.SetOnStart([&](const SetupMessage::StartRecord&) { ++starts; });
    arbitrator.SetOnCountdown([&](const SetupArbitrator::CountdownState& s)
                              { seen.push_back(s.countdown); });
    SetupMessage countdown;
    countdown.WriteCountdown(4);
    arbitrator.OnMessageEvent(From(3, countdown));  // another client
    EXPECT_TRUE(seen.empty());
    arbitrator.OnMessageEvent(From(kHost, countdown));
    SetupMessage stop;
    stop.WriteCountdown(-1);
    arbitrator.OnMessageEvent(From(kHost, stop));
    // The 4 from station 3 left no trace; the host's 4 and its stop value both reach the callback.
    EXPECT_EQ(seen, (std::vector<int32_t>{4, -1}));

    SetupMessage::StartRecord record;
    record.stations = {{kHost, {3}}, {kClient, {}}};
    SetupMessage start;
    ASSERT_TRUE(start.WriteStart(record));
    arbitrator.OnMessageEvent(From(3, start));  // a client sending the start record
    EXPECT_EQ(starts, 0);
    SetupMessage::StartRecord outside = record;
    // WriteStart accepts this record, so the range check has to happen on the receiving side,
    // against the description's six slots.
    outside.stations[1].slots = {6};  // not a slot of the description
    SetupMessage bad;
    ASSERT_TRUE(bad.WriteStart(outside));
    arbitrator.OnMessageEvent(From(kHost, bad));
    EXPECT_EQ(starts, 0);
    // Drops the last byte, so the record is incomplete and must be refused whole.
    SetupMessage cut(std::vector<uint8_t>(start.GetBody().begin(), start.GetBody().end() - 1));
    arbitrator.OnMessageEvent(From(kHost, cut));
    EXPECT_EQ(starts, 0);
    // The refused records before this one must not use up the start: the intact record from the
    // host still gets through.
    arbitrator.OnMessageEvent(From(kHost, start));
    EXPECT_EQ(starts, 1);

    // The host's ack request is answered with the local user.
    SetupMessage request;
    request.WriteRequestAck(1);
    arbitrator.OnMessageEvent(From(kHost, request));
    arbitrator.OnMessageEvent(From(3, request));
    // Two requests came in but one answer went out, so station 3's request was ignored.
    ASSERT_EQ(client.toHost.size(), 1u);
    uint64_t user = 0;
    ASSERT_TRUE(SetupMessage(client.toHost[0]).ReadAck(user));
    EXPECT_EQ(user, 102u);
}

TEST(StartButtonHelperTest, LobbyChangesStopTheCountdownAndReadinessStartsIt)
{
    using MatchSetupHelpers::StartButtonHelper;
    Net::MatchInfo record;
    record.mapName = u"ash_fields";
    record.slots.resize(2);
    record.slots[0].userID = 101;
    record.slots[1].userID = 102;
    struct Case
    {
        const char* what;
        int32_t setupKind;
        int32_t kind;
        // A plain function pointer, null for the peer events, which leave the match record
        // unchanged.
        void (*change)(Net::MatchInfo&);
        bool stopped;
        int markedNotReady;
    };
    const Case cases[] = {
        {"a peer joins", 0, StartButtonHelper::kPeerJoined, nullptr, true, 0},
        {"a peer leaves a ranked lobby", 1, StartButtonHelper::kPeerLeft, nullptr, false, 0},
        {"a slot's team", 0, StartButtonHelper::kMatchChanged,
         [](Net::MatchInfo& m) { m.slots[1].teamID = 3; }, true, 1},
        {"a race in a ranked lobby", 1, StartButtonHelper::kMatchChanged,
         [](Net::MatchInfo& m) { m.slots[0].raceID = 2; }, false, 0},
        {"a race elsewhere", 0, StartButtonHelper::kMatchChanged,
         [](Net::MatchInfo& m) { m.slots[0].raceID = 2; }, true, 1},
        {"a hero change ignored", 0, StartButtonHelper::kMatchChanged,
         [](Net::MatchInfo& m) { m.slots[0].factionID = 1; }, false, 0},
        {"an option", 0, StartButtonHelper::kMatchChanged,
         [](Net::MatchInfo& m)
         {
             // The match keeps its options as text, so adding one means parsing, appending and
             // writing the text back.
             Net::MatchOptions options = Net::MatchOptions::Of(m.options);
             options.options.push_back({7, 1});
             m.options = options.ToText();
         },
         true, 1},
        {"a slot more", 0, StartButtonHelper::kMatchChanged,
         [](Net::MatchInfo& m) { m.slots.emplace_back(); }, true, 1},
        {"nothing that matters", 0, StartButtonHelper::kMatchChanged,
         [](Net::MatchInfo& m) { m.slots[0].isReady = true; }, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeHost host;
        SetupArbitrator arbitrator(host, 10);
        arbitrator.SetSetupKind(c.setupKind);
        int markedNotReady = 0;
        StartButtonHelper helper(
            arbitrator, [&markedNotReady] { ++markedNotReady; }, true);
        EXPECT_EQ(helper.GetMode(), StartButtonHelper::kModeHosting);
        arbitrator.StartCountdown();
        Net::MatchInfo after = record;
        if (c.change != nullptr)
        {
            c.change(after);
        }
        // The helper judges a change by comparing the two records, so the copy must be altered
        // before this call and the original left alone.
        helper.OnMatchEvent(c.kind, &record, &after);
        EXPECT_EQ(!arbitrator.IsCountingDown(), c.stopped);
        EXPECT_EQ(markedNotReady, c.markedNotReady);
        // Peer events count as seen match events, while a changed match record does not.
        EXPECT_EQ(helper.HasSeenMatchEvent(), c.kind != StartButtonHelper::kMatchChanged);
    }

    // Every player ready: the host starts at once, outside a ranked lobby.
    for (const int32_t setupKind : {0, 1})
    {
        FakeHost host;
        SetupArbitrator arbitrator(host, 10);
        arbitrator.SetSetupKind(setupKind);
        StartButtonHelper helper(arbitrator, {}, false);
        arbitrator.StartCountdown();
        // Starts with ten seconds left, no tick and no acknowledgement: the fake reports everyone
        // ready. The ranked lobby, kind 1, must keep counting instead.
        helper.OnMatchEvent(StartButtonHelper::kReadyChanged, nullptr, nullptr);
        EXPECT_EQ(arbitrator.IsStarted(), setupKind == 0) << setupKind;
    }
    // A client's helper never stops the host's countdown itself.
    FakeHost client;
    client.local = kClient;
    SetupArbitrator clientArbitrator(client, 10);
    StartButtonHelper clientHelper(clientArbitrator, {}, false);
    EXPECT_EQ(clientHelper.GetMode(), StartButtonHelper::kModeJoined);
    clientHelper.OnMatchEvent(StartButtonHelper::kPeerLeft, nullptr, nullptr);
    // Calling StopCountdown on a client would have sent the host a request, as the stop test
    // shows, so an empty list proves the helper did not do so.
    EXPECT_TRUE(client.toHost.empty());
}
