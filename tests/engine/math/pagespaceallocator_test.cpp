#include "engine/math/pagespaceallocator.h"

#include <gtest/gtest.h>

namespace
{
struct Placement
{
    uint32_t depth;
    uint32_t span;
    bool fits;
    uint32_t offset;
    uint32_t column;
};

void Place(PageSpaceAllocator& page, const Placement& p, const char* what)
{
    uint32_t offset = 777;
    uint32_t column = 777;
    ASSERT_EQ(page.Allocate(p.depth, p.span, offset, column), p.fits) << what;
    if (p.fits)
    {
        EXPECT_EQ(offset, p.offset) << what;
        EXPECT_EQ(column, p.column) << what;
    }
    else
    {
        EXPECT_EQ(offset, 777u) << what;
    }
}

TEST(PageSpaceAllocator, PlacesWhereTheCoveredColumnsAreLeastFilled)
{
    PageSpaceAllocator page(256, 256);
    const Placement sequence[] = {
        {16, 32, true, 0, 0},   {16, 32, true, 0, 32}, {256, 192, true, 0, 64},
        {256, 1, false, 0, 0},   // as deep as the page: only empty columns would do
        {8, 64, true, 16, 0},    // the two first blocks form a level floor
        {100, 16, true, 24, 0},  // first of the equally filled places
    };
    for (const Placement& p : sequence)
    {
        Place(page, p, "sequence");
    }
    EXPECT_EQ(page.GetUsedDepth(), 256u);
    EXPECT_EQ(page.GetUsedColumns(), 256u);
}

TEST(PageSpaceAllocator, UnevenColumnsAreRaisedToOneTop)
{
    PageSpaceAllocator page(100, 4);
    uint32_t offset = 0;
    uint32_t column = 0;
    ASSERT_TRUE(page.Allocate(30, 1, offset, column));  // column 0 to 30
    EXPECT_EQ(page.GetFreeArea(), 370u);
    ASSERT_TRUE(page.Allocate(10, 2, offset, column));  // at column 1 (fill 0), columns 1 and 2
    EXPECT_EQ(column, 1u);
    ASSERT_TRUE(page.Allocate(5, 4, offset, column));  // over everything: on top of column 0
    EXPECT_EQ(offset, 30u);
    // The area under the new top counts as used: 4 * 35 filled now.
    EXPECT_EQ(page.GetFreeArea(), 400u - 4 * 35);
    EXPECT_EQ(page.GetUsedDepth(), 35u);
}

TEST(PageSpaceAllocator, RefusalsLeaveThePageUnchanged)
{
    PageSpaceAllocator page(64, 64);
    uint32_t offset = 0;
    uint32_t column = 0;
    const struct
    {
        uint32_t depth;
        uint32_t span;
    } refused[] = {{0, 5}, {5, 0}, {65, 1}, {1, 65}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (const auto& r : refused)
    {
        EXPECT_FALSE(page.Allocate(r.depth, r.span, offset, column)) << r.depth << " x " << r.span;
    }
    EXPECT_EQ(page.GetFreeArea(), 64u * 64u);
    // Enough free area but no column low enough: refused.
    ASSERT_TRUE(page.Allocate(60, 64, offset, column));
    EXPECT_FALSE(page.Allocate(5, 1, offset, column));
    EXPECT_EQ(page.GetFreeArea(), 4u * 64u);
    page.Reset();
    EXPECT_TRUE(page.Allocate(64, 64, offset, column));
    // A page whose area exceeds 32 bits.
    PageSpaceAllocator huge(0x10000u, 0x10000u);
    EXPECT_EQ(huge.GetFreeArea(), uint64_t{1} << 32);
    EXPECT_TRUE(huge.Allocate(0x10000u, 0x10000u, offset, column));
    EXPECT_EQ(huge.GetFreeArea(), 0u);
}
}  // namespace
