// The host's seating over real sessions on the datagram hub: slot requests and swaps with their
// answers, slot changes, the team a new player gets, players who lose their seat, the admission
// of joiners and the seats a group leader holds; and what a hostile station cannot do with a
// forged swap reply or join data that names another station.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/network/core/advertisementcaches.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/statscaches.h"
#include "shared/network/interfaces/matchfixture.h"
#include "shared/network/internal/interfaces/joinvalidation.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchmessagebodies.h"
#include "shared/network/internal/interfaces/moveslotbehavior.h"
#include "support/tracecapture.h"

namespace
{
using matchtest::Machine;
namespace Bodies = Net::MatchMessageBodies;

constexpr uint64_t kHostUser = 1001;
constexpr uint64_t kFirstUser = 2002;
constexpr uint64_t kSecondUser = 3003;
constexpr uint32_t kAccept = 1;
constexpr uint32_t kReject = 2;

// The join data of a machine with one player per user.
Net::PeerAddInfo JoinDataOf(const std::vector<uint64_t>& users)
{
    Net::PeerAddInfo info;
    for (uint64_t user : users)
    {
        Net::MatchPlayerInfo player;
        player.userID = user;
        player.name = u"p" + std::u16string(1, static_cast<char16_t>(u'0' + user % 10));
        info.station.players.push_back(player);
    }
    return info;
}

constexpr uint8_t kMovedRace = 7;

int SlotOfIn(const Net::MatchInfo& info, uint64_t user)
{
    for (const Net::MatchSlotInfo& slot : info.slots)
    {
        if (slot.userID == user)
        {
            return slot.slotIndex;
        }
    }
    return -1;
}

// Records what moved players were given; a moved player asks for race 7.
class RecordingMove final : public Net::MoveSlotBehavior
{
public:
    struct Call
    {
        int32_t slot;
        uint64_t user;
        int32_t previous;
    };
    explicit RecordingMove(std::vector<Call>& calls) : m_calls(calls) {}
    void Move(int32_t slot, Net::MatchPlayerInfo& player,
              const Net::MatchSlotInfo& previous) override
    {
        m_calls.push_back({slot, player.userID, previous.slotIndex});
        player.requestedRaceID = kMovedRace;
    }

private:
    std::vector<Call>& m_calls;
};

class MatchSeatingTest : public matchtest::MatchFixture
{
protected:
    // A host, then each joiner, all holding the same description.
    void SetUpMatch(uint32_t slots, const std::vector<uint64_t>& joiners)
    {
        host = &AddMachine(kHostUser);
        Host(*host, slots);
        for (uint64_t user : joiners)
        {
            Machine& joiner = AddMachine(user);
            Join(*host, {&joiner});
            clients.push_back(&joiner);
        }
        ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
    }
    // Connects `joiner` with its own join data; true once the host's session decided.
    bool StartJoinWith(Machine& joiner, const Net::PeerAddInfo& data)
    {
        joiner.match->CreateMatchInfo();
        joiner.connectDone = false;
        joiner.jobs.AddJob(new matchtest::NamedJob("JoinAsync", &joiner.connectDone));
        std::vector<uint8_t> bytes;
        return Net::JoinValidation::Encode(data, bytes) &&
               joiner.Session().Connect(host->Address(), 0, bytes);
    }
    const Net::MatchInfo& Info(const Machine& machine) const
    {
        return *machine.match->GetMatchInfo();
    }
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
    // The seat of each user, the same on every machine still in the match; -2 when machines
    // disagree.
    std::vector<int> Seats(const std::vector<uint64_t>& users) const
    {
        std::vector<int> seats;
        for (uint64_t user : users)
        {
            int seat = SlotOf(*host, user);
            for (const Machine* client : clients)
            {
                if (client->match->IsConnected() && SlotOf(*client, user) != seat)
                {
                    seat = -2;
                }
            }
            seats.push_back(seat);
        }
        return seats;
    }
    size_t EventCount(const Machine& machine, int32_t type) const
    {
        return events.Of(IndexOf(machine), type).size();
    }

