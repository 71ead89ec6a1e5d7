/*
 * Serves the layer's system memory from two sources. HavokSystemAllocate tries the installed page
 * pool for requests of exactly page size and alignment, and otherwise takes a larger block from
 * the memory pool and notes how far it moved the start. HavokSystemFree has to tell the two apart,
 * so it offers the block to the page pool first. The page pool keeps its pages in numbered slots,
 * with a map from page address back to slot number.
 */
#include "shared/havok/havokmemory.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>

#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"

namespace Havok
{
namespace
{
std::atomic<HavokPagePool*> g_installedPagePool{nullptr};

std::byte* AlignUp(std::byte* address, size_t alignment)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(address);
    // With alignment 64, address 0x1008 is 8 past a boundary and moves up 56 to 0x1040. The outer
    // modulo leaves an aligned address where it is instead of moving it a full 64.
    return address + ((alignment - value % alignment) % alignment);
}
}  // namespace

MemoryPoolObj& HavokMemPool()
{
    static MemoryPoolObj pool("HavokMemPool", kMemPoolGeneral, 0, false, 0);
    return pool;
}

HavokPagePool::~HavokPagePool()
{
    if (m_inUse != 0)
    {
        // The pages in use stay allocated: their holder may still write to them.
        dbTracef("HAVOK -- the page pool goes with %zu pages in use", m_inUse);
    }
    for (Slot& slot : m_slots)
    {
        if (slot.raw != nullptr && !slot.used)
        {
            HavokMemPool().Free(slot.raw);
        }
    }
}

void* HavokPagePool::Allocate()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    size_t index = 0;
    // Stops at the first slot not in use, which either still holds a page or is a hole left by
    // ReleaseFreePages.
    while (index < m_slots.size() && m_slots[index].used)
    {
        ++index;
    }
    if (index == kMaxPages)
    {
        return nullptr;
    }
    if (index == m_slots.size())
    {
        m_slots.emplace_back();
    }
    Slot& slot = m_slots[index];
    if (slot.raw == nullptr)
    {
        // The 64 extra bytes leave room for rounding up, which moves the start by 63 at most. If
        // the pool refuses, the slot stays empty and unused, and a later call tries it again.
        slot.raw = static_cast<std::byte*>(HavokMemPool().Alloc(kPageBytes + kPageAlignment));
        if (slot.raw == nullptr)
        {
            return nullptr;
        }
        slot.page = AlignUp(slot.raw, kPageAlignment);
        m_slotOfPage[slot.page] = static_cast<uint32_t>(index);
    }
    slot.used = true;
    ++m_inUse;
    return slot.page;
}

bool HavokPagePool::Free(void* block)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    const auto found = m_slotOfPage.find(static_cast<const std::byte*>(block));
    if (found == m_slotOfPage.end() || !m_slots[found->second].used)
    {
        return false;
    }
    m_slots[found->second].used = false;
    --m_inUse;
    return true;
}

size_t HavokPagePool::ReleaseFreePages()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    size_t released = 0;
    for (Slot& slot : m_slots)
    {
        if (slot.raw != nullptr && !slot.used)
        {
            m_slotOfPage.erase(slot.page);
            HavokMemPool().Free(slot.raw);
            // The slot is emptied but not erased, because m_slotOfPage stores slot numbers and
            // erasing would shift those behind it. Just the empty slots at the end can be dropped,
            // which the loop below does.
            slot = Slot{};
            ++released;
        }
    }
    while (!m_slots.empty() && m_slots.back().raw == nullptr)
    {
        m_slots.pop_back();
    }
    return released;
}

size_t HavokPagePool::GetPagesInUse() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    return m_inUse;
}

size_t HavokPagePool::GetPagesHeld() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    return m_slotOfPage.size();
}

HavokPagePool* GetInstalledPagePool()
{
    return g_installedPagePool.load();
}

void InstallPagePool(HavokPagePool* pool)
{
    g_installedPagePool.store(pool);
}

void* HavokSystemAllocate(size_t size, size_t alignment)
{
    HavokPagePool* pages = g_installedPagePool.load();
    if (pages != nullptr && size == HavokPagePool::kPageBytes &&
        alignment == HavokPagePool::kPageAlignment)
    {
        if (void* page = pages->Allocate())
        {
            return page;
        }
    }
    // The skipped bytes are kept before the block, so the alignment leaves room for them.
    alignment = std::bit_ceil(alignment < 16 ? size_t{16} : alignment);
    // The limits keep size + alignment from overflowing and the skipped count within its 32 bits.
    if (alignment > 4096 || size > (size_t{1} << 40))
    {
        dbFatalf("HAVOK -- refused allocation of %zu bytes aligned to %zu", size, alignment);
    }
    auto* raw = static_cast<std::byte*>(HavokMemPool().Alloc(size + alignment));
    if (raw == nullptr)
    {
        dbFatalf("HAVOK -- out of memory for %zu bytes", size);
    }
    // Strictly above the pool's address: at least one byte is skipped.
    std::byte* block = AlignUp(raw + 1, alignment);
    // For alignment 16 and a raw address of 0x1000, the block starts at 0x1010 and the count 16 is
    // stored at 0x100C.
    const uint32_t skipped = static_cast<uint32_t>(block - raw);
    std::memcpy(block - sizeof(skipped), &skipped, sizeof(skipped));
    return block;
}

void HavokSystemFree(void* block)
{
    if (block == nullptr)
    {
        return;
    }
    HavokPagePool* pages = g_installedPagePool.load();
    // This must come before the count is read, because a pool page has none in front of it. For
    // the same reason a page has to be freed while the pool it came from is still installed.
    if (pages != nullptr && pages->Free(block))
    {
        return;
    }
    auto* start = static_cast<std::byte*>(block);
    uint32_t skipped = 0;
    std::memcpy(&skipped, start - sizeof(skipped), sizeof(skipped));
    HavokMemPool().Free(start - skipped);
}
}  // namespace Havok
