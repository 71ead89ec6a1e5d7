#include "game/gamemod/simulation/animator/pooledcommandlist.h"

#include "engine/memory/mempool.h"

namespace
{
// Pointers kept past a Clear: a frame far longer than the game's usual (a world stepped long
// without a drain) gives back what it took beyond this.
constexpr size_t kMaxKept = 8192;
}  // namespace

PooledCommandList::PooledCommandList(std::string name)
    : m_name(std::move(name)), m_pool(m_name.c_str(), kMemPoolRegion, kBlockBytes, true, 0)
{
    if (m_records.capacity() < kReserved)
    {
        m_records.reserve(kReserved);
    }
}

PooledCommandList::~PooledCommandList()
{
    Clear();
}

void PooledCommandList::Clear()
{
    for (Command* record : m_records)
    {
        record->~Command();
    }
    m_records.clear();
    MemPoolClear(m_pool);
    if (m_records.capacity() > kMaxKept)
    {
        std::vector<Command*> smaller;
        smaller.reserve(kMaxKept);
        m_records.swap(smaller);
    }
}
