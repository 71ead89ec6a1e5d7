/*
 * Steers the gameplay camera around a target on the ground by pan, zoom, orbit and declination.
 * Zoom and grab input is only collected when it arrives; Update spends it, through NormalUpdate
 * while m_state is 0. In m_state 1 TransitionUpdate slides a stored eye towards a new target
 * instead, and rotate, zoom and grab calls are dropped until it arrives. Both paths end in Look,
 * which sets the transform that the sound listener is then placed from. Tuning exists twice:
 * m_fileTuning holds what was loaded, m_tuning the running values, which the resets restore from
 * it.
 */
#include "game/gameengine/ui/cameragameplay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/corvane/collision/cameraheightmesh.h"
#include "engine/debug/content.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/math/basis.h"
#include "engine/murmel/listener.h"
#include "engine/murmel/singleton.h"
#include "engine/platform/window.h"
#include "engine/util/dictionary.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/gameengine/scenariocamera.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kTerrainDetailFactor = 0.9f;

struct TuningEntry
{
    const char* name;
    float value;
};

// The position in the table is the tuning id, so the order has to follow the CGTT_ ids. The names
// are also the keys looked up in the tuning file, and angles are in degrees.
constexpr TuningEntry kTuning[CameraGameplay::CGTT_Count] = {
    {"PanSpeed", 100.0f},
    {"GrabPanSpeed", 50.0f},
    {"PanAccelerationTime", 0.5f},
    {"MouseZoomSpeed", 50.0f},
    {"ScrollZoomSpeed", 15.0f},
    {"MaximumZoomSpeed", 140.0f},
    {"ZoomAccelerationTime", 0.3f},
    {"MinimumDeclination", 10.0f},
    {"MaximumDeclination", 70.0f},
    {"DefaultDeclination", 40.0f},
    {"DefaultOrbit", 225.0f},
    {"PositionTransitionSpeed", 400.0f},
    {"MinimumDistance", 4.0f},
    {"MaximumDistance", 100.0f},
    {"DefaultDistance", 50.0f},
    {"DistanceExponent", 1.6f},
    {"DistanceMultiplier", 0.04f},
    {"FieldOfView", 60.0f},
    {"NearClipDistance", 1.0f},
    {"FarClipDistance", 3600.0f},
    {"CameraTargetWanderDistance", 3.0f},
    {"MinimumHeightAboveTerrain", 2.0f},
    {"TargetOffsetRatio", 0.0f},
};

bool InRange(int32_t id)
{
    return id >= 0 && id < CameraGameplay::CGTT_Count;
}

int32_t ReadSetting(const char* name)
{
    // Lets a camera be built before the configuration exists; the constructor then leaves the pan
    // factors at their initial values.
    if (!SystemConfig::IsInitialized())
    {
        return SystemConfig::kUnset;
    }
    return SystemConfig::Instance().GetSetting(Dictionary::Instance().GetKey(name));
}

float PanSpeedFactor(int32_t value)
{
    // Linear: a setting of 0 gives 0.5 and one of 255 about 1.5.
    return static_cast<float>(value) * 0.003921569f + 0.5f;
}

float PanAccelerationFactor(int32_t value)
{
    // Linear as well: 0 gives 0.2 and 255 about 1.8.
    return static_cast<float>(value) * 0.0062745097f + 0.2f;
}

// Height over width of the window (the camera's base aspect); 4:3 gives 0.75.
float WindowBaseAspect()
{
    const float ratio = Plat::Window::GetAspectRatio();
    // A zero, negative or non-finite ratio falls back to 4:3 instead of being divided by. A 16:9
    // window gives 0.5625.
    return ratio > 0.0f && std::isfinite(ratio) ? 1.0f / ratio : 0.75f;
}
}  // namespace

const char* CameraGameplay::GetTuningName(int32_t id)
{
    return InRange(id) ? kTuning[id].name : "";
}

CameraGameplay::Tuning CameraGameplay::GetDefaultTuning()
{
    Tuning tuning{};
    for (int32_t id = 0; id < CGTT_Count; ++id)
    {
        tuning[static_cast<size_t>(id)] = kTuning[id].value;
    }
    return tuning;
}

