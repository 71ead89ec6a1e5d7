#pragma once

// A record that a task can take and give back (an AI squad, a production queue, a capture
// point). Taking it tells its registry, which drops it from its available list; giving it back
// puts it there again. A scenario script may lock a resource: the host then takes it away from
// every task and holds it itself until the script unlocks it.

#include <cstdint>
#include <memory>

#include "game/gamemod/ai/aiobject.h"

class AIManagerBase;
class AIPlayer;
class AITask;
class AITaskInfo;

class AIResource : public AIObject
{
public:
    AIResource(uint32_t id, AIManagerBase* manager, AIPlayer* player);
    ~AIResource() override;

    // No task and no script holds it.
    bool IsUnreferenced() const override { return !m_held; }

    // A task takes the resource: recorded, held, off the registry's available list.
    void Acquire(AITask* task);
    // A scenario script's lock: held without a task. Nothing happens when it is held already
    // (the host removes its task first).
    void Lock();
    // Given back: the task's description is remembered when the task had not ended, both flags
    // clear, and the registry lists it as available again. Nothing happens when not held.
    void Release();

    bool IsHeld() const { return m_held; }
    bool IsLocked() const { return m_locked; }
    AITask* GetTask() const { return m_task; }
    // The last task that gave the resource back unfinished, or null.
    const AITaskInfo* GetRememberedTaskInfo() const { return m_taskInfo.get(); }
    AIManagerBase* GetManager() const { return m_manager; }
    AIPlayer* GetAIPlayer() const { return m_player; }

protected:
    virtual void OnAcquired() {}
    virtual void OnReleased() {}

private:
    bool m_held = false;
    bool m_locked = false;
    AITask* m_task = nullptr;
    std::unique_ptr<AITaskInfo> m_taskInfo;
    AIManagerBase* m_manager;
    AIPlayer* m_player;
};
