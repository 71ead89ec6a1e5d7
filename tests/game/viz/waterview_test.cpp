// The water reflection over the null device: the settings' modes from "Reflections" and the
// switches, the eleven Lua functions, the view's texture and what it tells the terrain's
// reflection manager, the frame-to-frame smoothing of the water height, the distance cut, the
// mirrored frustum, the oblique near plane and the on-screen quad.
#include "game/viz/waterview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/math/camera.h"
#include "engine/platform/options.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/velloc.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/dirt/waterreflectioninterface.h"
#include "game/viz/waterreflectionsettings.h"
#include "game/viz/waterscene.h"
#include "game/viz/worldviscontext.h"

namespace
{
// The settings record listens under this same key, so storing a value through it reaches a living
// record's mode at once.
Dictionary::Key ReflectionsKey()
{
    return Dictionary::Instance().GetKey("Reflections");
}

// Takes the list by value because it puts a program name at index 0: {"-noreflections"} becomes a
// count of 2. An empty list still gives a count of 1, which replaces the switches of an earlier
// row.
void SetSwitches(std::vector<const char*> switches)
{
    switches.insert(switches.begin(), "afl2");
    Plat::Options::SetCommandLine(static_cast<int>(switches.size()), switches.data());
}

// Gives each test a fresh system configuration, which must exist before the settings record is
// created. The tests make the record themselves, since what it reads at creation depends on the
// settings and switches set before.
class WaterSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { SystemConfig::Initialize(); }
    void TearDown() override
    {
        // The record goes before the configuration, because its change callback is registered
        // there. Clearing the command line last keeps a test's switches out of the next test.
        WaterReflectionSettings::Destroy();
        SystemConfig::Shutdown();
        Plat::Options::SetCommandLine(0, nullptr);
    }
};

// Creation and later changes map the setting differently. At creation, unset or 0 gives mode 2 and
// both 1 and 2 give mode 1; a later change is taken as the mode itself, with 7 limited to 2. So 0
// means mode 2 at the start but mode 0 when changed to. With "-noreflections" the mode is 2 and
// stays there.
TEST_F(WaterSettingsTest, ModeFollowsReflectionsUnlessSwitchedOff)
{
    struct Case
    {
        int32_t initialSetting;  // kUnset: not set
        bool noReflections;
        int32_t initialMode;
        int32_t changedTo;
        int32_t modeAfterChange;
    };
    const Case cases[] = {
        {SystemConfig::kUnset, false, 2, 1, 1},
        {0, false, 2, 1, 1},
        {1, false, 1, 0, 0},
        {2, false, 1, 1, 1},
        {0, false, 2, 2, 2},
        {1, true, 2, 1, 2},
        {0, true, 2, 1, 2},
        {1, false, 1, 7, 2},  // beyond the manager's modes
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.initialSetting << " noreflections " << c.noReflections);
        // The switches and the setting must both be in place before Create, which works out the
        // initial mode from them.
        SetSwitches(c.noReflections ? std::vector<const char*>{"-noreflections"}
                                    : std::vector<const char*>{});
        // For the unset row nothing is stored, so Create meets a missing setting and not a stored
        // marker value.
        if (c.initialSetting != SystemConfig::kUnset)
        {
            SystemConfig::Instance().SetSetting(ReflectionsKey(), c.initialSetting);
        }
        WaterReflectionSettings& settings = WaterReflectionSettings::Create();
        EXPECT_EQ(settings.mode, c.initialMode);
        SystemConfig::Instance().SetSetting(ReflectionsKey(), c.changedTo);
        EXPECT_EQ(settings.mode, c.modeAfterChange);
        WaterReflectionSettings::Destroy();
        // The callback went with the record.
        SystemConfig::Instance().SetSetting(ReflectionsKey(), 1);
        // The value stored just above would otherwise still be there for the next row, whose
        // starting setting must be its own.
        SystemConfig::Shutdown();
        SystemConfig::Initialize();
    }
}

TEST_F(WaterSettingsTest, CreateKeepsTheRecordAndSwitchSetsTheLevel)
{
    WaterReflectionSettings& first = WaterReflectionSettings::Create();
    // A mark on the record: a second Create that filled in the defaults again would lose the 5.
    first.viewDistance = 5.0f;
    EXPECT_EQ(&WaterReflectionSettings::Create(), &first);
    EXPECT_EQ(first.viewDistance, 5.0f);
    EXPECT_EQ(first.optimisationLevel, 2);
    // A living record is returned as it is, so it has to go before the switch below can affect a
    // new one.
    WaterReflectionSettings::Destroy();
    EXPECT_EQ(WaterReflectionSettings::Instance(), nullptr);

    SetSwitches({"-nowateroptimizations"});
    EXPECT_EQ(WaterReflectionSettings::Create().optimisationLevel, 0);
}

