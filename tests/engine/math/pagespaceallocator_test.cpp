/*
 * Drives a page allocator that hands out blocks of depth by span on a page of columns, each filled
 * from offset 0 upwards. The first tests feed it short sequences whose results are worked out by
 * hand. The last one runs long pseudo-random sequences through the allocator and through
 * ReferencePage, a brute-force model, and compares them after each step. Every placement depends
 * on the fills left by earlier ones, so both sides must see the same requests and the same
 * restarts in the same order.
 */
#include "engine/math/pagespaceallocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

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

// A failed ASSERT leaves only this helper, so the caller's sequence goes on after a mismatch. The
// preset 777 lies beyond the 256 by 256 page used here, which shows whether a refusal has written
// to the offset; the column is not checked after a refusal.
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
    // After three blocks, columns 0 to 63 are filled to 16 and the rest to 256. The free area is
    // then 64 * 240 = 15360, yet a block of depth 256 finds no column at 0 and is refused. The 8
    // by 64 block lands at 16 and raises the floor to 24, where the last block goes.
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
    // Columns 1 and 2 tie with columns 2 and 3 at fill 0; the lower start column wins.
    ASSERT_TRUE(page.Allocate(10, 2, offset, column));  // at column 1 (fill 0), columns 1 and 2
    EXPECT_EQ(column, 1u);
    // The fills are 30, 10, 10 and 0, and the highest one decides: offset 30, new top 30 + 5 = 35
    // in all four columns.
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
    // The requests cover a zero side, one more than each limit, and values whose product wraps to
    // 1 in 32 bits, which would pass an area check done at that width.
    for (const auto& r : refused)
    {
        EXPECT_FALSE(page.Allocate(r.depth, r.span, offset, column)) << r.depth << " x " << r.span;
    }
    EXPECT_EQ(page.GetFreeArea(), 64u * 64u);
    // Enough free area but no column low enough: refused.
    ASSERT_TRUE(page.Allocate(60, 64, offset, column));
    // 4 * 64 = 256 units are free and only 5 are asked for, but 60 + 5 = 65 exceeds the depth of
    // 64.
    EXPECT_FALSE(page.Allocate(5, 1, offset, column));
    EXPECT_EQ(page.GetFreeArea(), 4u * 64u);
    page.Reset();
    // A block as large as the page fits only if the reset has put every column back to 0.
    EXPECT_TRUE(page.Allocate(64, 64, offset, column));
    // A page whose area exceeds 32 bits.
    PageSpaceAllocator huge(0x10000u, 0x10000u);
    // 65536 * 65536 is 2^32, which would read as 0 in a 32-bit area.
    EXPECT_EQ(huge.GetFreeArea(), uint64_t{1} << 32);
    EXPECT_TRUE(huge.Allocate(0x10000u, 0x10000u, offset, column));
    EXPECT_EQ(huge.GetFreeArea(), 0u);
}

// The rule written out plainly: every start column's covered columns checked one by one.
class ReferencePage
{
public:
    ReferencePage(uint32_t depthLimit, uint32_t columnCount)
        : m_depthLimit(depthLimit), m_fill(columnCount, 0)
    {
    }

    // Tries the start columns from left to right and keeps the one whose highest covered fill is
    // smallest. The outputs are written only when a place is found.
    bool Allocate(uint32_t depth, uint32_t span, uint32_t& offset, uint32_t& column)
    {
        uint64_t free = 0;
        for (uint32_t fill : m_fill)
        {
            free += m_depthLimit - fill;
        }
        // The area check is only a shortcut, since a block larger than the free area can fit
        // nowhere. The zero checks are needed, because an empty block would otherwise count as
        // placed.
        if (depth == 0 || span == 0 || span > m_fill.size() || uint64_t{depth} * span > free)
        {
            return false;
        }
        bool found = false;
        for (size_t start = 0; start + span <= m_fill.size(); ++start)
        {
            uint32_t reach = 0;
            for (size_t c = start; c < start + span; ++c)
            {
                reach = std::max(reach, m_fill[c]);
            }
            // The strict comparison keeps the leftmost of equal places. The sum is taken in 64
            // bits so that a large depth cannot wrap round and seem to fit.
            if (uint64_t{reach} + depth <= m_depthLimit && (!found || reach < offset))
            {
                found = true;
                offset = reach;
                column = static_cast<uint32_t>(start);
            }
        }
        if (found)
        {
            // Lower columns under the block are raised to its top too, so the gaps below it are
            // lost for good.
            std::fill_n(m_fill.begin() + column, span, offset + depth);
        }
        return found;
    }

