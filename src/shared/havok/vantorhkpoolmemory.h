#pragma once

// The physics layer's memory object. Small requests (up to 8,192 bytes) take blocks of 16 size
// classes from per-class free lists, carved from pages of the system hooks (havokmemory.h);
// larger requests go straight to the hooks; big blocks are kept in a table of at most 128 and
// reused by best fit. Pages stay until CollectGarbage gives the wholly free ones back or the
// object goes. Every operation runs under one lock, so any thread may call it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>

#include "engine/platform/recursivemutex.h"

namespace Havok
{
class VantorHkPoolMemory
{
public:
    static constexpr size_t kPageSize = 8192;  // bytes of blocks in a page
    static constexpr size_t kPageHeader = 64;  // word 0 the next page, word 1 the block count
    static constexpr size_t kPageBytes = kPageHeader + kPageSize;
    static constexpr size_t kPageAlignment = 64;
    static constexpr int kClassCount = 17;       // classes 1 to 16; 0 holds nothing
    static constexpr int kFirstLargeClass = 13;  // classes 13 to 16 take a page each
    static constexpr size_t kMaxBigBlocks = 128;
    static constexpr size_t kCarveRound = 512;  // least bytes a small class carves at once
    static constexpr int32_t kNoBigBlockWarning = static_cast<int32_t>(0xAF55ADDE);
    static constexpr int32_t kUnmanagedBigBlockWarning = static_cast<int32_t>(0xAF55ADDF);

    struct BigBlock
    {
        bool available = false;
        size_t size = 0;
        void* block = nullptr;
        int memoryClass = 0;
        bool provided = false;  // the caller's memory, never freed here
    };

    struct Statistics
    {
        uint64_t largeAllocations = 0;  // made, never lowered
        size_t largeBytes = 0;          // now in large allocations
        size_t largePeakBytes = 0;
        size_t pages = 0;       // pages held now
        size_t smallBytes = 0;  // now handed out in class blocks
        std::array<size_t, kClassCount> blocksInUse{};
    };

    VantorHkPoolMemory();
    // Releases the big blocks and gives every page back.
    virtual ~VantorHkPoolMemory();
    VantorHkPoolMemory(const VantorHkPoolMemory&) = delete;
    VantorHkPoolMemory& operator=(const VantorHkPoolMemory&) = delete;

    // Size classes: the smallest class whose block holds `size`; 0 above 8,192 bytes.
    static int GetSizeClass(size_t size);
    static size_t GetClassBlockSize(int sizeClass);

    // Blocks: a class block up to 8,192 bytes, above that straight from the system hooks
    // aligned to 64. Class blocks of 16 bytes and more are aligned to 16.
    void* allocate(size_t size, int memoryClass);
    void free(void* block, size_t size, int memoryClass);
    // n class blocks of one size (at most 8,192 bytes).
    void allocateBatch(void** blocksOut, int n, size_t size);
    void freeBatch(void** blocks, int n, size_t size);

    // Big blocks: below 8,192 bytes plain blocks; from 8,192 on, the best fit of the table or
    // a new block of (the next power of two above size + 64) - 64 bytes kept in the table, or
    // an unmanaged one when the table is full (each with a warning of the layer).
    void* allocateBigBlock(size_t size, int memoryClass);
    void freeBigBlock(void* block, size_t size, int memoryClass);
    void reserveBigBlock(size_t size, int memoryClass);
    void provideBigBlock(void* block, size_t size, int memoryClass);
    void releaseBigBlocks();

    void writeStatistics(std::ostream& stream) const;
    // The bytes a request of `size` really takes.
    size_t getAllocatedSize(size_t size) const;

    // Gives every page back whose blocks are all on the free lists, but the carving page;
    // answers how many pages went.
    size_t CollectGarbage();

    Statistics GetStatistics() const;
    size_t GetBigBlockCount() const;
    BigBlock GetBigBlock(size_t index) const;

private:
    void* AllocateInClass(int sizeClass);
    void* TakeLargeClassBlock(int sizeClass);
    void* CarveSmallClassBlock(int sizeClass);
    std::byte* TakePage();
    void Push(int sizeClass, void* block);
    static size_t BigBlockSizeFor(size_t size);

    mutable Plat::RecursiveMutex m_lock;  // guards everything below
    Statistics m_statistics;
    std::array<BigBlock, kMaxBigBlocks> m_bigBlocks{};
    size_t m_bigBlockCount = 0;
    std::byte* m_pageHead = nullptr;
    std::byte* m_carveStart = nullptr;  // the carving page's first block, end and cursor
    std::byte* m_carveEnd = nullptr;
    std::byte* m_carveCursor = nullptr;
    std::array<void*, kClassCount> m_freeLists{};
};

// The one instance is of this type; it adds nothing.
class VantorHkCustomAllocator final : public VantorHkPoolMemory
{
};
}  // namespace Havok
