#pragma once

// The memory pool "CombinedNetworkMemoryPool" that holds the objects of the online layer, kept
// apart from the game's memory and bounded to 2 MiB. A class joins it by deriving from one of
// the two mixins below: `NetworkMemoryPool` for the manager, services, jobs, caches and events,
// `SessionMemoryPool` for the transport, sessions and their messages (same pool, same effect).
//
// A new-expression of such a class answers null when the pool has no room, and the constructor
// does not run: every allocation site tests the result. The pool takes allocations and releases
// from the main thread and the network thread at once.

#include <cstddef>

class MemPool;

namespace Net
{
class NetworkMemoryPool
{
public:
    static constexpr const char* kPoolName = "CombinedNetworkMemoryPool";
    static constexpr size_t kPoolBytes = 0x200000;

    // The pool, created on the first call and destroyed at process exit. Null only when the
    // memory library could not create it.
    static MemPool* GetPool();
    // A block of `size` bytes from the pool; null when the pool cannot supply it.
    static void* Allocate(size_t size);
    // Returns a block to the pool; null does nothing.
    static void Free(void* block);

    static void* operator new(size_t size) noexcept { return Allocate(size); }
    static void operator delete(void* block) noexcept { Free(block); }

protected:
    NetworkMemoryPool() = default;
    ~NetworkMemoryPool() = default;
};

class SessionMemoryPool
{
public:
    static void* operator new(size_t size) noexcept { return NetworkMemoryPool::Allocate(size); }
    static void operator delete(void* block) noexcept { NetworkMemoryPool::Free(block); }

protected:
    SessionMemoryPool() = default;
    ~SessionMemoryPool() = default;
};
}  // namespace Net
