/*
 * Delivers events to listeners by walking a list of plain pointers, with a depth counter that
 * tells whether any dispatch is running. While one runs, additions wait in a second list and
 * removals only blank their slot; the outermost dispatch applies both when it ends. This lets
 * nested sends walk the same list by index.
 */
#include "game/gamemod/simulation/events/gameeventsys.h"

#include <algorithm>

#include "engine/debug/fatal.h"

namespace
{
GameEventSys* g_instance = nullptr;
// Counted per thread, so a scope opened on one thread does not permit sends on another.
thread_local int32_t t_simulationScopes = 0;

template <typename List>
bool Contains(const List& list, const GameEventSys::Listener* listener)
{
    return std::find(list.begin(), list.end(), listener) != list.end();
}
}  // namespace

GameEventSys::SimulationScope::SimulationScope()
{
    ++t_simulationScopes;
}

GameEventSys::SimulationScope::~SimulationScope()
{
    --t_simulationScopes;
}

bool GameEventSys::SimulationScope::IsActive()
{
    return t_simulationScopes > 0;
}

GameEventSys* GameEventSys::Instance()
{
    return g_instance;
}

void GameEventSys::SetInstance(GameEventSys* instance)
{
    g_instance = instance;
}

void GameEventSys::SendEvent(const Event& event)
{
#ifndef NDEBUG
    if (!SimulationScope::IsActive())
    {
        dbFatalf("GAME -- Game event %d sent outside the simulation", event.code);
    }
#endif
    ++m_depth;
    // The live list neither grows nor shrinks during a dispatch, so the positions stay valid.
    const size_t end = m_live.size();
    for (size_t i = 0; i < end; ++i)
    {
        // The slot is read anew at each turn, so a listener removed by an earlier one in this
        // dispatch is skipped.
        if (Listener* listener = m_live[i])
        {
            listener->OnGameEvent(event);
        }
    }
    if (--m_depth == 0)
    {
        JoinPending();
    }
}

void GameEventSys::AddListener(Listener* listener)
{
    if (listener == nullptr || Contains(m_live, listener))
    {
        return;
    }
    // Growing the live list now would break the fixed length that running dispatches rely on.
    if (m_depth > 0)
    {
        if (!Contains(m_pending, listener))
        {
            m_pending.push_back(listener);
        }
        return;
    }
    m_live.push_back(listener);
}

void GameEventSys::RemoveListener(Listener* listener)
{
    if (listener == nullptr)
    {
        return;
    }
    // A listener that waits to join and is removed again never joins.
    std::erase(m_pending, listener);
    const auto it = std::find(m_live.begin(), m_live.end(), listener);
    if (it == m_live.end())
    {
        return;
    }
    // Erasing would shift later listeners down, and a running loop would skip one. A listener
    // added again in the same dispatch is no longer found here, so it waits and rejoins at the end
    // of the order.
    if (m_depth > 0)
    {
        *it = nullptr;
        m_hasRemoved = true;
        return;
    }
    m_live.erase(it);
}

bool GameEventSys::HasListener(const Listener* listener) const
{
    if (listener == nullptr)
    {
        return false;
    }
    // A blanked slot no longer matches, so a listener removed during a dispatch counts as gone at
    // once.
    return Contains(m_live, listener) || (m_depth > 0 && Contains(m_pending, listener));
}

void GameEventSys::JoinPending()
{
    // Blank slots go before the waiting listeners are appended; the order of those that stay is
    // kept.
    if (m_hasRemoved)
    {
        std::erase(m_live, nullptr);
        m_hasRemoved = false;
    }
    m_live.insert(m_live.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
}
