// The match object over real sessions on the datagram hub: the description's distribution with
// change numbers and acknowledgements, the host's authority over every message, the host's
// setters, leaving, kicks and removals, and host migration.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/network/interfaces/advertisementmachine.h"
#include "shared/network/interfaces/matchfixture.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchmessagebodies.h"
#include "support/tracecapture.h"

namespace
{
using matchtest::Machine;
using Lines = std::vector<std::string>;
namespace Bodies = Net::MatchMessageBodies;

// The three ids rise in this order. A test that sorts the users of removal events compares them
// with the list host, first, second and relies on that.
constexpr uint64_t kHostUser = 1001;
constexpr uint64_t kFirstUser = 2001;
constexpr uint64_t kSecondUser = 3001;

// Adds a standard three-machine match to the fixture. The machines belong to the fixture's list,
// so clearing that list leaves host, first and second dangling until SetUpMatch runs again.
class MatchInternalTest : public matchtest::MatchFixture
{
protected:
    // A host and two joiners, all holding the same description.
    void SetUpMatch(uint32_t slots = 4, uint32_t serviceType = 1)
    {
        // The order of these calls fixes the machines' indexes, 0 to 2, under which the recorder
        // files their events.
        host = &AddMachine(kHostUser);
        first = &AddMachine(kFirstUser);
        second = &AddMachine(kSecondUser);
        Host(*host, slots, serviceType);
        // Join takes the joiners one after the other, so the first is already in the match when
        // the second arrives. The test of the second joiner's events relies on this.
        Join(*host, {first, second});
        ASSERT_TRUE(Settled(*host));
        ASSERT_EQ(host->match->GetMatchInfo()->stations.size(), 3u);
    }
    // The description must exist: GetMatchInfo gives null once a machine has left or lost its
    // peers. The result refers to the machine's own data, so a test that needs the earlier state
    // takes a copy.
    const Net::MatchInfo& Info(const Machine& machine) const
    {
        return *machine.match->GetMatchInfo();
    }
    // Returns the slot's own slotIndex, or -1 when the user has no seat. Callers use the value to
    // index the slots, so they check for -1 first or know that the player is seated.
    int SlotOf(const Machine& machine, uint64_t user) const
    {
        for (const Net::MatchSlotInfo& slot : Info(machine).slots)
        {
            if (slot.userID == user)
            {
                return slot.slotIndex;
            }
        }
        return -1;
    }

    Machine* host = nullptr;
    Machine* first = nullptr;
    Machine* second = nullptr;
};

// Joining: the host admits both joiners, seats their players, distributes the description and
// every station acknowledges it; the clients post the players they did not know.
TEST_F(MatchInternalTest, EveryStationHoldsAndAcknowledgesTheHostsDescription)
{
    SetUpMatch();
    const Net::MatchInfo& hosts = Info(*host);
    // The loop includes the host's own station, which must also count as having acknowledged the
    // current change.
    for (const Net::StationInfo& station : hosts.stations)
    {
        EXPECT_EQ(station.ackedChangeNumber, hosts.changeNumber) << station.stationID;
    }
    for (Machine* machine : {host, first, second})
    {
        EXPECT_GE(SlotOf(*machine, kHostUser), 0);
        EXPECT_GE(SlotOf(*machine, kFirstUser), 0);
        EXPECT_GE(SlotOf(*machine, kSecondUser), 0);
        Net::StationInfo local;
        ASSERT_TRUE(machine->match->GetLocalStation(local));
        EXPECT_EQ(local.stationID, machine->Station());
        EXPECT_TRUE(local.isLocal);
        EXPECT_EQ(machine->match->GetPlayerCount(), 3u);
    }
    EXPECT_TRUE(host->match->IsHost());
    EXPECT_FALSE(first->match->IsHost());
    EXPECT_FALSE(events.Of(IndexOf(*host), Net::kMatchEventMatchInfoAck).empty());
    // The second joiner learnt of the host and the first joiner from the description.
    std::vector<uint64_t> added;
    for (const auto& entry : events.Of(IndexOf(*second), Net::kMatchEventAddPlayer))
    {
        added.push_back(entry.user);
    }
    // The players are searched for instead of compared as a list, so neither the order of the
    // events nor further players matter.
    EXPECT_NE(std::find(added.begin(), added.end(), kFirstUser), added.end());
    EXPECT_NE(std::find(added.begin(), added.end(), kHostUser), added.end());
}

// Two commits in one frame go out as one description whose change number rose by two.
TEST_F(MatchInternalTest, TwoCommitsInOneFrameSendOneDescription)
{
    SetUpMatch();
    const int32_t before = Info(*host).changeNumber;
    // The capture starts after the set-up, so the descriptions accepted while joining are not
    // counted.
    testsupport::TraceCapture accepted("Accepted matchInfo updated ");
    // No step runs between the two setters, so both changes fall into one frame. With a number of
    // 10 before, the host reaches 12 and the clients never see 11.
    host->match->SetMapName(u"Ashfields");
    host->match->SetOptions("opts");
    ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
    // Settled looks at the clients' descriptions and not at the acknowledgements. These further
    // 200 ms, ten steps, give the acknowledgements time to reach the host.
    Run(200);
    EXPECT_EQ(Info(*host).changeNumber, before + 2);
    const std::string line = "Accepted matchInfo updated " + std::to_string(before + 2);
    // Two lines are one acceptance by each client. The total below is also two, which rules out a
    // separate description for the first commit.
    EXPECT_EQ(accepted.Count(line), 2u);
    EXPECT_EQ(accepted.Size(), 2u);
    EXPECT_EQ(Info(*first).mapName, u"Ashfields");
    EXPECT_EQ(Info(*second).options, "opts");
    for (const Net::StationInfo& station : Info(*host).stations)
    {
        EXPECT_EQ(station.ackedChangeNumber, before + 2);
    }
}

// A host whose description holds no station raises the change number and posts the update, but
// sends nothing.
TEST_F(MatchInternalTest, AHostWithoutStationsPostsTheUpdateAndSendsNothing)
{
    SetUpMatch();
    const int32_t before = Info(*host).changeNumber;
    // The stations are cleared in the host's live description while the sessions stay up, so the
    // clients are still reachable and silence is the match's own decision.
    host->match->GetMatchInfo()->stations.clear();
    testsupport::TraceCapture accepted("Accepted matchInfo updated ");
    host->match->SetMapName(u"Alone");
    Run(500);
    EXPECT_EQ(Info(*host).changeNumber, before + 1);
    // The change counts as distributed although there was nobody to send it to.
    EXPECT_EQ(host->match->GetLastDistributedChange(), before + 1);
    const auto updates = events.Of(IndexOf(*host), Net::kMatchEventMatchInfoUpdated);
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back().changeNumber, before + 1);
    EXPECT_EQ(accepted.Size(), 0u);
    EXPECT_EQ(Info(*first).changeNumber, before);
}