CameraGameplay::CameraGameplay(const std::string& tuningPath, const ScenarioCamera* scenarioCamera,
                               Terrain terrain, const FocusSource* focusSource)
    : CameraController(kName, true),
      m_terrain(std::move(terrain)),
      m_focusSource(focusSource),
      m_tuning(GetDefaultTuning()),
      m_fileTuning(GetDefaultTuning())
{
    if (!tuningPath.empty())
    {
        LoadTuning(tuningPath);
    }
    // Has to come after the file, whose declination limits clamp the scenario's angle, and before
    // the copy into m_tuning, so that a reset returns to the scenario's view rather than the
    // file's.
    if (scenarioCamera != nullptr && scenarioCamera->apply)
    {
        ApplyScenarioCamera(*scenarioCamera);
    }
    m_tuning = m_fileTuning;
    if (ReadSetting("TerrainDetail") == 0)
    {
        // Starts the camera a tenth nearer, 45 instead of 50. Only the running copy is changed, so
        // ResetAllTuningValues brings back the full distance.
        m_tuning[CGTT_DefaultDistance] *= kTerrainDetailFactor;
    }
    m_orbit = m_tuning[CGTT_DefaultOrbit] * kDegreesToRadians;
    m_declination = m_tuning[CGTT_DefaultDeclination] * kDegreesToRadians;
    m_distance = m_tuning[CGTT_DefaultDistance];
    m_camera.SetAspect(WindowBaseAspect());
    ApplyProjection();

    // The settings are read once here; later changes arrive through OnSettingChanged.
    if (const int32_t speed = ReadSetting("CameraPanSpeed"); speed != SystemConfig::kUnset)
    {
        m_panSpeedFactor = PanSpeedFactor(speed);
    }
    if (const int32_t acc = ReadSetting("CameraPanAcc"); acc != SystemConfig::kUnset)
    {
        m_panAccelerationFactor = PanAccelerationFactor(acc);
    }
    if (SystemConfig::IsInitialized())
    {
        m_settingsCallback = SystemConfig::Instance().RegisterCallback(
            this, {Dictionary::Instance().GetKey("CameraPanSpeed"),
                   Dictionary::Instance().GetKey("CameraPanAcc")});
    }
}

CameraGameplay::~CameraGameplay()
{
    // The callback was registered with this object, so it has to be taken back before the object
    // goes. That is skipped when nothing was registered or the configuration is already down.
    if (m_settingsCallback > 0 && SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().UnregisterCallback(m_settingsCallback);
    }
}

void CameraGameplay::LoadTuning(const std::string& path)
{
    Velloc state("cameratuning");
    if (!VellocSave::LoadLua(state, path.c_str(), VellocSave::Mode::Data))
    {
        // A file that cannot be loaded is only noted, and the default tuning stays in force.
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Camera, path.c_str(),
                              "Could not open camera tuning file %s", path.c_str());
        return;
    }
    for (int32_t id = 0; id < CGTT_Count; ++id)
    {
        double value = 0.0;
        if (!state.GetNumber(kTuning[id].name, value))
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Camera, path.c_str(),
                                  "Couldn't read camera tuning variable %s", kTuning[id].name);
            // The default of this one value stays and the remaining names are still read.
            continue;
        }
        const float previous = m_fileTuning[static_cast<size_t>(id)];
        m_fileTuning[static_cast<size_t>(id)] = static_cast<float>(value);
        // Values are checked in id order against the table as filled so far. A MinimumDeclination
        // of 75 first lifts the default maximum from 70 to 75; a MaximumDeclination of 60 read
        // next pulls both down to 60.
        ValidateTuningValue(m_fileTuning, id, previous);
    }
}

void CameraGameplay::ApplyScenarioCamera(const ScenarioCamera& camera)
{
    Tuning& t = m_fileTuning;
    // The scenario gives radians while tuning is in degrees, so the angle is converted before it
    // meets the limits.
    const float declination = std::clamp(camera.declination * kRadiansToDegrees,
                                         t[CGTT_MinimumDeclination], t[CGTT_MaximumDeclination]);
    t[CGTT_DefaultDeclination] = declination;
    t[CGTT_DefaultOrbit] = camera.orbit * kRadiansToDegrees;
    // The stored value is the eye's height above the target; the cosine takes the
    // declination in radians (it is clamped to at most 79 degrees, so it is never 0).
    const float height = camera.distance;
    // A height of 30 at 60 degrees gives a distance of 60. The distance limits are not applied
    // here; the maximum takes effect in ZoomDistance.
    t[CGTT_DefaultDistance] = height / std::cos(declination * kDegreesToRadians);
}

