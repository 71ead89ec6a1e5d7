#pragma once

// What the "game_misc" and "game_dev" libraries reach of the game's visual side while a match
// runs: the world view's named screen fades, the game camera, the weather, ambient effects,
// designer splats, atmosphere files, screenshots, effects and texture reloads. Every call does
// nothing (and every query answers "none") by default, which is what runs headless; a match
// with a visual side installs its own through the session (GameLuaSession::GetVisualSide).
// Main thread. Nothing here is read back into the simulation.

#include <cstdint>
#include <string>

#include "engine/math/vector.h"

namespace Math
{
class Camera;
}

class GameVisualSide
{
public:
    virtual ~GameVisualSide() = default;

    // Named screen fades of the world view. Without a fade controller Start answers 0 and
    // Change false; the three timing values are the controller's, passed in order.
    virtual bool HasFadeController() const { return false; }
    virtual uint32_t StartScreenFade(const std::string& /*name*/, float /*a*/, float /*b*/,
                                     float /*c*/)
    {
        return 0;
    }
    virtual bool ChangeScreenFade(uint32_t /*id*/, float /*a*/, float /*b*/, float /*c*/)
    {
        return false;
    }
    virtual void RemoveScreenFade(uint32_t /*id*/) {}

    // A copy of the game camera; false when there is none.
    virtual bool GetGameCamera(Math::Camera& /*out*/) const { return false; }

    // Weather: the rain splashes' quality (0 to 3) and the rain mode (3 on, 0 off).
    virtual int32_t GetSplashQuality() const { return 0; }
    virtual void SetSplashQuality(uint32_t /*quality*/) {}
    virtual int32_t GetRainMode() const { return 0; }
    virtual void SetRainMode(int32_t /*mode*/) {}
    // Clears the rain-splash maker and sets its mode to 0.
    virtual void ClearRainSplashes() {}

    virtual void SetAmbientFXVisibility(bool /*visible*/) {}
    virtual void SetDesignerSplatsVisibility(bool /*visible*/) {}
    // Loads an atmosphere file (an existing file, aliased path) into the world scene.
    virtual void LoadAtmosphereFile(const std::string& /*path*/) {}
    // Blends the world scene's atmosphere to the file's over the seconds.
    virtual void ChangeAtmosphereOverTime(const std::string& /*path*/, float /*seconds*/) {}

    // Developer services
    virtual void TakeScreenshot(const std::string& /*name*/) {}
    // True when the current scene is the world scene, which can take a super screenshot.
    virtual bool IsWorldSceneCurrent() const { return false; }
    virtual void TakeSuperScreenshot(uint32_t /*size*/) {}
    virtual void SpawnEffect(const std::string& /*name*/, const Math::Vector3f& /*position*/) {}
    // Reloads the cursors, the terrain's textures and the UI textures on the main thread.
    virtual void ReloadUITextures() {}

    // The visual side of a program without one.
    static GameVisualSide& Null();
};
