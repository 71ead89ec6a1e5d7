/*
 * Checks the rules of peer-to-peer lockstep one at a time, mostly by looking at one station while
 * the hub delivers frames written by hand in the name of the others. A pushed checksum lets the
 * station send its own commands, arriving messages fill one queue per station, and a merged frame
 * comes out once the stations still taking part have supplied theirs. Most tests therefore push a
 * checksum, send, inject, pump the hub and then ask for the frame. The last test needs no hub and
 * checks the message bodies alone.
 */
#include "game/game/src/gameobj/sync/p2pnetworksynchronization.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/game/src/gameobj/sync/synchronizationstrategymessage.h"
#include "game/gameobj/p2ptestsupport.h"
#include "shared/assist/messagebuffer.h"

namespace
{
using p2ptest::HubPeer;

// The order of these values matters: merged items are sorted by station id, and the merged
// checksum comes from the lowest one, kA where it takes part.
constexpr uint64_t kA = 1;
constexpr uint64_t kB = 2;
constexpr uint64_t kC = 3;

// The item's station is left at 0; the merge puts in the id of the queue's owner. Empty `bytes`
// still give one item, so a station without commands takes part in the frame.
SyncCommand Local(uint32_t frame, uint32_t total, std::vector<uint8_t> bytes)
{
    SyncCommand command;
    command.frame = frame;
    command.totalCommands = total;
    command.items.push_back({0, std::move(bytes)});
    return command;
}

// Builds the body a remote station would send, so that a test can inject a frame, even a repeated
// or absurd one, without going through that station's own send rules.
std::vector<uint8_t> SyncBody(uint32_t frame, uint32_t total, uint32_t checksum,
                              std::vector<uint8_t> bytes)
{
    SynchronizationStrategyMessage message;
    SyncCommand command = Local(frame, total, std::move(bytes));
    command.checksum = checksum;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(message.WriteSyncCmd(command));
    return message.GetBody();
}

// Stations on one hub, no latency; Run pumps every station.
class P2PTest : public ::testing::Test
{
protected:
    // The first id in the list becomes Peer(0), usually the station under test, and each peer is
    // told the whole list.
    void Make(const std::vector<uint64_t>& stations)
    {
        for (const uint64_t station : stations)
        {
            peers.push_back(std::make_unique<HubPeer>(hub, station, stations));
        }
        Pump();
        for (auto& peer : peers)
        {
            // Set-up traffic is delivered and forgotten here, so that tests count just the
            // messages they cause themselves.
            peer->received.clear();
        }
    }
    void Pump()
    {
        for (auto& peer : peers)
        {
            peer->Pump();
        }
    }
    // The index is the position in the list given to Make, not the station id.
    HubPeer& Peer(size_t index) { return *peers[index]; }

