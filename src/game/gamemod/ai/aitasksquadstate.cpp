#include "game/gamemod/ai/aitasksquadstate.h"

AITaskRetreatState::AITaskRetreatState(AISquadTask& task) : AITaskSquadState(task)
{
    AddState(STATE_Retreat, "STATE_Retreat");
}

AITaskFallbackState::AITaskFallbackState(AISquadTask& task) : AITaskSquadState(task)
{
    AddState(STATE_Fallback, "STATE_Fallback");
}

AITaskMoveState::AITaskMoveState(AISquadTask& task) : AITaskSquadState(task)
{
    AddState(STATE_SimpleMove, "STATE_SimpleMove");
    AddState(STATE_Retreat, "STATE_Retreat");
}

AITaskCombatState::AITaskCombatState(AISquadTask& task, int32_t tick)
    : AITaskSquadState(task), reinforceStartTick(tick)
{
    AddState(STATE_Combat, "STATE_Combat");
    AddState(STATE_Fallback, "STATE_Fallback");
    AddState(STATE_Retreat, "STATE_Retreat");
    AddState(STATE_Reinforce, "STATE_Reinforce");
}
