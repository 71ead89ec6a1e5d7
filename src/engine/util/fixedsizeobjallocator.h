#pragma once

// Pools of equal cells for objects of one type that are made and destroyed often. A pool takes
// blocks of `kCellsPerBlock` cells from a memory pool when its free list is empty and never
// gives them back while it lives; a cell is taken from the end of the free list and a freed
// cell goes back to the end, so after warm-up making and destroying objects allocates nothing.
//
// The cell storage is raw: a class puts its objects in cells through its own allocation
// operators (operator new returning Allocate(), operator delete calling Free()).

#include <cstddef>
#include <vector>

#include "engine/memory/mempool.h"

// The pool is used from one thread only; it takes no lock.
struct FixedSizeSingleThreaded
{
    class Guard
    {
    public:
        explicit Guard(FixedSizeSingleThreaded&) {}
    };
};

// The part of every pool that does not depend on the cell type.
class FixedSizeAllocatorCore
{
public:
    // A null `memoryPool` takes blocks from MemPoolDefault(). The memory pool must outlive
    // this object.
    FixedSizeAllocatorCore(size_t cellSize, size_t cellsPerBlock, MemPool* memoryPool);
    // Gives the blocks back: every cell must be free by then.
    ~FixedSizeAllocatorCore();
    FixedSizeAllocatorCore(const FixedSizeAllocatorCore&) = delete;
    FixedSizeAllocatorCore& operator=(const FixedSizeAllocatorCore&) = delete;

    // A free cell; null when the memory pool yields no block.
    void* Allocate()
    {
        if (m_free.empty() && !Grow())
        {
            return nullptr;
        }
        void* cell = m_free.back();
        m_free.pop_back();
        MarkInUse(cell);
        return cell;
    }
    // Puts a cell of this pool back; null is ignored.
    void Free(void* cell)
    {
        if (cell != nullptr)
        {
            MarkFree(cell);
            m_free.push_back(cell);  // never reallocates: capacity covers every cell
        }
    }

    size_t GetCellSize() const { return m_cellSize; }
    size_t GetCellsPerBlock() const { return m_cellsPerBlock; }
    size_t GetBlockCount() const { return m_blocks.size(); }
    size_t GetFreeCount() const { return m_free.size(); }

private:
    bool Grow();
    // Under AddressSanitizer a free cell is poisoned, so a use after destruction is caught.
    void MarkInUse(void* cell) const;
    void MarkFree(void* cell) const;

    size_t m_cellSize;
    size_t m_cellsPerBlock;
    MemPool* m_memoryPool;
    std::vector<void*> m_free;    // free cells; the last one is handed out next
    std::vector<void*> m_blocks;  // blocks taken from m_memoryPool, in order
};

template <class T, size_t kCellsPerBlock = 100, class ThreadPolicy = FixedSizeSingleThreaded>
class FixedSizeObjAllocator
{
public:
    static_assert(kCellsPerBlock > 0);
    static_assert(alignof(T) <= 16, "memory pool blocks are 16-byte aligned");

    explicit FixedSizeObjAllocator(MemPool* memoryPool)
        : m_core(sizeof(T), kCellsPerBlock, memoryPool)
    {
    }

    // Storage for one T (not constructed); null when the memory pool yields no block.
    void* Allocate()
    {
        typename ThreadPolicy::Guard guard(m_policy);
        return m_core.Allocate();
    }
    // Storage of a T already destroyed; null is ignored.
    void Free(void* cell)
    {
        typename ThreadPolicy::Guard guard(m_policy);
        m_core.Free(cell);
    }

    size_t GetBlockCount() const { return m_core.GetBlockCount(); }
    size_t GetFreeCount() const { return m_core.GetFreeCount(); }
    static constexpr size_t GetCellSize() { return sizeof(T); }
    static constexpr size_t GetCellsPerBlock() { return kCellsPerBlock; }

private:
    ThreadPolicy m_policy;
    FixedSizeAllocatorCore m_core;
};
