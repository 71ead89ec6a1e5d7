#pragma once

// The scenario event system's side of wait objects: the synchroniser factory it is given, the
// synchronisers of the waits it runs, by wait id, and the done reports that reach them. A
// scripted event starts a wait with BeginWait (which reports this machine done once the wait
// object finishes here) and goes on once IsWaitDone answers true. Simulation thread.
//
// The running event's own wait objects (a spoken line's) are kept until they are done, and a
// skip of the event cancels them. A skip lasts until the presentation has run the tasks the
// skipped event queued in its step: the next step's update queues the end of the skip behind
// them, so that the lines the skipped event still asks for are dropped (IsSkipping, asked from
// the main thread). The system keeps no queue of events of its own: no script function starts
// one, so deleting the queued events finds none.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "game/gamemod/mod/waitobjectsync.h"

class VeskEventSystem
{
public:
    // What the running event waits on that finishes on this machine alone.
    class WaitObject
    {
    public:
        virtual ~WaitObject() = default;
        virtual bool IsDone() const = 0;
        // The event was skipped before the object was done.
        virtual void Cancel() = 0;
    };

    // Owned until it is done or the event is skipped; null is ignored.
    void AddWaitObject(std::unique_ptr<WaitObject> wait);
    size_t GetWaitObjectCount() const;
    // Each step before the scenario's rules: drops the objects that are done and ends a skip
    // behind the presentation's queued tasks.
    void UpdateWaitObjects();
    // Cancels and drops the running event's wait objects and skips until the next step's
    // update (SkipAllEvents alike: there is no other running event).
    void SkipEvent();
    void SkipAllEvents();
    void DeleteQueuedEvents();
    bool IsSkipping() const { return m_skipping->load(); }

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
    mutable std::mutex m_waitMutex;  // guards m_waitObjects
    std::vector<std::unique_ptr<WaitObject>> m_waitObjects;
    // Shared with the task that ends a skip, which may outlive the system.
    std::shared_ptr<std::atomic<bool>> m_skipping = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> m_skipEndQueued{false};
    std::unique_ptr<IWaitObjectSyncFactory> m_factory;
    std::map<uint32_t, std::unique_ptr<IWaitObjectSync>> m_waits;
};
