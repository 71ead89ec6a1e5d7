// The gameplay camera: tuning, zoom, panning, following, clamps, terrain lift, transitions and
// the audio listener.
#include "game/gameengine/ui/cameragameplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/corvane/collision/cameraheightmesh.h"
#include "engine/corvane/terrainfixture.h"
#include "engine/murmel/listener.h"
#include "engine/murmel/singleton.h"
#include "engine/platform/window.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/gameengine/scenariocamera.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
using Camera = CameraGameplay;

// A 129 x 129 terrain with spacing 1 (x and z from -64 to 64), flat at `level` or a bumpy
// heightmap.
struct World
{
    explicit World(float level = 0.0f, bool bumpy = false)
        : field(corvanetest::MakeTerrain(
              129, 129,
              [level, bumpy](uint32_t c, uint32_t r)
              {
                  return bumpy ? 6.0f * std::sin(0.37f * static_cast<float>(c)) *
                                         std::cos(0.23f * static_cast<float>(r)) +
                                     6.0f
                               : level;
              }))
    {
        mesh.Build(*field, nullptr, 8.0f, 0.0f);
    }
    Camera::Terrain Terrain() const
    {
        return Camera::Terrain{[this](float x, float z) { return field->GetHeight(x, z); }, &mesh,
                               128.0f, 128.0f};
    }
    std::unique_ptr<Dirt::Terrain> field;
    CameraHeightMesh mesh;
};

class FakeFocus : public Camera::FocusSource
{
public:
    bool Locate(const CameraFocus& focus, Math::Vector3f& position, float& boxHeight) const override
    {
        if (!present || focus.id != 7)
        {
            return false;
        }
        position = at;
        boxHeight = 2.0f;
        return true;
    }
    bool present = true;
    Math::Vector3f at{10.0f, 0.0f, -5.0f};
};

// Rules of the tuning values, applied when a value is set.
TEST(CameraGameplayTest, TuningChecks)
{
    World world;
    struct Case
    {
        int32_t id;
        float value;
        float expected;
        int32_t otherId;  // -1: none
        float other;
    };
    const Case cases[] = {
        {Camera::CGTT_MinimumDeclination, 85.0f, 79.0f, Camera::CGTT_MaximumDeclination, 79.0f},
        {Camera::CGTT_MaximumDeclination, 0.0f, 1.0f, Camera::CGTT_MinimumDeclination, 1.0f},
        {Camera::CGTT_DefaultDeclination, 5.0f, 10.0f, -1, 0.0f},
        {Camera::CGTT_FieldOfView, 0.0f, 1.0f, -1, 0.0f},
        {Camera::CGTT_FieldOfView, 200.0f, 120.0f, -1, 0.0f},
        {Camera::CGTT_ZoomAccelerationTime, -2.0f, 0.0f, -1, 0.0f},
        {Camera::CGTT_MinimumDistance, 150.0f, 150.0f, Camera::CGTT_MaximumDistance, 150.0f},
        {Camera::CGTT_MaximumDistance, 0.5f, 1.0f, Camera::CGTT_MinimumDistance, 1.0f},
        {Camera::CGTT_NearClipDistance, 5000.0f, 3599.99f, -1, 0.0f},
        {Camera::CGTT_FarClipDistance, 0.0f, 1.01f, -1, 0.0f},
        // The zoom curve's exponent and multiplier keep their previous values.
        {Camera::CGTT_DistanceExponent, 1.0f, 1.6f, -1, 0.0f},
        {Camera::CGTT_DistanceExponent, -3.0f, 1.6f, -1, 0.0f},
        {Camera::CGTT_DistanceExponent, 2.5f, 2.5f, -1, 0.0f},
        {Camera::CGTT_DistanceMultiplier, 0.0f, 0.04f, -1, 0.0f},
        {Camera::CGTT_DistanceMultiplier, NAN, 0.04f, -1, 0.0f},
        {Camera::CGTT_PanSpeed, -7.0f, -7.0f, -1, 0.0f},
    };
    for (const Case& c : cases)
    {
        Camera camera("", nullptr, world.Terrain());
        camera.SetTuningValue(c.id, c.value);
        EXPECT_FLOAT_EQ(camera.GetTuningValue(c.id), c.expected) << Camera::GetTuningName(c.id);
        if (c.otherId >= 0)
        {
            EXPECT_FLOAT_EQ(camera.GetTuningValue(c.otherId), c.other)
                << Camera::GetTuningName(c.id);
        }
        EXPECT_TRUE(std::isfinite(camera.ZoomDistance(camera.ZoomParameter(30.0f))));
    }
    Camera camera("", nullptr, world.Terrain());
    camera.SetTuningValue(-1, 5.0f);  // ignored
    camera.SetTuningValue(23, 5.0f);
    EXPECT_EQ(camera.GetTuningValue(-1), 0.0f);
    EXPECT_EQ(camera.GetTuningValue(23), 0.0f);
    EXPECT_EQ(Camera::GetTuningName(22), std::string("TargetOffsetRatio"));
}

