#include "engine/corvane/collision/simterraindeformationinterface.h"

#include <algorithm>

void SimTerrainDeformationInterface::RegisterObserver(DeformationObserver* observer)
{
    if (observer != nullptr &&
        std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
    {
        m_observers.push_back(observer);
    }
}

void SimTerrainDeformationInterface::UnregisterObserver(DeformationObserver* observer)
{
    const auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end())
    {
        m_observers.erase(it);
    }
}

void SimTerrainDeformationInterface::NotifyApplied(int32_t id) const
{
    // A copy: an observer may unregister while it is told.
    const std::vector<DeformationObserver*> observers = m_observers;
    for (DeformationObserver* observer : observers)
    {
        observer->OnDeformationApplied(id);
    }
}

void SimTerrainDeformationInterface::NotifyUndone(int32_t id) const
{
    const std::vector<DeformationObserver*> observers = m_observers;
    for (DeformationObserver* observer : observers)
    {
        observer->OnDeformationUndone(id);
    }
}
