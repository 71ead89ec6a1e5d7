#pragma once

// The game session's host in the program: the application's match description, replay
// recorder, end-of-match record and transitions. The world of a scenario is a world with one
// player for each army slot of the match description until the game mod's world replaces it.

#include "game/game/src/gameobj/gameobjhost.h"

class GameApp;

class GameAppSessionHost : public GameObjHost
{
public:
    explicit GameAppSessionHost(GameApp& app) : m_app(app) {}

    GameInfo& GetGameInfo() override;
    std::unique_ptr<World> CreateWorld(const GameInfo& info) override;
    GameRecorder* GetRecorder() override;
    void SetExitRunning() override;
    void SetEndCode(int32_t code) override;
    int32_t GetEndCode() const override;
    void RequestGameStop() override;
    void AddFileLogComment(const char* text) override;
    void ShowMessage(const char* text) override;
    bool IsMultithreadLoading() const override;

private:
    GameApp& m_app;
};
