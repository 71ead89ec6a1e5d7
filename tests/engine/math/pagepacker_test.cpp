/*
 * Plays sequences of block requests against a PagePacker and checks the position of each block,
 * the area left and the used edges. Each row is filled from the left, and a block starts at the
 * furthest used edge among the rows it covers. Every request depends on the ones before it, so the
 * order within a sequence matters.
 */
#include "engine/math/pagepacker.h"

#include <gtest/gtest.h>

namespace
{
// One request and its expected outcome; x and y are not compared when fits is false.
struct Block
{
    uint32_t width;
    uint32_t height;
    bool fits;
    uint32_t x;
    uint32_t y;
};

struct Sequence
{
    const char* what;
    uint32_t pageWidth;
    uint32_t pageHeight;
    std::vector<Block> blocks;
    uint64_t freeArea;  // after the sequence
    uint32_t usedRight;
    uint32_t usedBottom;
};

TEST(PagePacker, PlacesBlocksOnTheLeastUsedRows)
{
    // Texels skipped over count as used. In the uneven case the 2 x 4 block starts at x = 4
    // because row 0 is used that far, so rows 1 to 3 lose 6 texels each and row 0 loses 2. That
    // explains 2 + 6 * 3, and 6 texels remain at the end.
    const Sequence sequences[] = {
        {"four quarters, then a full page",
         16,
         16,
         {{8, 8, true, 0, 0},
          {8, 8, true, 0, 8},
          {8, 8, true, 8, 0},
          {8, 8, true, 8, 8},
          {8, 8, false, 0, 0}},
         0,
         16,
         16},
        {"a tall strip uses every row up to its right edge",
         16,
         16,
         {{4, 16, true, 0, 0}, {16, 1, false, 0, 0}, {12, 1, true, 4, 0}},
         256 - 64 - 12,
         16,
         16},
        {"a block over uneven rows raises all of them to one edge",
         8,
         4,
         {{4, 1, true, 0, 0}, {2, 4, true, 4, 0}, {3, 1, false, 0, 0}, {2, 1, true, 6, 0}},
         32 - 4 - (2 + 6 * 3) - 2,
         8,
         4},
        {"the topmost of equally used rows wins",
         16,
         8,
         {{4, 8, true, 0, 0}, {4, 2, true, 4, 0}, {4, 2, true, 4, 2}, {2, 3, true, 4, 4}},
         128 - 32 - 8 - 8 - 6,
         8,
         8},
        {"larger than the page either way",
         8,
         8,
         {{9, 1, false, 0, 0}, {1, 9, false, 0, 0}, {0, 1, false, 0, 0}, {8, 8, true, 0, 0}},
         0,
         8,
         8},
    };
    for (const Sequence& s : sequences)
    {
        PagePacker packer(s.pageWidth, s.pageHeight);
        EXPECT_EQ(packer.GetFreeArea(), uint64_t{s.pageWidth} * s.pageHeight) << s.what;
        for (size_t i = 0; i < s.blocks.size(); ++i)
        {
            const Block& b = s.blocks[i];
            const uint64_t freeBefore = packer.GetFreeArea();
            // No page here reaches 777, so a refused request that writes x is noticed.
            uint32_t x = 777;
            uint32_t y = 777;
            // Stops at the first wrong answer, since later positions would be meaningless.
            ASSERT_EQ(packer.Allocate(b.width, b.height, x, y), b.fits) << s.what << " #" << i;
            if (b.fits)
            {
                EXPECT_EQ(x, b.x) << s.what << " #" << i;
                EXPECT_EQ(y, b.y) << s.what << " #" << i;
            }
            else
            {
                EXPECT_EQ(x, 777u) << s.what << " #" << i;
                EXPECT_EQ(packer.GetFreeArea(), freeBefore) << s.what << " #" << i;
            }
        }
        EXPECT_EQ(packer.GetFreeArea(), s.freeArea) << s.what;
        EXPECT_EQ(packer.GetUsedRight(), s.usedRight) << s.what;
        EXPECT_EQ(packer.GetUsedBottom(), s.usedBottom) << s.what;
        EXPECT_EQ(packer.GetWidth(), s.pageWidth) << s.what;
        EXPECT_EQ(packer.GetHeight(), s.pageHeight) << s.what;
    }
}

TEST(PagePacker, RefusesABlockLargerThanTheFreeAreaBeforeLookingForRows)
{
    // 56 texels stay free: an 8 x 8 block fails the area test; a 7 x 8 block passes it but no
    // 8 consecutive rows have room for it.
    PagePacker packer(16, 16);
    uint32_t x = 0;
    uint32_t y = 0;
    // This fills rows 0 to 11. The 2 x 4 block then goes into rows 12 to 15 and leaves 14 x 4 = 56
    // texels; any 8 consecutive rows include a full one.
    ASSERT_TRUE(packer.Allocate(16, 12, x, y));
    ASSERT_TRUE(packer.Allocate(2, 4, x, y));
    EXPECT_EQ(packer.GetFreeArea(), 56u);
    EXPECT_FALSE(packer.Allocate(8, 8, x, y));
    EXPECT_FALSE(packer.Allocate(7, 8, x, y));
    // Takes exactly the 56 texels left, which also shows that the refusals changed nothing.
    EXPECT_TRUE(packer.Allocate(14, 4, x, y));
    EXPECT_EQ(x, 2u);
    EXPECT_EQ(y, 12u);
    EXPECT_EQ(packer.GetFreeArea(), 0u);
}
}  // namespace
