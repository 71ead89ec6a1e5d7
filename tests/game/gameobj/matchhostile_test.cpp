// Hostile members of a running match over hub sessions: whatever a member writes about the
// match, only the session's host changes the description, only the host answers a swap, and a
// joiner's station is the session's peer whatever its join data names.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/gameobj/hubstations.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchmessagebodies.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/internal/interfaces/peeraddinfo.h"

namespace
{
using hubstations::Machine;
using hubstations::Stations;

// Station 1 hosts; station 2 turns hostile; station 3 is the one it aims at.
class MatchHostileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Users 201 to 203 in this order; Host, Hostile and Victim rely on it. Each callback files
        // the match events it sees under its own machine's index.
        for (int i = 0; i < 3; ++i)
        {
            stations.Add(201 + static_cast<uint64_t>(i),
                         [this, i](const Net::Event& event)
                         {
                             if (const auto* match = Net::EventAs<Net::MatchEvent>(event))
                             {
                                 events[i].push_back(match->kindType);
                             }
                         });
        }
        ASSERT_TRUE(stations.Connect());
        // The condition never holds, so this runs for time and not for an event, letting the
        // traffic after the connection die down before a test starts.
        stations.RunUntil([] { return false; }, 1000);
    }
    Machine& Host() { return *stations.machines[0]; }
    Machine& Hostile() { return *stations.machines[1]; }
    Machine& Victim() { return *stations.machines[2]; }
    // The hostile station sends a 'GSTP' body to `to` through its own session.
    void Send(const Machine& to, const std::vector<uint8_t>& body)
    {
        // Goes straight to the session and past the sender's match object, so no rule on the
        // sending side can stop the body. Only the receiver is under test.
        Hostile().Session().SendData(static_cast<uint16_t>(to.Station()),
                                     static_cast<int32_t>(Net::kMatchChannel), 0, body);
        // A refusal gives no event to wait for, so the stations simply run on long enough for a
        // wrong reaction to show.
        stations.RunUntil([] { return false; }, 500);
    }
    // Counts since SetUp, not since the last send, so callers compare the values before and after.
    size_t Count(int machine, int32_t type) const
    {
        size_t count = 0;
        for (const int32_t seen : events[machine])
        {
            count += seen == type ? 1 : 0;
        }
        return count;
    }

    std::vector<int32_t> events[3];  // outlives the stations that fill it
    Stations stations;
};

TEST_F(MatchHostileTest, AMembersForgedDescriptionAndSwapRepliesChangeNothing)
{
    struct Case
    {
        const char* what;
        // Gets the host's current description, so that a forgery can be built on what the match
        // really holds.
        std::function<std::vector<uint8_t>(const Net::MatchInfo& hosts)> body;
        bool toHost;
    };
    const Case cases[] = {
        {"a description from a member that does not host",
         [](const Net::MatchInfo& hosts)
         {
             Net::MatchInfo forged = hosts;
             // A higher change number makes the forgery look newer than the real description. Its
             // refusal then cannot rest on being out of date.
             forged.changeNumber += 5;
             forged.mapName = u"forged";
             // Dropping a station as well would show up as two stations instead of three in the
             // victim's description.
             forged.stations.pop_back();
             return Net::MatchMessageBodies::BuildMatchInfo(forged);
         },
         false},
        {"a swap answer that only the host gives",
         [](const Net::MatchInfo&)
         {
             Net::SwapSlotReplyToPlayer reply;
             reply.reply = Net::SwapSlotReplyToHost::kAccepted;
             return Net::MatchMessageBodies::BuildSwapSlotReplyToPlayer(reply);
         },
         false},
        {"a swap answer to the host for a request it was not asked",
         [](const Net::MatchInfo&)
         {
             Net::SwapSlotReplyToHost reply;
             // The test starts no swap, so no request is waiting for this answer.
             reply.requestID = 1;
             reply.reply = Net::SwapSlotReplyToHost::kAccepted;
             return Net::MatchMessageBodies::BuildSwapSlotReplyToHost(reply);
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Copies, since the values from before the send are needed after it.
        const Net::MatchInfo hostsBefore = *Host().match->GetMatchInfo();
        const Net::MatchInfo victimsBefore = *Victim().match->GetMatchInfo();
        // Index 2 is the victim. Its events are checked even when the body goes to the host,
        // because a host that accepted it could pass the change on.
        const size_t replies = Count(2, Net::kMatchEventSwapSlotReply);
        const size_t updates = Count(2, Net::kMatchEventMatchInfoUpdated);
        Send(c.toHost ? Host() : Victim(), c.body(hostsBefore));
        const Net::MatchInfo& hosts = *Host().match->GetMatchInfo();
        const Net::MatchInfo& victims = *Victim().match->GetMatchInfo();
        EXPECT_EQ(hosts.changeNumber, hostsBefore.changeNumber);
        EXPECT_EQ(hosts.slots, hostsBefore.slots);
        EXPECT_EQ(victims.changeNumber, victimsBefore.changeNumber);
        EXPECT_EQ(victims.mapName, victimsBefore.mapName);
        EXPECT_EQ(victims.stations.size(), 3u);
        EXPECT_EQ(Count(2, Net::kMatchEventSwapSlotReply), replies);
        EXPECT_EQ(Count(2, Net::kMatchEventMatchInfoUpdated), updates);
    }
}

// A joiner whose join data claims the host's station and names its player there is seated
// under the peer id its session gave it; the host's station keeps its own player alone.
TEST_F(MatchHostileTest, JoinDataNamingAnotherStationIsSeatedUnderTheSessionsPeer)
{
    // Added without an event callback: the events array has room for the first three machines
    // only.
    Machine& joiner = stations.Add(299);
    Net::PeerAddInfo claim;
    // The claim names the host's station twice, for the station itself and for its player. The
    // user id 299 is the joiner's own.
    claim.station.stationID = Host().Station();
    Net::MatchPlayerInfo player;
    player.userID = 299;
    player.stationID = Host().Station();
    player.name = u"claimant";
    claim.station.players.push_back(player);
    MessageBuffer out;
    ASSERT_TRUE(claim.Write(out));
    joiner.match->CreateMatchInfo();
    // The flag is cleared and its job queued before Connect, so that a completion left over from
    // earlier cannot pass for this one.
    joiner.connectDone = false;
    joiner.jobs.AddJob(new matchtest::NamedJob("JoinAsync", &joiner.connectDone));
    ASSERT_TRUE(joiner.Session().Connect(Host().Address(), 0, out.GetBytes()));
    // Four machines now: the three from SetUp and the joiner.
    ASSERT_TRUE(stations.RunUntil([&] { return stations.Settled(4); }));

    const uint64_t peer = joiner.Station();
    // If the two ids were equal, the seating checks below would pass even with the forged claim
    // taken at its word.
    ASSERT_NE(peer, Host().Station());
    // The joiner is asked too: its own description must follow the session's peer id and not the
    // claim it sent.
    for (Machine* machine : {&Host(), &Victim(), &joiner})
    {
        Net::StationInfo station;
        ASSERT_TRUE(machine->match->GetStationOfPlayer(299, station));
        EXPECT_EQ(station.stationID, peer);
        Net::StationInfo hosts;
        ASSERT_TRUE(machine->match->GetStation(Host().Station(), hosts));
        // One player, user 201, shows that the claimant was not added beside the host's player and
        // did not replace it.
        ASSERT_EQ(hosts.players.size(), 1u);
        EXPECT_EQ(hosts.players[0].userID, 201u);
    }
}
}  // namespace
