/*
 * Hands out blocks that either return to per-size caches or are carved out of regions, and checks
 * them for damage when they are freed. The free functions at the end check the handle and forward
 * to the MemPool object, whose mutex guards its lists and statistics; its private helpers expect
 * that mutex to be held. An allocation gets raw room according to the pool type, then LinkLive
 * fills in header and tail and puts the block on the live list. Freeing goes the other way,
 * through UnlinkLive and ReleaseBlock. A registry holds each pool from creation to destruction, so
 * that compacting and listing can reach it.
 */
#include "engine/memory/mempool.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"

namespace
{
constexpr size_t kAlignment = 16;
constexpr uint32_t kPoolMagic = 0x4C4F4F50u;  // "POOL"
constexpr uint32_t kLiveMagic = 0x45564C42u;  // "BLVE"
constexpr uint32_t kFreeMagic = 0x45455246u;  // "FREE"
constexpr uint64_t kFrontCanary = 0xC0DEC0DEFEEDFACEull;
constexpr uint64_t kTailCanary = 0x5AFE5AFEDEADBEEFull;

// Gross block sizes of the general pools' classes: 64 bytes << class, up to 1 MiB. Larger
// blocks come straight from the system and go straight back.
constexpr size_t kSmallestClassSize = 64;
constexpr uint32_t kClassCount = 15;
constexpr uint32_t kDirectClass = 0xFFFFu;
constexpr uint32_t kRegionClass = 0xFFFEu;

// The alignment must be a power of two, since the mask clears the low bits: 20 with 16 gives 35 &
// ~15 = 32. The sum can wrap near the top of size_t, so GrossSize and NewRegion bound their values
// first.
constexpr size_t RoundUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

void* SystemAllocate(size_t bytes)
{
    return std::aligned_alloc(kAlignment, RoundUp(bytes, kAlignment));
}
}  // namespace

// Lives in front of every block handed out. The front canary sits right before the block.
struct BlockHeader
{
    uint32_t magic;
    uint32_t sizeClass;
    MemPool* owner;
    // User bytes without the bookkeeping. The tail canary is located with it, and a direct block's
    // reserved bytes are computed from it again on release.
    size_t size;
    BlockHeader* prev;  // live list, or the cache list (next only)
    BlockHeader* next;
    uint64_t frontCanary;
};
// Headers start at 16-byte boundaries, so their size must be a multiple of 16 for the user pointer
// behind them to be aligned as well.
static_assert(sizeof(BlockHeader) % kAlignment == 0);

// One system block of a region pool; blocks are carved after the (aligned) region header.
struct Region
{
    Region* next;
    size_t capacity;  // carve room after the header
    size_t used;
};

namespace
{
constexpr size_t kRegionHeaderSize = RoundUp(sizeof(Region), kAlignment);
constexpr size_t kTailSize = sizeof(kTailCanary);

void* UserPointer(BlockHeader* header)
{
    return reinterpret_cast<unsigned char*>(header) + sizeof(BlockHeader);
}

void WriteTail(BlockHeader* header)
{
    // The tail directly follows the last user byte, so even a one-byte overrun lands in it. That
    // address may be unaligned, hence memcpy.
    std::memcpy(static_cast<unsigned char*>(UserPointer(header)) + header->size, &kTailCanary,
                kTailSize);
}

bool TailIntact(BlockHeader* header)
{
    uint64_t tail = 0;
    std::memcpy(&tail, static_cast<unsigned char*>(UserPointer(header)) + header->size, kTailSize);
    return tail == kTailCanary;
}

// Gross size of a block for `size` user bytes, or 0 when it would overflow.
size_t GrossSize(size_t size)
{
    const size_t limit = static_cast<size_t>(-1) - sizeof(BlockHeader) - kTailSize - kAlignment;
    if (size > limit)
    {
        return 0;
    }
    // With a 48-byte header, as on a 64-bit platform, 1 user byte gives 48 + RoundUp(9, 16) = 64,
    // and 9 bytes give 48 + RoundUp(17, 16) = 80.
    return sizeof(BlockHeader) + RoundUp(size + kTailSize, kAlignment);
}

// Finds the smallest class that holds the gross size: 64 gives class 0, 80 gives class 1 (128
// bytes), and anything above 64 << 14 = 1 MiB gives kDirectClass.
uint32_t ClassFor(size_t gross)
{
    size_t classSize = kSmallestClassSize;
    for (uint32_t sizeClass = 0; sizeClass < kClassCount; ++sizeClass, classSize <<= 1)
    {
        if (gross <= classSize)
        {
            return sizeClass;
        }
    }
    return kDirectClass;
}

size_t ClassSize(uint32_t sizeClass)
{
    return kSmallestClassSize << sizeClass;
}
}  // namespace

