#pragma once

// The pool of effect objects: one slab of fixed blocks sized to the object limit, recycled
// through a free list, and the handles that name an object in a block. Each block carries a
// marker (live or free) and a serial raised on every allocation, so a handle made before its
// object was destroyed stops validating even when the block is reused.
//
// The pool takes at most a quarter of the slab in single blocks beyond it; past that (or when
// the outside pool gives nothing) an allocation is refused and counted, so a looping effect
// cannot grow memory for ever.
//
// One process-wide recursive lock guards allocation, release and validation, so handles may be
// validated from any thread. The pool in use is the one the effect manager publishes.

#include <cstddef>
#include <cstdint>

#include "engine/memory/memorypoolobj.h"
#include "engine/platform/recursivemutex.h"

class FXObject;

// Names one effect object: its pointer with the marker and serial of its block when the
// handle was made. All zero is the invalid handle.
struct FXHandle
{
    FXObject* object = nullptr;
    uint16_t marker = 0;
    uint16_t serial = 0;

    friend constexpr bool operator==(const FXHandle&, const FXHandle&) = default;
};

inline constexpr FXHandle kInvalidFXHandle{};

class FXMemory
{
public:
    // The object area of a block: every effect object class must fit in it.
    static constexpr size_t kObjectBytes = 288;
    static constexpr size_t kObjectAlign = 16;
    static constexpr uint16_t kLiveMarker = 222;
    static constexpr uint16_t kFreeMarker = 220;

    // A slab of `capacity` blocks (the object limit); a failed slab leaves the pool empty, and
    // single blocks then serve up to the same bound.
    explicit FXMemory(int32_t capacity);
    // Reports the objects still live ("FXMemory leaks: %d"); their memory goes with the pool.
    ~FXMemory();
    FXMemory(const FXMemory&) = delete;
    FXMemory& operator=(const FXMemory&) = delete;

    // An object area of kObjectBytes, or null when the pool is at its bound (counted).
    void* Allocate();
    // Back to the free list; the block's handles stop validating. Freeing a block that is not
    // live (a second free) is memory corruption and stops the program.
    void Free(void* block);

    // False for the invalid handle and for a stale one; a handle whose own marker is not the
    // live marker is memory corruption and stops the program.
    bool IsValidHandle(const FXHandle& handle) const;
    // The handle of an object living in a block of this pool.
    FXHandle MakeHandle(FXObject* object) const;

    // Blocks owned (slab and single blocks), the slab's share, the bound on owned blocks.
    int32_t GetCapacity() const;
    int32_t GetSlabCapacity() const { return m_slabCapacity; }
    int32_t GetBlockLimit() const { return m_blockLimit; }
    int32_t GetLiveCount() const;
    // Allocations refused since construction (read by the manager's statistics).
    int32_t GetRefusedCount() const;

    // The pool that objects are freed to; null when none is published.
    static void Publish(FXMemory* pool);
    static FXMemory* GetPublished();
    // The one lock of every pool operation.
    static Plat::RecursiveMutex& GetLock();

private:
    struct Block;

    static Block* BlockOf(const void* area);
    static Block*& NextFree(Block* block);
    bool IsInSlab(const Block* block) const;

    MemoryPoolObj m_outside;
    Block* m_freeHead = nullptr;
    int32_t m_capacity = 0;
    int32_t m_live = 0;
    Block* m_slabFirst = nullptr;
    Block* m_slabLast = nullptr;
    int32_t m_slabCapacity = 0;
    int32_t m_blockLimit = 0;
    int32_t m_refused = 0;
};
