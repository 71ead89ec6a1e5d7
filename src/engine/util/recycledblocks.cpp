#include "engine/util/recycledblocks.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/util/asanmark.h"

namespace RecycledBlocks
{
namespace
{
constexpr size_t kSizeCount = kLargestRecycled / kGranule;
static_assert(kLargestRecycled % kGranule == 0);
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= kGranule);

// The blocks a list keeps, by size index: 4 MB of them, and at least kMaxFreePerSize (a
// battle's fallen, hundreds of units at once, come back in full).
constexpr size_t kFreeBytesPerSize = size_t{4} << 20;
constexpr std::array<size_t, kSizeCount> MakeMaxFree()
{
    std::array<size_t, kSizeCount> caps{};
    for (size_t index = 0; index < kSizeCount; ++index)
    {
        caps[index] = std::max(kMaxFreePerSize, kFreeBytesPerSize / ((index + 1) * kGranule));
    }
    return caps;
}
constexpr std::array<size_t, kSizeCount> kMaxFree = MakeMaxFree();

// A waiting block holds the link to the next waiting block of its size.
struct FreeBlock
{
    FreeBlock* next;
};

size_t SizeIndex(size_t size)
{
    return (size == 0 ? 0 : size - 1) / kGranule;
}

class FreeLists
{
public:
    FreeLists() = default;
    FreeLists(const FreeLists&) = delete;
    FreeLists& operator=(const FreeLists&) = delete;
    ~FreeLists();

    void* Take(size_t index)
    {
        FreeBlock* block = m_heads[index];
        if (block == nullptr)
        {
            return nullptr;
        }
        const size_t bytes = (index + 1) * kGranule;
        MarkMemoryUsable(block, bytes);
        m_heads[index] = block->next;
        --m_counts[index];
        return block;
    }
    bool Put(void* raw, size_t index)
    {
        if (m_counts[index] >= kMaxFree[index])
        {
            return false;
        }
        auto* block = static_cast<FreeBlock*>(raw);
        block->next = m_heads[index];
        m_heads[index] = block;
        ++m_counts[index];
        MarkMemoryUnusable(block, (index + 1) * kGranule);
        return true;
    }
    size_t Count(size_t index) const { return m_counts[index]; }

private:
    std::array<FreeBlock*, kSizeCount> m_heads{};
    std::array<size_t, kSizeCount> m_counts{};
};

// Set once the thread's lists are gone (blocks freed by the thread's last destructors then go
// to the global heap).
thread_local bool t_listsGone = false;
thread_local FreeLists t_lists;

FreeLists::~FreeLists()
{
    t_listsGone = true;
    for (size_t index = 0; index < kSizeCount; ++index)
    {
        while (void* block = Take(index))
        {
            ::operator delete(block);
        }
    }
}
}  // namespace

void* Allocate(size_t size)
{
    if (size <= kLargestRecycled && !t_listsGone)
    {
        const size_t index = SizeIndex(size);
        if (void* block = t_lists.Take(index))
        {
            return block;
        }
        return ::operator new((index + 1) * kGranule);
    }
    return ::operator new(size);
}

void Free(void* block, size_t size) noexcept
{
    if (block == nullptr)
    {
        return;
    }
    if (size <= kLargestRecycled && !t_listsGone && t_lists.Put(block, SizeIndex(size)))
    {
        return;
    }
    ::operator delete(block);
}

size_t GetFreeCount(size_t size)
{
    return size <= kLargestRecycled && !t_listsGone ? t_lists.Count(SizeIndex(size)) : 0;
}
}  // namespace RecycledBlocks
