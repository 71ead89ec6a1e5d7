#pragma once

// The memory of the animation layer. Two named pools serve allocations of any size:
// "AnimStatic" holds animation resources (every ra::Anim kind), "AnimDynamic" everything made
// per playback (animation instances, the play list's structures). Both are created on first use
// and destroyed when the program exits; nothing allocated from them may outlive that. Their
// allocations are thread-safe (the memory pools lock); the creation on first use is a
// function-local static, so it is safe from any thread as well.
//
// Objects of the layer are put in pool storage by their class's allocation operators: a
// new-expression allocates from the pool with the object's own size and constructs in place
// only when the storage is non-null (else it yields null); when the constructor throws the
// storage goes back to the pool before the exception travels on; delete runs the destructor
// and frees to the same pool.
//
// MotionTreeNodePool hands out the fixed-size cells motion-tree nodes live in: raw storage,
// 1,024 cells a block, freed cells reused last-in first-out, blocks kept until the pool is
// destroyed. It is safe for several threads (one recursive lock per pool).

#include <cstddef>
#include <new>

#include "engine/memory/mempool.h"
#include "engine/platform/recursivemutex.h"
#include "engine/util/fixedsizeobjallocator.h"

namespace ra
{
// The pool handles, created on the first call (null only when the pool cannot be created).
MemPool* GetAnimStaticPool();
MemPool* GetAnimDynamicPool();
// Storage of `size` bytes from each pool; null when the pool cannot satisfy it.
void* AllocateFromAnimStatic(size_t size);
void* AllocateFromAnimDynamic(size_t size);
// Gives storage back to the pool it came from; null is ignored.
void FreeToAnimStatic(void* storage);
void FreeToAnimDynamic(void* storage);

// A standard allocator over "AnimDynamic" for the containers of playback (the play list's map
// and listener array). Stateless; a refused allocation throws std::bad_alloc.
template <class T>
struct AnimDynamicAllocator
{
    using value_type = T;

    AnimDynamicAllocator() = default;
    template <class U>
    AnimDynamicAllocator(const AnimDynamicAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if (count > static_cast<size_t>(-1) / sizeof(T))
        {
            throw std::bad_alloc();
        }
        void* storage = AllocateFromAnimDynamic(count * sizeof(T));
        if (storage == nullptr)
        {
            throw std::bad_alloc();
        }
        return static_cast<T*>(storage);
    }
    void deallocate(T* storage, size_t) noexcept { FreeToAnimDynamic(storage); }

    template <class U>
    bool operator==(const AnimDynamicAllocator<U>&) const noexcept
    {
        return true;
    }
};

// The per-playback state of an animation; every kind's instance derives from it and is made
// by its animation's CreateInstance. Its storage comes from "AnimDynamic".
class AnimInstance
{
public:
    AnimInstance() = default;
    virtual ~AnimInstance() = default;
    AnimInstance(const AnimInstance&) = delete;
    AnimInstance& operator=(const AnimInstance&) = delete;

    // Null (no construction) when the pool cannot satisfy the size.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* storage) noexcept;

    // Writes the instance's size in bytes to `out` and returns `out`; a kind that holds more
    // than its own object adds that.
    virtual size_t* GetMemoryUsage(size_t* out) const;
};

// The thread policy of the node pool: its recursive lock.
struct MotionTreeNodePoolLock
{
    class Guard
    {
    public:
        explicit Guard(MotionTreeNodePoolLock& lock) : m_mutex(lock.mutex) { m_mutex.Enter(); }
        ~Guard() { m_mutex.Leave(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        Plat::RecursiveMutex& m_mutex;
    };

    Plat::RecursiveMutex mutex;
};

class MotionTreeNodePool
{
public:
    static constexpr size_t kCellsPerBlock = 1024;
    // The room of one cell. A motion-tree node must fit: its class checks
    // sizeof(node) <= kCellBytes.
    static constexpr size_t kCellBytes = 256;

    // The process-wide pool over MemPoolDefault(), created on first use.
    static MotionTreeNodePool& Instance();

    // A pool over `memoryPool` (MemPoolDefault() when null), which must outlive it. It takes its
    // first block at once.
    explicit MotionTreeNodePool(MemPool* memoryPool);
    MotionTreeNodePool(const MotionTreeNodePool&) = delete;
    MotionTreeNodePool& operator=(const MotionTreeNodePool&) = delete;

    // One free cell of kCellBytes bytes (16-byte aligned; not constructed): the one freed last,
    // or after growth a cell of the new block. Null when the memory pool yields no block.
    void* Allocate();
    // Gives back a cell of this pool (already destroyed); null is ignored.
    void Free(void* cell);

    size_t GetBlockCount();
    size_t GetFreeCount();

private:
    MotionTreeNodePoolLock m_lock;
    FixedSizeAllocatorCore m_cells;
};
}  // namespace ra
