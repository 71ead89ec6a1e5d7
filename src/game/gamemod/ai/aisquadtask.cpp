#include "game/gamemod/ai/aisquadtask.h"

// The squad operations follow with the AI squad record.

AISquadTask::AISquadTask(AIPlayer* owner, float priority, int32_t tick)
    : AITask(owner, priority),
      m_retreat(*this),
      m_fallback(*this),
      m_move(*this),
      m_combat(*this, tick)
{
}

AISquad* AISquadTask::GetSquadResource() const
{
    return nullptr;
}

uint32_t AISquadTask::GetSquadId() const
{
    return 0;
}

void AISquadTask::AcquireSquad(AISquad* squad)
{
    m_squad = squad;
}

const AITaskMoveData* AISquadTask::GetRememberedMoveData() const
{
    return nullptr;
}

bool AISquadTask::CanGroupRetreat(const AIStatsObject* /*targetRecord*/) const
{
    return true;
}

const AITaskMoveData* AISquadTask::GetTaskInfoData(const AITaskInfo& /*info*/) const
{
    return nullptr;
}

void AISquadTask::ReleaseResources()
{
    m_squad = nullptr;
}

bool AISquadTask::UsesResource(const AIResource* /*resource*/) const
{
    return false;
}

bool AISquadTask::HasResource(int32_t /*kind*/) const
{
    return false;
}

bool AISquadTask::HasActiveTactic() const
{
    return false;
}

void AISquadTask::ApplyTacticClass() {}

void AISquadTask::AppendDebugDetails(std::string& /*text*/) const {}
