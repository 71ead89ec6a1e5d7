#include "game/gamemod/ai/aitasksquadstate.h"

#include "engine/corvane/squad/squad.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadcombatstatus.h"
#include "game/gamemod/ai/aisquadtask.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"

bool IsSquadNear(const AISquad* squad, const Math::Vector3f& position, float distance)
{
    const Squad* simSquad = squad != nullptr ? squad->GetSquad() : nullptr;
    if (simSquad == nullptr)
    {
        return false;
    }
    const Math::Vector3f offset = GetSquadPosition(*simSquad) - position;
    return offset.x * offset.x + offset.y * offset.y + offset.z * offset.z <= distance * distance;
}

AISquad* AITaskSquadState::GetSquad() const
{
    return m_task.GetSquadResource();
}

AIPlayer* AITaskSquadState::GetAIPlayer() const
{
    return m_task.GetAIPlayer();
}

int32_t AITaskSquadState::StepAsState(AITaskState& machine)
{
    return StepResultToState(machine.Step());
}

AITaskRetreatState::AITaskRetreatState(AISquadTask& task) : AITaskSquadState(task)
{
    AddState(STATE_Retreat, "STATE_Retreat");
}

void AITaskRetreatState::Start(const Target& target)
{
    destination = target;
    disablesTactics = true;
    EnterState(STATE_Retreat);
}

void AITaskRetreatState::Start()
{
    Start(Target());
}

AITaskFallbackState::AITaskFallbackState(AISquadTask& task) : AITaskSquadState(task)
{
    AddState(STATE_Fallback, "STATE_Fallback");
}

void AITaskFallbackState::Start(const AIStatsObject* record)
{
    disablesTactics = true;
    targetRecord = record;
    EnterState(STATE_Fallback);
}

AITaskSimpleMoveState::AITaskSimpleMoveState(AISquadTask& task, const bool& planningTick)
    : AITaskSquadState(task), m_planningTick(planningTick)
{
    AddState(STATE_InitialWaitForPath, "STATE_InitialWaitForPath");
    AddState(STATE_Move, "STATE_Move");
}

int32_t AITaskSimpleMoveState::GetInitialState() const
{
    return routeStatus == ROUTE_Found || routeStatus == ROUTE_Partial ? STATE_Move
                                                                      : STATE_InitialWaitForPath;
}

void AITaskSimpleMoveState::Retarget(const Target& target)
{
    destination = target;
    RequestRoute(true, true);
}

void AITaskSimpleMoveState::SetMoveParameters(int32_t moveMode, bool attackMoveFlag, float radius)
{
    mode = moveMode;
    attackMove = attackMoveFlag;
    arrivalRadius = radius;
}

bool AITaskSimpleMoveState::RequestRoute(bool /*remembered*/, bool /*force*/)
{
    return false;
}

void AITaskSimpleMoveState::IssueMove(int32_t index)
{
    routeIndex = index;
}

bool AITaskSimpleMoveState::CanShuffle() const
{
    return true;
}

AITaskMoveState::AITaskMoveState(AISquadTask& task)
    : AITaskSquadState(task), m_simpleMove(task, planningTick)
{
    AddState(STATE_SimpleMove, "STATE_SimpleMove");
    AddState(STATE_Retreat, "STATE_Retreat");
}

void AITaskMoveState::Start(const Target& target, float radius, int32_t moveMode,
                            bool attackMoveFlag, const AIStatsObject* record)
{
    destination = target;
    mode = moveMode;
    arrivalRadius = radius;
    attackMove = attackMoveFlag;
    targetRecord = record;
    SetCurrentState(STATE_DONE);
}

void AITaskMoveState::DecideTravel(bool /*retarget*/)
{
    routeDecided = true;
}

bool AITaskMoveState::ShouldTravelByRetreat()
{
    return false;
}

float AITaskMoveState::GetTimeToArrive() const
{
    return 0.0f;
}

AITaskCombatState::AITaskCombatState(AISquadTask& task, int32_t tick)
    : AITaskSquadState(task), reinforceStartTick(tick)
{
    AddState(STATE_Combat, "STATE_Combat");
    AddState(STATE_Fallback, "STATE_Fallback");
    AddState(STATE_Retreat, "STATE_Retreat");
    AddState(STATE_Reinforce, "STATE_Reinforce");
}

void AITaskCombatState::Start(int32_t combatMode, const AIStatsObject* record)
{
    mode = combatMode;
    targetRecord = record;
    SetCurrentState(STATE_DONE);
}

const char* AITaskCombatState::GetRetreatReasonName(int32_t reason)
{
    switch (reason)
    {
        case RETREAT_BelowCapacity:
            return "RETREAT_BelowCapacity";
        case RETREAT_PinnedOrSuppressed:
            return "RETREAT_PinnedOrSuppressed";
        case RETREAT_NONE:
            return "RETREAT_NONE";
        default:
            return "";
    }
}

void AITaskCombatState::AppendDebugDetails(std::string& text) const
{
    if (GetCurrentState() == STATE_Retreat)
    {
        text += "(retreat reason ";
        text += GetRetreatReasonName(retreatReason);
        text += ")\n";
    }
}