// The tuning file's values are checked; missing variables and a file that does not open or
// does not run keep the defaults, each traced once.
TEST(CameraGameplayTest, TuningFile)
{
    World world;
    testsupport::TempFolder folder;
    const std::string good =
        folder.Write("camera.lua",
                     "PanSpeed = 80\nMinimumDeclination = 85\nFieldOfView = 0\n"
                     "DefaultDistance = 40\nDistanceExponent = 0.5\n");
    {
        testsupport::TraceCapture traces("Couldn't read camera tuning variable");
        Camera camera(good, nullptr, world.Terrain());
        EXPECT_EQ(camera.GetTuningValue(Camera::CGTT_PanSpeed), 80.0f);
        EXPECT_EQ(camera.GetTuningValue(Camera::CGTT_MinimumDeclination), 79.0f);
        EXPECT_EQ(camera.GetTuningValue(Camera::CGTT_MaximumDeclination), 79.0f);
        EXPECT_EQ(camera.GetTuningValue(Camera::CGTT_FieldOfView), 1.0f);
        EXPECT_EQ(camera.GetTuningValue(Camera::CGTT_DistanceExponent), 1.6f);
        EXPECT_EQ(camera.GetDistance(), 40.0f);
        EXPECT_EQ(traces.Count(), 18u);
        EXPECT_EQ(traces.Count("MaximumZoomSpeed"), 1u);
    }
    for (const std::string& bad :
         {folder.Write("broken.lua", "PanSpeed = = 3"), folder.Write("evil.lua", "os.exit(1)"),
          folder.File("missing.lua")})
    {
        testsupport::TraceCapture traces("Could not open camera tuning file");
        Camera camera(bad, nullptr, world.Terrain());
        EXPECT_EQ(traces.Count(), 1u) << bad;
        EXPECT_EQ(camera.GetTuningValue(Camera::CGTT_PanSpeed), 100.0f);
        EXPECT_EQ(camera.GetDistance(), 50.0f);
    }
}

// "TerrainDetail" 0 starts at 90 percent of the default distance; a reset restores the file
// value. The scenario's start camera gives the default view (the distance from the eye's
// height over the cosine of the declination).
TEST(CameraGameplayTest, StartViewFromSettingsAndScenario)
{
    World world;
    SystemConfig::Initialize();
    SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("TerrainDetail"), 0);
    SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("CameraPanSpeed"), 255);
    {
        Camera camera("", nullptr, world.Terrain());
        EXPECT_FLOAT_EQ(camera.GetTuningValue(Camera::CGTT_DefaultDistance), 45.0f);
        EXPECT_FLOAT_EQ(camera.GetDistance(), 45.0f);
        EXPECT_FLOAT_EQ(camera.GetFileTuningValue(Camera::CGTT_DefaultDistance), 50.0f);
        camera.ResetTuningValue(Camera::CGTT_DefaultDistance);
        EXPECT_FLOAT_EQ(camera.GetTuningValue(Camera::CGTT_DefaultDistance), 50.0f);
        EXPECT_NEAR(camera.GetPanSpeedFactor(), 1.5f, 1e-5f);
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("CameraPanAcc"), 0);
        EXPECT_NEAR(camera.GetPanAccelerationFactor(), 0.2f, 1e-6f);
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("CameraPanAcc"), -1);
        EXPECT_NEAR(camera.GetPanAccelerationFactor(), 0.2f, 1e-6f);  // -1 is ignored
    }
    SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("CameraPanAcc"), 255);
    SystemConfig::Shutdown();

    ScenarioCamera start;
    start.apply = true;
    start.distance = 30.0f;       // the eye's height above the target
    start.declination = 0.5236f;  // 30 degrees
    start.orbit = 1.5708f;
    Camera camera("", &start, world.Terrain());
    EXPECT_NEAR(camera.GetTuningValue(Camera::CGTT_DefaultDeclination), 30.0f, 1e-3f);
    EXPECT_NEAR(camera.GetTuningValue(Camera::CGTT_DefaultOrbit), 90.0f, 1e-3f);
    EXPECT_NEAR(camera.GetDistance(), 30.0f / std::cos(0.5236f), 1e-3f);
    start.declination = 1.5f;  // 86 degrees: clamped into the declination limits (70)
    Camera clamped("", &start, world.Terrain());
    EXPECT_NEAR(clamped.GetTuningValue(Camera::CGTT_DefaultDeclination), 70.0f, 1e-4f);
}

