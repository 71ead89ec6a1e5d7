/*
 * Routes requests by size. Up to 8,192 bytes the size picks a class, whose free list is popped
 * first and refilled from a page when it is empty; above that the system hooks serve the request
 * directly. Blocks carry no record of their size, so a free finds its list from the size the
 * caller passes, which must fall in the class used to allocate. Big blocks go through a table that
 * keeps freed memory for reuse. The private helpers take no lock and rely on their caller to hold
 * it.
 */
#include "shared/havok/vantorhkpoolmemory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "shared/havok/havokerror.h"
#include "shared/havok/havokmemory.h"

namespace Havok
{
namespace
{
// The sizes must rise with the class number, since SlowClassOf takes the first that fits: 33 bytes
// pass over 8, 16 and 32 and land in class 4, of 48 bytes.
constexpr size_t kBlockSizes[VantorHkPoolMemory::kClassCount] = {
    0, 8, 16, 32, 48, 64, 96, 128, 160, 192, 256, 320, 512, 1024, 2048, 4096, 8192};

constexpr int SlowClassOf(size_t size)
{
    for (int sizeClass = 1; sizeClass < VantorHkPoolMemory::kClassCount; ++sizeClass)
    {
        if (kBlockSizes[sizeClass] >= size)
        {
            return sizeClass;
        }
    }
    return 0;
}

// The class of each size up to 512, and of 513 to 8,192 by (size - 1) / 1024.
struct ClassTables
{
    std::array<uint8_t, 513> small{};
    std::array<uint8_t, 8> large{};
};

constexpr ClassTables MakeClassTables()
{
    ClassTables tables;
    for (size_t size = 0; size <= 512; ++size)
    {
        tables.small[size] = static_cast<uint8_t>(SlowClassOf(size));
    }
    // One entry per 1,024 bytes is enough because the class sizes above 512 are multiples of
    // 1,024. Entry 2 covers 2,049 to 3,072 bytes, which all need class 15, of 4,096.
    for (size_t entry = 0; entry < 8; ++entry)
    {
        // Every size of the entry's 1,024 shares one class: its last size decides.
        tables.large[entry] = static_cast<uint8_t>(SlowClassOf((entry + 1) * 1024));
    }
    return tables;
}
constexpr ClassTables kClassTables = MakeClassTables();

// Page header words.
std::byte*& NextPage(std::byte* page)
{
    return *reinterpret_cast<std::byte**>(page);
}

uint64_t& PageBlockCount(std::byte* page)
{
    return *reinterpret_cast<uint64_t*>(page + sizeof(std::byte*));
}

// The link lies in the first bytes of the free block itself, so freeing overwrites them. The
// smallest block, 8 bytes, is just large enough for a 64-bit pointer.
void*& NextFree(void* block)
{
    return *static_cast<void**>(block);
}
}  // namespace

VantorHkPoolMemory::VantorHkPoolMemory() = default;

VantorHkPoolMemory::~VantorHkPoolMemory()
{
    // This goes first because it may push a reserved block of class size back onto its free list,
    // which writes into a page that must still exist. Large blocks from allocate that are not in
    // the table are not tracked and stay the caller's to free.
    releaseBigBlocks();
    std::byte* page = m_pageHead;
    while (page != nullptr)
    {
        std::byte* next = NextPage(page);
        HavokSystemFree(page);
        page = next;
    }
}

// Size 0 falls in class 1, so even an empty request gets a block of 8 bytes. Taking 1 off before
// the division keeps 1,024 in entry 0, class 13, and 8,192 in entry 7, class 16.
int VantorHkPoolMemory::GetSizeClass(size_t size)
{
    if (size <= 512)
    {
        return kClassTables.small[size];
    }
    if (size <= kPageSize)
    {
        return kClassTables.large[(size - 1) / 1024];
    }
    return 0;
}

size_t VantorHkPoolMemory::GetClassBlockSize(int sizeClass)
{
    return (sizeClass > 0 && sizeClass < kClassCount) ? kBlockSizes[sizeClass] : 0;
}

void* VantorHkPoolMemory::allocate(size_t size, int /*memoryClass*/)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    // The counters take the bytes asked for, not what the hooks may add, so free must be given the
    // same size for largeBytes to come back to where it was.
    if (size > kPageSize)
    {
        m_statistics.largeBytes += size;
        ++m_statistics.largeAllocations;
        m_statistics.largePeakBytes =
            std::max(m_statistics.largePeakBytes, m_statistics.largeBytes);
        return HavokSystemAllocate(size, kPageAlignment);
    }
    const int sizeClass = GetSizeClass(size);
    ++m_statistics.blocksInUse[sizeClass];
    m_statistics.smallBytes += kBlockSizes[sizeClass];
    return AllocateInClass(sizeClass);
}

