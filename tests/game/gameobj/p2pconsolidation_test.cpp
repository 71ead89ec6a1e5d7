// Sync checking and consolidation of the peer-to-peer strategy: the verdict tables, the
// agreement after a station leaves, hostile votes and silent voters, on the datagram hub.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/game/src/gameobj/sync/p2pnetworksynchronization.h"
#include "game/game/src/gameobj/sync/synchronizationstrategymessage.h"
#include "game/gameobj/p2ptestsupport.h"

namespace
{
using p2ptest::HubPeer;

constexpr uint64_t kA = 1;
constexpr uint64_t kB = 2;
constexpr uint64_t kC = 3;
constexpr uint64_t kD = 4;

std::vector<uint8_t> SyncBody(uint32_t frame, uint32_t checksum, uint8_t byte)
{
    SynchronizationStrategyMessage message;
    SyncCommand command;
    command.frame = frame;
    command.checksum = checksum;
    command.items.push_back({0, {byte}});
    EXPECT_TRUE(message.WriteSyncCmd(command));
    return message.GetBody();
}

std::vector<uint8_t> VoteBody(uint64_t usi, uint32_t frame)
{
    SynchronizationStrategyMessage message;
    message.WriteConsolidationVote(usi, frame);
    return message.GetBody();
}

std::vector<uint8_t> QuitBody()
{
    SynchronizationStrategyMessage message;
    message.WriteQuitSession(0);
    return message.GetBody();
}

class ConsolidationTest : public ::testing::Test
{
protected:
    void Make(const std::vector<uint64_t>& stations)
    {
        for (const uint64_t station : stations)
        {
            peers.push_back(std::make_unique<HubPeer>(hub, station, stations));
            peers.back()->sync->PushChecksum(1);
        }
        Pump();
    }
    void Pump()
    {
        for (int round = 0; round < 4; ++round)
        {
            for (auto& peer : peers)
            {
                peer->Pump();
            }
        }
    }
    // Every live peer sends its next frame, then every one that can runs it.
    void Frame(const std::vector<size_t>& live)
    {
        for (const size_t i : live)
        {
            P2PNetworkSynchronization& sync = *peers[i]->sync;
            SyncCommand command;
            command.frame = static_cast<uint32_t>(++sent[i]);
            command.items.push_back({0, {static_cast<uint8_t>(i)}});
            if (!sync.SendSyncCommand(command))
            {
                --sent[i];
            }
        }
        Pump();
        for (const size_t i : live)
        {
            SyncCommand out;
            if (peers[i]->sync->GetSyncCommand(out))
            {
                peers[i]->sync->PushChecksum(1);
                logs[i].push_back(out);
            }
        }
    }

    p2ptest::StationHub hub;
    std::vector<std::unique_ptr<HubPeer>> peers;
    int sent[8] = {};
    std::vector<SyncCommand> logs[8];
};

// The comparison verdicts: which stations each machine reports, for 2, 3 and 4 stations.
TEST_F(ConsolidationTest, VerdictTables)
{
    struct Case
    {
        std::vector<uint32_t> checksums;  // per station kA, kB, ...; the local one is kA
        std::vector<uint64_t> reported;
    };
    const Case cases[] = {
        {{0xB, 0xA, 0xA}, {kA}},           // the local B loses to A, A
        {{0xA, 0xB}, {kB}},                // one each: the local checksum stays good
        {{0xB, 0xB, 0xA, 0xA}, {kA, kB}},  // a tie: the lower checksum wins
        {{0xA, 0xA, 0xA}, {}},
        {{0xA, 0, 0xB}, {kC}},  // checksum 0 takes no part
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.checksums.size() << " stations");
        p2ptest::StationHub local;
        std::vector<uint64_t> ids;
        for (size_t i = 0; i < c.checksums.size(); ++i)
        {
            ids.push_back(kA + i);
        }
        HubPeer peer(local, kA, ids);
        peer.sync->PushChecksum(c.checksums[0]);
        SyncCommand own;
        own.frame = 1;
        ASSERT_TRUE(peer.sync->SendSyncCommand(own));
        for (size_t i = 1; i < ids.size(); ++i)
        {
            local.Inject(ids[i], kA, kSyncChannel, SyncBody(1, c.checksums[i], 0));
        }
        peer.Pump();
        SyncCommand out;
        ASSERT_TRUE(peer.sync->GetSyncCommand(out));
        std::vector<SyncErrorRecord> errors;
        peer.sync->GetSyncErrors(errors);
        std::vector<uint64_t> reported;
        for (const SyncErrorRecord& record : errors)
        {
            reported.push_back(record.station);
            EXPECT_EQ(record.frame, 0);  // frames 1 to 5 compare the initial state
            EXPECT_EQ(record.isLocal, record.station == kA ? 1 : 0);
        }
        EXPECT_EQ(reported, c.reported);
        if (c.checksums.size() == 3 && c.reported == std::vector<uint64_t>{kA})
        {
            EXPECT_STREQ(errors[0].text, "Checksum: B != A");
        }
        EXPECT_TRUE(peer.sync->GetLatestChecksums().empty());
        // Reported once per match.
        peer.sync->ClearSyncErrors();
        ASSERT_TRUE(peer.sync->SendSyncCommand(
            []
            {
                SyncCommand s;
                s.frame = 2;
                return s;
            }()));
        for (size_t i = 1; i < ids.size(); ++i)
        {
            local.Inject(ids[i], kA, kSyncChannel, SyncBody(2, c.checksums[i], 0));
        }
        peer.Pump();
        ASSERT_TRUE(peer.sync->GetSyncCommand(out));
        EXPECT_FALSE(peer.sync->GetSyncErrors(errors));
    }
}