// Brings a value just written to the table into its range. When a minimum and a maximum would
// cross, the opposite limit moves rather than the new value, which keeps the pair ordered as
// std::clamp requires.
void CameraGameplay::ValidateTuningValue(Tuning& tuning, int32_t id, float previous)
{
    if (!InRange(id))
    {
        return;
    }
    float& value = tuning[static_cast<size_t>(id)];
    switch (id)
    {
        case CGTT_ZoomAccelerationTime:
            // Written as a comparison so that a NaN becomes 0 as well.
            value = value > 0.0f ? value : 0.0f;
            break;
        case CGTT_MinimumDeclination:
            // At least 1 degree keeps the view off straight down, where it would be parallel to
            // the up vector used in Look.
            value = std::clamp(value, 1.0f, 79.0f);
            tuning[CGTT_MaximumDeclination] = std::max(tuning[CGTT_MaximumDeclination], value);
            break;
        case CGTT_MaximumDeclination:
            value = std::clamp(value, 1.0f, 79.0f);
            tuning[CGTT_MinimumDeclination] = std::min(tuning[CGTT_MinimumDeclination], value);
            break;
        case CGTT_DefaultDeclination:
            value =
                std::clamp(value, tuning[CGTT_MinimumDeclination], tuning[CGTT_MaximumDeclination]);
            break;
        case CGTT_MinimumDistance:
            value = value > 0.0f ? value : 0.0f;
            tuning[CGTT_MaximumDistance] = std::max(tuning[CGTT_MaximumDistance], value);
            break;
        case CGTT_MaximumDistance:
            value = value > 1.0f ? value : 1.0f;
            tuning[CGTT_MinimumDistance] = std::min(tuning[CGTT_MinimumDistance], value);
            break;
        case CGTT_DistanceExponent:
        case CGTT_DistanceMultiplier:
            // The zoom curve divides by ln(exponent) x multiplier: anything else would give
            // infinite or NaN distances.
            if (!(std::isfinite(value) &&
                  (id == CGTT_DistanceExponent ? value > 1.0f : value > 0.0f)))
            {
                dbTracef("CAMERA -- %s %g refused, keeping %g", kTuning[id].name,
                         static_cast<double>(value), static_cast<double>(previous));
                value = previous;
            }
            break;
        case CGTT_FieldOfView:
            // The angle stays well below 180 degrees, where the tangent of its half in
            // ApplyProjection would run to infinity.
            value = std::clamp(value, 1.0f, 120.0f);
            break;
        case CGTT_NearClipDistance:
            // Near gives way to far by 0.01 so that the depth range is never empty: near 5 with
            // far 3 becomes 2.99.
            value = std::max(std::min(value, tuning[CGTT_FarClipDistance] - 0.01f), 0.01f);
            break;
        case CGTT_FarClipDistance:
            value = std::max(std::max(value, tuning[CGTT_NearClipDistance] + 0.01f), 0.01f);
            break;
        default:
            break;
    }
}

void CameraGameplay::SetTuningValue(int32_t id, float value)
{
    if (!InRange(id))
    {
        return;
    }
    // Kept for the zoom curve values, which return to it when the new one is refused.
    const float previous = m_tuning[static_cast<size_t>(id)];
    m_tuning[static_cast<size_t>(id)] = value;
    ValidateTuningValue(m_tuning, id, previous);
}

float CameraGameplay::GetTuningValue(int32_t id) const
{
    return InRange(id) ? m_tuning[static_cast<size_t>(id)] : 0.0f;
}

float CameraGameplay::GetFileTuningValue(int32_t id) const
{
    return InRange(id) ? m_fileTuning[static_cast<size_t>(id)] : 0.0f;
}

void CameraGameplay::ResetTuningValue(int32_t id)
{
    if (InRange(id))
    {
        // Takes the checked route, so resetting one limit can also move its opposite.
        SetTuningValue(id, m_fileTuning[static_cast<size_t>(id)]);
    }
}

void CameraGameplay::ResetAllTuningValues()
{
    // Copied without checks, since values were checked on their way into m_fileTuning.
    m_tuning = m_fileTuning;
}

void CameraGameplay::ApplyProjection()
{
    const float fov = m_tuning[CGTT_FieldOfView] * kDegreesToRadians;
    // The window's base aspect (height over width) is 0.75 at 4:3, where the horizontal
    // field of view is the tuning value itself.
    const float aspect = WindowBaseAspect();
    // Scales the tangent rather than the angle, as the tangent is proportional to the size of the
    // view. With 60 degrees at 16:9 the factor is 0.75 and the result about 46.8 degrees.
    m_camera.SetFOV(2.0f * std::atan(aspect / 0.75f * std::tan(fov / 2.0f)));
    m_camera.SetNearFarDistances(m_tuning[CGTT_NearClipDistance], m_tuning[CGTT_FarClipDistance]);
}

void CameraGameplay::OnSettingChanged(Dictionary::Key key, int32_t, int32_t newValue)
{
    if (newValue == SystemConfig::kUnset)
    {
        // A setting that has been removed leaves the current factor in use.
        return;
    }
    const char* name = Dictionary::Instance().GetString(key);
    if (name == nullptr)
    {
        return;
    }
    if (std::string_view(name) == "CameraPanSpeed")
    {
        m_panSpeedFactor = PanSpeedFactor(newValue);
    }
    else if (std::string_view(name) == "CameraPanAcc")
    {
        m_panAccelerationFactor = PanAccelerationFactor(newValue);
    }
}

// The inverse of ZoomDistance: turns a distance into a position on a logarithmic scale that starts
// at 0 at the minimum distance, because ln 1 is 0. Equal steps on it change the distance by little
// near the ground and by much far out.
float CameraGameplay::ZoomParameter(float distance) const
{
    const float base =
        m_debugMode ? distance + 0.9f : distance - m_tuning[CGTT_MinimumDistance] + 1.0f;
    return std::log(base) /
           (std::log(m_tuning[CGTT_DistanceExponent]) * m_tuning[CGTT_DistanceMultiplier]);
}

