#pragma once

// Named memory pools. A pool is reached through its handle (MemPool*), which stays valid
// from MemPoolCreate to MemPoolDestroy. Every pool is thread-safe behind its own mutex.
//
// Pool types:
//   kMemPoolGeneral (0): blocks of any size, each freed on its own; freed blocks are kept in
//       size classes for reuse until MemPoolCompactAll gives them back to the system.
//   kMemPoolRegion (1): allocations are carved one after the other out of regions of
//       `blockSize` bytes (kDefaultRegionSize when 0); MemPoolFree only retires a block, its
//       room comes back with MemPoolClear. A pool that is not `growing` takes one region only.
//
// Every allocation is 16-byte aligned and carries a header and a tail canary. Freeing a
// pointer that is not a live block of the pool (a double free, a foreign pointer, a damaged
// block) is a fatal stop. In-use sizes count the bytes asked for, without the bookkeeping.

#include <cstddef>
#include <cstdint>

class MemPool;

enum MemPoolType : int
{
    kMemPoolGeneral = 0,
    kMemPoolRegion = 1,
};

struct MemPoolStats
{
    size_t inUseBytes = 0;     // bytes asked for by the live allocations
    size_t peakBytes = 0;      // highest inUseBytes since creation
    size_t reservedBytes = 0;  // bytes held from the system, cached ones included
    size_t liveAllocations = 0;
    uint64_t totalAllocations = 0;
};

// The region size of a region pool created with block size 0.
inline constexpr size_t kDefaultRegionSize = 64 * 1024;

// Creates a pool. `byteLimit` bounds its in-use bytes (0: no bound); an allocation beyond the
// bound answers null. Returns null for a null name or an unknown pool type.
MemPool* MemPoolCreate(const char* name, int poolType, size_t blockSize, bool growing,
                       size_t byteLimit);
// Frees every block of the pool and the pool itself; null is ignored.
void MemPoolDestroy(MemPool* pool);

// Null when the pool's limit or the system refuses. Size 0 gives a distinct minimal block.
void* MemPoolAlloc(MemPool* pool, size_t size);
// Null is ignored.
void MemPoolFree(MemPool* pool, void* block);
// Frees every block of the pool at once; their room is kept for reuse.
void MemPoolClear(MemPool* pool);

// The process-wide pool "Default" and the pool of the key dictionaries "Dictionary", both
// created on first use and kept until the process ends.
MemPool* MemPoolDefault();
MemPool* MemPoolDictionary();

// Gives the cached free room of every pool back to the system.
void MemPoolCompactAll();

// Number of live pools; MemPoolList writes at most `capacity` handles in creation order and
// returns how many it wrote.
int MemPoolCount();
int MemPoolList(MemPool** pools, int capacity);

const char* MemPoolName(const MemPool* pool);
// In-use and peak (maximum in-use) bytes; either out pointer may be null.
void MemPoolSize(const MemPool* pool, size_t* inUseBytes, size_t* maxBytes);
MemPoolStats MemPoolStatistics(const MemPool* pool);

// Calls `visit` for every live block of the pool, under the pool's lock: `visit` must not call
// into the same pool.
void MemPoolWalk(MemPool* pool, void (*visit)(const void* block, size_t size, void* context),
                 void* context);

// Checks the header and both canaries of every live block; traces each damaged block
// ("MEMORY -- ...") and answers whether all were intact.
bool MemPoolValidate(MemPool* pool);