// Runs scripts against the settings record. The Lua functions find the record through its global
// instance and not through the Lua state, so a test can set fields directly, call a function and
// read the fields back.
class WaterLuaTest : public WaterSettingsTest
{
protected:
    void SetUp() override
    {
        WaterSettingsTest::SetUp();
        settings = &WaterReflectionSettings::Create();
        LuaBinding::StaticBind(state, WaterReflectionSettings::GetLuaFunctions(),
                               WaterReflectionSettings::GetLuaFunctionCount());
    }
    // A failed ASSERT leaves only this helper, so the calling test carries on and its own
    // expectations fail too. Calls put in one script share its fate: an error in the first keeps
    // the second from running.
    void Run(const std::string& script)
    {
        ASSERT_TRUE(state.RunString(script.c_str())) << script << ": " << state.GetLastError();
    }

    // Borrowed from the global instance; it dangles once a test destroys the record.
    WaterReflectionSettings* settings = nullptr;
    Velloc state{"water"};
};

// With a target the modes go round 0, 1, 2, 0. Without one, mode 1 is treated as 2 and so steps to
// 0, yet 0 still steps to 1: the target matters only when leaving mode 1.
TEST_F(WaterLuaTest, ChangeModeTreatsOneWithoutTargetAsTwo)
{
    struct Case
    {
        int32_t mode;
        bool targetAvailable;
        int32_t next;
    };
    const Case cases[] = {{0, false, 1}, {1, true, 2}, {1, false, 0}, {2, true, 0}, {2, false, 0}};
    for (const Case& c : cases)
    {
        settings->mode = c.mode;
        settings->targetAvailable = c.targetAvailable;
        Run("water_reflection_change_mode()");
        EXPECT_EQ(settings->mode, c.next) << c.mode << " " << c.targetAvailable;
    }
}

TEST_F(WaterLuaTest, SwitchesAndNumbersLeaveWrongTypesAlone)
{
    Run("water_reflection_enable(false) water_reflection_display(true)");
    EXPECT_FALSE(settings->enabled);
    EXPECT_TRUE(settings->display);
    // Neither a string nor a number counts as a boolean. As enabled is false beforehand, taking
    // 'yes' for true would show.
    Run("water_reflection_enable('yes') water_reflection_display(1)");
    EXPECT_FALSE(settings->enabled);
    EXPECT_TRUE(settings->display);

    Run("water_reflection_debug_display()");
    EXPECT_TRUE(settings->debugDisplay);
    // An argument that is not a boolean must not turn the display off; only the explicit false
    // below does.
    Run("water_reflection_debug_display(7)");
    EXPECT_TRUE(settings->debugDisplay);
    Run("water_reflection_debug_display(false) water_reflection_debug_update()");
    EXPECT_FALSE(settings->debugDisplay);
    EXPECT_TRUE(settings->debugUpdate);

    Run("water_reflection_view_distance(250) water_reflection_max_object_distance_to_water(4)");
    EXPECT_EQ(settings->viewDistance, 250.0f);
    EXPECT_EQ(settings->maxObjectDistanceToWater, 4.0f);
    // In Lua 0/0 is NaN and 1/0 is infinity. Both have the number type, so a type check alone
    // would let them in; a NaN distance would then make every ordered comparison with it false.
    Run("water_reflection_view_distance(0/0) water_reflection_max_object_distance_to_water(1/0)");
    EXPECT_EQ(settings->viewDistance, 250.0f);
    EXPECT_EQ(settings->maxObjectDistanceToWater, 4.0f);

    Run("water_reflection_display_position(0.25, 0.75) water_reflection_display_size(0.1, 0.2)");
    EXPECT_EQ(settings->displayPosition[0], 0.25f);
    EXPECT_EQ(settings->displayPosition[1], 0.75f);
    EXPECT_EQ(settings->displaySize[0], 0.1f);
    EXPECT_EQ(settings->displaySize[1], 0.2f);
    // A pair is taken whole or not at all: the first position value stays 0.25 although 0.5 was a
    // good number, because the second one is missing.
    Run("water_reflection_display_position(0.5) water_reflection_display_size(1, 'x')");
    EXPECT_EQ(settings->displayPosition[0], 0.25f);
    EXPECT_EQ(settings->displaySize[1], 0.2f);

    Run("water_reflection_force_refresh_sky_color(true)");
    EXPECT_TRUE(settings->forceRefreshSkyColour);
}

