/*
 * Builds the pathfinder's state in pool memory and takes it down in a fixed order. Create places
 * the object in the pool and Owner's deleter undoes that, so the destructor runs before the memory
 * goes back. Users reach occupancy entries by entity id; the registry owns them and pulls them out
 * of their grids before the grids are freed. RequestScope times a request on the registry's one
 * timer and submits the result to a statistics channel.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathfindingregistry.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/debug/fatal.h"
#include "engine/memory/mempool.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathfindingpool.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegridentry.h"

template <typename T>
PoolList<T>::~PoolList()
{
    MemPoolFree(m_pool, m_data);
}

template <typename T>
void PoolList<T>::push_back(const T& value)
{
    if (m_count == m_capacity)
    {
        // Room grows 0, 8, 16, 32, so appending stays cheap on average.
        const size_t capacity = std::max<size_t>(8, m_capacity * 2);
        T* data = static_cast<T*>(MemPoolAlloc(m_pool, capacity * sizeof(T)));
        if (data == nullptr)
        {
            dbFatalf("PATH -- The pathfinding pool refused a list of %zu entries", capacity);
        }
        // The first growth has no old data to copy. The byte copy suits plain values alone, as no
        // element constructors or destructors run.
        if (m_count != 0)
        {
            std::memcpy(data, m_data, m_count * sizeof(T));
        }
        MemPoolFree(m_pool, m_data);
        m_data = data;
        m_capacity = capacity;
    }
    m_data[m_count++] = value;
}

// The members are defined in this source, so a list of another type needs its own line like this
// to link.
template class PoolList<uint32_t>;

void PathfindingRegistry::PoolDelete::operator()(PathfindingRegistry* registry) const
{
    if (registry != nullptr)
    {
        // Placement new built the object, so its destructor is called by hand; a plain delete
        // would give pool memory to the wrong allocator.
        registry->~PathfindingRegistry();
        MemPoolFree(GetPathfindingMemoryPool(), registry);
    }
}

PathfindingRegistry::Owner PathfindingRegistry::Create()
{
    void* room = MemPoolAlloc(GetPathfindingMemoryPool(), sizeof(PathfindingRegistry));
    if (room == nullptr)
    {
        dbFatalf("PATH -- The pathfinding pool refused the pathfinding registry");
    }
    return Owner(new (room) PathfindingRegistry());
}

PathfindingRegistry::PathfindingRegistry()
    : badEntities(GetPathfindingMemoryPool()), sectors(CreatePathSectorMapHolder())
{
    cellMarks.EnsureSize();
    for (size_t i = 0; i < SC_Count; ++i)
    {
        m_channels[i] = StatGraph::ChannelCreate(kChannelNames[i]);
    }
}

PathfindingRegistry::~PathfindingRegistry()
{
    // Unlinking comes first, while the grids the entries sit in still exist.
    UnlinkEntries();
    m_entries.clear();
    // The searches read the sector map; they forget it before it goes.
    if (pathPrecise != nullptr)
    {
        pathPrecise->SetSectorMap(nullptr);
    }
    predictionGrid.reset();
    DestroyPathSectorMapHolder(sectors);
    pathPrecise.reset();
    sparseGrid.reset();
    pathHigh.reset();
    reservationMap.Resize(0, 0);
    for (const StatGraph::Handle channel : m_channels)
    {
        StatGraph::ChannelDestroy(channel);
    }
}

void PathfindingRegistry::RecordBadEntity(uint32_t entityId)
{
    if (collectBadEntities)
    {
        badEntities.push_back(entityId);
    }
}

SparseGridEntry& PathfindingRegistry::GetEntry(uint32_t entityId)
{
    // Indexing adds an empty slot for a new id; the entry is a separate allocation, so references
    // to it stay valid as the map grows.
    std::unique_ptr<SparseGridEntry>& entry = m_entries[entityId];
    if (entry == nullptr)
    {
        entry = std::make_unique<SparseGridEntry>();
    }
    return *entry;
}

SparseGridEntry* PathfindingRegistry::FindEntry(uint32_t entityId)
{
    const auto found = m_entries.find(entityId);
    return found != m_entries.end() ? found->second.get() : nullptr;
}

void PathfindingRegistry::UnlinkEntries()
{
    for (auto& [id, entry] : m_entries)
    {
        SparseGrid::Unlink(*entry);
    }
}

void PathfindingRegistry::Submit(StatChannel channel, float value) const
{
    StatGraph::ChannelSubmit(m_channels[channel], value);
}

bool PathfindingRegistry::IsChannelEnabled(StatChannel channel) const
{
    return StatGraph::ChannelEnabled(m_channels[channel]);
}

PathfindingRegistry::RequestScope::RequestScope(PathfindingRegistry* registry)
    : m_registry(registry)
{
    // A null registry turns the whole scope into a no-op.
    if (m_registry != nullptr)
    {
        m_registry->m_requestTimer.Start();
    }
}

PathfindingRegistry::RequestScope::~RequestScope()
{
    if (m_registry != nullptr)
    {
        // The timer is stopped before it is read; 0.002 seconds is submitted as 2.
        m_registry->m_requestTimer.Stop();
        m_registry->Submit(SC_PathTimeTotal,
                           static_cast<float>(m_registry->m_requestTimer.GetSeconds() * 1000.0));
    }
}