float CameraGameplay::ZoomDistance(float parameter) const
{
    // A negative parameter counts as 0, where the power is 1 and the result is the minimum
    // distance, or 0.1 in debug mode.
    const float power = std::pow(m_tuning[CGTT_DistanceExponent],
                                 m_tuning[CGTT_DistanceMultiplier] * std::max(parameter, 0.0f));
    if (m_debugMode)
    {
        return std::min(kDebugMaximumDistance, power - 0.9f);
    }
    return std::min(m_tuning[CGTT_MaximumDistance], power + m_tuning[CGTT_MinimumDistance] - 1.0f);
}

Math::Vector3f CameraGameplay::GetViewDirection() const
{
    const float so = std::sin(m_orbit);
    const float co = std::cos(m_orbit);
    const float sd = std::sin(m_declination);
    const float cd = std::cos(m_declination);
    // A unit vector from the eye to the target. Declination counts from straight down: 0 looks
    // down and 90 degrees is level. At orbit 0 the eye lies on the +x side of the target.
    return Math::Vector3f{-co * sd, -cd, -so * sd};
}

Math::Vector3f CameraGameplay::GetEyePosition() const
{
    if (m_state == 1)
    {
        // During a slide the eye is between two views, so it cannot be worked out from target,
        // angles and distance.
        return m_storedEye;
    }
    // This is the eye before NormalUpdate raises it above the terrain, so it can be lower than the
    // position the camera was given.
    return m_target - GetViewDirection() * m_distance;
}

float CameraGameplay::TerrainHeight(float x, float z) const
{
    return m_terrain.height ? m_terrain.height(x, z) : 0.0f;
}

float CameraGameplay::SurfaceHeight(float x, float z) const
{
    // The target rides on the camera's own height mesh when there is one, while the eye is kept
    // clear of the terrain height.
    return m_terrain.mesh != nullptr ? m_terrain.mesh->GetHeight(x, z) : TerrainHeight(x, z);
}

bool CameraGameplay::Update(float seconds, int32_t)
{
    for (int32_t direction = 0; direction < Pan_Count; ++direction)
    {
        float& held = m_holdTimes[direction];
        // Releasing a key drops its time to zero at once, so that pan direction stops without
        // slowing down.
        held = GetPanFlag(static_cast<PanDirection>(direction)) ? held + seconds : 0.0f;
    }
    // Comes first because NormalUpdate consumes the m_zoomDelta computed here.
    UpdateZoomMotion(seconds);
    if (m_state == 0)
    {
        NormalUpdate(seconds);
    }
    else
    {
        TransitionUpdate(seconds);
    }
    // Repeated each frame so that a resized window or an edited tuning value shows without further
    // calls.
    m_camera.SetAspect(WindowBaseAspect());
    ApplyProjection();
    // Grab input is a distance for this frame alone; left in place it would go on moving the
    // target.
    m_grabPan = Math::Vector3f{};
    if (m_debugDisplay)
    {
        const Math::Vector3f eye = GetEyePosition();
        m_debugText = db::Format("Camera Position (%g, %g, %g)\n", static_cast<double>(eye.x),
                                 static_cast<double>(eye.y), static_cast<double>(eye.z));
        m_debugText += db::Format("Camera Target (%g, %g, %g)\n", static_cast<double>(m_target.x),
                                  static_cast<double>(m_target.y), static_cast<double>(m_target.z));
        m_debugText += db::Format("Camera Orbit %g, Declination %g, Distance %g\n",
                                  static_cast<double>(m_orbit), static_cast<double>(m_declination),
                                  static_cast<double>(m_distance));
        m_debugText += db::Format("Camera FOV Degrees %g\n",
                                  static_cast<double>(m_camera.GetFOV() * kRadiansToDegrees));
    }
    // Comes last, as the listener is placed from the target and transform just set.
    return PlaceListener();
}

