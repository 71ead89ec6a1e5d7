#pragma once

// The one settings record of the water reflection: its mode, switches, optimisation level with
// its distances and the on-screen display of the reflection texture. Made when the game-engine
// Lua library registers the reflection's eleven functions and destroyed when it unregisters
// them. The mode follows the setting "Reflections" (a settings callback) unless the switch
// "noreflections" keeps it at 2; "nowateroptimizations" starts the optimisation level at 0.
// Main thread.

#include <cstddef>
#include <cstdint>

#include "engine/util/systemconfig.h"
#include "engine/velloc/luabinding.h"

class WaterReflectionSettings final : public SystemConfig::Callback
{
public:
    // Reflection modes of the terrain's reflection manager; the water view draws only in 1.
    static constexpr int32_t kModeRealTime = 1;
    static constexpr int32_t kModeNoTarget = 2;

    // Makes the record (with its settings callback) when there is none; the record either way.
    static WaterReflectionSettings& Create();
    // Unregisters the callback and deletes the record; nothing without one.
    static void Destroy();
    static WaterReflectionSettings* Instance();

    // The eleven "water_reflection_*" functions; each does nothing without the record.
    static const LuaBinding::StaticBound* GetLuaFunctions();
    static size_t GetLuaFunctionCount();

    // The mode for a value of "Reflections": 2 under "noreflections", else the value kept to
    // the modes 0 to 2.
    static int32_t ModeForSetting(int32_t reflections);
    // Takes the mode from a new value of "Reflections" (the callback; the game view's rebuild
    // calls it first so that the new water view sees the new mode).
    void ApplyReflectionsSetting(int32_t reflections);
    // The mode handed to the terrain's manager: 2 for 1 without a render texture.
    int32_t GetEffectiveMode() const;
    // "water_reflection_change_mode": the effective mode + 1, 0 after 2.
    void ChangeMode();
    // "water_reflection_optimisation_level" without a number: + 1, 0 after 2.
    void StepOptimisationLevel();

    // The process-wide wireframe switch of the reflection pass ("VIS_Wireframe").
    static void SetWireframe(bool on);
    static bool IsWireframe();

    // SystemConfig::Callback: "Reflections" changed.
    void OnSettingChanged(Dictionary::Key key, int32_t oldValue, int32_t newValue) override;

    int32_t mode = kModeNoTarget;
    bool enabled = true;  // master switch (cinematics switch it)
    bool debugDisplay = false;
    bool debugUpdate = false;
    float viewDistance = 1000.0f;
    bool targetAvailable = false;              // the last water view made its render texture
    bool display = false;                      // the reflection texture on screen
    float displayPosition[2] = {-0.5f, 1.0f};  // left, top
    float displaySize[2] = {0.5f, 0.5f};       // width, height
    int32_t optimisationLevel = 2;  // 0 none, 1 distance cut, 2 also widened water patches
    float maxObjectDistanceToWater = 10.0f;
    float optimisationFarLimit = 300.0f;
    float distanceScale = 400.0f;
    float minCutDistance = 100.0f;
    bool forceRefreshSkyColour = false;

    // Unregisters the callback (Destroy).
    ~WaterReflectionSettings() override;
    WaterReflectionSettings(const WaterReflectionSettings&) = delete;
    WaterReflectionSettings& operator=(const WaterReflectionSettings&) = delete;

private:
    WaterReflectionSettings();

    int m_callbackId = -1;
};