// Two survivors holding the departed station up to 120 and 122 both finish at 124.
TEST_F(ConsolidationTest, Holding120And122BothCompleteAt124)
{
    Make({kA, kB, kD});
    for (int f = 0; f < 118; ++f)
    {
        Frame({0, 1, 2});
    }
    ASSERT_EQ(peers[0]->sync->GetLastFrame(), 118);
    ASSERT_EQ(peers[1]->sync->GetLastFrame(), 118);
    // D's frames 119, 120 reach A; 119 .. 122 reach B; then D is gone.
    for (uint32_t frame = 119; frame <= 122; ++frame)
    {
        hub.Inject(kD, kB, kSyncChannel, SyncBody(frame, 1, 2));
        if (frame <= 120)
        {
            hub.Inject(kD, kA, kSyncChannel, SyncBody(frame, 1, 2));
        }
    }
    Pump();
    hub.Inject(kD, kA, kSyncChannel, QuitBody());
    hub.Inject(kD, kB, kSyncChannel, QuitBody());
    Pump();
    for (size_t i : {0u, 1u})
    {
        P2PNetworkSynchronization& sync = *peers[i]->sync;
        EXPECT_TRUE(sync.GetConsolidations().empty());
        ASSERT_EQ(sync.FindQueue(kD)->state, ReceiveQueue::kDisconnected);
        EXPECT_EQ(sync.FindQueue(kD)->destructionFrame, 124u);
    }
    for (int f = 0; f < 10; ++f)
    {
        Frame({0, 1});
    }
    for (size_t i : {0u, 1u})
    {
        std::vector<RemovedPeer> removed;
        ASSERT_TRUE(peers[i]->sync->GetRemovedPeers(removed));
        EXPECT_EQ(removed[0].station, kD);
        EXPECT_EQ(removed[0].frame, 124u);
        // D's commands ran exactly through 122.
        for (const SyncCommand& command : logs[i])
        {
            EXPECT_EQ(command.items.size(), command.frame <= 122 ? 3u : 2u) << command.frame;
        }
    }
    EXPECT_EQ(logs[0], logs[1]);
}

// A vote naming an innocent station or the receiver starts nothing; it is held until this
// machine sees that station leave itself. Consolidation commands from strangers or for a
// station not being consolidated are dropped.
TEST_F(ConsolidationTest, HostileVotesAndCommandsStartNothing)
{
    Make({kA, kB, kC});
    hub.Inject(kB, kA, kSyncChannel, VoteBody(kC, 1000));
    hub.Inject(kB, kA, kSyncChannel, VoteBody(kA, 0));
    hub.Inject(0x99, kA, kSyncChannel, VoteBody(kC, 1));
    SynchronizationStrategyMessage forged;
    SyncCommand command;
    command.frame = 1;
    command.items.push_back({kC, {7}});
    ASSERT_TRUE(forged.WriteConsolidationSyncCmd(kC, command));
    hub.Inject(kB, kA, kSyncChannel, forged.GetBody());
    Pump();
    P2PNetworkSynchronization& a = *peers[0]->sync;
    EXPECT_TRUE(a.GetConsolidations().empty());
    EXPECT_EQ(a.GetHeldVoteCount(), 1u);
    EXPECT_TRUE(a.FindQueue(kC)->received.empty());
    for (int f = 0; f < 5; ++f)
    {
        Frame({0, 1, 2});
    }
    EXPECT_EQ(a.GetLastFrame(), 5);
    EXPECT_EQ(logs[0], logs[2]);
}