// Works out how far to move on the zoom scale in this frame. Steps from ZoomStep speed up towards
// the maximum, while the impulse from Zoom is added whole.
void CameraGameplay::UpdateZoomMotion(float seconds)
{
    // The exact comparison works because the end of a motion assigns zero rather than computing
    // it.
    if (m_zoomRemaining == 0.0f)
    {
        m_zoomDelta = 0.0f;
        m_zoomVelocity = 0.0f;
    }
    else
    {
        const float maximum = m_tuning[CGTT_MaximumZoomSpeed];
        const float accelerationTime = m_tuning[CGTT_ZoomAccelerationTime];
        const float sign = m_zoomRemaining > 0.0f ? 1.0f : -1.0f;
        // A zero acceleration time reaches full speed at once.
        const float step = accelerationTime > 0.0f ? maximum / accelerationTime * seconds : maximum;
        m_zoomVelocity = std::clamp(m_zoomVelocity + sign * step, -maximum, maximum);
        // With speed 140, acceleration time 0.3 and a frame of 0.05 s, the first step reaches a
        // velocity of 23.3 and moves 1.17; of 15 requested, 13.83 remain.
        m_zoomDelta = m_zoomVelocity * seconds;
        const float left = m_zoomRemaining - m_zoomDelta;
        // A change of sign means this step would overshoot, so only the rest is spent and the
        // motion ends exactly on the requested amount.
        if ((left > 0.0f) != (m_zoomRemaining > 0.0f) || left == 0.0f)
        {
            m_zoomDelta = m_zoomRemaining;
            m_zoomRemaining = 0.0f;
            m_zoomVelocity = 0.0f;
        }
        else
        {
            m_zoomRemaining = left;
        }
    }
    m_zoomDelta += m_zoomImpulse;
    m_zoomImpulse = 0.0f;
}

Math::Vector3f CameraGameplay::PanDisplacement(float seconds) const
{
    const float speed = m_panSpeedFactor * m_tuning[CGTT_PanSpeed] * seconds;
    const float accelerationTime = m_tuning[CGTT_PanAccelerationTime];
    // Each direction ramps from 0 to 1 with the time its key is held. With an acceleration time of
    // 0.5 and a factor of 1, a key held for 0.25 s pans at half speed.
    float factors[Pan_Count];
    for (int32_t direction = 0; direction < Pan_Count; ++direction)
    {
        const bool held = GetPanFlag(static_cast<PanDirection>(direction));
        // Without an acceleration time a held key pans at full speed and a free one not at
        // all (rather than all four directions cancelling out).
        factors[direction] =
            accelerationTime > 0.0f
                ? std::clamp(m_panAccelerationFactor / accelerationTime * m_holdTimes[direction],
                             0.0f, 1.0f)
                : (held ? 1.0f : 0.0f);
    }
    const float so = std::sin(m_orbit);
    const float co = std::cos(m_orbit);
    // Up follows the view direction flattened onto the ground, so panning matches the screen at
    // any orbit. Opposite keys held equally long cancel out.
    const Math::Vector3f move = Math::Vector3f{-co, 0.0f, -so} * factors[Pan_Up] +
                                Math::Vector3f{co, 0.0f, so} * factors[Pan_Down] +
                                Math::Vector3f{so, 0.0f, -co} * factors[Pan_Left] +
                                Math::Vector3f{-so, 0.0f, co} * factors[Pan_Right];
    // The grab part is already a distance and is therefore not scaled by the frame time.
    return move * speed + m_grabPan;
}

bool CameraGameplay::CanLocate(const CameraFocus& focus) const
{
    Math::Vector3f position;
    float height = 0.0f;
    return m_focusSource != nullptr && m_focusSource->Locate(focus, position, height);
}

bool CameraGameplay::FocusPosition(Math::Vector3f& position) const
{
    switch (m_focus.kind)
    {
        case CameraFocus::Point:
        case CameraFocus::FixedPoint:
            position = m_focus.position;
            return true;
        case CameraFocus::Entity:
        case CameraFocus::Squad:
        {
            float height = 0.0f;
            return m_focusSource != nullptr && m_focusSource->Locate(m_focus, position, height);
        }
        default:
            // The position is left untouched here; TransitionUpdate relies on that and keeps the
            // m_target it passed in.
            return false;
    }
}

// Runs one frame of direct control. The order matters: pan, zoom, focus, limits, lift, and last
// the eye, which depends on all of them.
void CameraGameplay::NormalUpdate(float seconds)
{
    const Math::Vector3f pan = PanDisplacement(seconds);
    m_target = m_target + pan;
    if (Math::LengthSq(pan) > 0.0f)
    {
        // Panning lets go of the focus; otherwise the focus step below would put the target
        // straight back.
        m_focus = CameraFocus{};
    }

    // A positive delta zooms in. With the default tuning a full scroll step of 15 divides distance
    // - 3 by about 1.326, so 50 becomes about 38.5.
    const float p = ZoomParameter(m_distance) - m_zoomDelta;
    m_distance = ZoomDistance(p);
    const float top = m_debugMode ? ZoomParameter(kDebugMaximumDistance)
                                  : ZoomParameter(m_tuning[CGTT_MaximumDistance]);
    // At either end of the range the remaining motion is dropped, so the camera answers at once
    // when the user zooms the other way.
    if (p < 0.0f || p > top)
    {
        m_zoomImpulse = 0.0f;
        m_zoomRemaining = 0.0f;
        m_zoomVelocity = 0.0f;
    }

    float lift = 0.0f;
    Math::Vector3f focusAt;
    if (m_follow && (m_focus.kind == CameraFocus::Entity || m_focus.kind == CameraFocus::Squad))
    {
        float boxHeight = 0.0f;
        if (m_focusSource == nullptr || !m_focusSource->Locate(m_focus, focusAt, boxHeight))
        {
            // A followed entity or squad that can no longer be located is given up, and the camera
            // stays where it is.
            m_focus = CameraFocus{};
        }
        else
        {
            lift = boxHeight * m_tuning[CGTT_TargetOffsetRatio];
        }
    }
    if (m_focus.kind != CameraFocus::None && FocusPosition(focusAt))
    {
        m_target = WanderLimited(focusAt);
    }
    ClampTarget();
    // Added after ClampTarget, which sets the height from the surface and would erase it. For the
    // same reason the lift does not build up from frame to frame.
    m_target.y += lift;

    Math::Vector3f eye = m_target - GetViewDirection() * m_distance;
    if (m_debugMode)
    {
        m_target.y = TerrainHeight(m_target.x, m_target.z) + lift;
        eye = m_target - GetViewDirection() * m_distance;
    }
    else
    {
        const float m = m_tuning[CGTT_MinimumHeightAboveTerrain];
        // Four corners around the eye and the point below it, so that a slope beside the camera
        // lifts it as well. Only the height of the eye changes; it still looks at the same target.
        const float probes[5][2] = {{-m, -m}, {-m, m}, {m, -m}, {m, m}, {0.0f, 0.0f}};
        for (const auto& probe : probes)
        {
            eye.y = std::max(eye.y, TerrainHeight(eye.x + probe[0], eye.z + probe[1]) + m);
        }
    }
    Look(eye);
}

