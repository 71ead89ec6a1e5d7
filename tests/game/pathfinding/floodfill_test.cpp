// The flood fill engine, its queue, the 16-bit cell grid and the sector link lists.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/gamemod/simulation/simbase/pathfinding/cellgrid.h"
#include "game/gamemod/simulation/simbase/pathfinding/floodfillpackage.h"
#include "game/gamemod/simulation/simbase/pathfinding/floodfillqueue.h"
#include "game/gamemod/simulation/simbase/pathfinding/modpathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/sectorlinklist.h"
#include "game/gamemod/simulation/simbase/pathfinding/subsectorfloodfills.h"

namespace
{
TEST(FloodFillQueue, PushMovesDownOrDoublesOnlyWhenTheBackIsFull)
{
    struct Case
    {
        uint32_t taken;  // of 1024 pushed
        uint32_t slots, head, count, slotOfNew;
    };
    const Case cases[] = {
        {0, 2048, 0, 1025, 1024},  // nothing taken: doubles
        {1000, 1024, 0, 25, 24},   // the 24 live cells move down
        {1024, 1024, 0, 1, 0},     // all taken: starts again at slot 0
    };
    for (const Case& c : cases)
    {
        FloodFillQueue queue;
        for (int32_t i = 0; i < 1024; ++i)
        {
            queue.Push({i, 0});
        }
        for (uint32_t i = 0; i < c.taken; ++i)
        {
            queue.Take();
        }
        queue.Push({7777, 1});
        EXPECT_EQ(queue.GetSlotCount(), c.slots) << c.taken;
        EXPECT_EQ(queue.GetHead(), c.head) << c.taken;
        EXPECT_EQ(queue.GetCount(), c.count) << c.taken;
        EXPECT_EQ(queue.GetSlot(c.slotOfNew), (PathCell{7777, 1})) << c.taken;
        if (c.taken == 1000)
        {
            EXPECT_EQ(queue.GetSlot(0), (PathCell{1000, 0}));  // order kept
        }
    }
}

// A fill over a grid of characters: '.' fillable, anything else not; records the fill order
// and stops after `limit` cells.
class CharFill final : public FloodFillPackage
{
public:
    explicit CharFill(std::vector<std::string> rows) : m_rows(std::move(rows))
    {
        SetBounds(0, 0, static_cast<int32_t>(m_rows[0].size()) - 1,
                  static_cast<int32_t>(m_rows.size()) - 1);
    }
    bool IsSeed(int32_t x, int32_t y) const override { return CanFill(x, y); }
    bool CanFill(int32_t x, int32_t y) const override { return Cell(x, y) == '.'; }
    bool Fill(int32_t x, int32_t y, int32_t count) override
    {
        m_rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = static_cast<char>('a' + m_region);
        order.push_back({x, y});
        return count >= limit;
    }
    bool OnRegionDone(int32_t count) override
    {
        regions.push_back(count);
        ++m_region;
        return false;
    }
    char Cell(int32_t x, int32_t y) const
    {
        return m_rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
    }