    Machine* host = nullptr;
    std::vector<Machine*> clients;
};

// A duplicate request makes one swap request; the occupant's answer swaps both players on every
// machine or leaves them, and the requester hears the answer either way.
TEST_F(MatchSeatingTest, ADuplicateSwapRequestIsAskedOnceAndTheAnswerDecides)
{
    for (const uint32_t reply : {kAccept, kReject})
    {
        SCOPED_TRACE(reply);
        machines.clear();
        clients.clear();
        events.entries.clear();
        SetUpMatch(4, {kFirstUser, kSecondUser});
        Machine& first = *clients[0];
        Machine& second = *clients[1];
        ASSERT_EQ(Seats({kHostUser, kFirstUser, kSecondUser}), (std::vector<int>{0, 1, 2}));

        testsupport::TraceCapture duplicate("Ignoring duplicate swap request");
        first.match->RequestSlot(kFirstUser, 2, 255, 255, 255, {});
        first.match->RequestSlot(kFirstUser, 2, 255, 255, 255, {});
        ASSERT_TRUE(RunUntil([&] { return EventCount(second, Net::kMatchEventSwapSlotRequest); }));
        Run(300);
        EXPECT_EQ(duplicate.Count(), 1u);
        ASSERT_EQ(host->match->GetSwapRequests().size(), 1u);
        EXPECT_EQ(EventCount(second, Net::kMatchEventSwapSlotRequest), 1u);
        EXPECT_EQ(Seats({kFirstUser, kSecondUser}), (std::vector<int>{1, 2}));  // not yet

        second.match->ReplySwapSlot(host->match->GetSwapRequests()[0].requestID, reply);
        ASSERT_TRUE(RunUntil([&] { return EventCount(first, Net::kMatchEventSwapSlotReply); }));
        ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
        Run(200);
        EXPECT_EQ(Seats({kHostUser, kFirstUser, kSecondUser}),
                  reply == kAccept ? (std::vector<int>{0, 2, 1}) : (std::vector<int>{0, 1, 2}));
        EXPECT_TRUE(host->match->GetSwapRequests().empty());
        EXPECT_EQ(EventCount(first, Net::kMatchEventSwapSlotReply), 1u);
    }
}

// A request for an empty usable slot moves the player at once and frees his old slot; a swap
// whose occupant the host has moved since fails and changes nothing more.
TEST_F(MatchSeatingTest, ASwapFailsWhenTheTargetHasMoved)
{
    SetUpMatch(5, {kFirstUser, kSecondUser});
    Machine& first = *clients[0];
    Machine& second = *clients[1];
    first.match->RequestSlot(kFirstUser, 4, 255, 255, 255, {});
    ASSERT_TRUE(RunUntil([&] { return Seats({kFirstUser})[0] == 4; }));
    EXPECT_EQ(Info(*host).slots[1].userID, 0u);

    first.match->RequestSlot(kFirstUser, 2, 255, 255, 255, {});
    ASSERT_TRUE(RunUntil([&] { return EventCount(second, Net::kMatchEventSwapSlotRequest); }));
    const uint32_t id = host->match->GetSwapRequests().at(0).requestID;
    ASSERT_TRUE(host->match->SwapSlots(2, 3));  // the occupant moves on
    ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));

    testsupport::TraceCapture failed("Cant swap source = ");
    second.match->ReplySwapSlot(id, kAccept);
    ASSERT_TRUE(RunUntil([&] { return failed.Count() > 0; }));
    ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
    EXPECT_EQ(failed.Count("- target has moved"), 1u);
    EXPECT_EQ(failed.Count(), 1u);
    EXPECT_EQ(Seats({kHostUser, kFirstUser, kSecondUser}), (std::vector<int>{0, 4, 3}));
    EXPECT_TRUE(host->match->GetSwapRequests().empty());
}

