#pragma once

// The scenario event system's side of wait objects: the synchroniser factory it is given, the
// synchronisers of the waits it runs, by wait id, and the done reports that reach them. A
// scripted event starts a wait with BeginWait (which reports this machine done once the wait
// object finishes here) and goes on once IsWaitDone answers true. Simulation thread.

#include <cstdint>
#include <map>
#include <memory>

#include "game/gamemod/mod/waitobjectsync.h"

class VeskEventSystem
{
public:
    // Takes the factory (null: waits are never started).
    void SetWaitObjectSyncFactory(std::unique_ptr<IWaitObjectSyncFactory> factory);
    // A synchroniser for the wait; false (traced) without a factory, when it made none or
    // for an id already waiting.
    bool BeginWait(uint32_t waitID);
    // This machine's wait object finished: its synchroniser reports it.
    void SignalDone(uint32_t waitID);
    // A report that came back through the command stream; an id without a wait is traced.
    void OnWaitObjectDone(uint32_t waitID, uint32_t playerID);
    // Every counting player has reported; false for an id without a wait.
    bool IsWaitDone(uint32_t waitID) const;
    void EndWait(uint32_t waitID) { m_waits.erase(waitID); }
    size_t GetWaitCount() const { return m_waits.size(); }

private:
    std::unique_ptr<IWaitObjectSyncFactory> m_factory;
    std::map<uint32_t, std::unique_ptr<IWaitObjectSync>> m_waits;
};
