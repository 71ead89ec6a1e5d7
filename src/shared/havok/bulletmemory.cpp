/*
 * Hands Bullet its memory from the layer's pool or from the system and remembers the source of
 * each block in a header just before it. Allocation reads the current pool pointer, pads the
 * request and writes the header; freeing reads the header back to find the original address, size
 * and source. The header names the kind of source but not which pool, so the pool may not be
 * exchanged while its blocks are in use.
 */
#include "shared/havok/bulletmemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <bit>
#include <cstring>

#include "engine/debug/fatal.h"
#include "shared/havok/havokmemory.h"
#include "shared/havok/vantorhkpoolmemory.h"

namespace Havok
{
namespace
{
constexpr uint32_t kFromPoolMemory = 0x42504D31;  // "BPM1"
constexpr uint32_t kFromSystem = 0x42534D31;      // "BSM1"
constexpr size_t kHeaderBytes = 16;
constexpr int kBulletMemoryClass = 0;

struct BlockHeader
{
    uint64_t total;    // bytes taken from the source
    uint32_t skipped;  // from the source's block to the caller's
    uint32_t source;
};
// The caller's block starts kHeaderBytes after the header does, so a larger header would run into
// it.
static_assert(sizeof(BlockHeader) == kHeaderBytes);

std::atomic<VantorHkPoolMemory*> g_poolMemory{nullptr};
std::atomic<int64_t> g_poolBlocks{0};
std::atomic<bool> g_installed{false};

void* BulletAllocate(size_t size)
{
    return BulletAlignedAllocate(size, 16);
}

std::byte* AlignUp(std::byte* address, size_t alignment)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(address);
    // The outer remainder turns a full step into 0 for an address that is aligned already: with
    // alignment 64, 112 moves by 16 to 128, and 128 stays.
    return address + ((alignment - value % alignment) % alignment);
}
}  // namespace

void InstallBulletAllocator()
{
    if (g_installed.exchange(true))
    {
        return;
    }
    btAlignedAllocSetCustom(&BulletAllocate, &BulletAlignedFree);
    btAlignedAllocSetCustomAligned(&BulletAlignedAllocate, &BulletAlignedFree);
}

void SetBulletPoolMemory(VantorHkPoolMemory* memory)
{
    g_poolMemory.store(memory);
}

int64_t GetBulletPoolBlocksInUse()
{
    return g_poolBlocks.load();
}

void* BulletAlignedAllocate(size_t size, int alignment)
{
    // Small or negative alignments become 16, and others round up to a power of two, such as 24 to
    // 32.
    const size_t wanted = std::bit_ceil(static_cast<size_t>(alignment < 16 ? 16 : alignment));
    if (wanted > 4096 || size > (size_t{1} << 40))
    {
        dbFatalf("HAVOK -- refused allocation of %zu bytes aligned to %zu", size, wanted);
    }
    // The source's block is aligned to 16 at least; the header needs 16 bytes before the
    // caller's block, and the alignment at most wanted - 16 more.
    const size_t total = size + wanted;
    // Loaded once, so the block and the source tag agree even if the pointer changes meanwhile.
    VantorHkPoolMemory* memory = g_poolMemory.load();
    std::byte* raw = nullptr;
    uint32_t source = kFromSystem;
    if (memory != nullptr)
    {
        raw = static_cast<std::byte*>(memory->allocate(total, kBulletMemoryClass));
        source = kFromPoolMemory;
        g_poolBlocks.fetch_add(1);
    }
    else
    {
        raw = static_cast<std::byte*>(HavokSystemAllocate(total, 16));
    }
    // With wanted 64 and raw at 1040, the search starts at 1056 and ends at 1088, so skipped is
    // 48, within the 64 bytes added.
    std::byte* block = AlignUp(raw + kHeaderBytes, wanted);
    const BlockHeader header{total, static_cast<uint32_t>(block - raw), source};
    std::memcpy(block - kHeaderBytes, &header, sizeof(header));
    return block;
}

void BulletAlignedFree(void* block)
{
    if (block == nullptr)
    {
        return;
    }
    auto* start = static_cast<std::byte*>(block);
    BlockHeader header{};
    std::memcpy(&header, start - kHeaderBytes, sizeof(header));
    std::byte* raw = start - header.skipped;
    if (header.source == kFromPoolMemory)
    {
        VantorHkPoolMemory* memory = g_poolMemory.load();
        if (memory == nullptr)
        {
            dbFatalf("HAVOK -- a block of the pool memory freed while it is gone");
        }
        // The pool is given the padded total, the same size that was asked of it.
        memory->free(raw, header.total, kBulletMemoryClass);
        g_poolBlocks.fetch_sub(1);
    }
    else if (header.source == kFromSystem)
    {
        HavokSystemFree(raw);
    }
    else
    {
        dbFatalf("HAVOK -- freeing a block the physics memory never gave (%p)", block);
    }
}
}  // namespace Havok
