/*
 * Keeps a resource's held, locked and task fields in step, and reports a change first to the
 * manager, if there is one, and then to the subclass hook.
 */
#include "game/gamemod/ai/airesource.h"

#include "game/gamemod/ai/aimanager.h"
#include "game/gamemod/ai/aitask.h"

AIResource::AIResource(uint32_t id, AIManagerBase* manager, AIPlayer* player)
    : AIObject(id), m_manager(manager), m_player(player)
{
}

AIResource::~AIResource() = default;

void AIResource::Acquire(AITask* task)
{
    m_task = task;
    m_held = true;
    if (m_manager != nullptr)
    {
        m_manager->OnResourceLocked(GetID());
    }
    OnAcquired();
}

void AIResource::Lock()
{
    if (m_held)
    {
        return;
    }
    Acquire(nullptr);
    // Set after Acquire, so the manager and OnAcquired are called while IsLocked() is still false.
    m_locked = true;
}

void AIResource::Release()
{
    if (!m_held)
    {
        return;
    }
    // A task that gave the resource back before its end is remembered; one that ended is not.
    m_taskInfo.reset();
    if (m_task != nullptr && m_task->GetLastResult() != AITaskState::SR_Done)
    {
        m_taskInfo = m_task->CreateTaskInfo();
    }
    // Cleared before the manager is told, so its handler sees a free record.
    m_held = false;
    m_locked = false;
    m_task = nullptr;
    if (m_manager != nullptr)
    {
        m_manager->OnResourceUnlocked(GetID());
    }
    OnReleased();
}