// The host's authority: the dispatcher drops what a station may not send, whatever the body.
TEST_F(MatchInternalTest, TheDispatcherDropsWhatAStationMayNotSend)
{
    SetUpMatch();
    // The forged description is well formed and its number is ten ahead, so neither a reading
    // error nor an old number can explain why it is dropped. Just the sender is wrong.
    Net::MatchInfo forged = Info(*host);
    forged.changeNumber += 10;
    forged.mapName = u"Forged";
    Net::PlayerReadyRequest ready;
    ready.userID = kFirstUser;
    ready.ready = true;
    Net::MatchChatMessage chat;
    chat.senderUserID = kHostUser;
    chat.text = u"hello";

    struct Case
    {
        const char* name;
        Machine* target;
        uint64_t sender;
        std::vector<uint8_t> message;
        std::string trace;
    };
    // In the last case a client receives a description under its own station id and still reports
    // a bogus host. For messages reserved to the host, that rule is the one that answers, not the
    // one about messages from ourselves.
    const std::vector<Case> cases = {
        {"a description from a client", first, second->Station(), Bodies::BuildMatchInfo(forged),
         "Rejecting packet type 0 from bogus host"},
        {"a migration notice from a client", second, first->Station(),
         Bodies::BuildHostMigrationComplete("lan://127.0.0.1:1"),
         "Rejecting packet type 9 from bogus host"},
        {"a ready request on a client", first, host->Station(),
         Bodies::BuildPlayerReadyRequest(ready), "Rejecting packet type 2 to host"},
        {"a frame time on a client", second, first->Station(), Bodies::BuildTimePerFrame(40),
         "Rejecting packet type 8 to host"},
        {"a chat line from ourselves", host, host->Station(), Bodies::BuildChatMessage(chat),
         "Rejecting packet type 1 that claims to come from ourself"},
        {"a description from ourselves", first, first->Station(), Bodies::BuildMatchInfo(forged),
         "Rejecting packet type 0 from bogus host"},
    };
    for (const Case& test : cases)
    {
        // A copy is needed here; a reference would follow the live description, and the comparison
        // after the delivery would prove nothing.
        const Net::MatchInfo before = Info(*test.target);
        const size_t eventsBefore = events.entries.size();
        testsupport::TraceCapture trace("Rejecting packet type");
        // The message goes straight to the match's dispatcher with a sender of the test's choice.
        // No step runs before the checks, so whatever changes comes from this one message.
        Deliver(*test.target, test.sender, test.message);
        ASSERT_EQ(trace.Size(), 1u) << test.name;
        EXPECT_NE(trace.Lines()[0].find(test.trace), std::string::npos)
            << test.name << ": " << trace.Lines()[0];
        EXPECT_EQ(Info(*test.target), before) << test.name;
        EXPECT_EQ(events.entries.size(), eventsBefore) << test.name;
    }
    // A client names itself in its refusal.
    testsupport::TraceCapture own("Rejecting packet type 2 to host");
    Deliver(*first, host->Station(), Bodies::BuildPlayerReadyRequest(ready));
    char id[32];
    // The id is printed as two halves of eight hex digits; a station 3 would read
    // 00000000:00000003. The upper half is fixed text, so the test needs station ids that fit in
    // 32 bits.
    std::snprintf(id, sizeof(id), "we're 00000000:%08x", static_cast<uint32_t>(first->Station()));
    ASSERT_EQ(own.Size(), 1u);
    EXPECT_NE(own.Lines()[0].find(id), std::string::npos) << own.Lines()[0];
}