// Without an argument the level steps and wraps, 2 to 0 and 0 to 1. A number loses its fraction,
// 1.9 becoming 1, and is held within 0 to 2. The 1e30 row needs the limit applied before the
// conversion to an integer, which C++ leaves undefined for values out of range. A string leaves
// the level as it was.
TEST_F(WaterLuaTest, OptimisationLevelStepsTruncatesAndStaysInRange)
{
    struct Case
    {
        const char* call;
        int32_t before;
        int32_t after;
    };
    const Case cases[] = {
        {"water_reflection_optimisation_level()", 2, 0},
        {"water_reflection_optimisation_level()", 0, 1},
        {"water_reflection_optimisation_level(1.9)", 0, 1},
        {"water_reflection_optimisation_level(2)", 0, 2},
        {"water_reflection_optimisation_level(1e30)", 0, 2},
        {"water_reflection_optimisation_level(-4)", 2, 0},
        {"water_reflection_optimisation_level('x')", 1, 1},
    };
    for (const Case& c : cases)
    {
        settings->optimisationLevel = c.before;
        Run(c.call);
        EXPECT_EQ(settings->optimisationLevel, c.after) << c.call;
    }
}

// The fixture's settings pointer dangles from here on, so only the scripts and the global instance
// are used. TearDown calls Destroy once more with no record left.
TEST_F(WaterLuaTest, FunctionsDoNothingWithoutTheRecord)
{
    WaterReflectionSettings::Destroy();
    Run("water_reflection_change_mode() water_reflection_enable(false) "
        "water_reflection_optimisation_level() water_reflection_display_size(1, 1)");
    EXPECT_EQ(WaterReflectionSettings::Instance(), nullptr);
}