// Forged swap replies: only the asked player's station answers on the host, and only the host
// answers the requester; a station asks for slots for its own players only.
TEST_F(MatchSeatingTest, AForgedSwapReplyChangesNothing)
{
    SetUpMatch(4, {kFirstUser, kSecondUser});
    Machine& first = *clients[0];
    Machine& second = *clients[1];
    first.match->RequestSlot(kFirstUser, 2, 255, 255, 255, {});
    ASSERT_TRUE(RunUntil([&] { return EventCount(second, Net::kMatchEventSwapSlotRequest); }));
    const Net::SwapSlotRequest request = host->match->GetSwapRequests().at(0);

    Net::SwapSlotReplyToHost accept;
    accept.requestID = request.requestID;
    accept.reply = 1;
    Net::PlayerSlotRequest moveFirstRequest;
    moveFirstRequest.userID = kFirstUser;
    moveFirstRequest.slot = 3;
    const std::vector<uint8_t> moveFirst = Bodies::BuildPlayerSlotRequest(moveFirstRequest);
    std::vector<uint8_t> cut = Bodies::BuildSwapSlotReplyToHost(accept);
    cut.resize(7);
    Net::SwapSlotReplyToPlayer answer;
    answer.requestID = request.requestID;
    answer.reply = 1;
    answer.request = request;
    const struct
    {
        const char* what;
        Machine* to;
        Machine* from;
        std::vector<uint8_t> message;
        const char* trace;
    } cases[] = {
        {"the requester answers for the occupant", host, &first,
         Bodies::BuildSwapSlotReplyToHost(accept), "not the target's station"},
        {"the host answers for the occupant", host, host, Bodies::BuildSwapSlotReplyToHost(accept),
         "claims to come from ourself"},
        {"an unknown request", host, &second,
         Bodies::BuildSwapSlotReplyToHost(
             [&]
             {
                 Net::SwapSlotReplyToHost other = accept;
                 other.requestID += 40;
                 return other;
             }()),
         "no such request"},
        {"a client answers the requester", &first, &second,
         Bodies::BuildSwapSlotReplyToPlayer(answer), "from bogus host"},
        {"a cut reply", host, &second, cut, "corrupt OnMMT_PlayerSwapSlotReply_To_Host rejected"},
        {"a slot request for another station's player", host, &second, moveFirst,
         "Rejecting PlayerSlotRequest for a player of station"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::TraceCapture traces;
        const int32_t change = Info(*host).changeNumber;
        Deliver(*c.to, c.from->Station(), c.message);
        Run(200);
        EXPECT_EQ(traces.Count(c.trace), 1u);
        EXPECT_EQ(Seats({kFirstUser, kSecondUser}), (std::vector<int>{1, 2}));
        EXPECT_EQ(Info(*host).changeNumber, change);
        EXPECT_EQ(host->match->GetSwapRequests().size(), 1u);
        EXPECT_EQ(EventCount(first, Net::kMatchEventSwapSlotReply), 0u);
    }
    // The occupant's own answer still counts.
    second.match->ReplySwapSlot(request.requestID, kAccept);
    ASSERT_TRUE(RunUntil([&] { return Seats({kFirstUser})[0] == 2; }));
}

// The host's slot changes, in order: each returns the slot's resulting status; the last open
// slot cannot close; a client changes nothing.
TEST_F(MatchSeatingTest, SetSlotReturnsTheResultingStatusAndKeepsOneSlotOpen)
{
    SetUpMatch(2, {});
    const std::vector<uint8_t> meta = {9, 9};
    const struct
    {
        const char* what;
        int32_t slot;
        int32_t status;
        int32_t result;
    } cases[] = {
        {"close the empty slot", 1, Net::kSlotClosed, Net::kSlotClosed},
        {"close the last open slot", 0, Net::kSlotClosed, Net::kSlotPlayer},
        {"out of range", 2, Net::kSlotPlayer, Net::kSlotClosed},
        {"a computer with its choices", 1, Net::kSlotComputer, Net::kSlotComputer},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host->match->SetSlot(c.slot, c.status, 255, 4, 255, 2, &meta, true, true),
                  c.result);
        if (c.slot < 2)
        {
            EXPECT_EQ(Info(*host).slots[static_cast<size_t>(c.slot)].status, c.result);
        }
    }
    EXPECT_EQ(SlotOf(*host, kHostUser), 0);
    const Net::MatchSlotInfo& computer = Info(*host).slots[1];
    EXPECT_EQ(computer.factionID, 4);
    EXPECT_EQ(computer.raceStat1, 2);
    EXPECT_EQ(computer.metaData, meta);
    EXPECT_TRUE(computer.slotFlag);

    // The host opens his own slot to a kind nobody sits in: he takes the computer's slot.
    EXPECT_EQ(host->match->SetSlot(0, 4, 255, 255, 255, 0, nullptr, false, false), 4);
    EXPECT_EQ(SlotOf(*host, kHostUser), 1);
    EXPECT_EQ(Info(*host).slots[1].status, Net::kSlotPlayer);

    machines.clear();
    clients.clear();
    SetUpMatch(3, {kFirstUser});
    const int32_t change = Info(*host).changeNumber;
    EXPECT_EQ(
        clients[0]->match->SetSlot(2, Net::kSlotClosed, 255, 255, 255, 0, nullptr, false, false),
        Net::kSlotPlayer);
    Run(300);
    EXPECT_EQ(Info(*host).changeNumber, change);
    EXPECT_EQ(Info(*clients[0]).slots[2].status, Net::kSlotPlayer);
}

