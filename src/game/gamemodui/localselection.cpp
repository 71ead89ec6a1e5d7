/*
 * Holds the pointer to the selection in use, keeps each selection's list of observers under a
 * mutex, and looks up the local player's first selected squad. Presentation code reaches the
 * selection through Instance, which falls back to an empty default, so it needs no null check.
 */
#include "game/gamemodui/localselection.h"

#include <algorithm>

#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/fatal.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

namespace
{
LocalSelection* g_selection = nullptr;
}

LocalSelection& LocalSelection::Instance()
{
    // Stands in while no selection is set. Observers belong to the object they attached to: those
    // attached to this default are not carried over when SetInstance puts another in its place.
    static LocalSelection s_none;
    return g_selection != nullptr ? *g_selection : s_none;
}

void LocalSelection::SetInstance(LocalSelection* selection)
{
    g_selection = selection;
}

void LocalSelection::Attach(INewSelectionObserver* observer, uint32_t value)
{
    if (observer == nullptr)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(m_observersMutex);
    // A linear search keeps an observer from being listed, and so told, twice. Attaching it again
    // changes its value but not its place in the order.
    for (auto& [attached, attachedValue] : m_observers)
    {
        if (attached == observer)
        {
            attachedValue = value;
            return;
        }
    }
    m_observers.emplace_back(observer, value);
}

void LocalSelection::Detach(INewSelectionObserver* observer)
{
    std::lock_guard<std::mutex> lock(m_observersMutex);
    m_observers.erase(
        std::remove_if(m_observers.begin(), m_observers.end(),
                       [observer](const auto& attached) { return attached.first == observer; }),
        m_observers.end());
}

size_t LocalSelection::GetObserverCount() const
{
    std::lock_guard<std::mutex> lock(m_observersMutex);
    return m_observers.size();
}

void LocalSelection::NotifySelectionChanged(bool nonEmpty)
{
    std::lock_guard<std::mutex> lock(m_observersMutex);
    for (const auto& attached : m_observers)
    {
        attached.first->OnSelectionChanged(nonEmpty);
    }
}

const Squad* GetFirstSelectedLocalSquad()
{
#ifndef NDEBUG
    if (GameEventSys::SimulationScope::IsActive())
    {
        dbFatalf("GAME -- The local selection was read inside a simulation step");
    }
#endif
    const ModGameInterface* holder = ModGameInterface::Instance();
    const Player* local = holder != nullptr ? holder->GetLocalPlayer() : nullptr;
    const std::vector<uint32_t> selected = LocalSelection::Instance().GetSelectedSquadIDs();
    if (local == nullptr || selected.empty() || g_World == nullptr)
    {
        return nullptr;
    }
    const Squad* squad = g_World->GetSquadFromID(selected.front());
    // Only the first id is tried. If it names another player's squad the answer is null, even when
    // a later id is one of the local player's.
    return squad != nullptr && squad->GetOwnerID() == local->GetID() ? squad : nullptr;
}