    std::vector<PathCell> order;
    std::vector<int32_t> regions;
    int32_t limit = 1 << 30;

private:
    std::vector<std::string> m_rows;
    int32_t m_region = 0;
};

TEST(FloodFillPackage, BreadthFirstInRingsWithTheNeighbourOrder)
{
    FloodFillQueue queue;
    CharFill fill({".....", ".....", ".....", ".....", "....."});
    EXPECT_EQ(FloodFillPackage::FloodFill(queue, fill, 2, 2), 25);
    // Below, above, right, left first; then the ring at distance 2.
    const std::vector<PathCell> first = {{2, 2}, {2, 3}, {2, 1}, {3, 2}, {1, 2}, {2, 4}};
    ASSERT_GE(fill.order.size(), first.size());
    EXPECT_EQ(std::vector<PathCell>(fill.order.begin(), fill.order.begin() + 6), first);
    for (size_t i = 1; i < fill.order.size(); ++i)
    {
        const auto ring = [](const PathCell& c) { return std::abs(c.x - 2) + std::abs(c.y - 2); };
        EXPECT_LE(ring(fill.order[i - 1]), ring(fill.order[i]));
    }

    // A seed that cannot fill fills nothing; out of bounds neither.
    CharFill walled({".#.", "###", "..."});
    EXPECT_EQ(FloodFillPackage::FloodFill(queue, walled, 1, 1), 0);
    EXPECT_EQ(FloodFillPackage::FloodFill(queue, walled, 5, 0), 0);
    EXPECT_TRUE(walled.order.empty());
}

TEST(FloodFillPackage, TheLimitStopsAFillAndTheRestSeedsLaterFills)
{
    FloodFillQueue queue;
    CharFill fill({"......", "##.###", "......"});
    fill.limit = 4;
    FloodFillPackage::FloodFillAll(fill, queue);
    // 13 cells in regions of at most 4, in seed order.
    EXPECT_EQ(fill.regions, (std::vector<int32_t>{4, 3, 4, 2}));
    EXPECT_EQ(fill.order.front(), (PathCell{0, 0}));
}

// A seed that fills nothing ('s': a seed the fill refuses) is passed over, so a fill whose
// region end never stops the run still ends.
class RefusedSeedFill final : public FloodFillPackage
{
public:
    explicit RefusedSeedFill(std::string row) : m_row(std::move(row))
    {
        SetBounds(0, 0, static_cast<int32_t>(m_row.size()) - 1, 0);
    }
    bool IsSeed(int32_t x, int32_t y) const override
    {
        return CanFill(x, y) || m_row[static_cast<size_t>(x)] == 's';
    }
    bool CanFill(int32_t x, int32_t /*y*/) const override
    {
        return m_row[static_cast<size_t>(x)] == '.';
    }
    bool Fill(int32_t x, int32_t /*y*/, int32_t /*count*/) override
    {
        m_row[static_cast<size_t>(x)] = 'a';
        return false;
    }
    bool OnRegionDone(int32_t count) override
    {
        regions.push_back(count);
        return false;
    }
    std::vector<int32_t> regions;

private:
    std::string m_row;
};

TEST(FloodFillPackage, ASeedThatFillsNothingIsPassedOver)
{
    FloodFillQueue queue;
    RefusedSeedFill fill("s..s#.");
    FloodFillPackage::FloodFillAll(fill, queue);
    EXPECT_EQ(fill.regions, (std::vector<int32_t>{0, 2, 0, 1}));
}

TEST(FloodFillPackage, FindNextSeedWrapsToTheBoundsFirstColumn)
{
    int32_t x = 4;
    int32_t y = 1;  // past max x the scan goes on at min x of the next row, not at 0
    CharFill blocked({"#####", "#####", ".#.##"});
    blocked.SetBounds(2, 1, 4, 2);
    ASSERT_TRUE(FloodFillPackage::FindNextSeed(blocked, x, y));
    EXPECT_EQ((PathCell{x, y}), (PathCell{2, 2}));
    x = 3;
    y = 2;
    EXPECT_FALSE(FloodFillPackage::FindNextSeed(blocked, x, y));
}

// Every cell equivalent.
class AllEquivalent final : public pathmap::IsEquivalent
{
public:
    uint8_t SetReference(const PathCell&) override { return 0; }
    bool Equivalent(const PathCell&) const override { return true; }
};

TEST(GenerateSubSectorFloodFill, StopsAfterTheHundredthCellOrASpanOfSixteen)
{
    struct Case
    {
        int32_t width, height, filled, spanX, spanY;
    };
    const Case cases[] = {
        {40, 40, 100, -1, -1},  // 100 cells in rings from the seed's corner
        {40, 1, 16, 15, 0},     // a row: the 16th cell makes max - min = 15
        {1, 40, 16, 0, 15},
        {5, 5, 25, 4, 4},  // all of a small map
    };
    AllEquivalent equivalent;
    for (const Case& c : cases)
    {
        CellGrid16 grid;
        ResizeCellGrid16(c.width, grid, c.height);
        GenerateSubSectorFloodFill fill;
        fill.SetBounds(0, 0, c.width - 1, c.height - 1);
        fill.grid = &grid;
        fill.equivalence = &equivalent;
        fill.box.Reset(0, 0);
        FloodFillQueue queue;
        EXPECT_EQ(FloodFillPackage::FloodFill(queue, fill, 0, 0), c.filled) << c.width;
        int32_t marked = 0;
        for (const uint16_t cell : grid.data)
        {
            marked += cell == 0xFFFF ? 1 : 0;
        }
        EXPECT_EQ(marked, c.filled);
        if (c.spanX >= 0)
        {
            EXPECT_EQ(fill.box.maxX - fill.box.minX, c.spanX) << c.width;
            EXPECT_EQ(fill.box.maxY - fill.box.minY, c.spanY) << c.width;
        }
    }
}

TEST(CellGrid16, ResizeKeepsTheCellsOnlyAtTheSameSize)
{
    CellGrid16 grid;
    ResizeCellGrid16(4, grid, 3);
    grid.At(3, 2) = 9;
    ResizeCellGrid16(4, grid, 3);
    EXPECT_EQ(grid.At(3, 2), 9);
    ResizeCellGrid16(0, grid, 3);
    EXPECT_TRUE(grid.data.empty());
    EXPECT_EQ(grid.width, 0);
    EXPECT_EQ(grid.height, 3);
    ResizeCellGrid16(-5, grid, 2);  // a negative side counts as 0
    EXPECT_TRUE(grid.data.empty());
    ResizeCellGrid16(2, grid, 2);
    ReleaseCellGrid(grid);
    EXPECT_TRUE(grid.data.empty());
    EXPECT_EQ(grid.width + grid.height, 0);
}

TEST(SectorLinkList, AddKeepsOneEntryWithTheLargerWidthAndRemoveRecomputes)
{
    SectorLinkList list;
    EXPECT_FALSE(list.AddLink(0, 3));
    EXPECT_FALSE(list.AddLink(1, 3));
    EXPECT_TRUE(list.AddLink(5, 3));
    EXPECT_TRUE(list.AddLink(5, 1));  // twice: the larger width stays
    EXPECT_TRUE(list.AddLink(9, 7));
    EXPECT_TRUE(list.AddLink(4, 0));
    EXPECT_EQ(list.GetLinks(), (std::vector<SectorLink>{{5, 3}, {9, 7}, {4, 0}}));
    EXPECT_EQ(list.GetLargestWidth(), 7);
    EXPECT_FALSE(list.RemoveLink(1));
    EXPECT_FALSE(list.RemoveLink(6));
    EXPECT_TRUE(list.RemoveLink(9));  // the last link moves into its place
    EXPECT_EQ(list.GetLinks(), (std::vector<SectorLink>{{5, 3}, {4, 0}}));
    EXPECT_EQ(list.GetLargestWidth(), 3);
    EXPECT_TRUE(list.RemoveLink(5));
    EXPECT_TRUE(list.RemoveLink(4));
    EXPECT_EQ(list.GetLargestWidth(), 0);
}
}  // namespace