void CameraGameplay::TransitionUpdate(float seconds)
{
    // The current target stands in when there is no focus position. The focus is looked up again
    // in every frame, so a slide follows something that moves.
    Math::Vector3f focusAt = m_target;
    FocusPosition(focusAt);
    const Math::Vector3f t = WanderLimited(focusAt);
    const Math::Vector3f desired = t - GetViewDirection() * m_distance;
    const float speed =
        m_transitionSpeed > 0.0f ? m_transitionSpeed : m_tuning[CGTT_PositionTransitionSpeed];
    const float d = Math::Length(desired - m_storedEye);
    // A distance of zero goes to the arrival branch and is never divided by.
    if (d > 0.0f && d > speed * seconds)
    {
        // The share of the way covered in this frame: speed 400 for 0.05 s is 20 units, so 0.2 of
        // a distance of 100. Eye and target move by the same share and arrive together.
        const float u = speed * seconds / d;
        m_storedEye = m_storedEye + (desired - m_storedEye) * u;
        m_target = m_target + (t - m_target) * u;
    }
    else
    {
        m_storedEye = desired;
        m_target = t;
        m_state = 0;
        // Cleared so that this speed applies to one slide only; 0 selects the tuning value.
        m_transitionSpeed = 0.0f;
    }
    Look(m_storedEye);
}

void CameraGameplay::Look(const Math::Vector3f& eye)
{
    m_camera.SetTransform(Math::Matrix4LookAt(m_target, eye, Math::Vector3f{0.0f, 1.0f, 0.0f}));
    m_camera.UpdateFromTransform();
}

Math::Vector3f CameraGameplay::ProjectOntoSurface(const Math::Vector3f& point,
                                                  const Math::Vector3f& direction) const
{
    if (m_terrain.mesh == nullptr)
    {
        return point;
    }
    // The line through the point, far enough either way to cross the surface wherever the
    // camera can be.
    const Math::Vector3f unit = direction * (1.0f / std::max(Math::Length(direction), 1e-6f));
    const Math::AABBf& bounds = m_terrain.mesh->GetBounds();
    // Counted in world units, which is why the direction is brought to unit length first.
    const float reach = 2.0f * m_distance + (bounds.maximum.y - bounds.minimum.y) +
                        std::abs(point.y - bounds.minimum.y) + 1.0f;
    Math::Vector3f crossing;
    if (m_terrain.mesh->IntersectSegment(point - unit * reach, point + unit * reach, crossing))
    {
        return crossing;
    }
    return point;
}

Math::Vector3f CameraGameplay::WanderLimited(const Math::Vector3f& focus) const
{
    if (m_terrain.mesh == nullptr)
    {
        return focus;
    }
    // Moving along the view direction keeps the focus at the same place on the screen while the
    // target comes down to the surface.
    Math::Vector3f projected = ProjectOntoSurface(focus, GetViewDirection());
    const float dx = projected.x - focus.x;
    const float dz = projected.z - focus.z;
    const float horizontal = std::sqrt(dx * dx + dz * dz);
    const float wander = m_tuning[CGTT_CameraTargetWanderDistance];
    // A shallow view can put the crossing far from the focus, so the shift is shortened and keeps
    // its direction: dx 6 and dz 8 with a limit of 3 become 1.8 and 2.4. The height is then read
    // again, as the point has left the crossing.
    if (horizontal > wander && horizontal > 0.0f)
    {
        projected.x = focus.x + wander * dx / horizontal;
        projected.z = focus.z + wander * dz / horizontal;
        projected.y = m_terrain.mesh->GetHeight(projected.x, projected.z);
    }
    return projected;
}

