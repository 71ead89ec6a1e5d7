/*
 * Records the player and script it is given; Shutdown resets only the player id.
 */
#include "game/game/src/gameobj/ai/nullaiplayer.h"

void NullAIPlayer::Init(CommandInterface*, int32_t playerId, const std::string& script)
{
    m_playerId = playerId;
    m_script = script;
}

void NullAIPlayer::Shutdown()
{
    m_playerId = -1;
}

void NullAIPlayer::RaiseError() const
{
    m_onFailure();
}
