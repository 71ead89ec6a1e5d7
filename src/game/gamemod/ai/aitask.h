#pragma once

// A computer player's task: a state machine owned by its AI player, with a status and the
// priorities by which the AI player orders its tasks (the effective one is recomputed before
// every ordering). The concrete tasks define what the task does through the operations below;
// the AI player's task walk drives it through HostTryStart, UpdateTask and ShuffleCheck.

#include <cstdint>
#include <memory>

#include "game/gamemod/ai/aitaskstate.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class AIPlayer;
class AIResource;

// What a squad remembers of an unfinished task, so that a later task of the same type can
// resume its work. Derived infos add what their task needs.
class AITaskInfo
{
public:
    AITaskInfo(int32_t taskType, int32_t stateId) : m_taskType(taskType), m_stateId(stateId) {}
    virtual ~AITaskInfo() = default;

    int32_t GetTaskType() const { return m_taskType; }
    int32_t GetStateID() const { return m_stateId; }

private:
    int32_t m_taskType;
    int32_t m_stateId;
};

class AITask : public AITaskState
{
public:
    enum Status : int32_t
    {
        TS_Idle = 0,
        TS_Running = 1,
        TS_Finished = 2,
    };
    // GetTaskType; the scripts see the same numbers.
    enum TaskType : int32_t
    {
        TASK_Capture = 0,
        TASK_Combat = 1,
        TASK_Construction = 2,
        TASK_CapturePointConstruction = 3,
        TASK_Production = 4,
        TASK_Sniper = 5,
        TASK_PlayerAbility = 6,
        TASK_ImmobileCombat = 7,
        TASK_ResurrectHero = 8,
        TASK_Script = 9,
    };
    // TryStart's answers.
    enum StartCheck : int32_t
    {
        SC_NotNow = 0,
        SC_GiveUp = 1,
        SC_Ready = 2,
    };
    // HasResource's kinds.
    enum ResourceKind : int32_t
    {
        AI_Squad = 0,
        AI_ProductionQueue = 1,
        AI_CapturePoint = 2,
    };
    // What a running task earns over a pending one in the ordering.
    static constexpr float kRunningPriority = 10.0f;

    AITask(AIPlayer* owner, float priority)
        : m_owner(owner), m_basePriority(priority), m_effectivePriority(priority)
    {
    }

    // What a concrete task supplies (see each default).
    virtual int32_t GetTaskType() const = 0;
    // The class name ("AIProductionTask" ...).
    virtual const char* GetTypeName() const = 0;
    // Gives back every AI resource the task holds; called for a pending task every walk.
    virtual void ReleaseResources() {}
    virtual bool UsesResource(const AIResource* /*resource*/) const { return false; }
    // Whether the task holds a live resource of a ResourceKind.
    virtual bool HasResource(int32_t /*kind*/) const { return false; }
    virtual ResourceAmount GetCost() const { return {}; }
    // StartCheck given what is still available; called whether the cost is affordable or not.
    virtual int32_t TryStart(const ResourceAmount& available) = 0;
    // Asked before every step: false stops the machine.
    virtual bool IsStillValid() = 0;
    // Added to the priority while the task runs past its start.
    virtual float GetPriorityBonus() const { return 0.0f; }
    // A plain info with the type and the current state.
    virtual std::unique_ptr<AITaskInfo> CreateTaskInfo() const;
    // A running task that has spent its cost reserves it no more.
    virtual bool IsCostSpent() const { return false; }
    // While true the shuffle check leaves the task alone.
    virtual bool HasActiveTactic() const { return false; }
    // After a step that kept the machine running.
    virtual void ApplyTacticClass() {}
    // False: a task whose machine stopped goes back to pending instead of finishing.
    virtual bool EndsWhenStopped() const { return true; }
    virtual bool MatchesTaskInfo(const AITaskInfo& /*info*/) const { return false; }

    // "<type name>: ".
    void AppendDebugHeader(std::string& text) const override;

    // The host's operations (the AI player's task walk).
    // Status 1 or 2.
    bool IsActive() const { return m_status == TS_Running || m_status == TS_Finished; }
    // A pending task asks TryStart: give up finishes it; ready with the whole cost affordable
    // enters the start state (running, or finished when that cannot be entered).
    void HostTryStart(const ResourceAmount& available);
    // 0 pending or still running, 1 running and asking for another step now, 2 or 3 finished
    // (the host deletes the task). A stopped machine of a task that does not end when stopped
    // puts it back to pending (0).
    int32_t UpdateTask();
    // Unless a tactic runs: a task whose current state allows shuffling goes back to pending.
    void ShuffleCheck();
    // 0 when finished or ended; else the base priority, plus kRunningPriority and the bonus
    // while it runs past its start.
    float ComputeEffectivePriority() const;

    AIPlayer* GetAIPlayer() const { return m_owner; }
    int32_t GetStatus() const { return m_status; }
    void SetStatus(int32_t status) { m_status = status; }
    float GetBasePriority() const { return m_basePriority; }
    float GetEffectivePriority() const { return m_effectivePriority; }
    void SetEffectivePriority(float priority) { m_effectivePriority = priority; }

private:
    // Pending again: resources back, STATE_START, status 0.
    void ResetToPending();

    AIPlayer* m_owner;
    int32_t m_status = TS_Idle;
    float m_basePriority;
    float m_effectivePriority;
};
