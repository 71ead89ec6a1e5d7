#pragma once

// The world's command services: finding a command's receivers by kind and id, and telling the
// command observers (the command proxies of the user interface and the computer players) when
// a command they issued has run or will never run.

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
    // The simulation ran the command of the command stream. Nothing by default.
    virtual void OnCommandExecuted(const WorldCommand& /*command*/) {}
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
    // The same for a command of the command stream the simulation ran.
    void NotifyCommandExecuted(const WorldCommand& command);

private:
    void Notify(const WorldCommand& command,
                void (WorldCommandObserver::*notification)(const WorldCommand&));

    // Guards m_observers; commands are cancelled on the thread that issues them, which need
    // not be the one that steps the world.
    Plat::RecursiveMutex m_observerMutex;
    std::vector<WorldCommandObserver*> m_observers;
};
