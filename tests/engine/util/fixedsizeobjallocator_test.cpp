/*
 * Checks a pool that hands out cells of one size from blocks of 100, each block being a single
 * allocation from a MemoryPoolObj. Freed cells go to a free list and are reused from there, while
 * the blocks stay with the pool until it is destroyed. The statistics of the memory pool behind it
 * show from outside how many blocks are held.
 */
#include "engine/util/fixedsizeobjallocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "engine/memory/memorypoolobj.h"

namespace
{
struct Cell
{
    uint64_t a;
    uint64_t b;
};
using Pool = FixedSizeObjAllocator<Cell, 100>;

class FixedSizeObjAllocatorTest : public ::testing::Test
{
protected:
    // As a fixture member it outlives the pools declared in the test bodies, which return their
    // blocks to it when they are destroyed.
    MemoryPoolObj m_memory{"FixedSizeObjAllocatorTest", kMemPoolGeneral, 0, true, 0};
};

TEST_F(FixedSizeObjAllocatorTest, TakesABlockOfCellsOnlyWhenTheFreeListIsEmpty)
{
    Pool pool(m_memory);
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    std::vector<void*> cells;
    std::set<uintptr_t> distinct;
    // One cell more than a block holds, so the last pass forces a second block.
    for (int i = 0; i < 101; ++i)
    {
        cells.push_back(pool.Allocate());
        ASSERT_NE(cells.back(), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(cells.back()) % alignof(Cell), 0u);
        distinct.insert(reinterpret_cast<uintptr_t>(cells.back()));
    }
    EXPECT_EQ(distinct.size(), 101u);
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_EQ(MemPoolStatistics(m_memory).liveAllocations, 2u);
    // Exactly the bytes of the cells: a block accounts for no header of its own.
    EXPECT_EQ(MemPoolStatistics(m_memory).inUseBytes, 2 * 100 * sizeof(Cell));

    for (void* cell : cells)
    {
        pool.Free(cell);
    }
    // The 101 cells given back plus the 99 of the second block that were never handed out.
    EXPECT_EQ(pool.GetFreeCount(), 200u);
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_NE(pool.Allocate(), nullptr);
    }
    EXPECT_EQ(pool.GetBlockCount(), 2u);
}

// The cell freed last is handed out next: the cells in use stay few and warm.
TEST_F(FixedSizeObjAllocatorTest, HandsOutTheLastFreedCellFirst)
{
    Pool pool(m_memory);
    void* first = pool.Allocate();
    void* second = pool.Allocate();
    // Cells of a fresh block come out in address order, directly next to each other.
    EXPECT_EQ(static_cast<uint8_t*>(second) - static_cast<uint8_t*>(first),
              static_cast<ptrdiff_t>(sizeof(Cell)));
    pool.Free(first);
    pool.Free(second);
    EXPECT_EQ(pool.Allocate(), second);
    EXPECT_EQ(pool.Allocate(), first);
    pool.Free(nullptr);
    // 100 cells less the two in use; freeing null added nothing.
    EXPECT_EQ(pool.GetFreeCount(), 98u);
}

TEST_F(FixedSizeObjAllocatorTest, AnswersNullWhenTheMemoryPoolRefusesAndKeepsItsCells)
{
    // Leaves room for one block and 16 bytes more, so the request for a second block is refused.
    MemoryPoolObj bounded("FixedSizeObjAllocatorTest bounded", kMemPoolGeneral, 0, true,
                          100 * sizeof(Cell) + 16);
    Pool pool(bounded);
    std::vector<void*> cells;
    for (int i = 0; i < 100; ++i)
    {
        cells.push_back(pool.Allocate());
        ASSERT_NE(cells.back(), nullptr);
    }
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    pool.Free(cells.back());
    // The refusal must leave the pool usable: a returned cell can be handed out again without new
    // memory.
    EXPECT_EQ(pool.Allocate(), cells.back());
}

TEST_F(FixedSizeObjAllocatorTest, GivesItsBlocksBackWhenDestroyed)
{
    {
        Pool pool(m_memory);
        for (int i = 0; i < 250; ++i)
        {
            // The freed cell is taken again by the next line, so each pass uses up one cell. 250
            // cells need three blocks of 100.
            pool.Free(pool.Allocate());
            pool.Allocate();
        }
        EXPECT_EQ(pool.GetBlockCount(), 3u);
    }
    // The 250 cells were never freed; destroying the pool takes their blocks all the same, so no
    // cell may be used after its pool is gone.
    EXPECT_EQ(MemPoolStatistics(m_memory).liveAllocations, 0u);
}
}  // namespace
