#pragma once

// The water's look as the scene's water view and the water shader reach it: the three water
// textures by name, the surface scroll, the wind and the reflection target and mode. The
// terrain's water reflection manager (waterreflectiontexturemanager.h) implements it.

#include <cstdint>
#include <string>

namespace pm
{
class Texture;
}

class WaterReflectionInterface
{
public:
    virtual ~WaterReflectionInterface() = default;

    // The reflection render target (not owned; null: none).
    virtual const pm::Texture* GetReflectionTexture() const = 0;
    virtual void SetReflectionTexture(const pm::Texture* texture) = 0;

    // The three textures: each a folder, the name last set and the texture loaded for it (null
    // when none loaded). Setting a name loads "data:<folder>\<name>.dds"; a name that is not a
    // plain file name inside the folder, or a file that does not load, gives the default
    // texture of that kind and a content message, and answers false.
    virtual const char* GetColourWindFolder() const = 0;
    virtual const std::string& GetColourWindName() const = 0;
    virtual const pm::Texture* GetColourWindTexture() const = 0;
    virtual bool SetColourWindTexture(const std::string& name) = 0;
    virtual const char* GetNormalMapFolder() const = 0;
    virtual const std::string& GetNormalMapName() const = 0;
    virtual const pm::Texture* GetNormalMap() const = 0;
    virtual bool SetNormalMap(const std::string& name) = 0;
    virtual const char* GetFoamFolder() const = 0;
    virtual const std::string& GetFoamName() const = 0;
    virtual const pm::Texture* GetFoamTexture() const = 0;
    virtual bool SetFoamTexture(const std::string& name) = 0;

    // The surface: its scroll offsets (four floats), bumpiness and wind speed scale.
    virtual const float* GetSurfaceOffset() const = 0;
    virtual float GetSurfaceBumpiness() const = 0;
    virtual void SetSurfaceBumpiness(float value) = 0;
    virtual float GetWindSpeedScale() const = 0;
    virtual void SetWindSpeedScale(float value) = 0;
    // Kept for clients only.
    virtual void SetExtraScalar(float value) = 0;
    virtual float GetExtraScalar() const = 0;

    // Where the reflection lies on screen (x0, x1, y0, y1), the aspect ratio and the colour
    // wind scale (two floats each), the wind direction (sine and cosine of its angle).
    virtual const float* GetScreenRect() const = 0;
    virtual void SetScreenRect(float x0, float x1, float y0, float y1) = 0;
    virtual const float* GetAspectRatio() const = 0;
    virtual void SetAspectRatio(float x, float y) = 0;
    virtual const float* GetColourWindScale() const = 0;
    virtual void SetColourWindScale(float x, float y) = 0;
    virtual const float* GetWindDirection() const = 0;
    // (x1 - x0, y1 - y0, x0, y0) of the screen rectangle into `out`; returns `out`.
    virtual float* GetScreenScaleOffset(float out[4]) const = 0;
    virtual uint8_t GetExtraFlag() const = 0;
    virtual void SetExtraFlag(uint8_t value) = 0;
    // 0 off (no water view), 1 reflection into the target, 2 without a target.
    virtual int32_t GetReflectionMode() const = 0;
    virtual void SetReflectionMode(int32_t mode) = 0;
    // The height of the water the reflection is mirrored about (0: no water in view).
    virtual float GetWaterHeight() const = 0;
    virtual void SetWaterHeight(float height) = 0;
    // While paused the water view draws no reflection (the last one stays in the target).
    virtual bool IsPaused() const = 0;
    virtual void SetPaused(bool paused) = 0;

    // Scrolls the surface for `elapsed` seconds of wind at `angleDegrees` and `speed`.
    virtual void UpdateWind(float elapsed, float angleDegrees, float speed) = 0;
};
