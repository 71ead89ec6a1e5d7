#include "shared/network/core/networkmemorypool.h"

#include "engine/memory/memorypoolobj.h"

namespace Net
{
namespace
{
MemoryPoolObj& Pool()
{
    // A general pool of variable-sized blocks, one region, bounded to kPoolBytes in use.
    static MemoryPoolObj pool(NetworkMemoryPool::kPoolName, kMemPoolGeneral, 0, false,
                              NetworkMemoryPool::kPoolBytes);
    return pool;
}
}  // namespace

MemPool* NetworkMemoryPool::GetPool()
{
    return Pool().Get();
}

void* NetworkMemoryPool::Allocate(size_t size)
{
    MemoryPoolObj& pool = Pool();
    return pool.Get() != nullptr ? pool.Alloc(size) : nullptr;
}

void NetworkMemoryPool::Free(void* block)
{
    if (block != nullptr)
    {
        Pool().Free(block);
    }
}
}  // namespace Net
