#pragma once

// The resurrect task revives a fallen hero squad of the computer player: it takes the squad's
// AI record as soon as there is one, waits until a member can be revived and the player can
// pay, then sends the player's resurrection order once and ends. While it runs its priority
// grows with the square of the share of the depreciation time that has passed, so an older
// fallen hero comes before a fresh one.

#include <cstdint>
#include <memory>
#include <string>

#include "game/gamemod/ai/aisquadtask.h"

class AIPlayer;

// What a squad remembers of a resurrect task: the hero squad it was for.
class AIResurrectTaskInfo final : public AITaskInfo
{
public:
    AIResurrectTaskInfo(int32_t stateId, uint32_t heroSquadId)
        : AITaskInfo(AITask::TASK_ResurrectHero, stateId), m_heroSquadId(heroSquadId)
    {
    }
    uint32_t GetHeroSquadID() const { return m_heroSquadId; }

private:
    uint32_t m_heroSquadId;
};

class AIResurrectTask final : public AISquadTask
{
public:
    enum StateID : int32_t
    {
        STATE_WaitForBudget = 0,
        STATE_Resurrecting = 1,
    };
    // The bonus at a fully depreciated hero.
    static constexpr float kPriorityBonus = 100.0f;

    AIResurrectTask(AIPlayer* owner, float priority, uint32_t heroSquadId);
    ~AIResurrectTask() override;

    uint32_t GetHeroSquadID() const { return m_heroSquadId; }
    // Resurrection orders this task sent (0 or 1).
    uint32_t GetOrdersSent() const { return m_ordersSent; }

    // AITaskState
    int32_t GetInitialState() const override { return STATE_WaitForBudget; }
    // "AIResurrectTask: ".
    void AppendDebugSummary(std::string& text) const override;
    void AppendDebugDetails(std::string& text) const override;

    // AITask
    int32_t GetTaskType() const override { return TASK_ResurrectHero; }
    const char* GetTypeName() const override { return "AIResurrectTask"; }
    // The hero squad's AI record taken (from the task that held it), ready; not now while the
    // registry has none.
    int32_t TryStart(const ResourceAmount& available) override;
    // An invalid squad is given back; true while a squad is held.
    bool IsStillValid() override;
    // 0 at a special state or without a valid squad; else kPriorityBonus times the squared
    // depreciation share of the squad's leading entity.
    float GetPriorityBonus() const override;
    std::unique_ptr<AITaskInfo> CreateTaskInfo() const override;
    bool MatchesTaskInfo(const AITaskInfo& info) const override;

private:
    void AddStates();
    int32_t UpdateWaitForBudget();
    void EnterResurrecting();

    uint32_t m_heroSquadId;
    uint32_t m_ordersSent = 0;
};
