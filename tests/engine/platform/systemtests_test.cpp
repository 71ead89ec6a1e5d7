/*
 * Feeds a table of memory and page file sizes through the threshold check, then queries the real
 * machine for its own figures.
 */
#include "engine/platform/systemtests.h"

#include <gtest/gtest.h>

namespace
{
using Plat::SystemTests::MemoryFigures;
using Plat::SystemTests::Outcome;

TEST(SystemTests, MemoryAndPageFileThresholds)
{
    struct Case
    {
        int64_t physicalMB;
        int64_t pageFileMB;
        bool checkPageFile;
        Outcome expected;
    };
    // Memory passes from 500 MB and the page file from 600 MB, so 499 and 599 still fail. A figure
    // of -1 skips only its own threshold: {100, -1} fails on memory all the same.
    const Case cases[] = {
        {499, 4096, true, Outcome::MemoryTooLow},
        {499, 4096, false, Outcome::MemoryTooLow},  // the switch spares only the page file
        {500, 599, true, Outcome::PageFileTooLow},
        {500, 600, true, Outcome::Passed},
        {2048, 100, false, Outcome::Passed},
        {2048, 100, true, Outcome::PageFileTooLow},
        {-1, 100, false, Outcome::Passed},  // unknown memory is not tested
        {-1, -1, true, Outcome::Passed},
        {100, -1, true, Outcome::MemoryTooLow},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(
            Plat::SystemTests::Run(MemoryFigures{c.physicalMB, c.pageFileMB}, c.checkPageFile),
            c.expected)
            << c.physicalMB << " MB memory, " << c.pageFileMB << " MB page file";
    }
}

TEST(SystemTests, PageFileIsPhysicalMemoryPlusSwap)
{
    const MemoryFigures figures = Plat::SystemTests::QueryMemoryFigures();
    // Two unknown figures of -1 would satisfy the comparison below, so the test stops here first.
    ASSERT_GT(figures.physicalMB, 0);
    EXPECT_GE(figures.pageFileMB, figures.physicalMB);
}
}  // namespace
