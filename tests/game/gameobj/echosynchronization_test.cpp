/*
 * Checks the synchronization that hands a single machine its own frames back, and the packing of
 * pending commands into one frame. Frames go in through SendSyncCommand and come out of
 * GetSyncCommand first in, first out, with the latest pushed checksum attached to the next one
 * taken. PackSyncCommandItems is tested apart from that queue, from a table of command sizes.
 */
#include "game/game/src/gameobj/sync/echosynchronization.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The marker goes into both the command count and the single payload byte, so a comparison of
// whole commands tells frames apart by content as well as by number.
SyncCommand Frame(uint32_t frame, uint8_t marker)
{
    SyncCommand command;
    command.frame = frame;
    command.totalCommands = marker;
    command.items.push_back({0, {marker}});
    return command;
}

TEST(EchoSynchronizationTest, HandsBackWhatWasSentInOrderWithTheLastChecksum)
{
    EchoSynchronization echo;
    // Filled with values no sent frame uses, so a write by the failing call would show.
    SyncCommand out = Frame(99, 99);
    EXPECT_FALSE(echo.GetSyncCommand(out));
    EXPECT_EQ(out, Frame(99, 99));  // untouched

    // The order sent, whatever the frame numbers; the controller checks those.
    EXPECT_TRUE(echo.SendSyncCommand(Frame(2, 1)));
    EXPECT_TRUE(echo.SendSyncCommand(Frame(1, 2)));
    EXPECT_TRUE(echo.SendSyncCommand(Frame(5, 3)));
    echo.PushChecksum(0x111);
    echo.PushChecksum(0x222);  // the later one is attached
    ASSERT_TRUE(echo.GetSyncCommand(out));
    SyncCommand expected = Frame(2, 1);
    expected.checksum = 0x222;
    EXPECT_EQ(out, expected);
    ASSERT_TRUE(echo.GetSyncCommand(out));
    EXPECT_EQ(out.frame, 1u);
    EXPECT_EQ(out.checksum, 0u);  // nothing pushed since the last take
    EXPECT_EQ(out.items[0].station, 0u);
    // Three frames were sent and two taken.
    EXPECT_EQ(echo.GetPendingCount(), 1u);
}

TEST(EchoSynchronizationTest, AnswersAsASingleMachine)
{
    EchoSynchronization echo;
    EXPECT_EQ(echo.GetKind(), SynchronizationInterface::kEcho);
    EXPECT_FALSE(echo.RegisterPeer(42, true));
    EXPECT_EQ(echo.GetPeerCount(), 1u);
    EXPECT_EQ(echo.GetMaxRemoteQueueLength(), 1);
    EXPECT_EQ(echo.GetMinRemoteQueueLength(), 1);
    EXPECT_EQ(echo.GetLocalQueueLength(), 1);
    EXPECT_FALSE(echo.IsStationLagging(42));
    // The frame time comes back unchanged, whatever the second argument.
    EXPECT_EQ(echo.AdjustFrameTime(0.1f, 7.0f), 0.1f);
    std::vector<SyncErrorRecord> errors(1);
    // The vector starts with one record to show that a false answer neither clears nor extends it.
    EXPECT_FALSE(echo.GetSyncErrors(errors));
    EXPECT_EQ(errors.size(), 1u);
    std::vector<RemovedPeer> removed;
    EXPECT_FALSE(echo.GetRemovedPeers(removed));
    std::vector<RecordedCommandEntry> recorded;
    EXPECT_FALSE(echo.GetRecordedCommands(recorded));
}

// The 600-byte rule: the first command always, each further one while the bytes taken stay
// within 600.
TEST(PackSyncCommandItemsTest, TakesCommandsWhileTheFrameStaysWithin600Bytes)
{
    struct Case
    {
        std::vector<size_t> sizes;
        size_t taken;
    };
    // Sizes are in bytes. In {100, 550, 10} the second would bring the total to 650, so packing
    // stops at 100, although the 10 would still have fitted.
    const Case cases[] = {
        {{}, 0},
        {{700, 10}, 1},  // one command over 600 bytes still goes alone
        {{600, 1}, 1},
        {{599, 1, 1}, 2},
        {{300, 300, 1}, 2},
        {{100, 550, 10}, 1},  // the first that does not fit ends the packing
        {{10, 20, 30}, 3},
    };
    for (const Case& c : cases)
    {
        std::vector<std::vector<uint8_t>> pending;
        size_t expectedBytes = 0;
        for (size_t i = 0; i < c.sizes.size(); ++i)
        {
            // Each command is filled with its own index, so the last packed byte names the last
            // command taken: {300, 300, 1} gives 600 bytes ending in 1.
            pending.emplace_back(c.sizes[i], static_cast<uint8_t>(i));
            if (i < c.taken)
            {
                expectedBytes += c.sizes[i];
            }
        }
        SyncCommand command;
        EXPECT_EQ(PackSyncCommandItems(command, pending), c.taken);
        if (c.sizes.empty())
        {
            EXPECT_TRUE(command.items.empty());
            // With nothing packed there is no item, and the checks below would index an empty
            // list.
            continue;
        }
        ASSERT_EQ(command.items.size(), 1u);
        EXPECT_EQ(command.items[0].station, 0u);
        EXPECT_EQ(command.items[0].bytes.size(), expectedBytes);
        EXPECT_EQ(command.items[0].bytes.back(), static_cast<uint8_t>(c.taken - 1));
    }
}
}  // namespace