    // Declared before the peers, so it is destroyed after them; they are built on a reference to
    // it.
    p2ptest::StationHub hub;
    std::vector<std::unique_ptr<HubPeer>> peers;
};

TEST_F(P2PTest, RegisteringTwiceKeepsTheFirstQueue)
{
    Make({kA, kB});
    P2PNetworkSynchronization& sync = *Peer(0).sync;
    // The second call claims that kB is local. Had it been accepted, the flag, the queue count or
    // the local station would differ below.
    EXPECT_FALSE(sync.RegisterPeer(kB, true));
    EXPECT_EQ(sync.GetPeerCount(), 2u);
    EXPECT_FALSE(sync.FindQueue(kB)->isLocal);
    EXPECT_EQ(sync.GetLocalStation(), kA);
}

TEST_F(P2PTest, ExactlyFiveSendsBeforeTheFirstChecksumPush)
{
    Make({kA, kB});
    P2PNetworkSynchronization& sync = *Peer(0).sync;
    // Without a checksum nothing can be sent. One push then covers frames 1 to 5, and frame 6 is
    // refused.
    EXPECT_FALSE(sync.SendSyncCommand(Local(1, 0, {})));
    sync.PushChecksum(0xAB);
    for (uint32_t frame = 1; frame <= 5; ++frame)
    {
        EXPECT_TRUE(sync.SendSyncCommand(Local(frame, 0, {1})));
    }
    EXPECT_FALSE(sync.SendSyncCommand(Local(6, 0, {})));
    Pump();
    // Received picks messages by type: 2 is a frame of commands here, and later tests ask for 3
    // (pause), 5 (quit) and 6 (lag complaint).
    const std::vector<Net::MessageEvent> sent = Peer(1).Received(2);
    ASSERT_EQ(sent.size(), 5u);
    SyncCommand read;
    ASSERT_TRUE(SynchronizationStrategyMessage(sent[4].body).ReadSyncCmd(read));
    EXPECT_EQ(read.frame, 5u);
    // The fifth frame still carries the single value that was pushed.
    EXPECT_EQ(read.checksum, 0xABu);
    // The two refused sends left nothing in the local queue.
    EXPECT_EQ(sync.GetLocalQueueLength(), 5);
}

TEST_F(P2PTest, OnlyTheLocalStationRunsOneFramePerSentCommand)
{
    // With no other station to wait for, the local queue alone decides: empty gives no frame, and
    // one sent command gives exactly one.
    Make({kA});
    P2PNetworkSynchronization& sync = *Peer(0).sync;
    sync.PushChecksum(7);
    SyncCommand out;
    EXPECT_FALSE(sync.GetSyncCommand(out));
    ASSERT_TRUE(sync.SendSyncCommand(Local(1, 4, {9, 9})));
    ASSERT_TRUE(sync.GetSyncCommand(out));
    EXPECT_EQ(out.frame, 1u);
    EXPECT_EQ(out.checksum, 7u);
    ASSERT_EQ(out.items.size(), 1u);
    EXPECT_EQ(out.items[0].station, kA);
    EXPECT_FALSE(sync.GetSyncCommand(out));
}

TEST_F(P2PTest, MergesInStationOrderWithTheLowestStationsFrameAndChecksum)
{
    // The local station is kB and sits first in the list, so neither being local nor being listed
    // first can pass for having the lowest id.
    Make({kB, kA, kC});
    // kC speaks in kA's name: the item still carries kC.
    hub.Inject(kC, kB, kSyncChannel, SyncBody(1, 30, 0x33, {3}));
    // The frames come in as kC, kA and then the local kB, so the sorted result below cannot stem
    // from the order of arrival.
    hub.Inject(kA, kB, kSyncChannel, SyncBody(1, 10, 0x11, {1}));
    Pump();
    P2PNetworkSynchronization& sync = *Peer(0).sync;
    sync.PushChecksum(0x22);
    ASSERT_TRUE(sync.SendSyncCommand(Local(1, 20, {2})));
    SyncCommand out;
    ASSERT_TRUE(sync.GetSyncCommand(out));
    EXPECT_EQ(out.frame, 1u);
    EXPECT_EQ(out.checksum, 0x11u);
    // The totals are summed over the stations: 10 + 20 + 30.
    EXPECT_EQ(out.totalCommands, 60u);
    const std::vector<StationCommands> expected = {{kA, {1}}, {kB, {2}}, {kC, {3}}};
    EXPECT_EQ(out.items, expected);
    EXPECT_EQ(sync.GetLastFrame(), 1);
}

TEST_F(P2PTest, DuplicateAndExecutedFramesAreDropped)
{
    Make({kA, kB});
    P2PNetworkSynchronization& sync = *Peer(0).sync;
    sync.PushChecksum(1);
    for (uint32_t frame = 1; frame <= 7; ++frame)
    {
        hub.Inject(kB, kA, kSyncChannel, SyncBody(frame, 0, 1, {static_cast<uint8_t>(frame)}));
    }
    // A second frame 7 with other bytes, so that the check at the end can tell which copy was
    // kept.
    hub.Inject(kB, kA, kSyncChannel, SyncBody(7, 0, 1, {99}));
    Pump();
    EXPECT_EQ(sync.FindQueue(kB)->received.size(), 7u);
    for (uint32_t frame = 1; frame <= 5; ++frame)
    {
        ASSERT_TRUE(sync.SendSyncCommand(Local(frame, 0, {})));
        SyncCommand out;
        ASSERT_TRUE(sync.GetSyncCommand(out));
        // The first checksum serves frames 1 to 5 only. Those pushed here, one for each frame run,
        // are what lets frames 6 and 7 go out later.
        sync.PushChecksum(1);
    }
    hub.Inject(kB, kA, kSyncChannel, SyncBody(3, 0, 1, {3}));
    Pump();
    // Frames 6 and 7 remain; the late copy of frame 3, which has already run, is not queued again.
    EXPECT_EQ(sync.FindQueue(kB)->received.size(), 2u);
    ASSERT_TRUE(sync.SendSyncCommand(Local(6, 0, {})));
    ASSERT_TRUE(sync.SendSyncCommand(Local(7, 0, {})));
    SyncCommand out;
    ASSERT_TRUE(sync.GetSyncCommand(out));
    ASSERT_TRUE(sync.GetSyncCommand(out));
    EXPECT_EQ(out.frame, 7u);
    // Index 1 is kB, since items are in station order. The value 7 shows that the first copy won
    // over the one with 99.
    EXPECT_EQ(out.items[1].bytes, std::vector<uint8_t>{7});
    EXPECT_FALSE(sync.GetSyncCommand(out));
}

TEST_F(P2PTest, LagComplaintsAtTheThirdThenFourMoreThenEightMoreBlockedFrames)
{
    Make({kA, kB});
    P2PNetworkSynchronization& sync = *Peer(0).sync;
    sync.PushChecksum(1);
    // The local frame is there, so kB is the only station missing and the blocked calls count
    // against it.
    ASSERT_TRUE(sync.SendSyncCommand(Local(1, 0, {})));
    std::vector<int> complaintsAt;
    for (int blocked = 1; blocked <= 16; ++blocked)
    {
        SyncCommand out;
        EXPECT_FALSE(sync.GetSyncCommand(out));
        EXPECT_TRUE(sync.IsStationLagging(kB));
        // Pumping inside the loop ties a complaint to the blocked call that caused it.
        Pump();
        if (Peer(1).Received(6).size() > complaintsAt.size())
        {
            complaintsAt.push_back(blocked);
        }
    }
    // Thresholds run 2, 4, 8: the first complaint comes at call 3, the next four calls later at 3
    // + 4 = 7, the third eight calls later at 7 + 8 = 15. Call 16 shows that nothing follows at
    // once.
    EXPECT_EQ(complaintsAt, (std::vector<int>{3, 7, 15}));
    const std::vector<Net::MessageEvent> complaints = Peer(1).Received(6);
    SynchronizationStrategyMessage::LagComplaint complaint;
    ASSERT_TRUE(SynchronizationStrategyMessage(complaints[2].body)
                    .ReadLagComplaint(complaints[2].sender, complaint));
    EXPECT_EQ(complaint.reporter, kA);
    EXPECT_EQ(complaint.lagging, kB);
    EXPECT_EQ(complaint.threshold, 8u);

    // A delivered frame resets the threshold to 2.
    hub.Inject(kB, kA, kSyncChannel, SyncBody(1, 0, 1, {}));
    Pump();
    SyncCommand out;
    ASSERT_TRUE(sync.GetSyncCommand(out));
    sync.PushChecksum(1);
    // Frame 2 is sent locally so that again only kB is missing.
    ASSERT_TRUE(sync.SendSyncCommand(Local(2, 0, {})));
    Peer(1).received.clear();
    for (int blocked = 1; blocked <= 3; ++blocked)
    {
        EXPECT_FALSE(sync.GetSyncCommand(out));
    }
    Pump();
    ASSERT_EQ(Peer(1).Received(6).size(), 1u);
    ASSERT_TRUE(SynchronizationStrategyMessage(Peer(1).Received(6)[0].body)
                    .ReadLagComplaint(kA, complaint));
    EXPECT_EQ(complaint.threshold, 2u);
}

TEST_F(P2PTest, TwoSilentStationsDrawNoComplaintUntilOnlyOneIsMissing)
{
    Make({kA, kB, kC});
    P2PNetworkSynchronization& sync = *Peer(0).sync;
    sync.PushChecksum(1);
    ASSERT_TRUE(sync.SendSyncCommand(Local(1, 0, {})));
    SyncCommand out;
    // Ten blocked calls are well past the three that bring a complaint when a single station is
    // missing.
    for (int blocked = 0; blocked < 10; ++blocked)
    {
        EXPECT_FALSE(sync.GetSyncCommand(out));
    }
    Pump();
    EXPECT_TRUE(Peer(1).Received(6).empty());
    // From here on only kC is missing, and three more blocked calls bring exactly one complaint.
    hub.Inject(kB, kA, kSyncChannel, SyncBody(1, 0, 1, {}));
    Pump();
    for (int blocked = 0; blocked < 3; ++blocked)
    {
        EXPECT_FALSE(sync.GetSyncCommand(out));
    }
    Pump();
    EXPECT_EQ(Peer(1).Received(6).size(), 1u);
}

TEST_F(P2PTest, PauseSendsOneMessageAndOnlyForThisMachine)
{
    Make({kA, kB});
    P2PNetworkSynchronization& sync = *Peer(0).sync;
    // A pause on behalf of another station takes effect here but is not sent on. Station 0 below
    // means this machine, and repeating the same state sends nothing more.
    sync.SetPaused(true, kB);
    EXPECT_TRUE(sync.IsPaused());
    sync.SetPaused(false, kB);
    Pump();
    EXPECT_TRUE(Peer(1).Received(3).empty());
    sync.SetPaused(true, 0);
    sync.SetPaused(true, 0);
    Pump();
    ASSERT_EQ(Peer(1).Received(3).size(), 1u);
    bool paused = false;
    EXPECT_TRUE(SynchronizationStrategyMessage(Peer(1).Received(3)[0].body).ReadPause(paused));
    EXPECT_TRUE(paused);
    sync.PushChecksum(1);
    ASSERT_TRUE(sync.SendSyncCommand(Local(1, 0, {})));
    hub.Inject(kB, kA, kSyncChannel, SyncBody(1, 0, 1, {}));
    Pump();
    SyncCommand out;
    // Frame 1 is complete on both sides, so it is the pause that holds it back.
    EXPECT_FALSE(sync.GetSyncCommand(out));
}

TEST_F(P2PTest, StopSendsAQuitAndTheOthersDrainAndRemoveTheStation)
{
    Make({kA, kB});
    P2PNetworkSynchronization& a = *Peer(0).sync;
    P2PNetworkSynchronization& b = *Peer(1).sync;
    a.PushChecksum(1);
    b.PushChecksum(1);
    // b supplies two frames and a three, so a has to finish frames 1 and 2 with both stations and
    // frame 3 alone.
    ASSERT_TRUE(b.SendSyncCommand(Local(1, 0, {5})));
    ASSERT_TRUE(b.SendSyncCommand(Local(2, 0, {6})));
    ASSERT_TRUE(a.SendSyncCommand(Local(1, 0, {})));
    ASSERT_TRUE(a.SendSyncCommand(Local(2, 0, {})));
    ASSERT_TRUE(a.SendSyncCommand(Local(3, 0, {})));
    b.Stop();
    SyncCommand out;
    EXPECT_FALSE(b.GetSyncCommand(out));
    Pump();
    ASSERT_EQ(Peer(0).Received(5).size(), 1u);
    ASSERT_TRUE(a.GetSyncCommand(out));
    ASSERT_TRUE(a.GetSyncCommand(out));
    EXPECT_EQ(out.items.size(), 2u);
    ASSERT_TRUE(a.GetSyncCommand(out));
    EXPECT_EQ(out.frame, 3u);
    // a no longer waits for b once b's frames are used up; the frame simply has one item fewer.
    EXPECT_EQ(out.items.size(), 1u);
    std::vector<RemovedPeer> removed;
    ASSERT_TRUE(a.GetRemovedPeers(removed));
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].station, kB);
    EXPECT_EQ(removed[0].frame, 4u);  // its commands ran through frame 2, the agreed frame
}

