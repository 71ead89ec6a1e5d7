#pragma once

// The battlefield camera of a match: an orbit camera around a target point on the ground,
// with keyboard and grab panning, an exponential zoom, declination limits, terrain following,
// smooth transitions to new targets, an optional object to follow, clamping to a marker area
// and to the map, and the placement of the audio listener. Its 23 tuning values come from a
// Lua data file ("Data:config/camera.lua") and may be changed while it runs by the camera Lua
// library. A camera controller of ra::CameraManager (priority 100) and a settings observer.
//
// Main thread only: the camera manager's update, the camera key controls and the queued tasks
// of the camera Lua library all run there. Nothing here touches simulation state: the terrain
// and the followed objects are read through the Terrain and FocusSource given.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "engine/math/vector.h"
#include "engine/util/systemconfig.h"
#include "shared/renderanim/cameramanager.h"

class CameraHeightMesh;
class ScenarioCamera;

// What the camera looks at and follows: none, a point, a UI entity or a UI squad (by id).
struct CameraFocus
{
    enum Kind : int32_t
    {
        None = 0,
        Point = 1,
        FixedPoint = 2,
        Entity = 3,
        Squad = 4,
    };
    Kind kind = None;
    Math::Vector3f position;
    uint32_t id = 0;
};

class CameraGameplay : public ra::CameraManager::CameraController, public SystemConfig::Callback
{
public:
    enum TuningId : int32_t
    {
        CGTT_PanSpeed,
        CGTT_GrabPanSpeed,
        CGTT_PanAccelerationTime,
        CGTT_MouseZoomSpeed,
        CGTT_ScrollZoomSpeed,
        CGTT_MaximumZoomSpeed,
        CGTT_ZoomAccelerationTime,
        CGTT_MinimumDeclination,
        CGTT_MaximumDeclination,
        CGTT_DefaultDeclination,
        CGTT_DefaultOrbit,
        CGTT_PositionTransitionSpeed,
        CGTT_MinimumDistance,
        CGTT_MaximumDistance,
        CGTT_DefaultDistance,
        CGTT_DistanceExponent,
        CGTT_DistanceMultiplier,
        CGTT_FieldOfView,
        CGTT_NearClipDistance,
        CGTT_FarClipDistance,
        CGTT_CameraTargetWanderDistance,
        CGTT_MinimumHeightAboveTerrain,
        CGTT_TargetOffsetRatio,
        CGTT_Count
    };
    using Tuning = std::array<float, CGTT_Count>;

    static constexpr const char* kName = "CameraGameplay";
    static constexpr const char* kTuningPath = "Data:config/camera.lua";
    static constexpr uint32_t kPriority = 100;
    static constexpr float kDebugMaximumDistance = 1000.0f;

    // The ground the camera moves over. `height` is the terrain height query; `mesh`, when
    // given, the smoothed camera height field the target rests on (else the terrain).
    struct Terrain
    {
        std::function<float(float x, float z)> height;
        const CameraHeightMesh* mesh = nullptr;
        float mapWidth = 0.0f;
        float mapLength = 0.0f;
    };

    // Where a followed entity or squad is: false when it is gone. `boxHeight` is the height
    // of its (first entity's) bounding box, 0 when it has none.
    class FocusSource
    {
    public:
        virtual ~FocusSource() = default;
        virtual bool Locate(const CameraFocus& focus, Math::Vector3f& position,
                            float& boxHeight) const = 0;
    };

    enum class Clamp
    {
        None,
        Circle,
        Box,
    };
    struct ClampArea
    {
        Clamp kind = Clamp::None;
        Math::Vector2f centre;
        float radius = 0.0f;
        float extents[2] = {0.0f, 0.0f};
        Math::Vector2f axes[2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    };

    static const char* GetTuningName(int32_t id);
    static Tuning GetDefaultTuning();

    // Reads the tuning file (none with an empty path): a file that does not open keeps the
    // defaults with the content message "Could not open camera tuning file %s", a missing
    // variable keeps its default with "Couldn't read camera tuning variable %s". Reads the
    // "TerrainDetail", "CameraPanSpeed" and "CameraPanAcc" settings when the settings store
    // exists, and follows the last two.
    CameraGameplay(const std::string& tuningPath, const ScenarioCamera* scenarioCamera,
                   Terrain terrain, const FocusSource* focusSource = nullptr);
    ~CameraGameplay() override;

    // Controller operations
    bool Update(float seconds, int32_t flag) override;
    void SetTargetPosition(const Math::Vector3f& position, bool immediate, float speed,
                           bool resetView) override;
    // A zero direction is refused.
    void SetEyeAndDirection(const Math::Vector3f& eye, const Math::Vector3f& direction,
                            bool immediate) override;
    bool AllowsCameraShake() const override { return true; }
    void ResetView(bool immediate, float speed) override;
    void Rotate(float orbitDelta, float declinationDelta) override;
    void GrabPan(float dx, float dy) override;
    void ZoomStep(bool zoomIn) override;
    void Zoom(float amount) override;
    void CentreOnPoint(int32_t value, const Math::Vector3f& point) override;