// A body that fails reading is traced and changes nothing, on the host and on a client.
TEST_F(MatchInternalTest, ACorruptBodyChangesNothing)
{
    SetUpMatch();
    // The message is taken by value, so the source can be cut again for another case. The length
    // to keep must not exceed the size, as resize would then pad with zeros instead of cutting.
    const auto cut = [](std::vector<uint8_t> message, size_t keep)
    {
        message.resize(keep);
        return message;
    };
    Net::MatchInfo next = Info(*host);
    // One ahead of the current number, the description would be news to a client if it were whole,
    // so its rejection comes from the missing bytes.
    next.changeNumber += 1;
    next.mapName = u"Cut short";
    Net::PlayerReadyRequest ready;
    ready.userID = kFirstUser;
    ready.ready = true;
    Net::MatchInfoAck ack;
    ack.stationID = first->Station();
    ack.changeNumber = 99;
    Net::MatchChatMessage chat;
    chat.text = u"cut";

    struct Case
    {
        const char* name;
        Machine* target;
        Machine* sender;
        std::vector<uint8_t> message;
        const char* trace;
    };
    const std::vector<uint8_t> description = Bodies::BuildMatchInfo(next);
    // The message type takes the first four bytes. Keeping 4 leaves no body at all, keeping 5
    // leaves one byte of the frame time, and keeping 9 leaves five bytes of the ready request.
    const std::vector<Case> cases = {
        {"a description cut short", first, host, cut(description, description.size() - 3),
         "corrupt matchInfo rejected"},
        {"a description of its type only", second, host, cut(description, 4),
         "corrupt matchInfo rejected"},
        {"a ready request cut short", host, first, cut(Bodies::BuildPlayerReadyRequest(ready), 9),
         "corrupt PlayerReadyRequest rejected"},
        {"an acknowledgement cut short", host, first, cut(Bodies::BuildMatchInfoAck(ack), 10),
         "corrupt MatchInfoAck rejected"},
        {"a chat line cut short", second, first, cut(Bodies::BuildChatMessage(chat), 15),
         "Corrupt ChatMessage rejected."},
        {"a frame time of one byte", host, second, cut(Bodies::BuildTimePerFrame(50), 5), ""},
    };
    for (const Case& test : cases)
    {
        const Net::MatchInfo before = Info(*test.target);
        const size_t eventsBefore = events.entries.size();
        testsupport::TraceCapture trace(test.trace);
        Deliver(*test.target, test.sender->Station(), test.message);
        // A case may name no trace; it is then judged by the unchanged description and events
        // alone.
        if (*test.trace != '\0')
        {
            EXPECT_EQ(trace.Size(), 1u) << test.name;
        }
        EXPECT_EQ(Info(*test.target), before) << test.name;
        EXPECT_EQ(events.entries.size(), eventsBefore) << test.name;
    }
    // The match runs on afterwards to show that the bad messages left no machine stuck or out of
    // step.
    Run(500);
    EXPECT_TRUE(Settled(*host));
}

// Acknowledgements count for the station the session names as the sender; an unknown sender
// changes nothing.
TEST_F(MatchInternalTest, AnAcknowledgementCountsForItsSendingStation)
{
    SetUpMatch();
    Net::MatchInfoAck ack;
    // Body and sender disagree on purpose. The host must go by the sender, or one station could
    // acknowledge for another.
    ack.stationID = second->Station();  // the body names another station
    ack.changeNumber = 77;
    Deliver(*host, first->Station(), Bodies::BuildMatchInfoAck(ack));
    Net::StationInfo station;
    ASSERT_TRUE(host->match->GetStation(first->Station(), station));
    // The number is stored as it came, although 77 is not the host's current change.
    EXPECT_EQ(station.ackedChangeNumber, 77);
    ASSERT_TRUE(host->match->GetStation(second->Station(), station));
    EXPECT_EQ(station.ackedChangeNumber, Info(*host).changeNumber);
    const auto acks = events.Of(IndexOf(*host), Net::kMatchEventMatchInfoAck);
    ASSERT_FALSE(acks.empty());
    EXPECT_EQ(acks.back().station, first->Station());

    const Net::MatchInfo before = Info(*host);
    const size_t eventsBefore = events.entries.size();
    testsupport::TraceCapture trace("Unknown Station");
    // No station has the id 0x77. The body still names the second joiner, and it is the body's
    // station that the trace prints, while the sender decides that the acknowledgement is dropped.
    Deliver(*host, 0x77, Bodies::BuildMatchInfoAck(ack));
    char expected[96];
    std::snprintf(expected, sizeof(expected),
                  "Unknown Station [00000000:%08x] acknowledged matchinfo change #77",
                  static_cast<uint32_t>(second->Station()));
    EXPECT_EQ(trace.Matching(expected).size(), 1u);
    EXPECT_EQ(Info(*host), before);
    EXPECT_EQ(events.entries.size(), eventsBefore);
}

// Requests a client makes reach the host, which grants them and distributes the result.
TEST_F(MatchInternalTest, ReadyChatAndFrameTimeTravelThroughTheHost)
{
    SetUpMatch();
    // The first joiner's call has to travel to the host as a request, while the host's call for
    // its own player needs no message. Both results return in the same description.
    first->match->SetPlayerReady(kFirstUser, true);
    host->match->SetPlayerReady(kHostUser, true);
    second->match->ReportTimePerFrame(40);
    second->match->SendChatToAll(3, u"gl hf");
    ASSERT_TRUE(RunUntil(
        [&]
        {
            // Settled alone could be true before the requests have reached the host, so the
            // awaited values are part of the condition. The seat is checked before it is used as
            // an index.
            return Settled(*host) && SlotOf(*second, kFirstUser) >= 0 &&
                   Info(*second).slots[SlotOf(*second, kFirstUser)].isReady &&
                   Info(*second).slots[SlotOf(*second, kSecondUser)].timePerFrameMS == 40;
        }));
    EXPECT_TRUE(Info(*first).slots[SlotOf(*first, kHostUser)].isReady);
    EXPECT_FALSE(Info(*first).slots[SlotOf(*first, kSecondUser)].isReady);
    Net::StationInfo station;
    ASSERT_TRUE(host->match->GetStation(second->Station(), station));
    // The frame time is kept twice, on the sender's station and on the slot of its player; the
    // wait above saw the slot's copy.
    EXPECT_EQ(station.timePerFrameMS, 40);
    for (Machine* machine : {host, first})
    {
        // The recorder files chat events under 100 plus their kind, which keeps them apart from
        // the match events' types.
        const auto lines = events.Of(IndexOf(*machine), 100 + Net::kChatEventSessionMessage);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, u"gl hf");
        EXPECT_EQ(lines[0].user, kSecondUser);
    }

    // In game, ready requests are refused.
    host->match->SetMatchState(Net::MatchInterface::kStateInGame);
    // The clients must hold the new state before the next request goes out, so that it meets a
    // match that is in game everywhere.
    ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
    testsupport::TraceCapture refused("Rejected PlayerReadyRequest, state is not MS_Setup");
    first->match->SetPlayerReady(kFirstUser, false);
    // A refusal brings no new description to wait for, so the test runs a fixed time and then
    // looks at what stayed the same.
    Run(500);
    EXPECT_EQ(refused.Size(), 1u);
    EXPECT_TRUE(Info(*host).slots[SlotOf(*host, kFirstUser)].isReady);
}