void CameraGameplay::ClampTarget()
{
    if (m_state != 0)
    {
        return;
    }
    // The clamp area comes first and the map edge second, so the map edge wins where they
    // disagree. In the two-dimensional centre, y stands for the world's z.
    if (m_clamp.kind == Clamp::Box)
    {
        const Math::Vector2f offset{m_target.x - m_clamp.centre.x, m_target.z - m_clamp.centre.y};
        Math::Vector2f clamped = m_clamp.centre;
        for (int axis = 0; axis < 2; ++axis)
        {
            const Math::Vector2f& a = m_clamp.axes[axis];
            // Measures the offset along each box axis, limits it and rebuilds the point from the
            // results. This needs axes of unit length at right angles to each other.
            const float along = std::clamp(offset.x * a.x + offset.y * a.y, -m_clamp.extents[axis],
                                           m_clamp.extents[axis]);
            clamped = clamped + a * along;
        }
        m_target.x = clamped.x;
        m_target.z = clamped.y;
    }
    else if (m_clamp.kind == Clamp::Circle)
    {
        const float dx = m_target.x - m_clamp.centre.x;
        const float dz = m_target.z - m_clamp.centre.y;
        const float reach = std::sqrt(dx * dx + dz * dz);
        if (reach > m_clamp.radius && reach > 0.0f)
        {
            m_target.x = m_clamp.centre.x + dx / reach * m_clamp.radius;
            m_target.z = m_clamp.centre.y + dz / reach * m_clamp.radius;
        }
    }
    const float halfWidth = m_terrain.mapWidth / 2.0f;
    const float halfLength = m_terrain.mapLength / 2.0f;
    // The map is centred on the origin: a width of 512 allows -256 to 256.
    m_target.x = std::clamp(m_target.x, -halfWidth, halfWidth);
    m_target.z = std::clamp(m_target.z, -halfLength, halfLength);
    // Read last, because the height has to belong to the limited x and z.
    m_target.y = SurfaceHeight(m_target.x, m_target.z);
}

void CameraGameplay::SetTarget(bool follow, const CameraFocus& focus, bool immediate, float speed,
                               bool resetView)
{
    m_follow = follow;
    m_focus = focus;
    if (immediate)
    {
        m_state = 0;
    }
    else
    {
        // Taken before m_state becomes 1 and before the view is reset, since GetEyePosition
        // depends on both. When a slide is already running it returns that slide's eye, so a new
        // target continues from there without a jump.
        m_storedEye = GetEyePosition();
        m_transitionSpeed = speed;
        m_state = 1;
    }
    if (resetView)
    {
        m_orbit = m_tuning[CGTT_DefaultOrbit] * kDegreesToRadians;
        m_declination = m_tuning[CGTT_DefaultDeclination] * kDegreesToRadians;
        m_distance = m_tuning[CGTT_DefaultDistance];
    }
    if (immediate)
    {
        // A step of zero seconds applies the new focus and view now instead of at the next Update,
        // so it has to follow the reset above.
        NormalUpdate(0.0f);
    }
}

void CameraGameplay::SetTargetPosition(const Math::Vector3f& position, bool immediate, float speed,
                                       bool resetView)
{
    Math::Vector3f at = position;
    // Inside the map the given height is replaced by the terrain's; on the edge or beyond it the
    // caller's height is kept.
    if (std::abs(at.x) < m_terrain.mapWidth / 2.0f && std::abs(at.z) < m_terrain.mapLength / 2.0f)
    {
        at.y = TerrainHeight(at.x, at.z);
    }
    SetTarget(false, CameraFocus{CameraFocus::Point, at, 0}, immediate, speed, resetView);
}

void CameraGameplay::SetEyeAndDirection(const Math::Vector3f& eye, const Math::Vector3f& direction,
                                        bool immediate)
{
    const float length = Math::Length(direction);
    // Written with a negation so that a NaN length is refused too.
    if (!(length > 0.0f) || !std::isfinite(length))
    {
        dbTracef("CAMERA -- SetEyeAndDirection refused: no direction");
        return;
    }
    const Math::Vector3f unit = direction * (1.0f / length);
    // The first guess lies at the current distance along the direction and is then moved along the
    // same line to the surface, so the direction is kept and only the distance changes.
    const Math::Vector3f target = ProjectOntoSurface(eye + unit * m_distance, unit);
    m_distance = Math::Length(target - eye);
    m_storedEye = target - unit * m_distance;
    // Undoes GetViewDirection, whose x and z are the negated cosine and sine of the orbit times
    // sin(declination), and whose y is -cos(declination). The clamp keeps rounding errors out of
    // acos.
    m_orbit = std::atan2(-unit.z, -unit.x);
    m_declination = std::acos(std::clamp(-unit.y, -1.0f, 1.0f));
    SetTarget(false, CameraFocus{CameraFocus::Point, target, 0}, immediate, 0.0f, false);
    m_grabPan = Math::Vector3f{};
}

