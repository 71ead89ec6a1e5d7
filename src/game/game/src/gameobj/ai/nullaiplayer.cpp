#include "game/game/src/gameobj/ai/nullaiplayer.h"

bool NullAIPlayer::Start(SimulationController&, uint32_t playerId, const std::string& script)
{
    m_playerId = playerId;
    m_script = script;
    return true;
}

void NullAIPlayer::Stop()
{
    m_playerId = 0;
}

void NullAIPlayer::RaiseError() const
{
    if (m_onError)
    {
        m_onError();
    }
}
