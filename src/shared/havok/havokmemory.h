#pragma once

// The system memory of the physics layer: the memory pool "HavokMemPool", and in front of it a
// pool of whole pages (8,256 bytes aligned to 64: a 64-byte header and 8,192 bytes of blocks)
// that the pool memory (vantorhkpoolmemory.h) carves. The page pool takes its pages from
// "HavokMemPool" on demand, up to kMaxPages at once; freed pages are kept for reuse until
// ReleaseFreePages gives them back. A page request beyond kMaxPages, and every other request,
// goes to "HavokMemPool" directly. Thread-safe: the page pool runs under its own lock and the
// memory pool under its own.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/memory/memorypoolobj.h"
#include "engine/platform/recursivemutex.h"

namespace Havok
{
// The pool every system allocation of the layer comes from; made on first use, kept to exit.
MemoryPoolObj& HavokMemPool();

class HavokPagePool
{
public:
    static constexpr size_t kPageBytes = 8256;  // 64 bytes of header and 8,192 of blocks
    static constexpr size_t kPageAlignment = 64;
    static constexpr size_t kMaxPages = 3000;

    HavokPagePool() = default;
    // Gives every page back; pages still in use are a fault of the caller and are traced.
    ~HavokPagePool();
    HavokPagePool(const HavokPagePool&) = delete;
    HavokPagePool& operator=(const HavokPagePool&) = delete;

    // The free page with the lowest index, taking a new one when none is held; null when
    // kMaxPages are in use or "HavokMemPool" refuses.
    void* Allocate();
    // False (nothing changed) when the block is no page of this pool.
    bool Free(void* block);
    // Gives the held pages that are not in use back to "HavokMemPool"; answers how many.
    size_t ReleaseFreePages();

    size_t GetPagesInUse() const;
    size_t GetPagesHeld() const;

private:
    struct Slot
    {
        std::byte* raw = nullptr;   // as "HavokMemPool" gave it; null when the slot holds none
        std::byte* page = nullptr;  // raw rounded up to the alignment
        bool used = false;
    };

    mutable Plat::RecursiveMutex m_lock;  // guards everything below
    std::vector<Slot> m_slots;            // at most kMaxPages
    std::map<const std::byte*, uint32_t> m_slotOfPage;
    size_t m_inUse = 0;
};

// The installed page pool (null when none is); HavokStartup installs it, HavokShutdown removes it.
HavokPagePool* GetInstalledPagePool();
void InstallPagePool(HavokPagePool* pool);

// A block of `size` bytes aligned to `alignment` (a power of two; smaller than 16 counts as 16):
// a page of the installed page pool for a page request (8,256 bytes, alignment 64) while it
// has one, else from "HavokMemPool", the bytes skipped for the alignment kept in the 4 bytes
// before the block. Never null: a refused request is a fatal stop.
void* HavokSystemAllocate(size_t size, size_t alignment);
// Null is ignored.
void HavokSystemFree(void* block);
}  // namespace Havok