void CameraGameplay::ResetView(bool immediate, float speed)
{
    if (m_state != 0)
    {
        return;
    }
    CameraFocus focus = m_focus;
    if (focus.kind != CameraFocus::FixedPoint && focus.kind != CameraFocus::Entity &&
        focus.kind != CameraFocus::Squad)
    {
        // Without an object or fixed point to hold, the view resets around the spot it looks at
        // now, so the target does not jump.
        focus = CameraFocus{CameraFocus::Point, m_target, 0};
    }
    SetTarget(false, focus, immediate, speed, true);
}

void CameraGameplay::Rotate(float orbitDelta, float declinationDelta)
{
    if (m_state != 0)
    {
        return;
    }
    // The orbit may grow past a full turn, since sine and cosine repeat.
    m_orbit += orbitDelta;
    m_declination += declinationDelta;
    if (!m_debugMode)
    {
        m_declination =
            std::clamp(m_declination, m_tuning[CGTT_MinimumDeclination] * kDegreesToRadians,
                       m_tuning[CGTT_MaximumDeclination] * kDegreesToRadians);
    }
}

void CameraGameplay::GrabPan(float dx, float dy)
{
    if (m_state != 0)
    {
        return;
    }
    const float so = std::sin(m_orbit);
    const float co = std::cos(m_orbit);
    // Uses the same ground axes as panning right and down, and adds up over several calls until
    // Update clears the sum.
    m_grabPan =
        m_grabPan + (Math::Vector3f{-so, 0.0f, co} * dx + Math::Vector3f{co, 0.0f, so} * dy) *
                        m_tuning[CGTT_GrabPanSpeed];
}

void CameraGameplay::ZoomStep(bool zoomIn)
{
    if (m_state != 0)
    {
        return;
    }
    // Steps add up and opposite ones cancel: two steps in and one out leave one step in.
    m_zoomRemaining += zoomIn ? m_tuning[CGTT_ScrollZoomSpeed] : -m_tuning[CGTT_ScrollZoomSpeed];
}

void CameraGameplay::Zoom(float amount)
{
    if (m_state != 0)
    {
        return;
    }
    // Spent whole in the next Update, without the acceleration that ZoomStep goes through.
    m_zoomImpulse += m_tuning[CGTT_MouseZoomSpeed] * amount;
}

void CameraGameplay::CentreOnPoint(int32_t, const Math::Vector3f& point)
{
    if (m_state != 0 || std::abs(2.0f * point.x) > m_terrain.mapWidth ||
        std::abs(2.0f * point.z) > m_terrain.mapLength || m_terrain.mesh == nullptr)
    {
        return;
    }
    const Math::Vector3f reach = GetViewDirection() * (2.0f * m_distance);
    Math::Vector3f crossing;
    // Looks for the surface up to twice the camera distance to either side of the point along the
    // view; when nothing is hit the camera keeps its target.
    if (m_terrain.mesh->IntersectSegment(point - reach, point + reach, crossing))
    {
        SetTargetPosition(crossing, false, 0.0f, false);
    }
}

bool CameraGameplay::PlaceListener()
{
    // Without a listener there is nothing to place, and Update passes this false on to its caller.
    if (!murmel::Singleton<murmel::Listener>::valid())
    {
        return false;
    }
    murmel::Listener& listener = murmel::Singleton<murmel::Listener>::instance();
    const Math::Matrix4f& transform = m_camera.GetTransform();
    const Math::Vector3f p = m_camera.GetPosition();
    const Math::Vector3f f = transform.Row3(2);
    const Math::Vector3f u = transform.Row3(1);
    const auto v = [](const Math::Vector3f& a) { return murmel::Vector3{a.x, a.y, a.z}; };
    listener.beginUpdate();
    // With eye and target in the same place the listener simply takes the camera's position and
    // axes.
    if (Math::LengthSq(m_target - p) <= 1e-6f)
    {
        listener.setPosition(v(p), v(f), v(u));
    }
    else
    {
        Math::Vector3f ground{f.x, 0.0f, f.z};
        const float length = Math::Length(ground);
        // A view straight down has no direction on the ground, so +z is used rather than dividing
        // by zero.
        ground = length > 0.0f ? ground * (1.0f / length) : Math::Vector3f{0.0f, 0.0f, 1.0f};
        // The listener stands above the target at the camera's height and faces level, so sounds
        // are placed around what the player looks at; the camera itself is given as the reference
        // position.
        listener.setPosition(murmel::Vector3{m_target.x, p.y, m_target.z}, v(ground),
                             murmel::Vector3{0.0f, 1.0f, 0.0f});
    }
    listener.setReferencePosition(v(p));
    listener.endUpdate();
    return true;
}
