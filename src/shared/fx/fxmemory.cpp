#include "shared/fx/fxmemory.h"

#include <cstring>
#include <mutex>
#include <new>

#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"

struct FXMemory::Block
{
    // While the block is free, the start of the area holds the next free block.
    alignas(kObjectAlign) unsigned char area[kObjectBytes];
    uint16_t marker;
    uint16_t serial;
};

namespace
{
FXMemory* g_publishedPool = nullptr;
}  // namespace

Plat::RecursiveMutex& FXMemory::GetLock()
{
    static Plat::RecursiveMutex lock;
    return lock;
}

void FXMemory::Publish(FXMemory* pool)
{
    std::lock_guard guard(GetLock());
    g_publishedPool = pool;
}

FXMemory* FXMemory::GetPublished()
{
    std::lock_guard guard(GetLock());
    return g_publishedPool;
}

FXMemory::Block*& FXMemory::NextFree(Block* block)
{
    return *reinterpret_cast<Block**>(block->area);
}

FXMemory::Block* FXMemory::BlockOf(const void* area)
{
    return static_cast<Block*>(const_cast<void*>(area));
}

FXMemory::FXMemory(int32_t capacity) : m_outside("FXObject", 0, 0, false, 0)
{
    const int32_t slab = capacity > 0 ? capacity : 0;
    m_blockLimit = slab + slab / 4;
    std::lock_guard guard(GetLock());
    if (slab == 0)
        return;
    void* memory = m_outside.Alloc(sizeof(Block) * static_cast<size_t>(slab));
    if (memory == nullptr)
        return;
    auto* blocks = new (memory) Block[static_cast<size_t>(slab)];
    m_slabFirst = blocks;
    m_slabLast = blocks + (slab - 1);
    m_slabCapacity = slab;
    m_capacity = slab;
    // Linked from the top down so that the lowest block is the head.
    for (int32_t i = slab - 1; i >= 0; --i)
    {
        Block& block = blocks[i];
        block.marker = kFreeMarker;
        block.serial = 0;
        NextFree(&block) = m_freeHead;
        m_freeHead = &block;
    }
}

FXMemory::~FXMemory()
{
    std::lock_guard guard(GetLock());
    if (m_live > 0)
        dbPrintf("FXMemory leaks: %d", m_live);
    Block* block = m_freeHead;
    while (block != nullptr)
    {
        Block* next = NextFree(block);
        if (!IsInSlab(block))
            m_outside.Free(block);
        block = next;
    }
    m_freeHead = nullptr;
    if (m_slabFirst != nullptr)
        m_outside.Free(m_slabFirst);
    if (g_publishedPool == this)
        g_publishedPool = nullptr;
    // Live single blocks go with the outside pool.
}

bool FXMemory::IsInSlab(const Block* block) const
{
    return m_slabFirst != nullptr && block >= m_slabFirst && block <= m_slabLast;
}

void* FXMemory::Allocate()
{
    std::lock_guard guard(GetLock());
    Block* block = m_freeHead;
    if (block != nullptr)
    {
        m_freeHead = NextFree(block);
    }
    else
    {
        void* memory = m_capacity < m_blockLimit ? m_outside.Alloc(sizeof(Block)) : nullptr;
        if (memory == nullptr)
        {
            ++m_refused;
            return nullptr;
        }
        block = new (memory) Block;
        block->serial = 0;
        ++m_capacity;
    }
    block->serial = static_cast<uint16_t>(block->serial + 1);
    block->marker = kLiveMarker;
    ++m_live;
    return block->area;
}

void FXMemory::Free(void* area)
{
    if (area == nullptr)
        return;
    std::lock_guard guard(GetLock());
    Block* block = BlockOf(area);
    // A second free would put the block on the list twice and hand it to two objects.
    if (block->marker != kLiveMarker)
        dbFatalf("FX -- Memory corruption: freeing a block that is not live");
    block->marker = kFreeMarker;
    NextFree(block) = m_freeHead;
    m_freeHead = block;
    --m_live;
}

bool FXMemory::IsValidHandle(const FXHandle& handle) const
{
    std::lock_guard guard(GetLock());
    if (handle == kInvalidFXHandle)
        return false;
    if (handle.marker != kLiveMarker)
        dbFatalf("FX -- Memory corruption in handle");
    if (handle.object == nullptr)
        return false;
    const Block* block = BlockOf(handle.object);
    return block->marker == kLiveMarker && block->serial == handle.serial;
}

FXHandle FXMemory::MakeHandle(FXObject* object) const
{
    if (object == nullptr)
        return kInvalidFXHandle;
    std::lock_guard guard(GetLock());
    const Block* block = BlockOf(object);
    return {object, block->marker, block->serial};
}

int32_t FXMemory::GetCapacity() const
{
    std::lock_guard guard(GetLock());
    return m_capacity;
}

int32_t FXMemory::GetLiveCount() const
{
    std::lock_guard guard(GetLock());
    return m_live;
}

int32_t FXMemory::GetRefusedCount() const
{
    std::lock_guard guard(GetLock());
    return m_refused;
}