// Three scroll steps in consume 45 zoom units, accelerating, never more; zooming past the
// bounds stops at them and ends the motion.
TEST(CameraGameplayTest, ZoomStepsAndBounds)
{
    World world;
    Camera camera("", nullptr, world.Terrain());
    camera.Update(0.0f, 0);
    const float start = camera.ZoomParameter(camera.GetDistance());
    for (int step = 0; step < 3; ++step)
    {
        camera.ZoomStep(true);
    }
    float consumed = 0.0f;
    float previousDelta = 0.0f;
    for (int frame = 0; frame < 100 && camera.GetZoomRemaining() != 0.0f; ++frame)
    {
        camera.Update(1.0f / 30.0f, 0);
        EXPECT_LE(camera.GetZoomDelta(), 140.0f / 30.0f + 1e-4f);
        if (frame < 3)
        {
            EXPECT_GT(camera.GetZoomDelta(), previousDelta);  // accelerating
        }
        previousDelta = camera.GetZoomDelta();
        consumed += camera.GetZoomDelta();
    }
    EXPECT_FLOAT_EQ(consumed, 45.0f);
    EXPECT_NEAR(camera.ZoomParameter(camera.GetDistance()), start - 45.0f, 1e-3f);
    camera.Update(1.0f / 30.0f, 0);
    EXPECT_EQ(camera.GetZoomDelta(), 0.0f);

    camera.Zoom(100.0f);  // far past the minimum
    camera.Update(0.1f, 0);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 4.0f);
    camera.ZoomStep(false);
    camera.Zoom(-100.0f);  // far past the maximum: the step's motion stops too
    camera.Update(0.1f, 0);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 100.0f);
    EXPECT_EQ(camera.GetZoomRemaining(), 0.0f);
}

// Keyboard panning moves the target along the ground and drops the focus; a zero
// acceleration time pans at full speed in the held direction only.
TEST(CameraGameplayTest, PanningClearsTheFocus)
{
    World world;
    for (const float acceleration : {0.5f, 0.0f, -1.0f})
    {
        FakeFocus focus;
        Camera camera("", nullptr, world.Terrain(), &focus);
        camera.SetTuningValue(Camera::CGTT_PanAccelerationTime, acceleration);
        camera.SetTuningValue(Camera::CGTT_DefaultOrbit, 0.0f);
        camera.SetTarget(true, CameraFocus{CameraFocus::Squad, {}, 7}, true, 0.0f, true);
        EXPECT_NEAR(camera.GetTarget().x, 10.0f, 0.01f);
        EXPECT_TRUE(camera.IsFollowing());
        camera.SetPanFlag(Camera::Pan_Up, true);
        camera.Update(0.1f, 0);
        EXPECT_EQ(camera.GetFocus().kind, CameraFocus::None) << acceleration;
        const float moved = 10.0f - camera.GetTarget().x;  // up at orbit 0 runs along -x
        if (acceleration > 0.0f)
        {
            EXPECT_NEAR(moved, 100.0f * 0.1f * (1.0f / 0.5f * 0.1f), 1e-3f);
        }
        else
        {
            EXPECT_NEAR(moved, 10.0f, 1e-3f) << acceleration;
        }
        EXPECT_NEAR(camera.GetTarget().z, -5.0f, 1e-3f);
    }
}

