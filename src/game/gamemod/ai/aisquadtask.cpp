#include "game/gamemod/ai/aisquadtask.h"

AISquadTask::AISquadTask(AIPlayer* owner, float priority, int32_t tick)
    : AITask(owner, priority),
      m_retreat(*this),
      m_fallback(*this),
      m_move(*this),
      m_combat(*this, tick)
{
}
