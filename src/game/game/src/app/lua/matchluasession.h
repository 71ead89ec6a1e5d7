#pragma once

// What the match Lua libraries ("game", "gameobj_game") reach of the running match, over the
// game session. Presentation requests (input block, system messages, fades, tutorial mode)
// are traced: the headless program has no in-game UI. A fade also reaches the in-game UI's
// fader panel when one lives. The atmosphere requests reach the world scene through the
// match's visual side.

#include "game/game/src/app/lua/gamelib.h"
#include "game/game/src/app/lua/matchvisualside.h"

class GameInfo;
class GameObj;

class MatchLuaSession : public GameLuaSession
{
public:
    MatchLuaSession(GameObj& session, GameInfo& info) : m_session(session), m_info(info) {}

    TaskInterface& GetTaskQueue() override;
    void BlockInput(bool blocked) override;
    void ShowSystemMessage(int32_t kind, const LocString& text) override;
    void SetFadeOverlay(uint32_t colour, bool hidden) override;
    void FadeTo(uint32_t colour, float seconds) override;
    void SetTutorialMode() override;
    float GetSimRate() const override;
    void SetSimRate(float rate) override;
    void ClearPerformanceTest() override;
    bool IsPaused() const override;
    void SetPaused(bool paused) override;
    void SetSimFrameCap(int32_t cap) override;
    void SetThreadingMode(int32_t mode) override;
    bool SwitchLocalPlayer(int32_t playerId) override;
    uint32_t GetSimTick() const override;
    bool SaveWorld(const std::string& path) override;
    GameNIS* GetNISController() override;
    GameVisualSide& GetVisualSide() override { return m_visuals; }
    const GameInfo* GetGameInfo() const override { return &m_info; }
    int32_t GetLocalPlayerID() const override;
    bool IsPerformanceTest() const override;
    bool GiveLocalPlayerAI() override;
    // The session's simulation controller.
    CommandInterface* GetCommandInterface() override;

private:
    GameObj& m_session;
    GameInfo& m_info;
    MatchVisualSide m_visuals;
};
