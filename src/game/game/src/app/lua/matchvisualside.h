#pragma once

// The visual side of a running match as far as it is built: the atmosphere requests of the
// scenario scripts reach the world scene's atmosphere (the current one) and the atmosphere
// blender; the weather requests reach the rain and the splash maker of the current world
// render context (WorldVisContext::GetCurrent). Without a context they do nothing and answer
// 0. Every other request keeps the headless default. Main thread.

#include "game/game/src/app/lua/gamevisualside.h"

class MatchVisualSide : public GameVisualSide
{
public:
    // Weather: the splash maker's level (0 to 3; a larger one is ignored) and the falling
    // rain's level (0 off, else on).
    int32_t GetSplashQuality() const override;
    void SetSplashQuality(uint32_t quality) override;
    int32_t GetRainMode() const override;
    void SetRainMode(int32_t mode) override;
    // The splash maker's level 0: its splashes and resources go.
    void ClearRainSplashes() override;

    // Every block of the file, applied; nothing without a world scene or when it fails to load.
    void LoadAtmosphereFile(const std::string& path) override;
    // Starts a blend of the world scene's atmosphere (see AtmosphereBlender).
    void ChangeAtmosphereOverTime(const std::string& path, float seconds) override;
};