// A step of 0.3 is under the limit of 0.4 and lands half-way, 10.15; a step of 0.5 is taken whole.
// The last row steps only 0.2 but still jumps, because a height of 0 or below means no water and
// must not be blended with a real one.
TEST(WaterViewMath, HeightSmoothing)
{
    struct Case
    {
        float previous;
        float current;
        float smoothed;
    };
    const Case cases[] = {
        {10.0f, 10.3f, 10.15f},  // under 0.4: half-way
        {10.3f, 10.0f, 10.15f},  // either way
        {10.0f, 10.5f, 10.5f},   // more: at once
        {10.0f, 10.0f, 10.0f},   // no change
        {0.0f, 5.0f, 5.0f},      // from no water
        {5.0f, 0.0f, 0.0f},      // to no water
        {-0.1f, -0.3f, -0.3f},   // heights of 0 or below are never smoothed
        {0.1f, -0.1f, -0.1f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(WaterView::SmoothHeight(c.previous, c.current), c.smoothed)
            << c.previous << " -> " << c.current;
    }
}

// A plain test without the fixture, so it makes and removes the configuration and the record
// itself. The limits come from the record's default distance.
TEST(WaterViewMath, DistanceCut)
{
    SystemConfig::Initialize();
    WaterReflectionSettings& settings = WaterReflectionSettings::Create();
    const Math::AABBf pond{{-10.0f, 4.0f, -10.0f}, {10.0f, 5.0f, 10.0f}};
    // The distance is measured from the sphere around the box. The box is 20 by 1 by 20, so its
    // half diagonal is about 14.15, and a row of 110 puts the eye at x = 124.15.
    const float radius = Math::Length(pond.maximum - pond.minimum) * 0.5f;
    struct Case
    {
        float distance;  // from the sphere's surface along x
        float forwardY;  // the camera's forward axis y: -1 straight down
        float h;
        bool empty;
        bool cut;
    };
    const Case cases[] = {
        {90.0f, 0.0f, 5.0f, false, false},    // within 100
        {110.0f, 0.0f, 5.0f, false, true},    // beyond 100 looking level
        {390.0f, -1.0f, 5.0f, false, false},  // looking down: 400
        {410.0f, -1.0f, 5.0f, false, true},   {410.0f, -0.5f, 5.0f, false, true},  // 200
        {5000.0f, 0.0f, 0.0f, false, false},  // h of 0 and below: never
        {5000.0f, 0.0f, -2.0f, false, false}, {5000.0f, 0.0f, 5.0f, true, false},  // no water box
    };
    for (const Case& c : cases)
    {
        // A minimum above the maximum marks an empty box; with no box to measure to, even a
        // distance of 5000 is not cut.
        const Math::AABBf box = c.empty ? Math::AABBf{{1, 1, 1}, {0, 0, 0}} : pond;
        // The eye is level with the box's centre at y = 4.5 and z = 0, so its distance to the
        // centre is just x.
        const Math::Vector3f eye{radius + c.distance, 4.5f, 0.0f};
        EXPECT_EQ(WaterView::IsTooFarFromWater(settings, eye, c.forwardY, c.h, box), c.cut)
            << c.distance << " " << c.forwardY << " " << c.h;
    }
    WaterReflectionSettings::Destroy();
    SystemConfig::Shutdown();
}

// The rows are right, up, forward and position. From y = 25 the centre ray drops 20 while moving
// 20 along z, so it meets the water height of 5 at the origin.
Math::Camera LookingAtPond()
{
    Math::Camera camera;
    Math::Matrix4f transform;
    // Looking along +z and 45 degrees down, from 20 above the water.
    const float c = 0.70710678f;
    transform.SetRow3(0, {1.0f, 0.0f, 0.0f});
    transform.SetRow3(1, {0.0f, c, c});
    transform.SetRow3(2, {0.0f, -c, c});
    transform.SetRow3(3, {0.0f, 25.0f, -20.0f});
    camera.SetTransform(transform);
    camera.SetNearFarDistances(1.0f, 200.0f);
    return camera;
}

// The planes face outwards: a point is inside only when its distance to each plane is negative,
// and a point exactly on a plane counts as outside.
bool Inside(const Math::Frustum& frustum, const Math::Vector3f& p)
{
    for (const Math::FrustumPlane& plane : frustum.planes)
    {
        if (plane.Distance(p) >= 0.0f)
        {
            return false;
        }
    }
    return true;
}

// Mirroring at height h sends y to 2h - y, so the apex goes from 25 to -15. A point must lie in
// the mirrored frustum exactly when its mirror image lies in the camera's. The point at z = 300 is
// about 240 deep along the view axis, beyond the far distance of 200.
TEST(WaterViewMath, MirroredFrustumHoldsTheMirrorImages)
{
    const Math::Camera camera = LookingAtPond();
    const float h = 5.0f;
    const Math::Frustum mirrored = WaterView::MirrorFrustum(camera.GetFrustum(), h);
    EXPECT_FLOAT_EQ(mirrored.worldApex.y, 2.0f * h - camera.GetPosition().y);
    const Math::Vector3f points[] = {{0.0f, 6.0f, 10.0f},
                                     {3.0f, 10.0f, 30.0f},
                                     {0.0f, 40.0f, -19.0f},
                                     {-100.0f, 5.0f, 0.0f},
                                     {0.0f, 5.0f, 300.0f}};
    for (const Math::Vector3f& p : points)
    {
        const Math::Vector3f image{p.x, 2.0f * h - p.y, p.z};
        EXPECT_EQ(Inside(mirrored, p), Inside(camera.GetFrustum(), image))
            << p.x << " " << p.y << " " << p.z;
    }
    // Guards against a hollow pass: the comparisons above would also agree if both frustums
    // rejected every point.
    EXPECT_TRUE(Inside(mirrored, {0.0f, 6.0f, 10.0f}));
}

TEST(WaterViewMath, ObliqueNearPlaneClipsAtThePlane)
{
    const Math::Camera camera = LookingAtPond();
    // A copy, changed in place below; the camera keeps its own projection for the comparison at
    // the end.
    Math::Matrix4f projection = camera.GetProjection();
    // In view space: keep what lies below the view-space plane y = -2 (0, -1, 0, -2).
    const float plane[4] = {0.0f, -1.0f, 0.0f, -2.0f};
    WaterView::SetObliqueNearPlane(projection, plane);
    // Multiplies a row vector by the matrix, then divides z by w. The near plane is at depth 0 and
    // the far limit at 1.
    const auto clipDepth = [&](float x, float y, float z)
    {
        const float(&p)[4][4] = projection.m;
        const float cz = x * p[0][2] + y * p[1][2] + z * p[2][2] + p[3][2];
        const float cw = x * p[0][3] + y * p[1][3] + z * p[2][3] + p[3][3];
        return cz / cw;
    };
    // Two points on the plane with different x and depth must both land on 0, which shows the
    // whole plane has become the near plane and not just one spot of it.
    EXPECT_NEAR(clipDepth(0.0f, -2.0f, 10.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(clipDepth(1.0f, -2.0f, 50.0f), 0.0f, 1e-5f);
    const float kept = clipDepth(0.0f, -4.0f, 20.0f);
    EXPECT_GT(kept, 0.0f);
    EXPECT_LE(kept, 1.0f);
    EXPECT_LT(clipDepth(0.0f, 1.0f, 20.0f), 0.0f);  // above the plane: clipped
    // x and y are untouched.
    EXPECT_EQ(projection.m[0][0], camera.GetProjection().m[0][0]);
    EXPECT_EQ(projection.m[1][1], camera.GetProjection().m[1][1]);
}

// Six corners of three floats make two triangles. The position is the top left corner and y grows
// upwards, so the quad runs from x = -0.5 to 0 and from y = 1 down to 0.5. These values are exact
// in binary, hence the plain comparisons.
TEST(WaterSceneTest, DisplayQuadSpansPositionAndSize)
{
    const float position[2] = {-0.5f, 1.0f};
    const float size[2] = {0.5f, 0.5f};
    float corners[18];
    WaterScene::MakeDisplayQuad(position, size, corners);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(corners[i * 3] == -0.5f || corners[i * 3] == 0.0f);
        EXPECT_TRUE(corners[i * 3 + 1] == 0.5f || corners[i * 3 + 1] == 1.0f);
        EXPECT_EQ(corners[i * 3 + 2], 0.01f);
    }
    EXPECT_EQ(corners[0], -0.5f);  // the first corner: top left
    EXPECT_EQ(corners[1], 1.0f);
    EXPECT_EQ(corners[15], 0.0f);  // the last: bottom right
    EXPECT_EQ(corners[16], 0.5f);
}

// Adds a null device, a flat terrain and a context with a camera. The device needs its mode set
// before a view can make its texture. The context holds bare pointers to the terrain and camera,
// which the fixture owns.
class WaterViewTest : public WaterSettingsTest
{
protected:
    void SetUp() override
    {
        WaterSettingsTest::SetUp();
        pm::DeviceOptionList options;
        ASSERT_TRUE(pm::Device::InspectDevices(options));
        ASSERT_TRUE(
            pm::Device::Setup(pm::Device::GetDeviceList().front(), "DATA:Shaders", options, 0));
        pm::ModeSettings mode;
        mode.width = 640;
        mode.height = 480;
        mode.bitsPerPixel = 32;
        mode.surfaceFlags = pm::kSurfaceFlagsAll;
        ASSERT_TRUE(pm::Device::Instance()->SetMode(mode));
        terrain = Dirt::BuildFlatTerrain(64, 32);
        ASSERT_NE(terrain, nullptr);
        context.SetTerrain(terrain.get());
        context.PushCamera(&camera);
    }
    void TearDown() override
    {
        context.PopCamera();
        pm::Device::Shutdown();
        pm::ShaderGlobals::Reset();
        WaterSettingsTest::TearDown();
    }
    // Belongs to the terrain, so what a view told it can still be read after the view is gone.
    WaterReflectionInterface& Manager() { return *terrain->GetWaterReflection(); }

    // Declared before the context so that it is destroyed after it.
    std::unique_ptr<Dirt::Terrain> terrain;
    Math::Camera camera = LookingAtPond();
    WorldVisContext context;
};

TEST_F(WaterViewTest, TextureOnlyInModeOneAndARebuildAfterTheSettingMakesOne)
{
    // Stored before Create, a 0 gives mode 2, so the first view has no texture.
    SystemConfig::Instance().SetSetting(ReflectionsKey(), 0);
    WaterReflectionSettings& settings = WaterReflectionSettings::Create();
    auto view = std::make_unique<WaterView>(&context);
    EXPECT_EQ(view->GetTexture(), nullptr);
    EXPECT_FALSE(settings.targetAvailable);
    EXPECT_EQ(Manager().GetReflectionMode(), 2);
    EXPECT_EQ(Manager().GetReflectionTexture(), nullptr);
    EXPECT_FALSE(view->IsActive());

    // The setting turns reflections on: the view made again has its texture.
    SystemConfig::Instance().SetSetting(ReflectionsKey(), 1);
    EXPECT_EQ(settings.mode, 1);
    // The new view is built before the assignment destroys the old one. The old view's destructor
    // therefore runs last and must not take away the new texture or the target flag, which the
    // checks below would show.
    view = std::make_unique<WaterView>(&context);
    ASSERT_NE(view->GetTexture(), nullptr);
    EXPECT_EQ(view->GetTexture()->GetWidth(), 512);
    EXPECT_EQ(view->GetTexture()->GetHeight(), 512);
    EXPECT_TRUE(settings.targetAvailable);
    EXPECT_EQ(Manager().GetReflectionTexture(), view->GetTexture()->GetTexture());
    EXPECT_EQ(Manager().GetReflectionMode(), 1);
    EXPECT_EQ(Manager().GetColourWindScale()[0], 1.0f / terrain->GetWorldWidth());
    EXPECT_EQ(Manager().GetColourWindScale()[1], 1.0f / terrain->GetWorldLength());

    // The flat ground has no water: no height, no reflection this frame.
    view->PrepareFrame();
    EXPECT_EQ(view->GetWaterHeight(), 0.0f);
    EXPECT_EQ(Manager().GetWaterHeight(), 0.0f);
    EXPECT_FALSE(view->IsActive());
    EXPECT_EQ(view->GetViewClass(), Viz::kWaterReflectionView);

    // Its texture leaves the manager with it.
    view.reset();
    EXPECT_EQ(Manager().GetReflectionTexture(), nullptr);
}

TEST_F(WaterViewTest, CullVolumeByLevel)
{
    SystemConfig::Instance().SetSetting(ReflectionsKey(), 1);
    WaterReflectionSettings& settings = WaterReflectionSettings::Create();
    WaterView view(&context);
    view.PrepareFrame();
    // Used again for the later levels while it still holds five planes, so the empty result there
    // also shows that the call clears it.
    Viz::CullVolume volume;
    // The level is changed on a finished view, so GetCullVolume must read it at each call.
    settings.optimisationLevel = 0;
    EXPECT_FALSE(view.GetCullVolume(volume));  // the reflection frustum
    EXPECT_EQ(volume.size(), 5u);
    for (const int32_t level : {1, 2})
    {
        settings.optimisationLevel = level;
        EXPECT_TRUE(view.GetCullVolume(volume));  // no water: nothing to cull for
        EXPECT_TRUE(volume.empty());
    }
}

// No setting is stored, so the view is in mode 2 and has no texture; the size culling values do
// not depend on one. Both drop to 0 together when the switch goes off.
TEST_F(WaterViewTest, AggressiveCullingSwitchesSizeCulling)
{
    WaterReflectionSettings::Create();
    WaterView view(&context);
    EXPECT_TRUE(view.IsAggressiveCulling());
    EXPECT_EQ(view.GetSizeCullFactor(), 0.002f);
    EXPECT_EQ(view.GetSizeCullMinDistance(), 95.0f);
    view.SetAggressiveCulling(false);
    EXPECT_EQ(view.GetSizeCullFactor(), 0.0f);
    EXPECT_EQ(view.GetSizeCullMinDistance(), 0.0f);
}
}  // namespace

namespace
{
// The scene shows the view's texture on screen only when the settings ask for it.
TEST_F(WaterViewTest, SceneShowsTheTextureOnlyWhenAsked)
{
    // Mode 1 is needed here, as no other mode gives the view a texture to show.
    SystemConfig::Instance().SetSetting(ReflectionsKey(), 1);
    WaterReflectionSettings& settings = WaterReflectionSettings::Create();
    WaterView view(&context);
    ASSERT_NE(view.GetTexture(), nullptr);
    WaterScene scene(&view);
    EXPECT_STREQ(scene.GetName(), "WaterScene");
    pm::Device& device = *pm::Device::Instance();
    ASSERT_TRUE(device.BeginScene());
    // The device's count keeps running, so the checks compare against this starting value.
    const int32_t before = device.GetCallCounts().immediateDraws;
    scene.Render();  // no water in view: the view draws nothing
    scene.Finish();
    EXPECT_EQ(device.GetCallCounts().immediateDraws, before);
    // The quad depends on this switch alone and not on water being in view: Finish now adds
    // exactly one draw.
    settings.display = true;
    scene.Finish();
    EXPECT_EQ(device.GetCallCounts().immediateDraws, before + 1);
    // A scene without a view must draw nothing even though the display switch is still on.
    WaterScene empty(nullptr);
    empty.Render();
    empty.Finish();
    EXPECT_EQ(device.GetCallCounts().immediateDraws, before + 1);
    device.EndScene();
}
}  // namespace
