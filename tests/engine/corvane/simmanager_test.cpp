/*
 * Exercises the simulation manager's random stream, its control log and the sync token that sums
 * up its state. Draws need an unlocked stream: a locked one answers a fixed value, reports the
 * draw and does not advance. Managers with the same seed and the same sequence of draws must
 * agree, so many tests run a second manager alongside as the reference. With logging on, markers
 * and draw ids feed a checksum that depends on their order.
 */
#include "engine/corvane/simmanager.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/corvane/randomdrawtally.h"
#include "engine/corvane/tracecapture.h"
#include "engine/util/crc/crcblock.h"

namespace
{
using corvanetest::TraceCapture;

const FourLetterID kTag("TEST");

// Folds the token into a fresh block, so two managers can be compared by one number.
uint32_t TokenChecksum(const SimManager& manager)
{
    CRCBlock block;
    manager.GetSimSyncToken(block);
    return block.GetCRCValue();
}

TEST(SimManagerTest, TheStreamIsLockedUntilUnlockedAndALockedDrawIsReported)
{
    SimManager manager;
    manager.SetRandomSeed(77);
    EXPECT_TRUE(manager.IsRandomLocked());

    TraceCapture trace;
    // A locked draw answers the low end of its range, here 0, -3 and 0, and is counted apart from
    // the draws given.
    EXPECT_EQ(manager.GetRand(kTag), 0.0f);
    EXPECT_EQ(manager.GetRandRange(-3.0f, 3.0f, kTag), -3.0f);
    EXPECT_EQ(manager.GetRandMax(10, kTag), 0u);
    EXPECT_EQ(manager.GetLockedDrawCount(), 3u);
    EXPECT_EQ(trace.Count("SIM -- Random number 'TEST' drawn while the random stream is locked"),
              3u);
    // The refused draws left the stream where it was.
    EXPECT_EQ(manager.GetRandomDrawCount(), 0u);

    manager.UnLockRandom();
    const float first = manager.GetRand(kTag);
    SimManager fresh;
    fresh.SetRandomSeed(77);
    fresh.UnLockRandom();
    // The first number after unlocking equals the first of a manager that never had a refused
    // draw, so refusals use up nothing.
    EXPECT_EQ(fresh.GetRand(kTag), first);
    EXPECT_EQ(manager.GetRandomDrawCount(), 1u);
    EXPECT_EQ(manager.GetLockedDrawCount(), 3u);

    manager.LockRandom();
    manager.GetRandMax(5, kTag);
    EXPECT_EQ(manager.GetRandomDrawCount(), 1u);
    EXPECT_EQ(manager.GetLockedDrawCount(), 4u);

    // A tally counts the draws given, by id, and a trace lists them in order; refused ones are
    // in neither. Another manager's draws reach neither.
    RandomDrawTally tally;
    RandomDrawTrace drawOrder;
    SetRandomDrawTally(manager, &tally);
    SetRandomDrawTrace(manager, &drawOrder);
    // The stream is still locked here, so this draw shows up in neither the tally nor the trace.
    manager.GetRand(kTag);
    manager.UnLockRandom();
    const FourLetterID other("OTHR");
    manager.GetRand(kTag);
    manager.GetRandMax(4, other);
    fresh.GetRand(kTag);
    manager.GetRandRange(1.0f, 2.0f, other);
    // Tally and trace are detached separately: the next draw reaches the trace alone and the one
    // after it neither. That makes two OTHR draws in the tally but three in the trace.
    SetRandomDrawTally(manager, nullptr);
    manager.GetRand(other);
    SetRandomDrawTrace(manager, nullptr);
    manager.GetRand(kTag);
    EXPECT_EQ(tally, (RandomDrawTally{{kTag.GetValue(), 1u}, {other.GetValue(), 2u}}));
    EXPECT_EQ(drawOrder, (RandomDrawTrace{kTag.GetValue(), other.GetValue(), other.GetValue(),
                                          other.GetValue()}));
}

// A reversed range is low + u * (high - low), a bound of 0 answers 0; each takes one number.
TEST(SimManagerTest, ReversedRangesAndAZeroBoundStillTakeOneNumber)
{
    const struct
    {
        float low;
        float high;
    } ranges[] = {{5.0f, 2.0f}, {-1.0f, -4.0f}, {3.0f, 3.0f}};
    for (const auto& r : ranges)
    {
        SimManager manager;
        SimManager reference;
        for (SimManager* m : {&manager, &reference})
        {
            m->SetRandomSeed(11);
            m->UnLockRandom();
        }
        // The reference manager's first number is the u behind the ranged draw. For 5 to 2 the
        // result is 5 - 3u, and for 3 to 3 it is 3 whatever u is.
        const float u = reference.GetRand(kTag);
        EXPECT_EQ(manager.GetRandRange(r.low, r.high, kTag), r.low + u * (r.high - r.low));
        EXPECT_EQ(manager.GetRandMax(0, kTag), 0u);
        EXPECT_EQ(manager.GetRandomDrawCount(), 2u);
        // Skips the number the zero bound took. Both streams then stand at their third number, and
        // equal draws prove that the zero bound used exactly one.
        reference.GetRand(kTag);
        EXPECT_EQ(manager.GetRand(kTag), reference.GetRand(kTag));
    }
}

TEST(SimManagerTest, DrawsStayInTheirRangesAndEachTakesOneNumber)
{
    SimManager manager;
    manager.SetRandomSeed(3);
    manager.UnLockRandom();
    for (int i = 0; i < 500; ++i)
    {
        const float unit = manager.GetRand(kTag);
        EXPECT_GE(unit, 0.0f);
        EXPECT_LE(unit, 1.0f);
        const float ranged = manager.GetRandRange(2.0f, 5.0f, kTag);
        EXPECT_GE(ranged, 2.0f);
        EXPECT_LE(ranged, 5.0f);
        EXPECT_LT(manager.GetRandMax(7, kTag), 7u);
    }
    EXPECT_EQ(manager.GetRandMax(0, kTag), 0u);
    // 500 rounds of three draws and the single zero-bound draw make 1501.
    EXPECT_EQ(manager.GetRandomDrawCount(), 1501u);

    // A new seed starts the stream again.
    manager.SetRandomSeed(3);
    EXPECT_EQ(manager.GetRandomDrawCount(), 0u);
}

// While logging is off, markers and draw ids leave both the count and the checksum at 0, although
// the draw itself is still given.
TEST(SimManagerTest, ControlMarkersAndDrawIdsAreRecordedOnlyWhileLoggingIsOn)
{
    SimManager manager;
    manager.UnLockRandom();
    manager.LogControl(FourLetterID("XXX4"));
    manager.LogControlData("ignored while off");
    manager.GetRand(kTag);
    EXPECT_EQ(manager.GetControlCount(), 0u);
    EXPECT_EQ(manager.GetControlCRC(), 0u);

    manager.EnableControlLogging();
    manager.LogControl(FourLetterID("XXX4"));
    manager.GetRand(kTag);
    // One marker and one draw id, both recorded through the same log.
    EXPECT_EQ(manager.GetControlCount(), 2u);
    manager.DisableControlLogging();

    // The order of the markers, not only their number, reaches the checksum.
    SimManager swapped;
    // Records the same two entries the other way round, so the counts agree and the checksums must
    // not.
    swapped.UnLockRandom();
    swapped.EnableControlLogging();
    swapped.GetRand(kTag);
    swapped.LogControl(FourLetterID("XXX4"));
    EXPECT_EQ(swapped.GetControlCount(), 2u);
    EXPECT_NE(swapped.GetControlCRC(), manager.GetControlCRC());
    EXPECT_NE(TokenChecksum(swapped), TokenChecksum(manager));

    // Text markers count like ids, and their text reaches the checksum.
    SimManager a;
    SimManager b;
    a.EnableControlLogging();
    b.EnableControlLogging();
    a.LogControlData("squad 3 retreats");
    b.LogControlData("squad 4 retreats");
    EXPECT_EQ(a.GetControlCount(), 1u);
    EXPECT_NE(a.GetControlCRC(), b.GetControlCRC());
}

TEST(SimManagerTest, TheTokenFollowsTickSeedDrawsAndGameOver)
{
    // Each manager gets the same preparation, so a difference in its token comes from the seed or
    // from the one step the test adds.
    auto make = [](uint32_t seed)
    {
        auto manager = std::make_unique<SimManager>();
        manager->SetRandomSeed(seed);
        manager->UnLockRandom();
        return manager;
    };
    const auto base = make(9);
    const uint32_t reference = TokenChecksum(*base);
    EXPECT_EQ(TokenChecksum(*make(9)), reference);
    EXPECT_NE(TokenChecksum(*make(10)), reference);

    auto drawn = make(9);
    // The answer is of no interest; taking one number moves the stream, and that must show in the
    // token.
    drawn->GetRandMax(2, kTag);
    EXPECT_NE(TokenChecksum(*drawn), reference);

    auto ticked = make(9);
    ticked->SetTick(1);
    EXPECT_NE(TokenChecksum(*ticked), reference);

    auto over = make(9);
    over->SetGameOver();
    EXPECT_TRUE(over->IsGameOver());
    EXPECT_NE(TokenChecksum(*over), reference);

    // The level chooses what the game writes; the core's entries do not depend on it.
    auto high = make(9);
    high->SetSyncCheckingLevel(SimManager::SCL_High);
    EXPECT_EQ(high->SyncCheckingLevel(), 1);
    EXPECT_EQ(TokenChecksum(*high), reference);
}
}  // namespace