// The match state: a second identical change only traces; only an online match tells the
// service, and every client follows.
TEST_F(MatchInternalTest, SetMatchStateTellsTheServiceOnlyForAnOnlineMatch)
{
    struct Case
    {
        uint32_t serviceType;
        size_t serviceCalls;
        const char* trace;
    };
    // Service type 1 is the local network and expects no call to the service; type 0 is online and
    // expects exactly one, although the state is set twice.
    for (const Case& test :
         {Case{1, 0, "not an online game, no server call necessary"},
          Case{0, 1, "MatchInternal::SetMatchState - state 1 - updating server"}})
    {
        // The machines of the previous pass must go first, since SetUpMatch adds three new ones to
        // the same list. On the first pass there is nothing to clear.
        machines.clear();
        SetUpMatch(4, test.serviceType);
        testsupport::TraceCapture trace("MatchInternal::SetMatchState - state 1");
        host->match->SetMatchState(Net::MatchInterface::kStateInGame);
        // The number is read after the first change, so the comparison shows that the identical
        // second call commits nothing.
        const int32_t change = Info(*host).changeNumber;
        host->match->SetMatchState(Net::MatchInterface::kStateInGame);
        EXPECT_EQ(Info(*host).changeNumber, change);
        EXPECT_EQ(trace.Lines(),
                  (Lines{std::string("MatchInternal::SetMatchState - state 1 ") +
                             (test.serviceType == 0 ? "- updating server"
                                                    : "not an online game, no server call "
                                                      "necessary"),
                         "MatchInternal::SetMatchState - state 1 unchanged ignoring"}))
            << test.serviceType;
        EXPECT_EQ(host->platform.stateUpdates.size(), test.serviceCalls) << test.trace;
        ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
        EXPECT_EQ(Info(*first).matchState, 1u);
        // A client of an online match publishes the start too.
        EXPECT_EQ(first->platform.stateUpdates.size(), test.serviceCalls) << test.trace;
        // Back to the set-up.
        EXPECT_TRUE(host->match->ReturnToSetup());
        // The state is awaited together with Settled, so the wait holds even if the host raises
        // its change number later than the call.
        ASSERT_TRUE(RunUntil([&] { return Settled(*host) && Info(*second).matchState == 0u; }));
        EXPECT_TRUE(Info(*second).isJoinable);
    }
}

// Only the host kicks, and only another station of the match.
TEST_F(MatchInternalTest, KickStationOnAClientOnlyTraces)
{
    SetUpMatch();
    struct Case
    {
        Machine* kicker;
        uint64_t station;
        std::string trace;
    };
    char unknown[64];
    // The three refusals print the station differently: the two on the host in decimal, so 0x55
    // appears as [0:85], and the client's as two hex halves. The expected texts are built to match
    // each form.
    std::snprintf(unknown, sizeof(unknown), "Ignoring attempt to kick unknown station [0:%u]",
                  0x55u);
    char local[64];
    std::snprintf(local, sizeof(local), "Ignoring attempt to kick local station [0:%u]",
                  static_cast<uint32_t>(host->Station()));
    char client[80];
    std::snprintf(client, sizeof(client),
                  "Ignoring attempt by non-host to kick station [00000000:%08x]",
                  static_cast<uint32_t>(second->Station()));
    const std::vector<Case> cases = {
        {first, second->Station(), client},
        {host, 0x55, unknown},
        {host, host->Station(), local},
    };
    for (const Case& test : cases)
    {
        testsupport::TraceCapture trace("Ignoring attempt");
        test.kicker->match->KickStation(test.station, 4, "go");
        EXPECT_EQ(trace.Lines(), Lines{test.trace});
    }
    // A kick would take some time to show, so the match runs for a second before the test
    // concludes that all three stations are still there.
    Run(1000);
    EXPECT_EQ(Info(*host).stations.size(), 3u);
    EXPECT_TRUE(events.Of(IndexOf(*host), Net::kMatchEventRemovePlayer).empty());
}

// Why a player left reaches every machine: a kick with its code, a lost seat, a leave.
TEST_F(MatchInternalTest, EveryMachineRecordsWhyAPlayerLeft)
{
    struct Case
    {
        const char* name;
        int32_t reasonKind;
        uint32_t reasonCode;
    };
    const std::vector<Case> cases = {
        {"kicked with code 7", Net::DepartedPlayerInfo::kReasonKicked, 7},
        {"no free slot", Net::DepartedPlayerInfo::kReasonNoSlot, 109},
        // The session gives a leaver's host its own reason for a dropout.
        {"left", Net::DepartedPlayerInfo::kReasonLeft, Net::SessionReason::kSession},
    };
    for (const Case& test : cases)
    {
        machines.clear();
        // The new machines reuse indexes 0 to 2. Without this the removals of the previous case
        // would be counted with those of the next one.
        events.entries.clear();
        SetUpMatch();
        const uint16_t leaving = static_cast<uint16_t>(second->Station());
        if (test.reasonKind == Net::DepartedPlayerInfo::kReasonKicked)
        {
            host->match->KickStation(leaving, 7, "bye");
        }
        else if (test.reasonKind == Net::DepartedPlayerInfo::kReasonNoSlot)
        {
            // This goes past the match, straight to the session, with code 109. The match must
            // derive the reason "no slot" from the code alone, where KickStation above leads to
            // the reason "kicked".
            host->Session().KickOut(leaving, {109, "no seat"});
        }
        else
        {
            second->match->DisconnectAsync();
        }
        // Both remaining machines must have dropped the station. Settled skips the second joiner
        // once it is no longer connected, so the leaver does not hold up the wait.
        ASSERT_TRUE(RunUntil(
            [&]
            {
                return Info(*host).stations.size() == 2u && Info(*first).stations.size() == 2u &&
                       Settled(*host);
            }))
            << test.name;
        // The extra time would bring out a second removal event, so the count of one below means
        // that each departure is reported once.
        Run(500);
        for (Machine* machine : {host, first})
        {
            const auto removed = events.Of(IndexOf(*machine), Net::kMatchEventRemovePlayer);
            ASSERT_EQ(removed.size(), 1u) << test.name << " on " << IndexOf(*machine);
            EXPECT_EQ(removed[0].user, kSecondUser) << test.name;
            EXPECT_EQ(removed[0].reasonKind, test.reasonKind) << test.name;
            EXPECT_EQ(removed[0].reasonCode, test.reasonCode) << test.name;
            EXPECT_EQ(SlotOf(*machine, kSecondUser), -1) << test.name;
        }
        // Departures travel once.
        EXPECT_TRUE(Info(*host).departures.empty()) << test.name;
        EXPECT_TRUE(Info(*first).departures.empty()) << test.name;
    }
}

