#pragma once

// The Lua library "game_dev" (LuaGameDev): developer helpers (screenshots, the camera position,
// input detection, effect spawning, the texture reload) bound only with the developer flag,
// and the rendered frame count, bound always. Installed into the global Lua state. Screenshot
// names are plain file names (fs::FilePath::IsPlainFileName); any other is a script error.

#include <cstdint>

#include "engine/math/vector.h"
#include "engine/velloc/lualibrary.h"

class LuaGameDev : public LuaLibrary
{
public:
    static constexpr const char* kName = "game_dev";
    // Input counts as recent for this long.
    static constexpr float kInputSeconds = 1.0f;

    LuaGameDev();
    ~LuaGameDev() override;
    static LuaGameDev& Instance();

    bool Register(Velloc& state) override;
    // `developer` overrides the application's "dev" flag (tests).
    bool RegisterWith(Velloc& state, bool developer);

    void ReloadUITextures();
    Math::Vector3f GetCameraPos();
    bool DetectMouseInput();
    bool DetectKeyboardInput();
    void Screenshot(const char* name);
    void SuperScreenshot();
    void SetSuperScreenshotSize(unsigned size);
    void SpawnEffect(const char* name, float x, float y, float z);
    unsigned GetRenderFrameCount();

    uint32_t GetSuperScreenshotSize() const { return m_superScreenshotSize; }

private:
    uint32_t m_superScreenshotSize = 0;
};