// A followed object that is gone drops the focus and the target stays; a circle clamp and the
// map edge pull the target back.
TEST(CameraGameplayTest, FollowingAndClamps)
{
    World world(3.0f);
    FakeFocus focus;
    Camera camera("", nullptr, world.Terrain(), &focus);
    camera.SetTuningValue(Camera::CGTT_TargetOffsetRatio, 0.5f);
    camera.SetTarget(true, CameraFocus{CameraFocus::Entity, {}, 7}, true, 0.0f, false);
    EXPECT_FLOAT_EQ(camera.GetTarget().y, 3.0f + 1.0f);  // half the box height above the mesh
    // The followed point (on the ground at height 0) is seen along the view on the mesh, at
    // most the wander distance away.
    const Math::Vector3f followed = camera.GetTarget();
    EXPECT_LE(std::hypot(followed.x - 10.0f, followed.z + 5.0f), 3.0f + 1e-4f);
    EXPECT_GT(std::hypot(followed.x - 10.0f, followed.z + 5.0f), 1.0f);
    focus.present = false;
    camera.Update(0.1f, 0);
    EXPECT_EQ(camera.GetFocus().kind, CameraFocus::None);
    EXPECT_FLOAT_EQ(camera.GetTarget().x, followed.x);
    EXPECT_FLOAT_EQ(camera.GetTarget().z, followed.z);

    Camera::ClampArea circle;
    circle.kind = Camera::Clamp::Circle;
    circle.centre = {2.0f, 2.0f};
    circle.radius = 10.0f;
    camera.SetClamp(circle);
    camera.SetTargetPosition({2.0f + 9.0f, 0.0f, 2.0f + 12.0f}, true, 0.0f, false);  // 15 away
    EXPECT_NEAR(std::hypot(camera.GetTarget().x - 2.0f, camera.GetTarget().z - 2.0f), 10.0f, 1e-4f);
    EXPECT_NEAR(camera.GetTarget().x, 2.0f + 6.0f, 1e-4f);

    Camera::ClampArea box;
    box.kind = Camera::Clamp::Box;
    box.centre = {0.0f, 0.0f};
    box.extents[0] = 4.0f;
    box.extents[1] = 2.0f;
    box.axes[0] = {0.0f, 1.0f};  // turned a quarter
    box.axes[1] = {-1.0f, 0.0f};
    camera.SetClamp(box);
    camera.SetTargetPosition({20.0f, 0.0f, 20.0f}, true, 0.0f, false);
    EXPECT_NEAR(camera.GetTarget().x, -(-2.0f), 1e-4f);
    EXPECT_NEAR(camera.GetTarget().z, 4.0f, 1e-4f);

    camera.SetClamp({});
    camera.SetTargetPosition({500.0f, 0.0f, -300.0f}, true, 0.0f, false);
    EXPECT_FLOAT_EQ(camera.GetTarget().x, 64.0f);
    EXPECT_FLOAT_EQ(camera.GetTarget().z, -64.0f);
}

// The eye stays MinimumHeightAboveTerrain above the terrain under it and at the four diagonal
// probes, except in debug mode.
TEST(CameraGameplayTest, EyeKeepsAboveTheTerrain)
{
    World world(0.0f, true);
    Camera camera("", nullptr, world.Terrain());
    camera.SetTuningValue(Camera::CGTT_MinimumDeclination, 79.0f);
    const float m = camera.GetTuningValue(Camera::CGTT_MinimumHeightAboveTerrain);
    int lifted = 0;
    for (const float x : {-30.0f, -11.0f, 0.0f, 17.0f, 40.0f})
    {
        for (const float z : {-25.0f, 3.0f, 33.0f})
        {
            camera.SetTargetPosition({x, 0.0f, z}, true, 0.0f, false);
            camera.Rotate(0.0f, 2.0f);  // as flat as allowed
            camera.Zoom(1000.0f);       // as near as allowed
            camera.Update(0.1f, 0);
            const Math::Vector3f eye = camera.GetCamera().GetPosition();
            for (const auto& probe : {std::pair{-m, -m}, {-m, m}, {m, -m}, {m, m}, {0.0f, 0.0f}})
            {
                EXPECT_GE(eye.y + 1e-4f,
                          world.field->GetHeight(eye.x + probe.first, eye.z + probe.second) + m);
            }
            const Math::Vector3f free =
                camera.GetTarget() - camera.GetViewDirection() * camera.GetDistance();
            lifted += eye.y > free.y + 1e-4f ? 1 : 0;
        }
    }
    EXPECT_GT(lifted, 0);  // the case was reached
    camera.SetDebugMode(true);
    camera.SetTargetPosition({-11.0f, 0.0f, 3.0f}, true, 0.0f, false);
    camera.Update(0.1f, 0);
    EXPECT_FLOAT_EQ(camera.GetTarget().y, world.field->GetHeight(-11.0f, 3.0f));
}