// Leaving when nothing is connected finishes at once; a connected client leaves for good.
TEST_F(MatchInternalTest, DisconnectAsyncWhenIdleFinishesAtOnce)
{
    Machine& idle = AddMachine(kHostUser);
    EXPECT_TRUE(idle.match->IsIdle());
    testsupport::TraceCapture trace("Disconnect process");
    idle.match->DisconnectAsync();
    // The match counts as disconnecting from the call itself, before the job has had a step.
    EXPECT_TRUE(idle.match->IsDisconnecting());
    // Only the jobs are stepped, without moving the clock or the session; with nothing connected,
    // one step is enough to finish.
    idle.jobs.Step(false);
    EXPECT_EQ(trace.Lines(), Lines{"Disconnect process - nothing to do"});
    EXPECT_TRUE(idle.match->IsIdle());
    EXPECT_FALSE(idle.match->IsDisconnecting());

    // Two at once: the second sees the first running.
    idle.match->DisconnectAsync();
    idle.match->DisconnectAsync();
    idle.jobs.Step(false);
    // The capture still holds the line of the first disconnect, so this counts one text instead of
    // comparing the whole list.
    EXPECT_EQ(trace.Count("Disconnect process already running"), 1u);
}

TEST_F(MatchInternalTest, DisconnectAsyncLeavesTheMatchAndReportsTheLeave)
{
    // Service type 0 makes this an online match, so leaving also involves the platform, whose
    // count of leaves is checked below.
    SetUpMatch(4, 0);
    first->match->OnJoinAdvertisementSuccess();
    first->match->DisconnectAsync();
    ASSERT_TRUE(RunUntil([&] { return first->match->IsIdle(); }));
    EXPECT_EQ(first->match->GetMatchInfo(), nullptr);
    EXPECT_TRUE(first->match->GetPeers().empty());
    EXPECT_EQ(first->platform.leaves, 1);
    // The departed client must not remain in the host's description, and the client that stays
    // must hold the shortened one.
    ASSERT_TRUE(RunUntil([&] { return Info(*host).stations.size() == 2u && Settled(*host); }));
}

// Fewer slots: a player whose slot went is seated elsewhere before the new description goes.
TEST_F(MatchInternalTest, SetMaxPlayersLowerSeatsPlayersBeforeTheDescription)
{
    SetUpMatch(5);
    // The second joiner sits in the last slot.
    std::vector<Net::MatchSlotInfo>& slots = host->match->GetMatchInfo()->slots;
    const int from = SlotOf(*host, kSecondUser);
    ASSERT_GE(from, 0);
    // User id and name are exchanged instead of whole slots, because slotIndex has to stay with
    // its place; SlotOf would otherwise report the old position. If the player already sits in
    // slot 4, the swap changes nothing.
    std::swap(slots[static_cast<size_t>(from)].userID, slots[4].userID);
    std::swap(slots[static_cast<size_t>(from)].name, slots[4].name);
    // The edit above went directly into the description and raised no change number, so the new
    // seating has to be committed before the clients can see it.
    host->match->UpdateMatchInfo();
    ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
    ASSERT_EQ(SlotOf(*first, kSecondUser), 4);

    const int32_t change = Info(*host).changeNumber;
    testsupport::TraceCapture accepted("Accepted matchInfo updated ");
    host->match->SetMaxPlayers(4);
    // Moving the player and dropping the slot make one change together. Two changes would let the
    // clients see a description in which the player has no seat.
    EXPECT_EQ(Info(*host).changeNumber, change + 1);
    ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
    EXPECT_EQ(accepted.Size(), 2u);
    for (Machine* machine : {host, first, second})
    {
        EXPECT_EQ(Info(*machine).slots.size(), 4u);
        EXPECT_EQ(Info(*machine).maxPlayerCount, 4u);
        const int seat = SlotOf(*machine, kSecondUser);
        EXPECT_GE(seat, 0);
        EXPECT_LT(seat, 4);
    }
    // A new seat must not look like a departure to the other machines.
    EXPECT_TRUE(events.Of(IndexOf(*first), Net::kMatchEventRemovePlayer).empty());
}

