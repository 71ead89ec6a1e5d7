#pragma once

// The base of the tasks that hold one squad of the computer player (combat, sniper,
// resurrection, construction, capture, immobile combat): the squad it holds and the four
// sub-machines its states delegate to, made in the order retreat, fallback, move, combat, each
// knowing the task. The current sub-machine is none until a state launches one.

#include <cstdint>

#include "game/gamemod/ai/aitask.h"
#include "game/gamemod/ai/aitasksquadstate.h"

class AISquad;

class AISquadTask : public AITask
{
public:
    // `tick`: the game tick of the construction (the combat machine's reinforce start).
    AISquadTask(AIPlayer* owner, float priority, int32_t tick);

    const AISquad* GetSquad() const { return m_squad; }
    void SetSquad(const AISquad* squad) { m_squad = squad; }
    AITaskSquadState* GetCurrentSubState() const { return m_currentSubState; }
    void SetCurrentSubState(AITaskSquadState* state) { m_currentSubState = state; }

    AITaskRetreatState& GetRetreatState() { return m_retreat; }
    AITaskFallbackState& GetFallbackState() { return m_fallback; }
    AITaskMoveState& GetMoveState() { return m_move; }
    AITaskCombatState& GetCombatState() { return m_combat; }

private:
    const AISquad* m_squad = nullptr;
    AITaskSquadState* m_currentSubState = nullptr;
    AITaskRetreatState m_retreat;
    AITaskFallbackState m_fallback;
    AITaskMoveState m_move;
    AITaskCombatState m_combat;
};
