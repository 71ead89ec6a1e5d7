/*
 * Supplies the block side of the cell pool: Allocate calls Grow when the free list is empty, and
 * the destructor returns the blocks to the memory pool.
 */
#include "engine/util/fixedsizeobjallocator.h"

#include <cstdint>

#include "engine/util/asanmark.h"

FixedSizeAllocatorCore::FixedSizeAllocatorCore(size_t cellSize, size_t cellsPerBlock,
                                               MemPool* memoryPool)
    : m_cellSize(cellSize),
      m_cellsPerBlock(cellsPerBlock),
      m_memoryPool(memoryPool != nullptr ? memoryPool : MemPoolDefault())
{
}

FixedSizeAllocatorCore::~FixedSizeAllocatorCore()
{
    for (void* block : m_blocks)
    {
        // Free cells are still marked unusable here, so the whole block is unmarked before the
        // memory pool gets it back.
        MarkMemoryUsable(block, m_cellSize * m_cellsPerBlock);
        MemPoolFree(m_memoryPool, block);
    }
}

bool FixedSizeAllocatorCore::Grow()
{
    void* block = MemPoolAlloc(m_memoryPool, m_cellSize * m_cellsPerBlock);
    if (block == nullptr)
    {
        return false;
    }
    m_blocks.push_back(block);
    // Two blocks of 100 cells reserve 200 entries, enough for Free to put back every cell without
    // allocating.
    m_free.reserve(m_blocks.size() * m_cellsPerBlock);
    // Cells go on the free list so that the first cell of the block is handed out first.
    uint8_t* cells = static_cast<uint8_t*>(block);
    // i is one above the cell index, because an unsigned index counting down would wrap past 0.
    for (size_t i = m_cellsPerBlock; i > 0; --i)
    {
        void* cell = cells + (i - 1) * m_cellSize;
        MarkFree(cell);
        m_free.push_back(cell);
    }
    return true;
}

void FixedSizeAllocatorCore::MarkInUse(void* cell) const
{
    MarkMemoryUsable(cell, m_cellSize);
}

void FixedSizeAllocatorCore::MarkFree(void* cell) const
{
    MarkMemoryUnusable(cell, m_cellSize);
}