// Flushing a host's peers removes all three and the description with the last.
TEST_F(MatchInternalTest, PeerRemoveAllRemovesEveryPeerAndTheDescription)
{
    SetUpMatch();
    // The host's own peer is among the three, so flushing the list also removes the local player.
    ASSERT_EQ(host->match->GetPeers().size(), 3u);
    testsupport::TraceCapture trace("Destroyed Matchinfo");
    host->match->PeerRemoveAll();
    EXPECT_TRUE(host->match->GetPeers().empty());
    EXPECT_EQ(host->match->GetMatchInfo(), nullptr);
    // One line for three removed peers: the description goes once, with the last of them, and not
    // once for each.
    EXPECT_EQ(trace.Size(), 1u);
    // Every player goes, the host's own included, each once.
    std::vector<uint64_t> removed;
    for (const auto& entry : events.Of(IndexOf(*host), Net::kMatchEventRemovePlayer))
    {
        removed.push_back(entry.user);
    }
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<uint64_t>{kHostUser, kFirstUser, kSecondUser}));
    EXPECT_TRUE(host->match->IsIdle());
}

// The host drops: each client removes the host's station itself before the migration event;
// the new host takes over the description and the other client follows it.
TEST_F(MatchInternalTest, TheMatchMovesToTheNewHostWhenTheHostDrops)
{
    SetUpMatch();
    // A paused machine is skipped by Step, and the hub silences its socket, so the host disappears
    // without a goodbye and the clients have to notice by themselves.
    host->paused = true;
    hub.SetSilent(host->transport.GetSocket(), true);
    // 15 seconds of virtual time are 750 steps of 20 ms. The time has to cover both the loss of
    // the host and the move to a new one.
    Run(15'000);
    ASSERT_TRUE(first->Session().IsHost() || second->Session().IsHost());
    // Either client may become the host, so the test looks up the role instead of assuming one.
    Machine& newHost = first->Session().IsHost() ? *first : *second;
    Machine& client = &newHost == first ? *second : *first;
    for (Machine* machine : {first, second})
    {
        const int index = IndexOf(*machine);
        int removedAt = -1;
        int migratedAt = -1;
        // One recorder takes the events of all machines in the order they happen, so positions in
        // its list can be compared. The first event of each kind counts.
        for (size_t at = 0; at < events.entries.size(); ++at)
        {
            const auto& entry = events.entries[at];
            if (entry.machine != index)
            {
                continue;
            }
            if (entry.type == Net::kMatchEventRemovePlayer && entry.user == kHostUser &&
                removedAt < 0)
            {
                removedAt = static_cast<int>(at);
            }
            if (entry.type == Net::kMatchEventHostMigration && migratedAt < 0)
            {
                migratedAt = static_cast<int>(at);
                EXPECT_EQ(entry.station, newHost.Station());
            }
        }
        EXPECT_GE(removedAt, 0) << index;
        // This also fails when there was no migration event, because its position then stays at
        // -1.
        EXPECT_GT(migratedAt, removedAt) << index;
    }
    EXPECT_TRUE(newHost.match->IsHost());
    EXPECT_EQ(Info(newHost).hostUserID, newHost.user);
    EXPECT_EQ(Info(newHost).url, newHost.Address());
    EXPECT_EQ(Info(newHost).stations.size(), 2u);

    // Distribution goes on from the new host, and the client takes its descriptions.
    newHost.match->SetMapName(u"After");
    // The wait is for the client's copy of the name, which shows that it accepts descriptions from
    // a station it had known as a fellow client.
    ASSERT_TRUE(RunUntil([&] { return Info(client).mapName == u"After"; }));
    // Time for the client's acknowledgement to return; it is checked at the new host below.
    Run(500);
    EXPECT_EQ(Info(client).changeNumber, Info(newHost).changeNumber);
    EXPECT_EQ(Info(client).url, newHost.Address());
    Net::StationInfo station;
    ASSERT_TRUE(newHost.match->GetStation(client.Station(), station));
    EXPECT_EQ(station.ackedChangeNumber, Info(newHost).changeNumber);
}
}  // namespace

namespace
{
// The transport's last disconnection reason, as the match reports it.
TEST_F(MatchInternalTest, TheLastDisconnectReasonMapsTheTransportsCode)
{
    Machine& machine = AddMachine(kHostUser);
    // The start value of -1 shows that the function writes 0 even when it returns false.
    int32_t code = -1;
    EXPECT_FALSE(machine.match->GetLastDisconnectReason(code));
    EXPECT_EQ(code, 0);
    struct Case
    {
        int32_t transport;
        int32_t reported;
    };
    // The transport's codes 3, 4 and 5 are reported as 1, 2 and 3. Their neighbours 2 and 6 give 0
    // and false, and because they follow a mapped code they also show that no earlier result is
    // kept.
    for (const Case& test : {Case{3, 1}, Case{4, 2}, Case{5, 3}, Case{2, 0}, Case{6, 0}})
    {
        machine.transport.SetPeerDisconnectionReason(test.transport, "reason");
        EXPECT_EQ(machine.match->GetLastDisconnectReason(code), test.reported != 0)
            << test.transport;
        EXPECT_EQ(code, test.reported) << test.transport;
    }
}

// An invitation is valid for the current match, its exact password and a user not yet in it.
TEST_F(MatchInternalTest, AnInvitationIsValidOnlyForTheCurrentMatch)
{
    SetUpMatch();
    // Id and password are set in the host's own description without a commit. The invitation is
    // checked on this same machine, so the clients need not know them.
    Net::MatchInfo* info = host->match->GetMatchInfo();
    info->matchID = 4242;
    info->password = u"Secret";
    struct Case
    {
        const char* name;
        uint64_t matchID;
        uint64_t user;
        std::u16string password;
        bool valid;
    };
    // The first case is valid, and each of the others differs from it in one value, so each
    // refusal has a single cause.
    const std::vector<Case> cases = {
        {"the match and its password", 4242, 9001, u"Secret", true},
        {"another match", 4243, 9001, u"Secret", false},
        {"another case", 4242, 9001, u"secret", false},
        {"a longer password", 4242, 9001, u"Secret!", false},
        {"a player of the match", 4242, kFirstUser, u"Secret", false},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(host->match->ValidateMatchInvitation(test.matchID, test.user, test.password),
                  test.valid)
            << test.name;
    }
    // This machine has joined nothing and has no current match, so no id can make an invitation
    // valid.
    Machine& idle = AddMachine(7001);
    EXPECT_FALSE(idle.match->ValidateMatchInvitation(~uint64_t{0}, 9001, u""));
}

// The host removes a station whose peer the session no longer has; an idle machine drops the
// peers it still lists.
TEST_F(MatchInternalTest, TheTickSweepsPeersTheSessionNoLongerHas)
{
    SetUpMatch();
    // The station is written into the description directly and never existed in the session, which
    // is the mismatch the host's tick looks for. Its player gives the removal an event to be found
    // by.
    Net::StationInfo ghost;
    ghost.stationID = 9;
    Net::MatchPlayerInfo player;
    player.userID = 9009;
    player.stationID = 9;
    ghost.players.push_back(player);
    host->match->GetMatchInfo()->stations.push_back(ghost);
    testsupport::TraceCapture dangling("I'm the host and I detected a dangling peer");
    // The direct edit raised no change number, so Settled may be true from the start. The count
    // going from four stations back to three is what is waited for.
    ASSERT_TRUE(RunUntil([&] { return Info(*host).stations.size() == 3u && Settled(*host); }));
    EXPECT_EQ(dangling.Size(), 1u);
    const auto removed = events.Of(IndexOf(*host), Net::kMatchEventRemovePlayer);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].user, 9009u);
    EXPECT_EQ(removed[0].reasonKind, Net::DepartedPlayerInfo::kReasonLeft);

    // The client's session goes without a word: its match drops every peer it lists.
    testsupport::TraceCapture idle("We're in a disconnected state, removing dangling peers");
    // The session is reset without telling the match, so the next tick has to find out by
    // comparing its peers with the session.
    first->Session().Reset({0, "gone"});
    Step();
    // One line covers the whole sweep, although the client listed several peers.
    EXPECT_EQ(idle.Size(), 1u);
    EXPECT_TRUE(first->match->GetPeers().empty());
    EXPECT_EQ(first->match->GetMatchInfo(), nullptr);
}