TEST_F(P2PTest, ALostLinkDropsTheStationAndTheLocalLossDropsEveryone)
{
    Make({kA, kB, kC});
    P2PNetworkSynchronization& a = *Peer(0).sync;
    a.PushChecksum(1);
    hub.DropStation(kC);
    // Its links time out; then the survivors' votes.
    ASSERT_TRUE(
        hub.PumpUntil([&] { return a.FindQueue(kC)->state == ReceiveQueue::kDisconnected; }));
    Pump();
    EXPECT_EQ(a.FindQueue(kC)->state, ReceiveQueue::kDisconnected);
    // kC supplies nothing for frame 1, yet the frame runs, and the count falls from three to two.
    ASSERT_TRUE(a.SendSyncCommand(Local(1, 0, {})));
    hub.Inject(kB, kA, kSyncChannel, SyncBody(1, 0, 1, {}));
    Pump();
    SyncCommand out;
    ASSERT_TRUE(a.GetSyncCommand(out));
    EXPECT_EQ(a.GetPeerCount(), 2u);

    Peer(0).LoseSession();
    std::vector<RemovedPeer> removed;
    EXPECT_FALSE(a.GetSyncCommand(out));
    ASSERT_TRUE(a.GetRemovedPeers(removed));
    // kC's removal has not been collected yet, so it is listed together with kB and the local
    // station itself.
    EXPECT_EQ(removed.size(), 3u);
    EXPECT_EQ(a.GetPeerCount(), 0u);
}

