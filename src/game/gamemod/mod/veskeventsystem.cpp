/*
 * Keeps two separate sets of waits for scripted events. Local wait objects sit in a list behind a
 * mutex, are dropped once done and are cancelled by a skip. Synchronised waits sit in a map by id
 * without a lock, so one thread must own them; they gather reports until IsWaitDone answers true.
 * A skip raises a shared flag, and the next UpdateWaitObjects queues the task that lowers it.
 */
#include "game/gamemod/mod/veskeventsystem.h"

#include <algorithm>
#include <utility>

#include "engine/debug/trace.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "shared/assist/taskinterface.h"

namespace
{
// Ends a skip once the presentation has run every task queued before it.
class EndSkipTask : public TaskInterface::Task
{
public:
    explicit EndSkipTask(std::shared_ptr<std::atomic<bool>> skipping)
        : m_skipping(std::move(skipping))
    {
    }
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override { m_skipping->store(false); }

private:
    std::shared_ptr<std::atomic<bool>> m_skipping;
};
}  // namespace

void VeskEventSystem::AddWaitObject(std::unique_ptr<WaitObject> wait)
{
    if (wait == nullptr)
    {
        return;
    }
    std::lock_guard lock(m_waitMutex);
    m_waitObjects.push_back(std::move(wait));
}

size_t VeskEventSystem::GetWaitObjectCount() const
{
    std::lock_guard lock(m_waitMutex);
    return m_waitObjects.size();
}

void VeskEventSystem::UpdateWaitObjects()
{
    {
        // The lock covers the removal alone and is released before the task is queued. IsDone runs
        // under it, so an implementation must not call AddWaitObject or GetWaitObjectCount, which
        // take the same mutex.
        std::lock_guard lock(m_waitMutex);
        std::erase_if(m_waitObjects,
                      [](const std::unique_ptr<WaitObject>& wait) { return wait->IsDone(); });
    }
    // Without a skip the second test isn't reached and its flag stays untouched. During one,
    // exchange lets the first update through and turns the later ones back, so one skip queues one
    // task.
    if (!m_skipping->load() || m_skipEndQueued.exchange(true))
    {
        return;
    }
    ModGameInterface* game = ModGameInterface::Instance();
    TaskInterface* tasks = game != nullptr ? game->GetTaskInterface() : nullptr;
    // With no game, no task interface or a refused task nothing would lower the flag later, so it
    // is lowered at once.
    if (tasks == nullptr || tasks->AddTask(std::make_unique<EndSkipTask>(m_skipping)) <= 0)
    {
        m_skipping->store(false);
    }
}

void VeskEventSystem::SkipEvent()
{
    std::vector<std::unique_ptr<WaitObject>> skipped;
    {
        std::lock_guard lock(m_waitMutex);
        // The list is emptied under the lock but cancelled outside it, so a Cancel that calls back
        // into this class doesn't deadlock.
        skipped.swap(m_waitObjects);
    }
    for (const std::unique_ptr<WaitObject>& wait : skipped)
    {
        wait->Cancel();
    }
    // Cleared before the skip flag goes up, so an update that sees the skip also finds its end
    // still to be queued.
    m_skipEndQueued.store(false);
    m_skipping->store(true);
    dbTracef("VESK -- Scripted event skipped (%zu wait objects cancelled)", skipped.size());
}

void VeskEventSystem::SkipAllEvents()
{
    SkipEvent();
}

void VeskEventSystem::DeleteQueuedEvents()
{
    dbTracef("VESK -- Queued scripted events deleted (none queued)");
}

void VeskEventSystem::SetWaitObjectSyncFactory(std::unique_ptr<IWaitObjectSyncFactory> factory)
{
    m_factory = std::move(factory);
}

bool VeskEventSystem::BeginWait(uint32_t waitID)
{
    // A second start for the same id is refused, which keeps the synchroniser and the reports it
    // already has.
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
    // An id without a wait is passed over silently here, while OnWaitObjectDone traces it.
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
    // After EndWait the id is unknown and the answer is false again, so ask before ending the
    // wait.
    return found != m_waits.end() && found->second->AllPlayersDone();
}
