#include "engine/util/recycledblocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace
{
struct Shape
{
    virtual ~Shape() = default;
    AFL2_RECYCLED_ALLOCATION
    int32_t kind = 0;
};
struct BigShape : Shape
{
    std::array<uint8_t, 300> payload{};
};

TEST(RecycledBlocksTest, AFreedBlockComesBackForItsOwnSizeOnly)
{
    // Sizes at the edges of the 16-byte steps and of the recycled range.
    for (const size_t size :
         {size_t{1}, size_t{16}, size_t{17}, size_t{200}, RecycledBlocks::kLargestRecycled})
    {
        void* block = RecycledBlocks::Allocate(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % RecycledBlocks::kGranule, 0u) << size;
        const size_t waiting = RecycledBlocks::GetFreeCount(size);
        RecycledBlocks::Free(block, size);
        EXPECT_EQ(RecycledBlocks::GetFreeCount(size), waiting + 1) << size;
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_TRUE(__asan_address_is_poisoned(block)) << size;
#endif
        // A block of the next step up is another block; the same size takes this one back.
        void* other = RecycledBlocks::Allocate(size + RecycledBlocks::kGranule);
        EXPECT_NE(other, block) << size;
        EXPECT_EQ(RecycledBlocks::Allocate(size), block) << size;
        RecycledBlocks::Free(other, size + RecycledBlocks::kGranule);
        RecycledBlocks::Free(block, size);
    }
}

TEST(RecycledBlocksTest, LargeBlocksAndBlocksBeyondTheCapGoToTheHeap)
{
    const size_t large = RecycledBlocks::kLargestRecycled + 1;
    void* block = RecycledBlocks::Allocate(large);
    RecycledBlocks::Free(block, large);
    EXPECT_EQ(RecycledBlocks::GetFreeCount(large), 0u);

    // A list keeps 4 MB of its blocks, at least kMaxFreePerSize: the largest blocks stop at
    // that count, small ones (a unit's parts) keep on.
    struct Case
    {
        size_t size;
        bool capped;
    };
    for (const Case c : {Case{RecycledBlocks::kLargestRecycled, true}, Case{48, false}})
    {
        const size_t before = RecycledBlocks::GetFreeCount(c.size);
        std::vector<void*> blocks;
        for (size_t i = 0; i < RecycledBlocks::kMaxFreePerSize + 5; ++i)
        {
            blocks.push_back(RecycledBlocks::Allocate(c.size));
        }
        for (void* taken : blocks)
        {
            RecycledBlocks::Free(taken, c.size);
        }
        // The blocks taken come from the list first, so an uncapped list ends with what it
        // held or what was given back, whichever is more.
        const size_t kept = c.capped ? RecycledBlocks::kMaxFreePerSize
                                     : std::max(before, RecycledBlocks::kMaxFreePerSize + 5);
        EXPECT_EQ(RecycledBlocks::GetFreeCount(c.size), kept) << c.size;
        RecycledBlocks::Free(nullptr, c.size);  // ignored
        EXPECT_EQ(RecycledBlocks::GetFreeCount(c.size), kept) << c.size;
    }
}

TEST(RecycledBlocksTest, AnObjectDeletedThroughItsBaseGoesBackUnderItsOwnSize)
{
    std::unique_ptr<Shape> shape = std::make_unique<BigShape>();
    void* const at = shape.get();
    const size_t waiting = RecycledBlocks::GetFreeCount(sizeof(BigShape));
    const size_t waitingBase = RecycledBlocks::GetFreeCount(sizeof(Shape));
    shape.reset();
    EXPECT_EQ(RecycledBlocks::GetFreeCount(sizeof(BigShape)), waiting + 1);
    EXPECT_EQ(RecycledBlocks::GetFreeCount(sizeof(Shape)), waitingBase);
    // The next object of that size is built on the same block, as a new one.
    auto again = std::make_unique<BigShape>();
    EXPECT_EQ(static_cast<void*>(again.get()), at);
    EXPECT_EQ(again->kind, 0);
    EXPECT_EQ(again->payload[299], 0);
}

TEST(RecycledBlocksTest, AContainersStorageIsRecycled)
{
    using Values = std::vector<int64_t, RecyclingAllocator<int64_t>>;
    const size_t waiting = RecycledBlocks::GetFreeCount(20 * sizeof(int64_t));
    const int64_t* storage = nullptr;
    {
        Values values;
        values.reserve(20);
        storage = values.data();
    }
    EXPECT_EQ(RecycledBlocks::GetFreeCount(20 * sizeof(int64_t)), waiting + 1);
    Values next;
    next.reserve(20);
    EXPECT_EQ(next.data(), storage);
}
}  // namespace