    uint64_t FreeArea() const
    {
        uint64_t free = 0;
        for (uint32_t fill : m_fill)
        {
            free += m_depthLimit - fill;
        }
        return free;
    }

private:
    uint32_t m_depthLimit;
    // Filled depth per column. It never exceeds m_depthLimit, so the subtractions that add up the
    // free area cannot wrap.
    std::vector<uint32_t> m_fill;
};

TEST(PageSpaceAllocator, LongSequencesPlaceAsThePlainRule)
{
    const struct
    {
        uint32_t depthLimit;
        uint32_t columnCount;
        uint32_t largestDepth;
        uint32_t largestSpan;
        uint32_t seed;
    } pages[] = {
        {256, 256, 40, 40, 1},    // letters on a font page
        {256, 256, 256, 256, 2},  // any size up to the whole page
        {64, 512, 20, 160, 3},    // shallow and wide
        {1024, 16, 300, 16, 4},   // deep and narrow
        {9, 7, 4, 7, 5},          // small enough for many ties
    };
    for (const auto& p : pages)
    {
        SCOPED_TRACE(testing::Message() << p.depthLimit << " x " << p.columnCount);
        std::mt19937 random(p.seed);
        // A size from 0 (refused) to the largest, small ones most often.
        const auto size = [&random](uint32_t largest)
        {
            // The shift halves the draw zero to two times: 40 becomes 40, 20 or 10. The raw
            // generator output is fixed by the standard, so each seed repeats the same sequence on
            // every platform.
            const uint32_t drawn = random() % (largest + 1);
            return drawn >> (random() % 3);
        };
        PageSpaceAllocator page(p.depthLimit, p.columnCount);
        ReferencePage reference(p.depthLimit, p.columnCount);
        uint32_t usedDepth = 0;
        uint32_t usedColumns = 0;
        uint32_t placed = 0;
        uint32_t refusedInARow = 0;
        for (int i = 0; i < 2000; ++i)
        {
            // Requests with a zero side count towards the eight refusals as well.
            if (refusedInARow == 8)  // full enough: start again
            {
                page.Reset();
                reference = ReferencePage(p.depthLimit, p.columnCount);
                usedDepth = 0;
                usedColumns = 0;
                refusedInARow = 0;
            }
            // Separate statements fix the order of the draws, which the reproducible sequence
            // relies on.
            const uint32_t depth = size(p.largestDepth);
            const uint32_t span = size(p.largestSpan);
            uint32_t offset = 0;
            uint32_t column = 0;
            uint32_t expectedOffset = 0;
            uint32_t expectedColumn = 0;
            const bool expected = reference.Allocate(depth, span, expectedOffset, expectedColumn);
            // Stops at the first difference, as each later placement would start from different
            // fills.
            ASSERT_EQ(page.Allocate(depth, span, offset, column), expected)
                << "step " << i << ": " << depth << " x " << span;
            refusedInARow = expected ? 0 : refusedInARow + 1;
            if (expected)
            {
                ++placed;
                ASSERT_EQ(offset, expectedOffset) << "step " << i;
                ASSERT_EQ(column, expectedColumn) << "step " << i;
                // High-water marks: the deepest top and the rightmost edge reached since the last
                // restart.
                usedDepth = std::max(usedDepth, offset + depth);
                usedColumns = std::max(usedColumns, column + span);
            }
            ASSERT_EQ(page.GetFreeArea(), reference.FreeArea()) << "step " << i;
            ASSERT_EQ(page.GetUsedDepth(), usedDepth) << "step " << i;
            ASSERT_EQ(page.GetUsedColumns(), usedColumns) << "step " << i;
        }
        EXPECT_GT(placed, 500u);  // the sequence does not only refuse
    }
}
}  // namespace