// A voter that never votes nor leaves is taken as departed after the timeout; a voter that
// drops during the consolidation has its slot erased at once.
TEST_F(ConsolidationTest, SilentVoterTimesOutAndDroppedVoterIsErased)
{
    Make({kA, kB, kC, kD});
    for (int f = 0; f < 20; ++f)
    {
        Frame({0, 1, 2, 3});
    }
    hub.StopStation(kC);  // silent, nobody told
    hub.DropStation(kD);
    P2PNetworkSynchronization& a = *peers[0]->sync;
    P2PNetworkSynchronization& b = *peers[1]->sync;
    // D's links time out.
    ASSERT_TRUE(hub.PumpUntil([&] { return a.FindConsolidation(kD) != nullptr; }));
    ASSERT_NE(a.FindConsolidation(kD), nullptr);
    for (int f = 0; f < 5; ++f)
    {
        Frame({0, 1});
    }
    EXPECT_NE(a.FindConsolidation(kD), nullptr);  // still waiting for C
    // The stations run on while the silent voter stays silent.
    hub.PumpUntil([] { return false; }, P2PNetworkSynchronization::kConsolidationTimeoutMicros);
    for (int f = 0; f < 12; ++f)
    {
        Frame({0, 1});
    }
    EXPECT_TRUE(a.GetConsolidations().empty());
    EXPECT_TRUE(b.GetConsolidations().empty());
    EXPECT_EQ(a.GetPeerCount(), 2u);
    EXPECT_GT(a.GetLastFrame(), 22);
    EXPECT_EQ(logs[0], logs[1]);

    // Dropped mid-consolidation: B leaves while A waits for its vote on a new departure.
    p2ptest::StationHub other;
    HubPeer x(other, kA, {kA, kB, kC});
    HubPeer y(other, kB, {kA, kB, kC});
    HubPeer z(other, kC, {kA, kB, kC});
    x.Pump();
    other.Inject(kC, kA, kSyncChannel, QuitBody());
    x.Pump();
    ASSERT_NE(x.sync->FindConsolidation(kC), nullptr);
    other.DropStation(kB);
    other.PumpUntil([&] { return x.sync->GetConsolidations().empty(); });
    EXPECT_TRUE(x.sync->GetConsolidations().empty());
    EXPECT_EQ(x.sync->FindQueue(kC)->state, ReceiveQueue::kDisconnected);
}

TEST(ConsolidationMessageTest, ReadersRefuseShortBodies)
{
    SynchronizationStrategyMessage vote;
    vote.WriteConsolidationVote(kD, 9);
    SynchronizationStrategyMessage cmd;
    SyncCommand command;
    command.frame = 5;
    command.totalCommands = 2;
    command.checksum = 3;
    command.items = {{kA, {1, 2}}, {kB, {}}};
    ASSERT_TRUE(cmd.WriteConsolidationSyncCmd(kD, command));
    SynchronizationStrategyMessage::ConsolidationVote readVote;
    ASSERT_TRUE(SynchronizationStrategyMessage(vote.GetBody()).ReadConsolidationVote(readVote));
    EXPECT_EQ(readVote.usi, kD);
    EXPECT_EQ(readVote.frameNo, 9u);
    uint64_t station = 0;
    SyncCommand read;
    ASSERT_TRUE(
        SynchronizationStrategyMessage(cmd.GetBody()).ReadConsolidationSyncCmd(station, read));
    EXPECT_EQ(station, kD);
    EXPECT_EQ(read, command);
    for (const auto* message : {&vote, &cmd})
    {
        for (size_t size = 0; size < message->GetBody().size(); ++size)
        {
            const SynchronizationStrategyMessage cut(std::vector<uint8_t>(
                message->GetBody().begin(), message->GetBody().begin() + size));
            EXPECT_FALSE(cut.ReadConsolidationVote(readVote) ||
                         cut.ReadConsolidationSyncCmd(station, read));
        }
    }
    // An item count beyond the limit.
    std::vector<uint8_t> body = cmd.GetBody();
    body[24] = 0xFF;
    body[25] = 0xFF;
    body[26] = 0x01;
    EXPECT_FALSE(SynchronizationStrategyMessage(body).ReadConsolidationSyncCmd(station, read));
}
}  // namespace