// A player whose slot goes is moved to a free slot, through the move behaviour with his old
// slot; without a free slot he is kicked with 109 and every machine records a lack of slot.
TEST_F(MatchSeatingTest, APlayerWhoLosesHisSeatMovesOrIsKickedWith109)
{
    for (const uint32_t slots : {4u, 3u})
    {
        SCOPED_TRACE(slots);
        machines.clear();
        clients.clear();
        events.entries.clear();
        SetUpMatch(slots, {kFirstUser, kSecondUser});
        std::vector<RecordingMove::Call> moves;
        host->match->SetMoveSlotBehavior(new RecordingMove(moves));
        host->match->SetSlot(2, Net::kSlotClosed, 255, 255, 255, 0, nullptr, false, false);
        Run(1000);
        if (slots == 4)
        {
            ASSERT_EQ(moves.size(), 1u);
            EXPECT_EQ(moves[0].slot, 3);
            EXPECT_EQ(moves[0].user, kSecondUser);
            EXPECT_EQ(moves[0].previous, 2);
            ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
            EXPECT_EQ(Seats({kSecondUser}), std::vector<int>{3});
            EXPECT_EQ(Info(*clients[0]).slots[3].raceID, kMovedRace);
            EXPECT_EQ(EventCount(*host, Net::kMatchEventRemovePlayer), 0u);
            continue;
        }
        EXPECT_TRUE(moves.empty());
        ASSERT_TRUE(RunUntil([&] { return Info(*host).stations.size() == 2; }));
        ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
        for (Machine* machine : {host, clients[0]})
        {
            const auto removed = events.Of(IndexOf(*machine), Net::kMatchEventRemovePlayer);
            ASSERT_EQ(removed.size(), 1u);
            EXPECT_EQ(removed[0].user, kSecondUser);
            EXPECT_EQ(removed[0].reasonKind, Net::DepartedPlayerInfo::kReasonNoSlot);
            EXPECT_EQ(removed[0].reasonCode, 109u);
        }
        EXPECT_FALSE(clients[1]->match->IsConnected());
    }
}