class MemPool
{
public:
    MemPool(const char* name, int poolType, size_t blockSize, bool growing, size_t byteLimit,
            bool permanent);
    ~MemPool();
    MemPool(const MemPool&) = delete;
    MemPool& operator=(const MemPool&) = delete;

    void* Allocate(size_t size);
    void Free(void* block);
    void Clear();
    void Compact();
    bool Validate();
    void Walk(void (*visit)(const void* block, size_t size, void* context), void* context);

    const char* Name() const { return m_name.c_str(); }
    MemPoolStats Stats() const;
    bool IsPermanent() const { return m_permanent; }
    bool HasValidMagic() const { return m_magic == kPoolMagic; }

private:
    BlockHeader* TakeGeneralBlock(size_t gross, uint32_t* sizeClass);
    BlockHeader* CarveRegionBlock(size_t gross);
    Region* NewRegion(size_t capacity);
    void LinkLive(BlockHeader* header, size_t size, uint32_t sizeClass);
    void UnlinkLive(BlockHeader* header);
    void ReleaseBlock(BlockHeader* header);
    void ReleaseCache();
    void ReleaseAllRegions();

    uint32_t m_magic = kPoolMagic;
    const std::string m_name;
    const int m_type;
    // Also the mark of a standard region: one with another capacity was made for a single
    // oversized block.
    const size_t m_regionSize;
    const bool m_growing;
    const size_t m_byteLimit;
    const bool m_permanent;

    mutable std::mutex m_mutex;  // guards everything below
    // Newest first, and doubly linked so that a block can be removed without a search.
    BlockHeader* m_live = nullptr;
    std::array<BlockHeader*, kClassCount> m_cache{};  // general pools: freed blocks per class
    Region* m_regions = nullptr;      // region pools: regions in use, newest (carved) first
    Region* m_freeRegions = nullptr;  // region pools: emptied regions kept for reuse
    size_t m_regionCount = 0;         // regions held, in use or kept
    MemPoolStats m_stats;
};

MemPool::MemPool(const char* name, int poolType, size_t blockSize, bool growing, size_t byteLimit,
                 bool permanent)
    : m_name(name),
      m_type(poolType),
      m_regionSize(RoundUp(blockSize == 0 ? kDefaultRegionSize : blockSize, kAlignment)),
      m_growing(growing),
      m_byteLimit(byteLimit),
      m_permanent(permanent)
{
}

MemPool::~MemPool()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stats.liveAllocations > 0)
    {
        dbTracef("MEMORY -- pool '%s' destroyed with %zu blocks in use", m_name.c_str(),
                 m_stats.liveAllocations);
    }
    // General blocks are separate system allocations and go back one by one. Region blocks vanish
    // with their regions, so the live list needs no walk there.
    if (m_type == kMemPoolGeneral)
    {
        while (m_live != nullptr)
        {
            BlockHeader* next = m_live->next;
            std::free(m_live);
            m_live = next;
        }
        ReleaseCache();
    }
    else
    {
        ReleaseAllRegions();
    }
    m_magic = 0;
}

