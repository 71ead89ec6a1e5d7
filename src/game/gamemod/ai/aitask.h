#pragma once

// A computer player's task: a state machine owned by its AI player, with a status and the
// priorities by which the AI player orders its tasks (the effective one is recomputed before
// every ordering). The concrete tasks define what the task does.

#include <cstdint>

#include "game/gamemod/ai/aitaskstate.h"

class AIPlayer;

class AITask : public AITaskState
{
public:
    enum Status : int32_t
    {
        TS_Idle = 0,
        TS_Running = 1,
        TS_Finished = 2,
    };

    AITask(AIPlayer* owner, float priority)
        : m_owner(owner), m_basePriority(priority), m_effectivePriority(priority)
    {
    }

    AIPlayer* GetAIPlayer() const { return m_owner; }
    int32_t GetStatus() const { return m_status; }
    void SetStatus(int32_t status) { m_status = status; }
    float GetBasePriority() const { return m_basePriority; }
    float GetEffectivePriority() const { return m_effectivePriority; }
    void SetEffectivePriority(float priority) { m_effectivePriority = priority; }

private:
    AIPlayer* m_owner;
    int32_t m_status = TS_Idle;
    float m_basePriority;
    float m_effectivePriority;
};
