#include "game/gamemod/mod/veskeventsystem.h"

#include "engine/debug/trace.h"

void VeskEventSystem::SetWaitObjectSyncFactory(std::unique_ptr<IWaitObjectSyncFactory> factory)
{
    m_factory = std::move(factory);
}

bool VeskEventSystem::BeginWait(uint32_t waitID)
{
    if (m_factory == nullptr || m_waits.contains(waitID))
    {
        dbTracef("VESK -- Wait object %u not started", waitID);
        return false;
    }
    std::unique_ptr<IWaitObjectSync> sync = m_factory->Create();
    if (sync == nullptr)
    {
        dbTracef("VESK -- Wait object %u has no synchroniser", waitID);
        return false;
    }
    m_waits.emplace(waitID, std::move(sync));
    return true;
}

void VeskEventSystem::SignalDone(uint32_t waitID)
{
    const auto found = m_waits.find(waitID);
    if (found != m_waits.end())
    {
        found->second->SignalDone(waitID);
    }
}

void VeskEventSystem::OnWaitObjectDone(uint32_t waitID, uint32_t playerID)
{
    const auto found = m_waits.find(waitID);
    if (found == m_waits.end())
    {
        dbTracef("VESK -- Player %u reported wait object %u, which nothing waits on", playerID,
                 waitID);
        return;
    }
    found->second->AddPlayer(playerID);
}

bool VeskEventSystem::IsWaitDone(uint32_t waitID) const
{
    const auto found = m_waits.find(waitID);
    return found != m_waits.end() && found->second->AllPlayersDone();
}