void* MemPool::Allocate(size_t size)
{
    const size_t wanted = std::max<size_t>(size, 1);
    const size_t gross = GrossSize(wanted);
    if (gross == 0)
    {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Subtracting from the limit instead of adding to the use avoids overflow. With a limit of 100
    // and 60 in use, 40 more pass (60 > 60 is false) and 41 are refused (60 > 59).
    if (m_byteLimit != 0 && (wanted > m_byteLimit || m_stats.inUseBytes > m_byteLimit - wanted))
    {
        return nullptr;
    }
    uint32_t sizeClass = kRegionClass;
    BlockHeader* header =
        m_type == kMemPoolGeneral ? TakeGeneralBlock(gross, &sizeClass) : CarveRegionBlock(gross);
    if (header == nullptr)
    {
        return nullptr;
    }
    LinkLive(header, wanted, sizeClass);
    return UserPointer(header);
}

void MemPool::Free(void* block)
{
    // Blocks are handed out 16-byte aligned, so any other pointer is rejected before a header is
    // read in front of it.
    if (reinterpret_cast<uintptr_t>(block) % kAlignment != 0)
    {
        dbFatalf("MemPoolFree: %p is not a block of pool '%s'", block, m_name.c_str());
    }
    auto* header =
        reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(block) - sizeof(BlockHeader));
    std::lock_guard<std::mutex> lock(m_mutex);
    // Identity is tested before the canaries, because the tail is located with header->size, which
    // means something only in a header of this pool.
    if (header->owner != this || (header->magic != kLiveMagic && header->magic != kFreeMagic))
    {
        dbFatalf("MemPoolFree: %p is not a block of pool '%s'", block, m_name.c_str());
    }
    // Tested before the canaries, so that a retired block is reported as a double free and not as
    // damage.
    if (header->magic == kFreeMagic)
    {
        dbFatalf("MemPoolFree: %p freed twice in pool '%s'", block, m_name.c_str());
    }
    if (header->frontCanary != kFrontCanary || !TailIntact(header))
    {
        dbFatalf("MemPoolFree: block %p of pool '%s' is damaged", block, m_name.c_str());
    }
    // The order matters: ReleaseBlock reuses the next pointer for the cache list or frees the
    // header altogether.
    UnlinkLive(header);
    ReleaseBlock(header);
}

// Releases the live blocks without canary checks and zeroes the in-use counters in one go, as
// ReleaseBlock leaves those alone. The peak and the total number of allocations stay.
void MemPool::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    while (m_live != nullptr)
    {
        BlockHeader* next = m_live->next;
        ReleaseBlock(m_live);
        m_live = next;
    }
    m_stats.inUseBytes = 0;
    m_stats.liveAllocations = 0;
    if (m_type != kMemPoolRegion)
    {
        return;
    }
    while (m_regions != nullptr)
    {
        Region* region = m_regions;
        m_regions = region->next;
        if (region->capacity != m_regionSize)
        {
            // A region made for one oversized block is not worth keeping.
            m_stats.reservedBytes -= kRegionHeaderSize + region->capacity;
            // Once the count is back at 0, a pool that does not grow may take a region again.
            --m_regionCount;
            std::free(region);
            continue;
        }
        // Resetting used gives back all the room at once. CarveRegionBlock takes regions from this
        // list before it asks the system for a new one.
        region->used = 0;
        region->next = m_freeRegions;
        m_freeRegions = region;
    }
}

// Gives back idle memory only: cached blocks of a general pool, emptied regions of a region pool.
// The loop for the other type finds nothing, and live blocks stay where they are.
void MemPool::Compact()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ReleaseCache();
    while (m_freeRegions != nullptr)
    {
        Region* region = m_freeRegions;
        m_freeRegions = region->next;
        m_stats.reservedBytes -= kRegionHeaderSize + region->capacity;
        --m_regionCount;
        std::free(region);
    }
}

bool MemPool::Validate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    bool intact = true;
    for (BlockHeader* header = m_live; header != nullptr; header = header->next)
    {
        const char* damage = nullptr;
        if (header->magic != kLiveMagic || header->owner != this)
        {
            damage = "header";
        }
        else if (header->frontCanary != kFrontCanary)
        {
            damage = "front canary";
        }
        else if (!TailIntact(header))
        {
            damage = "tail canary";
        }
        if (damage != nullptr)
        {
            dbTracef("MEMORY -- pool '%s': block %p of %zu bytes damaged (%s)", m_name.c_str(),
                     UserPointer(header), header->size, damage);
            intact = false;
        }
    }
    return intact;
}

