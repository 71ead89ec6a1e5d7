/*
 * Routes the memory of animation objects to two general pools and hands out motion-tree cells from
 * a block-based one. The pool handles live in function-local statics that the allocate and free
 * functions fetch on each call, so no set-up call is needed. AnimInstance's operators use the
 * dynamic pair, while the cell pool's allocate, free and count methods hold m_lock around m_cells.
 */
#include "shared/renderanim/animpools.h"

#include "engine/memory/memorypoolobj.h"

namespace ra
{
namespace
{
// Both pools: general (blocks of any size), no region size, no growth flag, no byte limit.
constexpr int kAnimPoolType = kMemPoolGeneral;
constexpr size_t kAnimPoolBlockSize = 0;
constexpr bool kAnimPoolGrowing = false;
constexpr size_t kAnimPoolByteLimit = 0;
}  // namespace

MemPool* GetAnimStaticPool()
{
    static MemoryPoolObj pool("AnimStatic", kAnimPoolType, kAnimPoolBlockSize, kAnimPoolGrowing,
                              kAnimPoolByteLimit);
    return pool.Get();
}

MemPool* GetAnimDynamicPool()
{
    static MemoryPoolObj pool("AnimDynamic", kAnimPoolType, kAnimPoolBlockSize, kAnimPoolGrowing,
                              kAnimPoolByteLimit);
    return pool.Get();
}

void* AllocateFromAnimStatic(size_t size)
{
    return MemPoolAlloc(GetAnimStaticPool(), size);
}

void* AllocateFromAnimDynamic(size_t size)
{
    return MemPoolAlloc(GetAnimDynamicPool(), size);
}

void FreeToAnimStatic(void* storage)
{
    MemPoolFree(GetAnimStaticPool(), storage);
}

void FreeToAnimDynamic(void* storage)
{
    MemPoolFree(GetAnimDynamicPool(), storage);
}

// Animation instances

void* AnimInstance::operator new(size_t size) noexcept
{
    return AllocateFromAnimDynamic(size);
}

void AnimInstance::operator delete(void* storage) noexcept
{
    FreeToAnimDynamic(storage);
}

// The size is the base class's own, whatever the object's real type, so a larger kind must
// override this to be counted in full.
size_t* AnimInstance::GetMemoryUsage(size_t* out) const
{
    *out = sizeof(AnimInstance);
    return out;
}

// The motion-tree node pool

MotionTreeNodePool& MotionTreeNodePool::Instance()
{
    static MotionTreeNodePool pool(MemPoolDefault());
    return pool;
}

// No lock is taken here, since no other thread can reach the pool before its constructor is done.
MotionTreeNodePool::MotionTreeNodePool(MemPool* memoryPool)
    : m_cells(kCellBytes, kCellsPerBlock, memoryPool)
{
    // The first block is taken at once.
    m_cells.Free(m_cells.Allocate());
}

void* MotionTreeNodePool::Allocate()
{
    MotionTreeNodePoolLock::Guard guard(m_lock);
    return m_cells.Allocate();
}

void MotionTreeNodePool::Free(void* cell)
{
    MotionTreeNodePoolLock::Guard guard(m_lock);
    m_cells.Free(cell);
}

size_t MotionTreeNodePool::GetBlockCount()
{
    // Even a plain count is read under the lock, because Allocate or Free may be changing it on
    // another thread.
    MotionTreeNodePoolLock::Guard guard(m_lock);
    return m_cells.GetBlockCount();
}

size_t MotionTreeNodePool::GetFreeCount()
{
    MotionTreeNodePoolLock::Guard guard(m_lock);
    return m_cells.GetFreeCount();
}
}  // namespace ra