TEST_F(P2PTest, MessagesFromMyselfAndFromStrangersAreRejected)
{
    Make({kA, kB});
    P2PNetworkSynchronization& sync = *Peer(0).sync;
    Net::MessageEvent self;
    self.channel = kSyncChannel;
    self.sender = kA;
    self.body = SyncBody(1, 0, 1, {});
    // Handed straight to the strategy instead of going over the hub, with the local station as
    // sender; nothing may enter the local queue this way.
    sync.OnMessageEvent(self);
    EXPECT_TRUE(sync.FindQueue(kA)->received.empty());
    hub.Inject(0x99, kA, kSyncChannel, SyncBody(1, 0, 1, {}));
    Pump();
    // The stranger's message does not even reach the peer's list of received messages.
    EXPECT_TRUE(Peer(0).received.empty());
}

// Hostile traffic: far-future and huge frames, floods, reordering and short bodies neither
// grow a queue beyond its window nor stop the match.
TEST_F(P2PTest, HostileFramesFloodsAndReorderingNeitherGrowNorStall)
{
    Make({kA, kB});
    P2PNetworkSynchronization& sync = *Peer(0).sync;
    sync.PushChecksum(1);
    // Frame 0 lies before the first frame and the others too far ahead. The last three sit where a
    // signed 32-bit value changes sign: 0x80000000 would be the lowest negative number and
    // 0xFFFFFFFF would be -1.
    for (const uint32_t frame : {0u, 17u, 18u, 1000000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
    {
        hub.Inject(kB, kA, kSyncChannel, SyncBody(frame, 0, 1, {}));
    }
    for (uint32_t i = 0; i < 5000; ++i)
    {
        // Cycles through frames 2 to 15: i = 13 gives 15 and i = 14 gives 2 again. Frame 1 is left
        // out, so nothing can run, and 5000 messages may leave just 14 entries.
        hub.Inject(kB, kA, kSyncChannel, SyncBody(2 + i % 14, 0, 1, {1, 2, 3}));
    }
    const std::vector<uint8_t> full = SyncBody(1, 0, 1, {4, 5});
    for (size_t size = 0; size < full.size(); ++size)
    {
        // Sends each proper prefix of frame 1, the empty one included. Accepting any of them would
        // fill the gap and make the length checked below nonzero.
        hub.Inject(kB, kA, kSyncChannel, std::vector<uint8_t>(full.begin(), full.begin() + size));
    }
    Pump();
    const ReceiveQueue& queue = *sync.FindQueue(kB);
    EXPECT_EQ(queue.received.size(), 14u);  // frames 2 .. 15
    EXPECT_EQ(queue.received.front().frame, 2u);
    EXPECT_EQ(queue.received.back().frame, 15u);
    // Counts only frames that follow on without a gap from the next one to run: 0 while frame 1 is
    // missing, although 14 are held, and 15 as soon as it arrives.
    EXPECT_EQ(sync.GetMinRemoteQueueLength(), 0);

    // The missing frame 1 arrives last: the held frames were kept in order and now run.
    hub.Inject(kB, kA, kSyncChannel, full);
    Pump();
    EXPECT_EQ(sync.GetMinRemoteQueueLength(), 15);
    for (uint32_t frame = 1; frame <= 15; ++frame)
    {
        // The first push covers frames 1 to 5; afterwards a new checksum is added whenever none is
        // queued, as sending would otherwise be refused.
        if (sync.GetQueuedChecksumCount() == 0)
        {
            sync.PushChecksum(1);
        }
        ASSERT_TRUE(sync.SendSyncCommand(Local(frame, 0, {})));
        SyncCommand out;
        ASSERT_TRUE(sync.GetSyncCommand(out)) << frame;
        EXPECT_EQ(out.frame, frame);
    }
}

TEST(SynchronizationStrategyMessageTest, EveryReaderRefusesEveryShortBody)
{
    SynchronizationStrategyMessage sync;
    SyncCommand command = Local(9, 3, {1, 2, 3});
    command.checksum = 0x55;
    ASSERT_TRUE(sync.WriteSyncCmd(command));
    SynchronizationStrategyMessage pause;
    pause.WritePause(true);
    SynchronizationStrategyMessage kick;
    kick.WriteKick(12);
    SynchronizationStrategyMessage quit;
    quit.WriteQuitSession(44);
    SynchronizationStrategyMessage lag;
    lag.WriteLagComplaint(kB, kC, 4);

    SyncCommand readCommand;
    bool paused = false;
    uint32_t frame = 0;
    uint32_t lastFrame = 0;
    SynchronizationStrategyMessage::LagComplaint complaint;
    ASSERT_TRUE(SynchronizationStrategyMessage(sync.GetBody()).ReadSyncCmd(readCommand));
    EXPECT_EQ(readCommand.frame, 9u);
    EXPECT_EQ(readCommand.totalCommands, 3u);
    EXPECT_EQ(readCommand.checksum, 0x55u);
    EXPECT_EQ(readCommand.items, (std::vector<StationCommands>{{0, {1, 2, 3}}}));
    EXPECT_TRUE(SynchronizationStrategyMessage(pause.GetBody()).ReadPause(paused));
    EXPECT_TRUE(SynchronizationStrategyMessage(kick.GetBody()).ReadKick(frame));
    EXPECT_EQ(frame, 12u);
    EXPECT_TRUE(SynchronizationStrategyMessage(quit.GetBody()).ReadQuitSession(lastFrame));
    EXPECT_EQ(lastFrame, 44u);
    // The reporter is the transport's sender, not the station the body names.
    EXPECT_TRUE(SynchronizationStrategyMessage(lag.GetBody()).ReadLagComplaint(kA, complaint));
    EXPECT_EQ(complaint.reporter, kA);
    EXPECT_EQ(complaint.lagging, kC);
    EXPECT_EQ(complaint.threshold, 4u);

    const std::vector<const SynchronizationStrategyMessage*> all = {&sync, &pause, &kick, &quit,
                                                                    &lag};
    for (const SynchronizationStrategyMessage* message : all)
    {
        // Tries each length from 0 to one byte short of the whole body.
        for (size_t size = 0; size < message->GetBody().size(); ++size)
        {
            const SynchronizationStrategyMessage cut(std::vector<uint8_t>(
                message->GetBody().begin(), message->GetBody().begin() + size));
            SyncCommand c;
            bool p = false;
            uint32_t f = 0;
            SynchronizationStrategyMessage::LagComplaint l;
            // Each cut goes to all five readers, so a shortened body must not pass as another type
            // either.
            EXPECT_FALSE(cut.ReadSyncCmd(c) || cut.ReadPause(p) || cut.ReadKick(f) ||
                         cut.ReadQuitSession(f) || cut.ReadLagComplaint(kA, l))
                << "type " << message->GetTypeByte() << " cut to " << size;
        }
    }
    // A claimed byte count beyond the body, and the wrong type.
    std::vector<uint8_t> claimed = sync.GetBody();
    // The body carries three command bytes, so a count with 0xFF in it asks for more than follows.
    claimed[16] = 0xFF;
    EXPECT_FALSE(SynchronizationStrategyMessage(claimed).ReadSyncCmd(readCommand));
    EXPECT_FALSE(SynchronizationStrategyMessage(pause.GetBody()).ReadSyncCmd(readCommand));
    // A frame's commands beyond what a message can carry are not sent shortened.
    SynchronizationStrategyMessage tooLong;
    // 65536 bytes are one more than a 16-bit count can hold; the writer reports failure.
    EXPECT_FALSE(tooLong.WriteSyncCmd(Local(1, 0, std::vector<uint8_t>(65536, 1))));
}
}  // namespace