void VantorHkPoolMemory::free(void* block, size_t size, int /*memoryClass*/)
{
    if (block == nullptr)
    {
        return;
    }
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    if (size > kPageSize)
    {
        m_statistics.largeBytes -= std::min(m_statistics.largeBytes, size);
        HavokSystemFree(block);
        return;
    }
    const int sizeClass = GetSizeClass(size);
    Push(sizeClass, block);
    --m_statistics.blocksInUse[sizeClass];
    m_statistics.smallBytes -= kBlockSizes[sizeClass];
}

void VantorHkPoolMemory::allocateBatch(void** blocksOut, int n, size_t size)
{
    // Above 8,192 bytes nothing is allocated and blocksOut is left as it was. The test on n also
    // keeps a negative count from turning into a huge size_t below.
    if (size > kPageSize || n <= 0)
    {
        return;
    }
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    const int sizeClass = GetSizeClass(size);
    for (int i = 0; i < n; ++i)
    {
        blocksOut[i] = AllocateInClass(sizeClass);
    }
    m_statistics.blocksInUse[sizeClass] += static_cast<size_t>(n);
    m_statistics.smallBytes += static_cast<size_t>(n) * kBlockSizes[sizeClass];
}

void VantorHkPoolMemory::freeBatch(void** blocks, int n, size_t size)
{
    if (size > kPageSize || n <= 0)
    {
        return;
    }
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    const int sizeClass = GetSizeClass(size);
    for (int i = 0; i < n; ++i)
    {
        if (blocks[i] != nullptr)
        {
            Push(sizeClass, blocks[i]);
            --m_statistics.blocksInUse[sizeClass];
        }
    }
    // The bytes of the whole batch, as the caller asked for n blocks.
    m_statistics.smallBytes -=
        std::min(m_statistics.smallBytes, static_cast<size_t>(n) * kBlockSizes[sizeClass]);
}

void* VantorHkPoolMemory::AllocateInClass(int sizeClass)
{
    if (void* block = m_freeLists[sizeClass])
    {
        m_freeLists[sizeClass] = NextFree(block);
        return block;
    }
    return sizeClass >= kFirstLargeClass ? TakeLargeClassBlock(sizeClass)
                                         : CarveSmallClassBlock(sizeClass);
}

std::byte* VantorHkPoolMemory::TakePage()
{
    auto* page = static_cast<std::byte*>(HavokSystemAllocate(kPageBytes, kPageAlignment));
    NextPage(page) = nullptr;
    PageBlockCount(page) = 0;
    ++m_statistics.pages;
    return page;
}

// A page of its own, cut whole into the class's blocks; linked second so that the head stays
// the carving page.
void* VantorHkPoolMemory::TakeLargeClassBlock(int sizeClass)
{
    std::byte* page = TakePage();
    if (m_pageHead == nullptr)
    {
        m_pageHead = page;
    }
    else
    {
        NextPage(page) = NextPage(m_pageHead);
        NextPage(m_pageHead) = page;
    }
    const size_t blockSize = kBlockSizes[sizeClass];
    const size_t count = kPageSize / blockSize;
    PageBlockCount(page) = count;
    std::byte* first = page + kPageHeader;
    // Pushing from the last block down makes the list hand them out by rising address: for 1,024
    // bytes, block 0 is returned now and blocks 1 to 7 follow. For 8,192 bytes the count is 1 and
    // nothing is pushed.
    for (size_t i = count; i-- > 1;)
    {
        Push(sizeClass, first + i * blockSize);
    }
    return first;
}

// The block at the carving cursor, and further blocks onto the free list until the round holds
// at least 512 bytes in a multiple of 64, or the page is used up.
void* VantorHkPoolMemory::CarveSmallClassBlock(int sizeClass)
{
    const size_t blockSize = kBlockSizes[sizeClass];
    // A page used up by 8-byte blocks can leave the cursor 8 bytes short of its end. A request for
    // 16 bytes then moves the cursor onto the end, and the next test opens a new page.
    if (m_carveCursor != nullptr && blockSize >= 16)
    {
        // Keeps blocks of 16 bytes and more on 16 after a round of 8-byte blocks.
        const uintptr_t offset = reinterpret_cast<uintptr_t>(m_carveCursor) % 16;
        m_carveCursor += offset == 0 ? 0 : 16 - offset;
    }
    // Whatever is left of the old page is given up. It was never added to that page's block count,
    // so it does not keep CollectGarbage from releasing the page.
    if (m_carveCursor == nullptr || m_carveCursor + blockSize > m_carveEnd)
    {
        std::byte* page = TakePage();
        NextPage(page) = m_pageHead;
        m_pageHead = page;
        m_carveStart = page + kPageHeader;
        m_carveCursor = m_carveStart;
        m_carveEnd = page + kPageBytes;
    }
    std::byte* page = m_carveStart - kPageHeader;
    void* block = m_carveCursor;
    m_carveCursor += blockSize;
    ++PageBlockCount(page);
    size_t carved = blockSize;
    // Blocks of 48 bytes stop at 576, their first multiple of 64 from 512 up, so one block is
    // returned and eleven are pushed; a 512-byte block ends the round at once. The strict test
    // against the end leaves a block that would fill the page exactly to a later call, which the
    // test above admits.
    while (!(carved >= kCarveRound && carved % 64 == 0) && m_carveCursor + blockSize < m_carveEnd)
    {
        Push(sizeClass, m_carveCursor);
        m_carveCursor += blockSize;
        ++PageBlockCount(page);
        carved += blockSize;
    }
    return block;
}

