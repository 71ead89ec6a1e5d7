/*
 * Checks the processor counts, memory totals and free disk space reported by the platform layer
 * through bounds and relations between figures, since the real values differ from machine to
 * machine.
 */
#include "engine/platform/system.h"

#include <gtest/gtest.h>

#include "engine/platform/testsupport.h"

namespace
{
TEST(System, ProcessorCountsAreConsistent)
{
    const int logical = Plat::GetLogicalProcessorCount();
    const int physical = Plat::GetPhysicalProcessorCount();
    EXPECT_GE(logical, 1);
    EXPECT_GE(physical, 1);
    EXPECT_LE(physical, logical);
}

TEST(System, MemoryFigures)
{
    const uint64_t total = Plat::System::GetPhysicalMemoryTotal();
    const uint64_t aligned = Plat::System::GetPhysicalMemoryTotalAligned16();
    EXPECT_GT(total, 0u);
    // The three checks together pin down rounding up to a multiple of 16: a total of 33 would have
    // to give 48.
    EXPECT_EQ(aligned % 16, 0u);
    EXPECT_GE(aligned, total);
    EXPECT_LT(aligned - total, 16u);
    EXPECT_GT(Plat::System::GetVirtualAddressSpaceTotal(), 0u);
}

TEST(System, FreeDiskSpace)
{
    plattest::TempFolder folder;
    EXPECT_GE(Plat::System::GetFreeDiskSpace(folder.Path().c_str()), 0);
    EXPECT_EQ(Plat::System::GetFreeDiskSpace(folder.File("missing/deeper").c_str()), -1);
    EXPECT_EQ(Plat::System::GetFreeDiskSpace(nullptr), -1);
}
}  // namespace