// Visibility needs a connected session; joinability reaches the lobby on the host and on every
// client that sees it change.
TEST_F(MatchInternalTest, VisibilityAndJoinabilityFollowTheHost)
{
    Machine& early = AddMachine(kHostUser);
    // A description without a connected session: SetVisible has something it could change and must
    // still leave it alone.
    early.match->CreateMatchInfo();
    early.jobs.AddJob(new matchtest::NamedJob("HostAsync"));
    testsupport::TraceCapture trace("SetVisible called while !IsConnected");
    early.match->SetVisible(false);
    EXPECT_EQ(trace.Size(), 1u);
    EXPECT_TRUE(early.match->GetMatchInfo()->isVisible);
    // This destroys the early machine, which uses the same user id as the host. SetUpMatch then
    // starts again at index 0.
    machines.clear();

    SetUpMatch();
    host->match->SetVisible(false);
    host->match->SetJoinable(false);
    ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
    EXPECT_FALSE(Info(*first).isVisible);
    EXPECT_FALSE(Info(*second).isJoinable);
    // The list holds a single false: the lobby was told once, and the change of visibility did not
    // reach it as a joinability call.
    EXPECT_EQ(host->platform.joinable, std::vector<bool>{false});
    EXPECT_EQ(first->platform.joinable, std::vector<bool>{false});
    // The host names players as its user-name cache knows them.
    host->account.GetUserNameCache().Store(kFirstUser, u"Renamed");
    // Changing the options serves to cause a commit; the name from the cache travels with the
    // description that follows.
    host->match->SetOptions("names");
    ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
    Net::MatchPlayerInfo renamed;
    ASSERT_TRUE(second->match->GetPlayer(kFirstUser, renamed));
    EXPECT_EQ(renamed.name, u"Renamed");
    // A client's setters do nothing.
    first->match->SetJoinable(true);
    // Both calls are made on a client, and the host's values are checked after enough time for a
    // message to have arrived.
    first->match->SetMapName(u"Mine");
    Run(300);
    EXPECT_FALSE(Info(*host).isJoinable);
    EXPECT_NE(Info(*host).mapName, u"Mine");
}
}  // namespace

namespace
{
// Leaving while a join still waits for its lobby: nothing is connected, so the disconnect
// finishes at once and cancels the join.
TEST(MatchDisconnectTest, DisconnectAsyncWhileAJoinWaitsCancelsIt)
{
    SteamKit::VirtualDatagramClock clock;
    SteamKit::DatagramHub hub(clock, 29);
    testsupport::HubClock netClock(clock);
    // The installed clock is a global pointer to a local object, so it has to be taken out again
    // before this function ends. The fixture does the same in its destructor.
    Net::NetworkClock::Install(&netClock);
    {
        // The inner block destroys the machine while the clock is still installed, so nothing in
        // its teardown runs without one.
        advertisementtest::AdvMachine machine(hub, 5);
        // Far more steps than the test makes, so the lobby's answer cannot arrive and the join is
        // still waiting when the disconnect comes.
        machine.platform.joinSteps = 1000;
        Net::AdvertisementInfo advertisement;
        advertisement.serviceType = Net::AdvertisementInfo::kServiceLobby;
        advertisement.url = "lan://lobby";
        advertisement.matchID = 5;
        machine.ads.Join(advertisement);
        for (int step = 0; step < 5; ++step)
        {
            clock.Advance(20);
            machine.Step();
        }
        ASSERT_TRUE(machine.ads.IsJoinRunning());
        // The match already counts as connecting while the join waits for its lobby, before there
        // is any session to leave.
        EXPECT_TRUE(machine.match->IsConnecting());

        testsupport::TraceCapture trace("Disconnect process");
        machine.match->DisconnectAsync();
        // At most five steps, ending as soon as the join has stopped. The check below fails if it
        // is still running then.
        for (int step = 0; step < 5 && machine.ads.IsJoinRunning(); ++step)
        {
            clock.Advance(20);
            machine.Step();
        }
        EXPECT_EQ(trace.Lines(), Lines{"Disconnect process - nothing to do"});
        EXPECT_FALSE(machine.ads.IsJoinRunning());
        // A cancelled join still gives its listener exactly one result, a failure, so nobody waits
        // for an answer that never comes.
        ASSERT_EQ(machine.heard.joins.size(), 1u);
        EXPECT_FALSE(machine.heard.joins[0].succeeded);
        EXPECT_TRUE(machine.match->IsIdle());
    }
    Net::NetworkClock::Install(nullptr);
}
}  // namespace