// Visits the newest block first. The mutex is not recursive, so visit must also keep away from
// MemPoolCompactAll, which locks every registered pool.
void MemPool::Walk(void (*visit)(const void* block, size_t size, void* context), void* context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (BlockHeader* header = m_live; header != nullptr; header = header->next)
    {
        visit(UserPointer(header), header->size, context);
    }
}

MemPoolStats MemPool::Stats() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stats;
}

BlockHeader* MemPool::TakeGeneralBlock(size_t gross, uint32_t* sizeClass)
{
    *sizeClass = ClassFor(gross);
    if (*sizeClass == kDirectClass)
    {
        auto* header = static_cast<BlockHeader*>(SystemAllocate(gross));
        if (header != nullptr)
        {
            m_stats.reservedBytes += RoundUp(gross, kAlignment);
        }
        return header;
    }
    BlockHeader*& cached = m_cache[*sizeClass];
    if (cached != nullptr)
    {
        // The cache works as a stack. Its blocks still count in reservedBytes, so nothing is added
        // here.
        BlockHeader* header = cached;
        cached = header->next;
        return header;
    }
    auto* header = static_cast<BlockHeader*>(SystemAllocate(ClassSize(*sizeClass)));
    if (header != nullptr)
    {
        m_stats.reservedBytes += ClassSize(*sizeClass);
    }
    return header;
}

// Only the first region is tried. If it has 64 bytes left and 80 are needed, another region takes
// its place and the 64 bytes stay unused until Clear.
BlockHeader* MemPool::CarveRegionBlock(size_t gross)
{
    Region* region = m_regions;
    if (region == nullptr || region->capacity - region->used < gross)
    {
        if (gross <= m_regionSize && m_freeRegions != nullptr)
        {
            region = m_freeRegions;
            m_freeRegions = region->next;
        }
        else
        {
            // The count includes emptied regions kept for reuse, so a pool that does not grow also
            // refuses an oversized block while its one region lies on the free list.
            if (!m_growing && m_regionCount > 0)
            {
                return nullptr;
            }
            // A block larger than the standard region gets a region of exactly its gross size and
            // fills it completely.
            region = NewRegion(std::max(gross, m_regionSize));
            if (region == nullptr)
            {
                return nullptr;
            }
        }
        if (region->capacity != m_regionSize && m_regions != nullptr)
        {
            // An oversized block's region goes behind the one being carved, which stays current.
            region->next = m_regions->next;
            m_regions->next = region;
        }
        else
        {
            region->next = m_regions;
            m_regions = region;
        }
    }
    auto* header = reinterpret_cast<BlockHeader*>(reinterpret_cast<unsigned char*>(region) +
                                                  kRegionHeaderSize + region->used);
    region->used += gross;
    return header;
}

Region* MemPool::NewRegion(size_t capacity)
{
    if (capacity > static_cast<size_t>(-1) - kRegionHeaderSize - kAlignment)
    {
        return nullptr;
    }
    auto* region = static_cast<Region*>(SystemAllocate(kRegionHeaderSize + capacity));
    if (region == nullptr)
    {
        return nullptr;
    }
    region->next = nullptr;
    region->capacity = capacity;
    region->used = 0;
    m_stats.reservedBytes += kRegionHeaderSize + capacity;
    ++m_regionCount;
    return region;
}

// Completes a block from either source: overwrites whatever a reused header still held, puts it at
// the head of the live list and counts it. The size must be stored before WriteTail, which finds
// the tail's place with it.
void MemPool::LinkLive(BlockHeader* header, size_t size, uint32_t sizeClass)
{
    header->magic = kLiveMagic;
    header->sizeClass = sizeClass;
    header->owner = this;
    header->size = size;
    header->prev = nullptr;
    header->next = m_live;
    header->frontCanary = kFrontCanary;
    if (m_live != nullptr)
    {
        m_live->prev = header;
    }
    m_live = header;
    WriteTail(header);

    m_stats.inUseBytes += size;
    m_stats.peakBytes = std::max(m_stats.peakBytes, m_stats.inUseBytes);
    ++m_stats.liveAllocations;
    ++m_stats.totalAllocations;
}