// A new player goes to the team with the fewest seated players and computers, the first team
// on a tie.
TEST_F(MatchSeatingTest, ANewPlayerJoinsTheTeamWithFewest)
{
    const struct
    {
        const char* what;
        bool computerInSlot3;
        std::vector<int> seats;  // host, first, second
    } cases[] = {
        {"team 2 is empty, then a tie", false, {0, 2, 1}},
        {"a computer evens the teams", true, {0, 1, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        machines.clear();
        clients.clear();
        SetUpMatch(4, {});
        for (int32_t slot = 0; slot < 4; ++slot)
        {
            const int32_t status = c.computerInSlot3 && slot == 3 ? Net::kSlotComputer : 0;
            host->match->SetSlot(slot, status, slot < 2 ? 1 : 2, 255, 255, 0, nullptr, false,
                                 false);
        }
        for (uint64_t user : {kFirstUser, kSecondUser})
        {
            Machine& joiner = AddMachine(user);
            Join(*host, {&joiner});
            clients.push_back(&joiner);
        }
        ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
        EXPECT_EQ(Seats({kHostUser, kFirstUser, kSecondUser}), c.seats);
    }
}

// The host's admission of a joiner, asked as its session asks it: the first failing check
// decides; a refusal changes no seat; a client admits everyone.
TEST_F(MatchSeatingTest, TheHostAdmitsOnlyWhatItsChecksPass)
{
    SetUpMatch(4, {kFirstUser});
    host->match->GetMatchInfo()->password = u"pw";
    const auto base = []
    {
        Net::PeerAddInfo join = JoinDataOf({7007});
        join.password = u"pw";
        return join;
    };
    const auto encoded = [](const Net::PeerAddInfo& join)
    {
        std::vector<uint8_t> bytes;
        Net::JoinValidation::Encode(join, bytes);
        return bytes;
    };
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool gameSays;
        int32_t code;
    } cases[] = {
        {"admitted", encoded(base()), true, 0},
        {"107 alone",
         encoded(
             [&]
             {
                 auto j = base();
                 j.station.compatibility.dataCRC = 1;
                 return j;
             }()),
         true, 107},
        {"101 before 107",
         encoded(
             [&]
             {
                 auto j = base();
                 j.station.compatibility.dataCRC = 1;
                 j.station.compatibility.isDevMode = true;
                 return j;
             }()),
         true, 101},
        {"no password",
         encoded(
             [&]
             {
                 auto j = base();
                 j.password.clear();
                 return j;
             }()),
         true, 112},
        {"two local players",
         encoded(
             [&]
             {
                 auto j = JoinDataOf({7007, 7008});
                 j.password = u"pw";
                 return j;
             }()),
         true, 108},
        {"already seated",
         encoded(
             [&]
             {
                 auto j = JoinDataOf({kFirstUser});
                 j.password = u"pw";
                 return j;
             }()),
         true, 110},
        {"unreadable", std::vector<uint8_t>{1, 2, 3}, true, 113},
        {"the game refuses", encoded(base()), false, 113},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        host->match->SetConnectionCallbacks([&](const std::vector<uint8_t>&, uint32_t, uint64_t,
                                                uint32_t, bool) { return c.gameSays; },
                                            {});
        const Net::MatchInfo before = Info(*host);
        Net::SessionReason reason{-1, "unset"};
        EXPECT_EQ(host->match->ValidateCustomData(c.bytes, 9, 0, reason), c.code == 0);
        EXPECT_EQ(reason.code, c.code);
        EXPECT_EQ(Info(*host).slots, before.slots);
    }
    // A group leader the game refuses holds no seats, so his next attempt finds them.
    Net::PeerAddInfo leader = base();
    leader.groupUserIDs = {7007, 7008};
    bool gameSays = false;
    host->match->SetConnectionCallbacks(
        [&](const std::vector<uint8_t>&, uint32_t, uint64_t, uint32_t, bool) { return gameSays; },
        {});
    for (const bool agree : {false, true})
    {
        gameSays = agree;
        Net::SessionReason reason;
        EXPECT_EQ(host->match->ValidateCustomData(encoded(leader), 9, 0, reason), agree);
        std::vector<uint64_t> held;
        for (const Net::MatchSlotInfo& slot : Info(*host).slots)
        {
            held.push_back(slot.reservedByUserID);
        }
        EXPECT_EQ(held, agree ? (std::vector<uint64_t>{0, 0, 7007, 7007})
                              : (std::vector<uint64_t>{0, 0, 0, 0}));
    }
    for (Net::MatchSlotInfo& slot : host->match->GetMatchInfo()->slots)
    {
        slot.reservedByUserID = 0;
    }
    host->match->SetConnectionCallbacks({}, {});

    // A match with an empty password takes only an empty one.
    host->match->GetMatchInfo()->password.clear();
    Net::SessionReason reason;
    EXPECT_TRUE(host->match->ValidateCustomData(encoded(JoinDataOf({7007})), 9, 0, reason));
    EXPECT_FALSE(host->match->ValidateCustomData(encoded(base()), 9, 0, reason));
    EXPECT_EQ(reason.code, 112);
    EXPECT_EQ(reason.text, "match cannot be joined manually");
    // Not joinable, then no seat left.
    host->match->GetMatchInfo()->isJoinable = false;
    EXPECT_FALSE(host->match->ValidateCustomData(encoded(JoinDataOf({7007})), 9, 0, reason));
    EXPECT_EQ(reason.text, "match is not joinable");
    host->match->GetMatchInfo()->isJoinable = true;
    host->match->GetMatchInfo()->slots[2].status = Net::kSlotClosed;
    host->match->GetMatchInfo()->slots[3].status = Net::kSlotClosed;
    EXPECT_FALSE(host->match->ValidateCustomData(encoded(JoinDataOf({7007})), 9, 0, reason));
    EXPECT_EQ(reason.code, 109);

    // A client admits a joiner the host would refuse.
    EXPECT_TRUE(
        clients[0]->match->ValidateCustomData(encoded(JoinDataOf({7007, 7008})), 9, 0, reason));
    EXPECT_EQ(reason.code, 0);
}

// A group leader holds one seat per member on a team with enough; a stranger finds no seat in
// them; the member takes the seat held for him. Join data naming another station is filed
// under the session's station.
TEST_F(MatchSeatingTest, AGroupTakesTheSeatsItsLeaderHeld)
{
    SetUpMatch(5, {});
    for (int32_t slot = 0; slot < 5; ++slot)
    {
        host->match->SetSlot(slot, slot < 3 ? 0 : Net::kSlotClosed, slot < 3 ? 1 : 2, 255, 255, 0,
                             nullptr, false, false);
    }
    constexpr uint64_t kLeader = 4004;
    constexpr uint64_t kMember = 5005;
    constexpr uint64_t kStranger = 6006;
    const std::vector<uint64_t> group = {kLeader, kMember};

    Machine& leader = AddMachine(kLeader);
    Net::PeerAddInfo leaderData = JoinDataOf({kLeader});
    leaderData.groupUserIDs = group;
    leaderData.station.stationID = host->Station();  // names the host's station
    leaderData.station.players[0].stationID = host->Station();
    ASSERT_TRUE(StartJoinWith(leader, leaderData));
    ASSERT_TRUE(RunUntil([&] { return SlotOf(*host, kLeader) >= 0; }));
    clients.push_back(&leader);
    ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
    EXPECT_EQ(SlotOf(*host, kLeader), 1);
    EXPECT_EQ(Info(*host).slots[2].reservedByUserID, kLeader);
    // Filed under the leader's own station; the host's station is untouched.
    ASSERT_EQ(Info(*host).stations.size(), 2u);
    Net::StationInfo station;
    ASSERT_TRUE(host->match->GetStationOfPlayer(kLeader, station));
    EXPECT_EQ(station.stationID, leader.Station());
    EXPECT_EQ(station.players[0].stationID, leader.Station());
    ASSERT_TRUE(host->match->GetStation(host->Station(), station));
    ASSERT_EQ(station.players.size(), 1u);
    EXPECT_EQ(station.players[0].userID, kHostUser);

    testsupport::TraceCapture refused("ValidateCustomData - refusing peer");
    Machine& stranger = AddMachine(kStranger);
    ASSERT_TRUE(StartJoinWith(stranger, JoinDataOf({kStranger})));
    ASSERT_TRUE(RunUntil([&] { return refused.Count() > 0; }));
    EXPECT_EQ(refused.Count(": 109 no slot available for this user"), 1u);
    Run(500);
    EXPECT_FALSE(stranger.match->IsConnected());
    EXPECT_EQ(SlotOf(*host, kStranger), -1);

    Machine& member = AddMachine(kMember);
    Net::PeerAddInfo memberData = JoinDataOf({kMember});
    memberData.groupUserIDs = group;
    ASSERT_TRUE(StartJoinWith(member, memberData));
    ASSERT_TRUE(RunUntil([&] { return SlotOf(*host, kMember) >= 0; }));
    clients.push_back(&member);
    ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
    EXPECT_EQ(Seats({kHostUser, kLeader, kMember}), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Info(*host).slots[2].reservedByUserID, 0u);
}

// A host whose match keeps what joiners bring: statistics caches and the advertisement object's
// ping cache, over its own session on the hub.
struct KeepingHost
{
    explicit KeepingHost(SteamKit::DatagramHub& hub) : transport(hub), sessions(transport)
    {
        Net::MatchServices services;
        services.sessions = &sessions;
        services.messages = &messages;
        services.jobs = &jobs;
        services.advertisement = &ads;
        services.userStats = &users;
        services.partyStats = &teams;
        match = std::make_unique<Net::MatchInternal>(services);
    }
    void Step()
    {
        transport.Process();
        match->GetSession()->Update();
        transport.Update();
        while (Net::SessionEventPtr event = match->GetSession()->GetEvent())
        {
            match->HandleSessionEvent(*event);
        }
        done = done || match->GetSession()->GetState() == Net::Session::STATE_CONNECTED;
        jobs.Step(false);
        match->Process();
        transport.Update();
    }

    testsupport::HubTransport transport;
    matchtest::HubSessionManager sessions;
    Net::MessageInternal messages;
    Net::AsyncJobDriver jobs;
    Net::AdvertisementInternal ads;
    Net::UserStatsCache users;
    Net::PartyStatsCache teams;
    bool done = false;
    std::unique_ptr<Net::MatchInternal> match;  // last: goes first
};

// Every machine keeps the ratings, team statistics and pings of admitted join data; the seat a
// joiner takes carries his statistics for its race. Join data that does not read leaves every
// cache as it was.
TEST_F(MatchSeatingTest, JoinersStatisticsReachTheCachesAndTheirSeat)
{
    KeepingHost keeping(hub);
    Net::MatchInfo* info = keeping.match->CreateMatchInfo();
    info->serviceType = Net::AdvertisementInfo::kServiceLocalNetwork;
    info->slots.resize(3);
    Net::NumberMatchSlots(info->slots);
    keeping.jobs.AddJob(new matchtest::NamedJob("HostAsync", &keeping.done));
    std::vector<uint8_t> hostData;
    ASSERT_TRUE(Net::JoinValidation::Encode(JoinDataOf({kHostUser}), hostData));
    ASSERT_TRUE(keeping.match->GetSession()->Host(keeping.transport.LanText(), 0, hostData));
    for (int step = 0; step < 20; ++step)
    {
        clock.Advance(20);
        keeping.Step();
    }
    ASSERT_EQ(SlotOfIn(*keeping.match->GetMatchInfo(), kHostUser), 0);
    keeping.match->SetSlot(1, 0, 255, 255, 3, 0, nullptr, false, false);  // race 3

    Net::PeerAddInfo join = JoinDataOf({7007});
    Net::UserStatsRecord rating;
    rating.userID = 7007;
    rating.name = u"Vela";
    rating.state = Net::kStatsFull;
    Net::StatsEntry race3;
    race3.raceID = 3;
    race3.leadValue = 0x1234;
    race3.values[7] = 0x2A7;
    rating.raceRecords = {race3};
    join.ratings = {rating};
    Net::PartyStatsRecord team;
    team.partyID = 40;
    team.kind = Net::kStatsFull;
    join.partyStats = {team};
    Net::PeerPingInfo ping;
    ping.id = kHostUser;  // the joiner's ping to this machine's user
    ping.pingMS = 40;
    join.pings = {ping};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Net::JoinValidation::Encode(join, bytes));

    // Cut short, the same data leaves nothing behind.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    Net::SessionReason reason;
    EXPECT_FALSE(keeping.match->ValidateCustomData(cut, 9, 0, reason));
    EXPECT_EQ(reason.code, 113);
    EXPECT_EQ(keeping.users.Lookup(7007), nullptr);
    EXPECT_EQ(keeping.teams.Lookup(40), nullptr);
    EXPECT_EQ(Net::Cache::UInt64MapFind(keeping.ads.GetPingCache().GetEntries(), 7007), nullptr);

    ASSERT_TRUE(keeping.match->ValidateCustomData(bytes, 9, 0, reason));
    ASSERT_NE(keeping.users.Lookup(7007), nullptr);
    EXPECT_NE(keeping.teams.Lookup(40), nullptr);
    const auto* measured = static_cast<const Net::PingCache::Entry*>(
        Net::Cache::UInt64MapFind(keeping.ads.GetPingCache().GetEntries(), 7007));
    ASSERT_NE(measured, nullptr);
    EXPECT_EQ(measured->ping, 40);

    // The session's new peer takes the race-3 slot with his race-3 statistics.
    keeping.match->OnPeerAdded(Net::NewPeerAcceptedEventEx({9, false, false}, bytes));
    const Net::MatchInfo& seated = *keeping.match->GetMatchInfo();
    ASSERT_EQ(SlotOfIn(seated, 7007), 1);
    EXPECT_EQ(seated.slots[1].raceStat1, 0xA7);
    EXPECT_EQ(seated.slots[1].raceStat2, 0x34);
}

// Once the match runs the seats are fixed: a request that comes in late, from a client or the
// host's own player, changes no seat and no change number.
TEST_F(MatchSeatingTest, SlotRequestsAreRefusedOnceTheMatchRuns)
{
    SetUpMatch(4, {kFirstUser});
    const int before = SlotOf(*host, kFirstUser);
    ASSERT_GE(before, 0);
    const int32_t free = before == 3 ? 2 : 3;
    host->match->SetMatchState(Net::MatchInterface::kStateInGame);
    ASSERT_TRUE(RunUntil([&] { return Settled(*host); }));
    const int32_t changeNumber = Info(*host).changeNumber;
    clients[0]->match->RequestSlot(kFirstUser, free, 255, 255, 3, {});
    host->match->RequestSlot(kHostUser, free, 255, 255, 3, {});
    Run(1000);
    EXPECT_EQ(SlotOf(*host, kFirstUser), before);
    EXPECT_EQ(SlotOf(*host, kHostUser), 0);
    EXPECT_EQ(Info(*host).changeNumber, changeNumber);
    EXPECT_EQ(Seats({kHostUser, kFirstUser}), (std::vector<int>{0, before}));
}
}  // namespace