void VantorHkPoolMemory::Push(int sizeClass, void* block)
{
    NextFree(block) = m_freeLists[sizeClass];
    m_freeLists[sizeClass] = block;
}

// The added 1 makes the result larger than the request even at a boundary: 8,192 becomes 8,257,
// rounds up to 16,384 and gives 16,320, while a request for 16,320 moves on to 32,704.
size_t VantorHkPoolMemory::BigBlockSizeFor(size_t size)
{
    return std::bit_ceil(size + kPageHeader + 1) - kPageHeader;
}

void* VantorHkPoolMemory::allocateBigBlock(size_t size, int memoryClass)
{
    if (size < kPageSize)
    {
        return allocate(size, memoryClass);
    }
    // The lock is still held when allocate takes it again further down, so it has to be recursive.
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    BigBlock* best = nullptr;
    for (size_t i = 0; i < m_bigBlockCount; ++i)
    {
        BigBlock& entry = m_bigBlocks[i];
        // The whole table is searched for the smallest entry that fits, and the strict comparison
        // keeps the earlier of two equal ones. There is no limit on the spare bytes, so a small
        // request can occupy a much larger block.
        if (entry.available && entry.size >= size && (best == nullptr || entry.size < best->size))
        {
            best = &entry;
        }
    }
    if (best != nullptr)
    {
        best->available = false;
        return best->block;
    }
    const std::string sizeText = std::to_string(size);
    if (m_bigBlockCount < kMaxBigBlocks)
    {
        RaiseHavokWarning(kNoBigBlockWarning,
                          ("No block of size " + sizeText +
                           " currently available. Allocating new block from system memory.")
                              .c_str());
        const size_t rounded = BigBlockSizeFor(size);
        void* block = allocate(rounded, memoryClass);
        // The entry starts as not available because the block goes straight to the caller. It
        // records the rounded size, so a block first made for 8,192 bytes can later serve any
        // request up to 16,320.
        m_bigBlocks[m_bigBlockCount++] = BigBlock{false, rounded, block, memoryClass, false};
        return block;
    }
    RaiseHavokWarning(kNoBigBlockWarning,
                      ("No block of size " + sizeText +
                       " currently available and out of big block memory slots. Allocating "
                       "unmanaged system memory.")
                          .c_str());
    return allocate(size, memoryClass);
}

void VantorHkPoolMemory::freeBigBlock(void* block, size_t size, int memoryClass)
{
    if (size < kPageSize)
    {
        free(block, size, memoryClass);
        return;
    }
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    // Table blocks are known by their address alone and are only marked available; their memory is
    // held until releaseBigBlocks. A block that is not found goes to free with the caller's size,
    // which must then be the size it was allocated with.
    for (size_t i = 0; i < m_bigBlockCount; ++i)
    {
        if (m_bigBlocks[i].block == block)
        {
            m_bigBlocks[i].available = true;
            return;
        }
    }
    RaiseHavokWarning(kUnmanagedBigBlockWarning, "Deallocating unmanaged big block.");
    free(block, size, memoryClass);
}

// The table holds at most 128 entries; a further reserve or provide is refused here (the
// callers were to stay within it).
void VantorHkPoolMemory::reserveBigBlock(size_t size, int memoryClass)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    if (m_bigBlockCount == kMaxBigBlocks)
    {
        return;
    }
    void* block = allocate(size, memoryClass);
    m_bigBlocks[m_bigBlockCount++] = BigBlock{true, size, block, memoryClass, false};
}

// The memory stays the caller's and must remain valid until releaseBigBlocks drops the entry. Null
// is refused because allocateBigBlock would otherwise hand it out as a block.
void VantorHkPoolMemory::provideBigBlock(void* block, size_t size, int memoryClass)
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    if (m_bigBlockCount == kMaxBigBlocks || block == nullptr)
    {
        return;
    }
    m_bigBlocks[m_bigBlockCount++] = BigBlock{true, size, block, memoryClass, true};
}

