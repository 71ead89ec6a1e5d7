#pragma once

// The developer commands that change the shadow maps and post-processing while the game runs
// (console Lua, bound with the "SimVis" library), and the two small states they write: which
// maps are shown on screen and how, debug switches and capture requests; and the blur and
// exposure switches. Map names: "near" 0, "far" 1, anything else 8 (changes nothing). Main
// thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

struct lua_State;

class ShadowDebugSettings
{
public:
    static constexpr int32_t kMaps = 8;
    static constexpr int32_t kNoMap = 8;

    struct Display
    {
        bool shown = false;
        float position[2] = {0.0f, 1.0f};
        float size[2] = {0.5f, 0.5f};
    };

    ShadowDebugSettings();
    // Null while the commands are not bound.
    static ShadowDebugSettings* Instance();

    // 0 for "near", 1 for "far", 8 otherwise (exact).
    static int32_t MapIndex(std::string_view name);

    Display GetDisplay(int32_t map) const;
    void SetDisplayShown(int32_t map, bool shown);
    void SetDisplayPosition(int32_t map, float x, float y);
    void SetDisplaySize(int32_t map, float width, float height);
    float GetLightDepth() const { return m_lightDepth; }
    void SetLightDepth(float depth) { m_lightDepth = depth; }
    bool IsFrustumLocked() const { return m_lockFrustum; }
    void SetFrustumLocked(bool locked) { m_lockFrustum = locked; }
    bool IsFrustumInShadow() const { return m_frustumInShadow; }
    void FlipFrustumInShadow() { m_frustumInShadow = !m_frustumInShadow; }
    bool IsGridShown() const { return m_grid; }
    void FlipGrid() { m_grid = !m_grid; }
    uint32_t GetDisplayColour() const { return m_colour; }
    // Each channel clamped to 0..255 and truncated.
    void SetDisplayColour(float r, float g, float b, float a);
    bool GetCaptureObjects(int32_t map) const;
    void SetCaptureObjects(int32_t map, bool on);
    bool GetDebugObjects(int32_t map) const;
    void SetDebugObjects(int32_t map, bool on);
    bool GetCaptureHull(int32_t map) const;
    void SetCaptureHull(int32_t map, bool on);
    bool GetDebugHull(int32_t map) const;
    void SetDebugHull(int32_t map, bool on);

private:
    std::array<Display, kMaps> m_displays;
    float m_lightDepth = 64.0f;
    bool m_frustumInShadow = false;
    bool m_grid = false;
    bool m_lockFrustum = false;
    std::array<bool, kMaps> m_captureObjects{};
    std::array<bool, kMaps> m_debugObjects{};
    std::array<bool, kMaps> m_captureHull{};
    std::array<bool, kMaps> m_debugHull{};
    uint32_t m_colour = 0xFFFFFFFFu;
};

class PostProcessDebugSwitches
{
public:
    // Blur on when "PostProcessing" is above 1; exposure on. Registers a settings callback.
    PostProcessDebugSwitches();
    ~PostProcessDebugSwitches();
    static PostProcessDebugSwitches* Instance();
    bool IsBlurOn() const { return m_blur; }
    bool IsExposureOn() const { return m_exposure; }
    void FlipBlur() { m_blur = !m_blur; }
    void FlipExposure() { m_exposure = !m_exposure; }

private:
    class Callback;
    bool m_blur = false;
    bool m_exposure = true;
    std::unique_ptr<Callback> m_callback;
    int m_callbackId = -1;
};

// The shadow commands ("shadowmap_toggle" ... "shadow_setdebugconvexhull") and the
// post-process commands into a Lua state; the states are made at the first binding and deleted
// at unbinding. "shadowmap_resolution" is clamped like ShadowMapManager::SetResolution.
void BindShadowDebugCommands(lua_State* state);
void UnbindShadowDebugCommands(lua_State* state);
