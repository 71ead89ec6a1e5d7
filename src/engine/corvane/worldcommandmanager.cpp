/*
 * Keeps the list of command observers and reports cancelled and executed commands to them. Both
 * public notifications go through Notify, which differs only in the observer method it is handed.
 * One recursive mutex covers the list and the calls made from it.
 */
#include "engine/corvane/worldcommandmanager.h"

#include <algorithm>
#include <mutex>

WorldCommandManager::~WorldCommandManager() = default;

WorldCommandReceiver* WorldCommandManager::GetReceiverFromID(uint32_t /*type*/, uint32_t /*id*/)
{
    return nullptr;
}

void WorldCommandManager::AttachCommandObserver(WorldCommandObserver* observer)
{
    if (observer == nullptr)
    {
        return;
    }
    std::lock_guard lock(m_observerMutex);
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
    {
        m_observers.push_back(observer);
    }
}

void WorldCommandManager::DetachCommandObserver(WorldCommandObserver* observer)
{
    std::lock_guard lock(m_observerMutex);
    // A pointer that was never attached, null included, removes nothing.
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

void WorldCommandManager::NotifyCommandCancel(const WorldCommand& command)
{
    Notify(command, &WorldCommandObserver::OnCommandCancel);
}

void WorldCommandManager::NotifyCommandExecuted(const WorldCommand& command)
{
    Notify(command, &WorldCommandObserver::OnCommandExecuted);
}

void WorldCommandManager::Notify(const WorldCommand& command,
                                 void (WorldCommandObserver::*notification)(const WorldCommand&))
{
    // Held through the callbacks, so a detach on another thread waits for the walk to end and its
    // observer is not called afterwards. An observer detaching inside its callback locks again on
    // the same thread, which is why the mutex must be recursive.
    std::lock_guard lock(m_observerMutex);
    // A copy, so that an observer that detaches during the call does not disturb the walk;
    // one detached meanwhile by an earlier observer is skipped.
    const std::vector<WorldCommandObserver*> observers = m_observers;
    // An observer attached during the walk is not in the copy and first hears of the next command.
    for (WorldCommandObserver* observer : observers)
    {
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
        {
            (observer->*notification)(command);
        }
    }
}
