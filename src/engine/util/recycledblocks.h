#pragma once

// Free lists of raw memory blocks by size, for the objects a running simulation makes and
// destroys every few frames (a projectile with its controller and states, an order's command
// record, the map node of an entity). A freed block waits on the free list of its size (sizes
// rounded up to 16 bytes, up to kLargestRecycled) and is handed out again for the next block of
// that size, so after warm-up making and destroying such objects takes no heap memory. Larger
// blocks, and blocks past a size's cap (4 MB, at least kMaxFreePerSize), go to the global heap.
//
// The lists are the calling thread's own: no lock. A block may be freed on another thread
// than the one that took it; it then joins that thread's list. Under AddressSanitizer a block
// on a free list is poisoned, so a use after destruction is still caught.
//
// A class takes its objects from here through its own allocation operators (the macro below);
// a container through RecyclingAllocator. An object or a container built on a recycled block is
// built as on a fresh one: nothing of the block's former use is visible to it.

#include <cstddef>
#include <new>

namespace RecycledBlocks
{
inline constexpr size_t kGranule = 16;
// Every squad made makes states of up to about 4.4 KB (its plan state; its move and combat
// states about 2.5 KB each).
inline constexpr size_t kLargestRecycled = 8192;
inline constexpr size_t kMaxFreePerSize = 512;

// A block of at least `size` bytes, 16-byte aligned; throws std::bad_alloc as operator new does.
void* Allocate(size_t size);
// Gives back a block taken by Allocate with the same `size`; null is ignored.
void Free(void* block, size_t size) noexcept;
// The blocks waiting on the calling thread's free list of `size` (for tests and benchmarks).
size_t GetFreeCount(size_t size);
}  // namespace RecycledBlocks

// The allocation operators of a class whose objects (and those of every derived class) take
// recycled blocks. A class deleted through a base pointer needs a virtual destructor there, so
// the block goes back under the size it was taken with.
#define AFL2_RECYCLED_ALLOCATION                                   \
    static void* operator new(size_t size)                         \
    {                                                              \
        return RecycledBlocks::Allocate(size);                     \
    }                                                              \
    static void operator delete(void* block, size_t size) noexcept \
    {                                                              \
        RecycledBlocks::Free(block, size);                         \
    }

// A standard allocator over the recycled blocks, for containers made and dropped with such
// objects.
template <class T>
class RecyclingAllocator
{
public:
    using value_type = T;

    RecyclingAllocator() = default;
    template <class U>
    RecyclingAllocator(
        const RecyclingAllocator<U>&) noexcept  // NOLINT: allocators rebind implicitly
    {
    }

    T* allocate(size_t count)
    {
        if (count > static_cast<size_t>(-1) / sizeof(T))
        {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(RecycledBlocks::Allocate(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept
    {
        RecycledBlocks::Free(block, count * sizeof(T));
    }

    friend bool operator==(const RecyclingAllocator&, const RecyclingAllocator&) { return true; }
};
