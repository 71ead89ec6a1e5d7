#pragma once

// The sub-machines a squad task delegates to: walking the squad somewhere (move), keeping it
// fighting (combat), falling back and retreating. Each is a state machine of its own that
// knows the task it serves; a task's state launches one and steps it from its own update.
// Here they are set up with their state tables; the steps of the states are the AI's.

#include <cstdint>

#include "engine/corvane/target/target.h"
#include "game/gamemod/ai/aitaskstate.h"

class AISquadTask;
class AIStatsObject;

class AITaskSquadState : public AITaskState
{
public:
    explicit AITaskSquadState(AISquadTask& task) : m_task(task) {}
    AISquadTask& GetTask() const { return m_task; }

private:
    AISquadTask& m_task;
};

// Orders the squad to retreat (to its own retreat point when no destination is given).
class AITaskRetreatState final : public AITaskSquadState
{
public:
    static constexpr int32_t STATE_Retreat = 0;
    explicit AITaskRetreatState(AISquadTask& task);
    int32_t GetInitialState() const override { return STATE_Retreat; }

    bool disablesTactics = false;
    Target destination;
};

// Walks the squad to a fallback position.
class AITaskFallbackState final : public AITaskSquadState
{
public:
    static constexpr int32_t STATE_Fallback = 0;
    explicit AITaskFallbackState(AISquadTask& task);
    int32_t GetInitialState() const override { return STATE_Fallback; }

    bool disablesTactics = false;
    const AIStatsObject* targetRecord = nullptr;
    Target fallbackTarget;
};

// Walks the squad to a destination, by way of a retreat when that is quicker.
class AITaskMoveState final : public AITaskSquadState
{
public:
    static constexpr int32_t STATE_SimpleMove = 0;
    static constexpr int32_t STATE_Retreat = 1;
    explicit AITaskMoveState(AISquadTask& task);
    int32_t GetInitialState() const override { return STATE_SimpleMove; }

    Target destination;
    int32_t mode = 0;
    float arrivalRadius = 0.0f;
    bool attackMove = false;
    const AIStatsObject* targetRecord = nullptr;
    bool planningTick = false;
    bool routeDecided = false;
    bool useRetreat = false;
    Target retreatPoint;
};

// Keeps the squad fighting, and switches it to falling back, retreating or reinforcing.
class AITaskCombatState final : public AITaskSquadState
{
public:
    static constexpr int32_t STATE_Combat = 0;
    static constexpr int32_t STATE_Fallback = 1;
    static constexpr int32_t STATE_Retreat = 2;
    static constexpr int32_t STATE_Reinforce = 3;
    static constexpr int32_t kNoMode = 4;
    static constexpr int32_t kRetreatNone = 2;
    AITaskCombatState(AISquadTask& task, int32_t tick);
    int32_t GetInitialState() const override { return STATE_Combat; }

    int32_t mode = kNoMode;
    const AIStatsObject* targetRecord = nullptr;
    int32_t retreatReason = kRetreatNone;
    Target reinforceTarget;
    int32_t reinforceStartTick = 0;
};
