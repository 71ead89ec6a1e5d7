/*
 * Creates a pool in the constructor and destroys it in the destructor, which accepts a failed
 * creation's null handle.
 */
#include "engine/memory/memorypoolobj.h"

MemoryPoolObj::MemoryPoolObj(const char* name, int poolType, size_t blockSize, bool growing,
                             size_t byteLimit)
    : m_pool(MemPoolCreate(name, poolType, blockSize, growing, byteLimit))
{
}

MemoryPoolObj::~MemoryPoolObj()
{
    MemPoolDestroy(m_pool);
}
