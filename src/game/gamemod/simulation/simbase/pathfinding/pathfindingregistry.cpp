#include "game/gamemod/simulation/simbase/pathfinding/pathfindingregistry.h"

#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegridentry.h"

PathfindingRegistry::PathfindingRegistry()
{
    for (size_t i = 0; i < SC_Count; ++i)
    {
        m_channels[i] = StatGraph::ChannelCreate(kChannelNames[i]);
    }
}

PathfindingRegistry::~PathfindingRegistry()
{
    UnlinkEntries();
    m_entries.clear();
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
    if (m_registry != nullptr)
    {
        m_registry->m_requestTimer.Start();
    }
}

PathfindingRegistry::RequestScope::~RequestScope()
{
    if (m_registry != nullptr)
    {
        m_registry->m_requestTimer.Stop();
        m_registry->Submit(SC_PathTimeTotal,
                           static_cast<float>(m_registry->m_requestTimer.GetSeconds() * 1000.0));
    }
}