// A transition moves the eye at the requested speed and ends on the target; input waits.
TEST(CameraGameplayTest, TransitionsAndEyeDirection)
{
    World world;
    Camera camera("", nullptr, world.Terrain());
    camera.SetTargetPosition({0.0f, 0.0f, 0.0f}, true, 0.0f, false);
    const Math::Vector3f startEye = camera.GetEyePosition();
    camera.SetTargetPosition({40.0f, 0.0f, 0.0f}, false, 10.0f, false);
    EXPECT_TRUE(camera.IsInTransition());
    camera.ZoomStep(true);  // ignored while moving
    EXPECT_EQ(camera.GetZoomRemaining(), 0.0f);
    camera.Update(1.0f, 0);
    EXPECT_NEAR(Math::Length(camera.GetEyePosition() - startEye), 10.0f, 1e-3f);
    for (int frame = 0; frame < 5 && camera.IsInTransition(); ++frame)
    {
        camera.Update(1.0f, 0);
    }
    EXPECT_FALSE(camera.IsInTransition());
    EXPECT_NEAR(camera.GetTarget().x, 40.0f, 1e-3f);

    testsupport::TraceCapture traces("SetEyeAndDirection refused");
    const float orbit = camera.GetOrbit();
    camera.SetEyeAndDirection({0.0f, 30.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true);
    EXPECT_EQ(traces.Count(), 1u);
    EXPECT_EQ(camera.GetOrbit(), orbit);
    camera.SetEyeAndDirection({0.0f, 30.0f, 0.0f}, {0.0f, -2.0f, 2.0f}, true);
    EXPECT_NEAR(camera.GetDeclination(), 0.7853982f, 1e-4f);
    EXPECT_NEAR(camera.GetTarget().z, 30.0f, 0.05f);
}

// The listener stands over the target at the eye's height, facing along the ground, with the
// eye as its reference.
TEST(CameraGameplayTest, ListenerFollowsTheCamera)
{
    ASSERT_TRUE(Plat::Window::SetClientSize(800, 600));
    World world;
    Camera camera("", nullptr, world.Terrain());
    EXPECT_FALSE(camera.Update(0.0f, 0));  // no audio library
    murmel::Singleton<murmel::Listener>::create();
    camera.SetTargetPosition({5.0f, 0.0f, 6.0f}, true, 0.0f, false);
    EXPECT_TRUE(camera.Update(0.0f, 0));
    const murmel::Listener& listener = murmel::Singleton<murmel::Listener>::instance();
    const Math::Vector3f eye = camera.GetCamera().GetPosition();
    EXPECT_NEAR(listener.position().x, 5.0f, 0.01f);
    EXPECT_FLOAT_EQ(listener.position().y, eye.y);
    EXPECT_FLOAT_EQ(listener.referencePosition().z, eye.z);
    EXPECT_EQ(listener.forward().y, 0.0f);
    EXPECT_NEAR(std::hypot(listener.forward().x, listener.forward().z), 1.0f, 1e-5f);
    murmel::Singleton<murmel::Listener>::destroy();
    // 4:3 keeps the horizontal field of view.
    EXPECT_NEAR(camera.GetCamera().GetFOV(), 60.0f * 0.017453292f, 1e-4f);
}
}  // namespace
