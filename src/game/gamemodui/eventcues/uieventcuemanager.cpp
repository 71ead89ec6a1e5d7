#include "game/gamemodui/eventcues/uieventcuemanager.h"

#include <numeric>

UIEventCueManager::UIEventCueManager(NewSelectionCL* selection, int32_t uiSetup,
                                     const ModPlayer* localPlayer, UIWorld* mirror)
    : m_selection(selection), m_uiSetup(uiSetup), m_localPlayer(localPlayer), m_mirror(mirror)
{
    m_enabled.fill(true);
}

void UIEventCueManager::QueueEvent(const GameEventSys::Event& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cuesEnabled && IsType(event.code) && m_enabled[static_cast<size_t>(event.code)])
    {
        ++m_counts[static_cast<size_t>(event.code)];
    }
}

void UIEventCueManager::Update()
{
    UpdateActiveCues();
}

void UIEventCueManager::UpdateActiveCues()
{
    // No cue is made from the counted events yet: nothing is active.
}

void UIEventCueManager::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_counts.fill(0);
}

bool UIEventCueManager::SetEventTypeEnabled(int32_t type, bool enabled)
{
    if (!IsType(type))
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_enabled[static_cast<size_t>(type)] = enabled;
    return true;
}

bool UIEventCueManager::IsEventTypeEnabled(int32_t type) const
{
    if (!IsType(type))
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_enabled[static_cast<size_t>(type)];
}

void UIEventCueManager::SetCuesEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cuesEnabled = enabled;
}

bool UIEventCueManager::AreCuesEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cuesEnabled;
}

uint32_t UIEventCueManager::GetQueuedCount(int32_t type) const
{
    if (!IsType(type))
    {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts[static_cast<size_t>(type)];
}

uint32_t UIEventCueManager::GetTotalQueuedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::accumulate(m_counts.begin(), m_counts.end(), 0u);
}
