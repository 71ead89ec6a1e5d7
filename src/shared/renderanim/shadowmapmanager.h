#pragma once

// The owner of the sun's shadow settings and textures: the shadow level (the setting
// "Shadows", 0 off to 3 high), the texture method, the resolution, each map's biases and
// distance override, the shadow textures made on the running device and the shader switches
// that tell the shaders how to sample them. One instance, made at the render-animation
// module's start and deleted at its stop. It takes over the earlier shadow-map settings (see
// docs/design/rendering.md). Main thread.
//
// Map indexes: 0 near, 1 far, 2 to 7 reserved cube faces (never given textures); kNoMap names
// no map and every per-map operation ignores it.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/math/matrix.h"

namespace pm
{
class RenderSurface;
class RenderTexture;
class Texture;
}  // namespace pm

class ShadowMapManager
{
public:
    static constexpr int32_t kMaxLevel = 3;
    static constexpr int32_t kSlotCount = 8;
    static constexpr int32_t kNoMap = 8;
    static constexpr int32_t kNearMap = 0;
    static constexpr int32_t kFarMap = 1;
    // Resolutions: outside input ("shadowSize", the debug command) is clamped to
    // [kMinResolution, the device's largest texture side].
    static constexpr int32_t kMinResolution = 512;
    // Methods.
    static constexpr int32_t kMethodHardwareDepth = 0;
    static constexpr int32_t kMethodFloatDepth = 1;
    static constexpr int32_t kMethodNone = 2;

    static bool Create();
    static void Destroy();
    static ShadowMapManager* Instance();

    ShadowMapManager(const ShadowMapManager&) = delete;
    ShadowMapManager& operator=(const ShadowMapManager&) = delete;
    ~ShadowMapManager();

    int32_t GetShadowLevel() const;
    // Marks the textures dirty on a change and then sets the resolution for the level (2048 for
    // levels 2 and 3, 1024 below).
    void SetShadowLevel(int32_t level);
    int32_t GetTextureMethod() const;
    void SetTextureMethod(int32_t method);
    int32_t GetFormat() const;
    int32_t GetResolution() const;
    // Clamped as above; marks dirty on a change.
    void SetResolution(int32_t resolution);
    // resolution / 2048, or 2 minus that when below 1.
    float GetBiasScale() const;
    bool IsDirty() const;
    int GetCallbackId() const;

    void SetDepthBias(int32_t map, float bias);
    void SetNormalBias(int32_t map, float bias);
    // The end is stored as at least 1.
    void SetDistanceOverride(int32_t map, float start, float end);
    void EnableDistanceOverride(int32_t map, bool enabled);
    // False for kNoMap or an override not enabled.
    bool GetDistanceOverride(int32_t map, float& start, float& end) const;
    // The near map's biases back to their defaults: depth 0.0012 and normal 0.1 (also under
    // "noShadowNormalBias"); the game load step "Reset Shadow Settings".
    void ResetSettings();

    // Level 0: false; the near map only at level 3; the far map at levels 1 to 3.
    bool IsMapActive(int32_t map) const;
    // 0 for kNoMap.
    float GetEffectiveDepthBias(int32_t map) const;
    float GetEffectiveNormalBias(int32_t map) const;

    // Releases and, unless the level is 0, makes the textures on the running device; clears
    // dirty on success.
    bool CreateShadowTextures();
    // The map's texture (null when none), its depth surface (hardware depth) or colour surface
    // (float depth); the colour target bound with a hardware depth map and the depth surface
    // bound with a float one.
    const pm::Texture* GetMapTexture(int32_t map) const;
    pm::RenderSurface* GetMapDepthSurface(int32_t map) const;
    pm::RenderSurface* GetMapColourSurface(int32_t map) const;
    pm::RenderSurface* GetDummyTarget() const;
    pm::RenderSurface* GetDepthSurface() const;

    // The format the device offers for shadows: 10 or 11 as a depth texture, else 5 as a render
    // texture, else 13.
    static int32_t DetectShadowFormat();

private:
    struct Data;
    ShadowMapManager();
    std::unique_ptr<Data> m_data;
};

// The shadow variables every shader reads, set once until released (textures none, matrices
// identity, biases 0, the PCF offsets for the resolution).
void SetupShadowShaderGlobals();
void ReleaseShadowShaderGlobals();

// Setting the shadow shader variables (the maps', the giant shadow map's): each is declared
// with its type first when it is not yet, so a set fails only for a name the device holds with
// another type.
namespace shadowglobals
{
bool PublishBool(const char* name, bool value);
bool PublishFloat(const char* name, float value);
// `type` is the ShaderGlobals type of `count` floats (vector or matrix).
bool PublishFloats(const char* name, int32_t type, const float* values, int32_t count);
bool PublishMatrix(const char* name, const Math::Matrix4f& matrix);
bool PublishTexture(const char* name, const pm::Texture* texture);
}  // namespace shadowglobals
