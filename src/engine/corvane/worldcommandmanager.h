#pragma once

// The world's command services: finding a command's receivers by kind and id, and telling the
// command observers (the user interface's command proxies) when a command they issued will
// never run.

#include <cstdint>
#include <vector>

#include "engine/platform/recursivemutex.h"

class WorldCommand;
class WorldCommandReceiver;

class WorldCommandObserver
{
public:
    virtual ~WorldCommandObserver() = default;
    // The command was dropped before it reached the simulation.
    virtual void OnCommandCancel(const WorldCommand& command) = 0;
};

class WorldCommandManager
{
public:
    WorldCommandManager() = default;
    virtual ~WorldCommandManager();
    WorldCommandManager(const WorldCommandManager&) = delete;
    WorldCommandManager& operator=(const WorldCommandManager&) = delete;

    // The receiver of that kind and id, null when the world does not know it.
    virtual WorldCommandReceiver* GetReceiverFromID(uint32_t type, uint32_t id);

    // Observers (not owned). Attaching twice has no further effect.
    void AttachCommandObserver(WorldCommandObserver* observer);
    void DetachCommandObserver(WorldCommandObserver* observer);
    // Calls every observer in attach order, on the calling thread. Observers may detach
    // themselves from inside the call.
    void NotifyCommandCancel(const WorldCommand& command);

private:
    // Guards m_observers; commands are cancelled on the thread that issues them, which need
    // not be the one that steps the world.
    Plat::RecursiveMutex m_observerMutex;
    std::vector<WorldCommandObserver*> m_observers;
};
