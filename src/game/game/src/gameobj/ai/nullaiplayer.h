#pragma once

// The computer player that stands in until the real one plugs in: it takes its player and its
// script and keeps the game time, but issues no commands.

#include <string>
#include <utility>

#include "game/game/src/gameobj/ai/aiplayer.h"

class NullAIPlayer : public AIPlayer
{
public:
    void SetErrorCallback(ErrorCallback callback) override { m_onError = std::move(callback); }
    bool Start(SimulationController& controller, uint32_t playerId,
               const std::string& script) override;
    void Stop() override;
    void Update(float gameTime) override { m_gameTime = gameTime; }
    uint32_t GetPlayerId() const override { return m_playerId; }

    const std::string& GetScript() const { return m_script; }
    float GetGameTime() const { return m_gameTime; }
    // Reports a script error as a real computer player would.
    void RaiseError() const;

private:
    ErrorCallback m_onError;
    uint32_t m_playerId = 0;
    std::string m_script;
    float m_gameTime = 0.0f;
};