    void SetTarget(bool follow, const CameraFocus& focus, bool immediate, float speed,
                   bool resetView);
    // The ground and the focus source the camera reads from the next update on (a match's own
    // presentation may bring a better ground than the one the camera was made with).
    void SetTerrain(Terrain terrain) { m_terrain = std::move(terrain); }
    void SetFocusSource(const FocusSource* focusSource) { m_focusSource = focusSource; }
    // Stores the value and applies the check of its id; ids out of range are ignored. The zoom
    // curve's exponent (above 1) and multiplier (above 0) keep their previous value when a new
    // one breaks that, traced.
    void SetTuningValue(int32_t id, float value);
    // The active value; 0 for an id out of range.
    float GetTuningValue(int32_t id) const;
    float GetFileTuningValue(int32_t id) const;
    void ResetTuningValue(int32_t id);  // the file value, checked
    void ResetAllTuningValues();        // the file values
    // The check of one id on `tuning`; `previous` is the value before the change.
    static void ValidateTuningValue(Tuning& tuning, int32_t id, float previous);
    void ApplyProjection();

    // Settings
    void OnSettingChanged(Dictionary::Key key, int32_t oldValue, int32_t newValue) override;

    // State
    bool IsInTransition() const { return m_state == 1; }
    const Math::Vector3f& GetTarget() const { return m_target; }
    Math::Vector3f GetEyePosition() const;
    Math::Vector3f GetViewDirection() const;
    const CameraFocus& GetFocus() const { return m_focus; }
    // The focus source knows the squad or entity (a point is always known).
    bool CanLocate(const CameraFocus& focus) const;
    bool IsFollowing() const { return m_follow; }
    void SetFollow(bool follow) { m_follow = follow; }
    float GetOrbit() const { return m_orbit; }
    float GetDeclination() const { return m_declination; }
    float GetDistance() const { return m_distance; }
    float GetZoomDelta() const { return m_zoomDelta; }
    float GetZoomRemaining() const { return m_zoomRemaining; }
    bool IsDebugMode() const { return m_debugMode; }
    void SetDebugMode(bool on) { m_debugMode = on; }
    bool IsDebugDisplay() const { return m_debugDisplay; }
    void SetDebugDisplay(bool on) { m_debugDisplay = on; }
    const ClampArea& GetClamp() const { return m_clamp; }
    void SetClamp(const ClampArea& clamp) { m_clamp = clamp; }
    float GetPanSpeedFactor() const { return m_panSpeedFactor; }
    float GetPanAccelerationFactor() const { return m_panAccelerationFactor; }
    // The debug text of the last update with the debug display on.
    const std::string& GetDebugText() const { return m_debugText; }

    // The zoom curve: the zoom parameter of a distance and back.
    float ZoomParameter(float distance) const;
    float ZoomDistance(float parameter) const;

private:
    void LoadTuning(const std::string& path);
    void ApplyScenarioCamera(const ScenarioCamera& camera);
    void UpdateZoomMotion(float seconds);
    Math::Vector3f PanDisplacement(float seconds) const;
    void NormalUpdate(float seconds);
    void TransitionUpdate(float seconds);
    // The point moved along the direction onto the camera height field (itself when the
    // line does not meet it).
    Math::Vector3f ProjectOntoSurface(const Math::Vector3f& point,
                                      const Math::Vector3f& direction) const;
    Math::Vector3f WanderLimited(const Math::Vector3f& focus) const;
    void ClampTarget();
    float SurfaceHeight(float x, float z) const;
    float TerrainHeight(float x, float z) const;
    bool FocusPosition(Math::Vector3f& position) const;
    bool PlaceListener();
    void Look(const Math::Vector3f& eye);

    Terrain m_terrain;
    const FocusSource* m_focusSource;
    int32_t m_state = 0;
    Math::Vector3f m_target;
    CameraFocus m_focus;
    bool m_follow = false;
    float m_orbit = 0.0f;
    float m_declination = 0.0f;
    float m_distance = 0.0f;
    Math::Vector3f m_storedEye;
    float m_transitionSpeed = 0.0f;
    float m_zoomImpulse = 0.0f;
    float m_zoomRemaining = 0.0f;
    float m_zoomVelocity = 0.0f;
    float m_zoomDelta = 0.0f;
    Math::Vector3f m_grabPan;
    float m_holdTimes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Tuning m_tuning;
    Tuning m_fileTuning;
    bool m_debugMode = false;
    bool m_debugDisplay = false;
    ClampArea m_clamp;
    float m_panSpeedFactor = 1.0f;
    float m_panAccelerationFactor = 1.0f;
    int m_settingsCallback = -1;
    std::string m_debugText;
};