void VantorHkPoolMemory::releaseBigBlocks()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    // Entries are freed whether or not they are marked available, so no block from the table may
    // still be in use at this point. Provided memory is only forgotten.
    for (size_t i = 0; i < m_bigBlockCount; ++i)
    {
        const BigBlock& entry = m_bigBlocks[i];
        if (!entry.provided)
        {
            free(entry.block, entry.size, entry.memoryClass);
        }
    }
    m_bigBlocks = {};
    m_bigBlockCount = 0;
}

void VantorHkPoolMemory::writeStatistics(std::ostream& stream) const
{
    stream << "Statistics are disabled, please enable them in "
              "hkbase/config/hkConfigMemoryStats.h\n";
}

// Works from the size alone, so it needs no lock: 33 bytes answer 48, the class block, and 10,000
// bytes, already a multiple of 16, answer 10,016.
size_t VantorHkPoolMemory::getAllocatedSize(size_t size) const
{
    if (size <= kPageSize)
    {
        return kBlockSizes[GetSizeClass(size)];
    }
    return (size + 15) / 16 * 16 + 16;
}

// Counts the free blocks of each page, unlinks those whose page will go, and only then frees the
// pages. The order matters because the links are stored inside the pages: freeing first would
// leave the lists leading into released memory.
size_t VantorHkPoolMemory::CollectGarbage()
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    // The pages by address, each with the free blocks found inside its block area.
    struct PageCount
    {
        std::byte* page;
        uint64_t freeBlocks;
    };
    std::vector<PageCount> pages;
    for (std::byte* page = m_pageHead; page != nullptr; page = NextPage(page))
    {
        pages.push_back({page, 0});
    }
    std::sort(pages.begin(), pages.end(),
              [](const PageCount& a, const PageCount& b) { return a.page < b.page; });
    // The search finds the first page that starts above the address, so the page before it is the
    // only one that can hold the block. A block outside the pages gives null and keeps its place
    // on its list.
    const auto pageOf = [&pages](void* block) -> PageCount*
    {
        auto* address = static_cast<std::byte*>(block);
        auto after = std::upper_bound(pages.begin(), pages.end(), address,
                                      [](std::byte* a, const PageCount& p) { return a < p.page; });
        if (after == pages.begin())
        {
            return nullptr;
        }
        PageCount* candidate = &*(after - 1);
        const bool inside =
            address >= candidate->page + kPageHeader && address < candidate->page + kPageBytes;
        return inside ? candidate : nullptr;
    };
    for (void* list : m_freeLists)
    {
        for (void* block = list; block != nullptr; block = NextFree(block))
        {
            if (PageCount* page = pageOf(block))
            {
                ++page->freeBlocks;
            }
        }
    }
    // The carving page is kept even when all its blocks are free, because the carve cursor still
    // points into it. Another page goes when the two counts agree, such as eight free blocks in a
    // page cut into eight of 1,024 bytes.
    std::byte* carving = m_carveStart != nullptr ? m_carveStart - kPageHeader : nullptr;
    const auto goes = [&](const PageCount& page)
    { return page.page != carving && page.freeBlocks == PageBlockCount(page.page); };
    // Unlink the blocks of the pages that go, then the pages.
    for (void*& list : m_freeLists)
    {
        void** link = &list;
        // The link is the pointer that leads to the current block, either the list head or the one
        // in the block before, so both are removed alike. After a removal it stays put, since it
        // already leads to the next block.
        while (*link != nullptr)
        {
            PageCount* page = pageOf(*link);
            if (page != nullptr && goes(*page))
            {
                *link = NextFree(*link);
            }
            else
            {
                link = &NextFree(*link);
            }
        }
    }
    size_t released = 0;
    std::byte** link = &m_pageHead;
    while (*link != nullptr)
    {
        std::byte* page = *link;
        // The vector still lists pages released earlier in this loop, but the lookup only compares
        // addresses, and the header that is read belongs to the page at hand, which is not freed
        // yet.
        PageCount* entry = pageOf(page + kPageHeader);
        if (entry != nullptr && goes(*entry))
        {
            *link = NextPage(page);
            HavokSystemFree(page);
            --m_statistics.pages;
            ++released;
        }
        else
        {
            link = &NextPage(page);
        }
    }
    return released;
}

VantorHkPoolMemory::Statistics VantorHkPoolMemory::GetStatistics() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    return m_statistics;
}

size_t VantorHkPoolMemory::GetBigBlockCount() const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    return m_bigBlockCount;
}

// Gives a copy, so later changes to the table do not show in it. An index past the entries in use
// gives a default entry with a null block and size 0.
VantorHkPoolMemory::BigBlock VantorHkPoolMemory::GetBigBlock(size_t index) const
{
    const std::lock_guard<Plat::RecursiveMutex> lock(m_lock);
    return index < m_bigBlockCount ? m_bigBlocks[index] : BigBlock{};
}
}  // namespace Havok