namespace
{
// The set-up's slot updates: the host publishes a drawn race and hero, and clears a slot's
// choices; a client's calls change nothing.
TEST_F(MatchInternalTest, TheHostPublishesDrawnRacesAndResetsSlots)
{
    SetUpMatch();
    const int seat = SlotOf(*host, kFirstUser);
    ASSERT_GE(seat, 0);
    // The client's values differ from the host's, so the result tells whose call counted.
    first->match->SetSlotRandomRaceAndHero(seat, 3, 4);
    host->match->SetSlotRandomRaceAndHero(seat, 2, 5);
    // There is no slot 99; the call must be ignored instead of reaching past the list.
    host->match->SetSlotRandomRaceAndHero(99, 2, 5);
    ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
    // The result is read on the second joiner, who made none of the calls, so the values must have
    // come with the host's description.
    EXPECT_EQ(Info(*second).slots[static_cast<size_t>(seat)].raceID, 2);
    EXPECT_EQ(Info(*second).slots[static_cast<size_t>(seat)].factionID, 5);

    first->match->ResetSlot(seat);
    Run(300);
    EXPECT_EQ(Info(*host).slots[static_cast<size_t>(seat)].raceID, 2);
    host->match->ResetSlot(seat);
    ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
    const Net::MatchSlotInfo& slot = Info(*first).slots[static_cast<size_t>(seat)];
    // A reset clears the choices to their "none" values, kNoRace and 255, but the player keeps his
    // seat.
    EXPECT_EQ(slot.raceID, Net::kNoRace);
    EXPECT_EQ(slot.factionID, 255);
    EXPECT_EQ(slot.teamID, 255);
    EXPECT_EQ(slot.userID, kFirstUser);
}
}  // namespace

namespace
{
// The host leaves of its own accord: the others go on under a new host.
TEST_F(MatchInternalTest, TheMatchGoesOnWhenTheHostLeaves)
{
    SetUpMatch();
    // Unlike a dropped host, this one keeps being stepped, so it can announce its departure and
    // the others learn the reason.
    host->match->DisconnectAsync();
    ASSERT_TRUE(
        RunUntil([&] { return first->Session().IsHost() || second->Session().IsHost(); }, 30'000));
    Machine& newHost = first->Session().IsHost() ? *first : *second;
    Machine& client = &newHost == first ? *second : *first;
    // The new host is the one to compare with. The old host is skipped by Settled as soon as it is
    // no longer connected.
    ASSERT_TRUE(RunUntil([&] { return Info(newHost).stations.size() == 2u && Settled(newHost); }));
    ASSERT_TRUE(RunUntil([&] { return host->match->IsIdle(); }));
    EXPECT_EQ(host->match->GetMatchInfo(), nullptr);
    EXPECT_EQ(Info(client).stations.size(), 2u);
    EXPECT_EQ(Info(client).hostUserID, newHost.user);
    for (Machine* machine : {first, second})
    {
        const auto removed = events.Of(IndexOf(*machine), Net::kMatchEventRemovePlayer);
        // One removal for each remaining machine: the host's announced leave and the migration
        // must not both report him.
        ASSERT_EQ(removed.size(), 1u) << IndexOf(*machine);
        EXPECT_EQ(removed[0].user, kHostUser);
        // The leaver's own reason, recorded before the migration is told.
        EXPECT_EQ(removed[0].reasonKind, Net::DepartedPlayerInfo::kReasonLeft);
        EXPECT_EQ(removed[0].reasonCode, 999u);
        EXPECT_EQ(events.Of(IndexOf(*machine), Net::kMatchEventHostMigration).size(), 1u);
    }
}
}  // namespace

namespace
{
// A platform job over the description lets go of it when the description goes.
TEST_F(MatchInternalTest, TheDescriptionsPlatformJobsLetGoOfItWhenItGoes)
{
    SetUpMatch(4, 0);
    // The platform's jobs now stay unfinished, so the state update is still running when the
    // description is taken away.
    host->platform.finishJobs = false;
    host->match->SetMatchState(Net::MatchInterface::kStateInGame);
    Run(200);
    Net::AsyncJobDriver::JobList jobs;
    host->jobs.CollectJobs(jobs, "OnlineUpdateStateAsync");
    // The job is found by its name, and the cast below relies on that name belonging to a
    // StateUpdateJob.
    ASSERT_EQ(jobs.size(), 1u);
    // The job has read the state from the live description, so it does depend on the object that
    // is about to go.
    EXPECT_EQ(static_cast<matchtest::StateUpdateJob*>(jobs[0].job)->seenState, 1u);
    host->match->PeerRemoveAll();
    EXPECT_EQ(host->match->GetMatchInfo(), nullptr);
    // The job's next step finds itself cancelled and finishes without the description.
    host->jobs.Step(false);
    // The list still holds the entry collected before, which must not be taken for a job that is
    // still running.
    jobs.clear();
    host->jobs.CollectJobs(jobs, "OnlineUpdateStateAsync");
    EXPECT_TRUE(jobs.empty());
}
}  // namespace
