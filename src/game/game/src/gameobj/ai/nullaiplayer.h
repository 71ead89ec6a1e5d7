#pragma once

// The computer player that stands in until the real one plugs in: it takes its player and its
// script and keeps the game time, but issues no commands.

#include <string>

#include "game/game/src/gameobj/ai/gameai.h"

class NullAIPlayer : public GameAI
{
public:
    void Init(CommandInterface* commands, int32_t playerId, const std::string& script) override;
    void Shutdown() override;
    int32_t GetPlayerID() const override { return m_playerId; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    void Simulate(float gameTime) override { m_gameTime = gameTime; }
    void SetFailureCallback(FailureCallback callback) override { m_onFailure = callback; }

    const std::string& GetScript() const { return m_script; }
    float GetGameTime() const { return m_gameTime; }
    bool IsEnabled() const { return m_enabled; }
    // Reports a failure as a real computer player would.
    void RaiseError() const;

private:
    FailureCallback m_onFailure;
    int32_t m_playerId = -1;
    std::string m_script;
    float m_gameTime = 0.0f;
    bool m_enabled = true;
};