// A block without a predecessor is the head, so m_live moves on. The header keeps its own links
// and its live magic until ReleaseBlock runs.
void MemPool::UnlinkLive(BlockHeader* header)
{
    if (header->prev != nullptr)
    {
        header->prev->next = header->next;
    }
    else
    {
        m_live = header->next;
    }
    if (header->next != nullptr)
    {
        header->next->prev = header->prev;
    }
    m_stats.inUseBytes -= header->size;
    --m_stats.liveAllocations;
}

// Retires an unlinked block: back to its class cache or the system (general pools), or left
// in its region until the region is emptied (region pools). The header stays marked free so
// that a second free of the same pointer is recognised.
void MemPool::ReleaseBlock(BlockHeader* header)
{
    header->magic = kFreeMagic;
    if (header->sizeClass == kDirectClass)
    {
        // Must come before the free, since the size is read from the header. The result equals
        // what TakeGeneralBlock added.
        m_stats.reservedBytes -= RoundUp(GrossSize(header->size), kAlignment);
        std::free(header);
        return;
    }
    if (header->sizeClass == kRegionClass)
    {
        return;
    }
    // The block keeps the full size of its class, so its next user may ask for a different size
    // within that class.
    header->next = m_cache[header->sizeClass];
    m_cache[header->sizeClass] = header;
}

