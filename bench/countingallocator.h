#pragma once

// Counts every heap allocation of the benchmark program, so a benchmark can print how many a
// call makes. Include it in exactly one source of a benchmark program: it replaces the global
// operator new and delete.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

inline std::atomic<uint64_t> g_heapAllocations{0};

// GCC takes free() of what operator new returned for a mismatch when it inlines both into one
// caller; here they are a matched pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size)
{
    g_heapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size != 0 ? size : 1))
    {
        return block;
    }
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}
