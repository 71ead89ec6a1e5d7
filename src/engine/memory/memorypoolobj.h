#pragma once

// Owns one named pool from construction to destruction (typically a function-local static
// that lives until the process ends). The arguments are those of MemPoolCreate.

#include <cstddef>

#include "engine/memory/mempool.h"

class MemoryPoolObj
{
public:
    MemoryPoolObj(const char* name, int poolType, size_t blockSize, bool growing, size_t byteLimit);
    ~MemoryPoolObj();
    MemoryPoolObj(const MemoryPoolObj&) = delete;
    MemoryPoolObj& operator=(const MemoryPoolObj&) = delete;

    // Null when the pool could not be created.
    MemPool* Get() const { return m_pool; }
    operator MemPool*() const { return m_pool; }

    void* Alloc(size_t size) { return MemPoolAlloc(m_pool, size); }
    void Free(void* block) { MemPoolFree(m_pool, block); }

private:
    MemPool* m_pool;
};
