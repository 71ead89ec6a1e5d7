#pragma once

// The physics kit's per-thread memory: a stack area the kit's solver works in, made current
// for the thread that creates it. Every thread that may run physics work (the main thread, the
// loader threads) creates one and destroys it on the same thread before it ends.
// HavokThreadScope holds one for a thread.

#include <cstddef>
#include <memory>

namespace Havok
{
class ThreadMemory
{
public:
    static constexpr size_t kLoaderStackSize = 0x80000;  // 512 KiB

    // Allocates the stack area and makes this record current for the calling thread.
    explicit ThreadMemory(size_t stackSize);
    // Clears the calling thread's current record when it is this one.
    ~ThreadMemory();
    ThreadMemory(const ThreadMemory&) = delete;
    ThreadMemory& operator=(const ThreadMemory&) = delete;

    size_t GetStackSize() const { return m_stackSize; }
    std::byte* GetStackArea() { return m_stack.get(); }

    // The calling thread's record, null when it has none.
    static ThreadMemory* GetCurrent();

private:
    size_t m_stackSize;
    std::unique_ptr<std::byte[]> m_stack;
    ThreadMemory* m_previous;  // the record current before this one on the same thread
};

// What a thread other than the main thread makes before it calls the physics layer (the load
// threads do, for their whole life): its thread memory, and the check that the layer runs.
// Bullet keeps no per-thread state, so the scope only answers whether the layer may be called.
class HavokThreadScope
{
public:
    HavokThreadScope();
    ~HavokThreadScope() = default;
    HavokThreadScope(const HavokThreadScope&) = delete;
    HavokThreadScope& operator=(const HavokThreadScope&) = delete;

    // Whether the layer runs now (the scope may be made before it starts).
    bool CanCallLayer() const;
    const ThreadMemory& GetThreadMemory() const { return m_memory; }

private:
    ThreadMemory m_memory;
};
}  // namespace Havok
