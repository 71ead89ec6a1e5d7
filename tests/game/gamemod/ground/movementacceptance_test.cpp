// The movement acceptance world (acceptanceworld.h): no two units share a core cell at any
// tick, every unit ends passable, unreserved and arrived or (exactly the boxed-in goals)
// unable to reach its goal; two runs give the same checksum stream, and the checksum at the
// pinned tick is the one every build gives (bench_movement checks it in the optimised build).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "acceptanceworld.h"

namespace
{
using namespace groundtest;

TEST(MovementAcceptanceTest, FortyUnitsCrossTheMapWithoutSharingACell)
{
    const AcceptanceOutcome first = RunAcceptanceCrossing();
    EXPECT_EQ(first.overlaps, 0);
    for (const std::string& bad : first.badEnds)
    {
        ADD_FAILURE() << bad;
    }
    EXPECT_LT(first.checksums.size(), static_cast<size_t>(kAcceptanceMaxTicks));
    EXPECT_GT(first.checksums.size(), kAcceptancePinnedTick);
    EXPECT_EQ(PinnedTickChecksum(first), kAcceptancePinnedChecksum)
        << std::hex << PinnedTickChecksum(first);
    const AcceptanceOutcome second = RunAcceptanceCrossing();
    EXPECT_EQ(first.checksums, second.checksums);
    EXPECT_EQ(first.results, second.results);
}
}  // namespace
