#pragma once

// A match as the application's Lua libraries see it (GameLuaSession), for their tests: its
// task queue keeps what is queued, unrun, until RunAll; the visual side, the cinematic owner
// and the match description are what the test installs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/camera.h"
#include "game/game/src/app/lua/gamelib.h"
#include "game/game/src/app/lua/gamevisualside.h"

// A match as the libraries see it: its task queue keeps what is queued, unrun.
class FakeSession : public GameLuaSession, public TaskInterface
{
public:
    TaskInterface& GetTaskQueue() override { return *this; }
    void BlockInput(bool blocked) override { blocks.push_back(blocked); }
    void ShowSystemMessage(int32_t, const LocString&) override {}
    void SetFadeOverlay(uint32_t, bool) override {}
    void FadeTo(uint32_t, float seconds) override { fadeTimes.push_back(seconds); }
    void SetTutorialMode() override {}
    float GetSimRate() const override { return rate; }
    void SetSimRate(float value) override { rate = value; }
    void ClearPerformanceTest() override { ++performanceTestCleared; }
    bool IsPaused() const override { return paused; }
    void SetPaused(bool on) override { paused = on; }
    void SetSimFrameCap(int32_t) override {}
    void SetThreadingMode(int32_t) override {}
    bool SwitchLocalPlayer(int32_t) override { return false; }

    int32_t AddTask(std::unique_ptr<Task> task) override
    {
        task->id = static_cast<int32_t>(tasks.size()) + 1;
        channels.push_back(task->GetChannel());
        tasks.push_back(std::move(task));
        return tasks.back()->id;
    }
    bool IsTaskPending(int, int32_t) override { return false; }
    void CancelTask(int, int32_t) override {}
    void ClearAll() override { tasks.clear(); }

    void RunAll()
    {
        for (auto& task : tasks)
        {
            task->Execute();
        }
        tasks.clear();
    }

    GameVisualSide& GetVisualSide() override
    {
        return visuals != nullptr ? *visuals : GameVisualSide::Null();
    }
    GameNIS* GetNISController() override { return nis; }
    const GameInfo* GetGameInfo() const override { return info; }
    int32_t GetLocalPlayerID() const override { return localPlayer; }
    CommandInterface* GetCommandInterface() override { return commands; }

    std::vector<std::unique_ptr<Task>> tasks;
    std::vector<int> channels;
    std::vector<bool> blocks;
    std::vector<float> fadeTimes;
    float rate = 1.0f;
    bool paused = false;
    int performanceTestCleared = 0;
    GameVisualSide* visuals = nullptr;
    GameNIS* nis = nullptr;
    const GameInfo* info = nullptr;
    int32_t localPlayer = -1;
    CommandInterface* commands = nullptr;
};

// A visual side that answers: fades, weather, atmospheres and a camera, each request recorded.
class FakeVisuals : public GameVisualSide
{
public:
    bool HasFadeController() const override { return fades; }
    uint32_t StartScreenFade(const std::string& name, float a, float b, float c) override
    {
        started.push_back(name + " " + std::to_string(a + b + c));
        return static_cast<uint32_t>(started.size()) + 10;
    }
    bool ChangeScreenFade(uint32_t id, float, float, float) override { return id == 11; }
    void RemoveScreenFade(uint32_t id) override { removed.push_back(id); }
    bool GetGameCamera(Math::Camera& out) const override
    {
        out = camera;
        return true;
    }
    int32_t GetSplashQuality() const override { return quality; }
    void SetSplashQuality(uint32_t value) override { quality = static_cast<int32_t>(value); }
    int32_t GetRainMode() const override { return rain; }
    void SetRainMode(int32_t mode) override { rain = mode; }
    void ClearRainSplashes() override { ++cleared; }
    void LoadAtmosphereFile(const std::string& path) override { atmospheres.push_back(path); }
    void ChangeAtmosphereOverTime(const std::string& path, float seconds) override
    {
        blends.push_back(path + " " + std::to_string(seconds));
    }
    void TakeScreenshot(const std::string& name) override { screenshots.push_back(name); }
    bool IsWorldSceneCurrent() const override { return true; }
    void TakeSuperScreenshot(uint32_t size) override { superSizes.push_back(size); }

    bool fades = true;
    Math::Camera camera;
    std::vector<std::string> started;
    std::vector<uint32_t> removed;
    int32_t quality = 1;
    int32_t rain = 0;
    int cleared = 0;
    std::vector<std::string> atmospheres;
    std::vector<std::string> blends;
    std::vector<std::string> screenshots;
    std::vector<uint32_t> superSizes;
};