void MemPool::ReleaseCache()
{
    for (uint32_t sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
    {
        while (m_cache[sizeClass] != nullptr)
        {
            BlockHeader* header = m_cache[sizeClass];
            m_cache[sizeClass] = header->next;
            m_stats.reservedBytes -= ClassSize(sizeClass);
            std::free(header);
        }
    }
}

void MemPool::ReleaseAllRegions()
{
    // Blocks still live in these regions go with them and m_live is not reset, so this belongs to
    // destruction only.
    for (Region** list : {&m_regions, &m_freeRegions})
    {
        while (*list != nullptr)
        {
            Region* region = *list;
            *list = region->next;
            std::free(region);
        }
    }
    m_regionCount = 0;
    m_stats.reservedBytes = 0;
}

namespace
{
struct PoolRegistry
{
    std::mutex mutex;             // guards pools; taken before any pool's own mutex
    std::vector<MemPool*> pools;  // creation order
};

PoolRegistry& Registry()
{
    // Never destroyed: pools are used by static destructors until the very end.
    static PoolRegistry* registry = new PoolRegistry;
    return *registry;
}

// The block size and the growing flag matter to region pools only. The pool is fully built before
// it is listed, so a thread walking the registry never meets a half-made one.
MemPool* CreatePool(const char* name, int poolType, size_t blockSize, bool growing,
                    size_t byteLimit, bool permanent)
{
    if (name == nullptr)
    {
        dbTracef("MEMORY -- cannot create a pool without a name");
        return nullptr;
    }
    if (poolType != kMemPoolGeneral && poolType != kMemPoolRegion)
    {
        dbTracef("MEMORY -- unknown pool type %d for pool '%s'", poolType, name);
        return nullptr;
    }
    auto* pool = new MemPool(name, poolType, blockSize, growing, byteLimit, permanent);
    PoolRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.pools.push_back(pool);
    return pool;
}

MemPool* CheckedPool(const MemPool* pool, const char* operation)
{
    if (pool == nullptr || !pool->HasValidMagic())
    {
        dbFatalf("%s: invalid pool handle %p", operation, static_cast<const void*>(pool));
    }
    // Lets const and non-const entry points share one check. CreatePool makes the pools as
    // non-const objects, so casting the const away is legal.
    return const_cast<MemPool*>(pool);
}
}  // namespace

MemPool* MemPoolCreate(const char* name, int poolType, size_t blockSize, bool growing,
                       size_t byteLimit)
{
    return CreatePool(name, poolType, blockSize, growing, byteLimit, false);
}

void MemPoolDestroy(MemPool* pool)
{
    if (pool == nullptr)
    {
        return;
    }
    {
        PoolRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        // Compares addresses instead of reading the pool's magic, so an unknown handle is not
        // dereferenced.
        auto it = std::find(registry.pools.begin(), registry.pools.end(), pool);
        if (it == registry.pools.end())
        {
            dbFatalf("MemPoolDestroy: unknown pool handle %p", static_cast<void*>(pool));
        }
        // The default and dictionary pools are refused, because their function-local statics would
        // go on handing out the dead handle.
        if (pool->IsPermanent())
        {
            dbFatalf("MemPoolDestroy: pool '%s' lives until the process ends", pool->Name());
        }
        registry.pools.erase(it);
    }
    // Runs after the registry lock is released: the pool can no longer be reached through the
    // registry, which is not blocked while the blocks are freed.
    delete pool;
}

void* MemPoolAlloc(MemPool* pool, size_t size)
{
    return CheckedPool(pool, "MemPoolAlloc")->Allocate(size);
}

void MemPoolFree(MemPool* pool, void* block)
{
    CheckedPool(pool, "MemPoolFree");
    if (block != nullptr)
    {
        pool->Free(block);
    }
}

void MemPoolClear(MemPool* pool)
{
    CheckedPool(pool, "MemPoolClear")->Clear();
}

MemPool* MemPoolDefault()
{
    // Initialisation of a function-local static is thread-safe, so concurrent first calls share
    // one pool. The last argument makes it permanent.
    static MemPool* pool = CreatePool("Default", kMemPoolGeneral, 0, false, 0, true);
    return pool;
}

MemPool* MemPoolDictionary()
{
    static MemPool* pool = CreatePool("Dictionary", kMemPoolGeneral, 0, false, 0, true);
    return pool;
}

// Holding the registry lock throughout keeps MemPoolDestroy from deleting a pool in the middle of
// the walk. Each Compact takes that pool's own lock on top.
void MemPoolCompactAll()
{
    PoolRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (MemPool* pool : registry.pools)
    {
        pool->Compact();
    }
}

int MemPoolCount()
{
    PoolRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return static_cast<int>(registry.pools.size());
}

// With 5 pools and a capacity of 3, the three oldest are written. The lock ends with the call, so
// the caller must make sure that no listed pool is destroyed while it uses the handles.
int MemPoolList(MemPool** pools, int capacity)
{
    if (pools == nullptr || capacity <= 0)
    {
        return 0;
    }
    PoolRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const int count = std::min(capacity, static_cast<int>(registry.pools.size()));
    std::copy_n(registry.pools.begin(), count, pools);
    return count;
}

// The text belongs to the pool and ends with it. The name is constant, so no lock is needed.
const char* MemPoolName(const MemPool* pool)
{
    return CheckedPool(pool, "MemPoolName")->Name();
}

void MemPoolSize(const MemPool* pool, size_t* inUseBytes, size_t* maxBytes)
{
    // One snapshot serves both values, so the reported peak is never below the reported use.
    const MemPoolStats stats = CheckedPool(pool, "MemPoolSize")->Stats();
    if (inUseBytes != nullptr)
    {
        *inUseBytes = stats.inUseBytes;
    }
    if (maxBytes != nullptr)
    {
        *maxBytes = stats.peakBytes;
    }
}

MemPoolStats MemPoolStatistics(const MemPool* pool)
{
    return CheckedPool(pool, "MemPoolStatistics")->Stats();
}

bool MemPoolValidate(MemPool* pool)
{
    return CheckedPool(pool, "MemPoolValidate")->Validate();
}

void MemPoolWalk(MemPool* pool, void (*visit)(const void* block, size_t size, void* context),
                 void* context)
{
    CheckedPool(pool, "MemPoolWalk")->Walk(visit, context);
}
