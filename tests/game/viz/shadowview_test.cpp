// The shadow views: the light camera's fit, the caster volume and a map's render on the null
// device.
#include "game/viz/shadowview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/math/rotation.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/velloc.h"
#include "game/viz/shadowdebug.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/shadowmapmanager.h"
#include "support/renderdevice.h"
#include "support/tracecapture.h"

namespace
{
// A camera at `position` looking along +z, pitched down by `pitch` radians.
Math::Camera MakeCamera(const Math::Vector3f& position, float pitch, float farDistance)
{
    const float c = std::cos(pitch);
    const float s = std::sin(pitch);
    Math::Matrix4f transform;
    transform.SetRow3(0, {1.0f, 0.0f, 0.0f});
    transform.SetRow3(1, {0.0f, c, s});
    // Row 2 is the viewing direction. With a positive pitch its y is -sin(pitch), so 0.785398
    // looks 45 degrees down: about (0, -0.707, 0.707).
    transform.SetRow3(2, {0.0f, -s, c});
    transform.SetRow3(3, position);
    Math::Camera camera;
    camera.SetNearFarDistances(1.0f, farDistance);
    camera.SetTransform(transform);
    return camera;
}

// The orientation of a light shining along `forward` (unit).
Math::Quaternionf Shining(const Math::Vector3f& forward)
{
    // The helper axis must not be nearly parallel to the light, or the cross product would shrink
    // to zero and have no direction. For (0, -1, 0) the z axis is used, which gives right (1, 0,
    // 0) and up (0, 0, 1).
    Math::Vector3f across = std::fabs(forward.y) < 0.9f ? Math::Vector3f{0.0f, 1.0f, 0.0f}
                                                        : Math::Vector3f{0.0f, 0.0f, 1.0f};
    const Math::Vector3f right = Math::Normalized(Math::Cross(across, forward));
    // Needs no normalising: forward and right are unit vectors at right angles.
    const Math::Vector3f up = Math::Cross(forward, right);
    Math::Matrix4f m;
    m.SetRow3(0, right);
    m.SetRow3(1, up);
    m.SetRow3(2, forward);
    return Math::QuaternionFromMatrix4(m);
}

float Distance(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return Math::Length(a - b);
}

// Gives each test a running test device, the light and shadow map managers and a level camera 10 m
// above the ground looking along +z. The views a test makes read that camera through Source(),
// take their light from AddSun() and decide by the level from SetLevel() whether they draw. Views
// are locals of the tests, so they are gone before TearDown() takes the managers and then the
// device away.
class ShadowViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        // Comes first and is stopped last, so the device is there for as long as the managers are.
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        SystemConfig::Initialize();
        ASSERT_TRUE(LightManager::Create());
        ASSERT_TRUE(ShadowMapManager::Create());
        m_camera = MakeCamera({0.0f, 10.0f, 0.0f}, 0.0f, 300.0f);
    }
    void TearDown() override
    {
        RemoveSuns();
        ShadowMapManager::Destroy();
        LightManager::Destroy();
        SystemConfig::Shutdown();
        // Rendering leaves matrices, biases and textures in these globals; without the reset a
        // later test could read values from this one.
        pm::ShaderGlobals::Reset();
        testsupport::StopTestDevice();
    }
    void SetLevel(int32_t level)
    {
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("Shadows"), level);
    }
    // The test owns the lights it adds and removes them before the manager goes.
    void AddSun(const Math::Vector3f& forward)
    {
        m_suns.push_back(LightManager::Instance()->AddDirectionalLight(
            Dictionary::Instance().GetKey("sun light"), Shining(forward), {1, 1, 1, 1}));
    }
    void RemoveSuns()
    {
        for (LightSource* sun : m_suns)
        {
            LightManager::Instance()->RemoveLight(sun);
        }
        // Emptying the list keeps TearDown() from removing a light twice when a test has already
        // called this.
        m_suns.clear();
    }
    ShadowView::CameraSource Source()
    {
        // The explicit return type matters: without it the lambda would return a copy of the
        // camera instead of a reference to the fixture's own.
        return [this]() -> const Math::Camera& { return m_camera; };
    }

    Math::Camera m_camera;
    std::vector<LightSource*> m_suns;
};
}  // namespace

// Works out by hand how far the fitted region reaches from the view's apex and compares it with
// what FitLightCamera returns. It needs no fixture, as the fit uses only the cameras and numbers
// passed in.
TEST(ShadowFit, AnOverheadSunMovesFarCornersToTheGroundAndAHorizonSunLeavesThem)
{
    // Looking 45 degrees down from 10 m: every far corner of 100 m lies below the ground.
    const Math::Camera view = MakeCamera({0.0f, 10.0f, 0.0f}, 0.785398f, 100.0f);
    const Math::Frustum& frustum = view.GetFrustum();
    float toCrossing = 0.0f;
    float toCorner = 0.0f;
    for (const Math::Vector3f& corner : frustum.worldCorners)
    {
        ASSERT_LT(corner.y, 0.0f);
        // The share of the way from apex to corner at which the ray meets y = 0. With the apex at
        // 10 and a corner at -40 it is 10 / 50 = 0.2.
        const float t = frustum.worldApex.y / (frustum.worldApex.y - corner.y);
        const Math::Vector3f crossing = frustum.worldApex + (corner - frustum.worldApex) * t;
        toCrossing = std::max(toCrossing, Distance(crossing, frustum.worldApex));
        toCorner = std::max(toCorner, Distance(corner, frustum.worldApex));
    }

    Math::Camera light;
    const float overhead =
        ShadowView::FitLightCamera({0.0f, -1.0f, 0.0f}, view, 0.0f, 64.0f, light);
    EXPECT_NEAR(overhead, toCrossing, 1e-3f * toCrossing);
    // The light looks down from the near face of the box (the apex at 10 m) pulled back by
    // the light depth + 1, and reaches past the ground.
    EXPECT_TRUE(light.IsOrthographic());
    EXPECT_NEAR(light.GetTransform().Row3(2).y, -1.0f, 1e-6f);
    EXPECT_NEAR(light.GetPosition().y, 10.0f + 65.0f, 1e-3f);
    // The box is 10 m deep, from the apex down to the ground, so the far distance is 64 + 10 + 1 =
    // 75.
    EXPECT_NEAR(light.GetFarDistance(), 64.0f + 10.0f + 1.0f, 1e-3f);
    EXPECT_EQ(light.GetNearDistance(), 1.0f);

    const float horizon = ShadowView::FitLightCamera({1.0f, 0.0f, 0.0f}, view, 0.0f, 0.0f, light);
    EXPECT_NEAR(horizon, toCorner, 1e-3f * toCorner);
    // The crossings lie between the apex and the corners, so corners left in place must reach
    // further.
    EXPECT_GT(horizon, overhead);
    EXPECT_NEAR(light.GetTransform().Row3(2).x, 1.0f, 1e-6f);

    // A plane below every corner leaves them where they are, whatever the sun.
    EXPECT_NEAR(ShadowView::FitLightCamera({0.0f, -1.0f, 0.0f}, view, -1000.0f, 0.0f, light),
                toCorner, 1e-3f * toCorner);
}

// Checks the number of planes, then the position of one pushed plane, then the direction and
// length of every normal. The level camera keeps the expected counts simple: left, right and far
// planes are parallel to an overhead sun and count as facing.
TEST_F(ShadowViewTest, TheCasterVolumeAddsSilhouetteEdgesAndPushesAwayPlanesToTheLight)
{
    SetLevel(1);
    struct Case
    {
        Math::Vector3f sun;
        size_t planes;  // facing + silhouette edges + pushed away planes + the light's five
        // Index of one plane that faces away, used to check how far it was pushed.
        int32_t away;
    };
    // Overhead: only the top plane faces away; its three edges with facing planes.
    // Along the view: the four side planes face away, their four edges with the far plane.
    const Case cases[] = {{{0.0f, -1.0f, 0.0f}, 4 + 3 + 1 + 5, Math::Frustum::kTop},
                          {{0.0f, 0.0f, 1.0f}, 1 + 4 + 4 + 5, Math::Frustum::kLeft}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.planes);
        // The sun of the previous case has to go, so that the view finds just the one under test.
        RemoveSuns();
        AddSun(c.sun);
        ShadowView view(Source(), ShadowMapManager::kFarMap, 0.0f, 200.0f);
        // The volume is built for the prepared frame, so the sun and the level must be set before
        // this call.
        view.PrepareFrame();
        Viz::CullVolume volume;
        ASSERT_TRUE(view.GetCullVolume(volume));
        ASSERT_EQ(volume.size(), c.planes);

        // The view camera is clamped to the range 0.1 (its near 1) .. 200.
        Math::Camera clamped = m_camera;
        clamped.SetNearFarDistances(1.0f, 200.0f);
        const Math::FrustumPlane& away = clamped.GetFrustum().planes[c.away];
        // An away plane's normal points against the sunlight, so the dot product is negative and d
        // falls. As inside means a negative distance, the plane moves outwards, by up to 20 units
        // when the sun is square to it, and takes in casters between the light and the view.
        const float pushed = away.d + 20.0f * Math::Dot(away.normal, c.sun);
        // Searches by normal and offset, so the test does not depend on the order of the planes.
        const bool found = std::any_of(volume.begin(), volume.end(),
                                       [&](const Math::FrustumPlane& plane) {
                                           return Distance(plane.normal, away.normal) < 1e-5f &&
                                                  std::fabs(plane.d - pushed) < 1e-3f;
                                       });
        EXPECT_TRUE(found);
        // Every plane keeps the view's centre inside (normals point out).
        const Math::Vector3f inside = m_camera.GetPosition() + Math::Vector3f{0.0f, 0.0f, 50.0f};
        for (const Math::FrustumPlane& plane : volume)
        {
            EXPECT_LT(plane.Distance(inside), 0.0f);
            // Only with a unit normal is the plane's distance a true length, which the 20 unit
            // push relies on.
            EXPECT_NEAR(Math::Length(plane.normal), 1.0f, 1e-4f);
        }
    }
}

// Walks through the levels with one sun: at 0 nothing is drawn, at 2 the far map alone, and at 3
// the near map is drawn too. Each step repeats the frame's order of PrepareFrame, GetCullVolume,
// BeginRender and EndRender.
TEST_F(ShadowViewTest, LevelsDecideWhichViewsPrepareAndRender)
{
    AddSun({0.0f, -1.0f, 0.0f});
    ShadowView nearView(Source(), ShadowMapManager::kNearMap, 0.0f, 80.0f);
    ShadowView farView(Source(), ShadowMapManager::kFarMap, 0.0f, 200.0f);
    EXPECT_EQ(farView.GetViewClass(), Viz::kShadowView);
    Viz::CullVolume volume;

    SetLevel(0);
    EXPECT_FALSE(farView.IsActive());
    farView.PrepareFrame();
    EXPECT_FALSE(farView.GetCullVolume(volume));  // the light camera's frustum
    farView.BeginRender();
    EXPECT_FALSE(farView.WasRendered());

    SetLevel(2);
    // Being active is not enough to draw: at level 2 the near view is active, yet it gives no
    // volume and renders nothing.
    EXPECT_TRUE(nearView.IsActive());
    nearView.PrepareFrame();
    EXPECT_FALSE(nearView.GetCullVolume(volume));
    nearView.BeginRender();
    EXPECT_FALSE(nearView.WasRendered());
    farView.PrepareFrame();
    EXPECT_TRUE(farView.GetCullVolume(volume));
    farView.BeginRender();
    ASSERT_TRUE(farView.WasRendered());
    ShadowMapManager* manager = ShadowMapManager::Instance();
    EXPECT_FALSE(manager->IsDirty());
    ASSERT_NE(manager->GetMapTexture(ShadowMapManager::kFarMap), nullptr);
    // Level 2 has no use for a near map, so the manager holds no texture for it.
    EXPECT_EQ(manager->GetMapTexture(ShadowMapManager::kNearMap), nullptr);
    float matrix[16] = {};
    ASSERT_TRUE(pm::ShaderGlobals::Get("ShadowVPMatrixFar", 8, matrix));
    EXPECT_EQ(matrix[0], farView.GetShadowMatrix().m[0][0]);
    float bias = 0.0f;
    ASSERT_TRUE(pm::ShaderGlobals::Get("ShadowDepthBias", 1, &bias));
    EXPECT_FLOAT_EQ(bias, manager->GetEffectiveDepthBias(ShadowMapManager::kFarMap));
    const pm::Texture* texture = nullptr;
    ASSERT_TRUE(pm::ShaderGlobals::GetTexture("ShadowTextureFar", texture));
    EXPECT_EQ(texture, nullptr);  // not sampled while drawn
    pm::Device* device = pm::Device::Instance();
    // The frame's own surface is unbound while the shadow map is drawn; EndRender has to bind it
    // again or the main view would draw elsewhere.
    EXPECT_EQ(device->GetBoundRenderTarget(), manager->GetDummyTarget());
    EXPECT_TRUE(farView.EndRender());
    // WasRendered holds only between BeginRender and EndRender.
    EXPECT_FALSE(farView.WasRendered());
    EXPECT_EQ(device->GetBoundRenderTarget(), device->GetFrameSurface());
    // Once drawing has ended the map is published for sampling under the same name that held null
    // before.
    ASSERT_TRUE(pm::ShaderGlobals::GetTexture("ShadowTextureFar", texture));
    EXPECT_EQ(texture, manager->GetMapTexture(ShadowMapManager::kFarMap));

    // The near map at level 3: its cut-off, a third of the reach fading.
    SetLevel(3);
    nearView.PrepareFrame();
    const ShadowView::CutOff& cut = nearView.GetCutOff();
    EXPECT_LE(cut.distance, 80.0f);
    EXPECT_GT(cut.distance, 0.0f);
    // The fade covers the last third, and inverseFade is one over its width. A cut-off of 60
    // starts to fade at 40 and has 1 / 20 = 0.05, and 0.05 * 60 = 3.
    EXPECT_NEAR(cut.inverseFade * cut.distance, 3.0f, 1e-4f);
    EXPECT_NEAR(cut.fadeStart, cut.distance * 2.0f / 3.0f, 1e-3f);
    nearView.BeginRender();
    EXPECT_TRUE(nearView.WasRendered());
    ASSERT_TRUE(
        pm::ShaderGlobals::Get("ShadowVPMatrixNear", pm::ShaderGlobals::kTypeMatrix, matrix));
    EXPECT_EQ(matrix[0], nearView.GetShadowMatrix().m[0][0]);
}

TEST_F(ShadowViewTest, WithoutASunNothingIsDrawnAndTheRenderSaysSo)
{
    SetLevel(1);
    ShadowView view(Source(), ShadowMapManager::kFarMap, 0.0f, 200.0f);
    view.PrepareFrame();
    Viz::CullVolume volume;
    EXPECT_FALSE(view.GetCullVolume(volume));
    // Set up after PrepareFrame, so the single message counted comes from BeginRender.
    testsupport::TraceCapture traces("RENDERING -- ");
    view.BeginRender();
    EXPECT_FALSE(view.WasRendered());
    EXPECT_EQ(traces.Count("Light source for shadows is invalid"), 1u);
}

TEST_F(ShadowViewTest, AShadowSceneShowsItsMapWhenAskedAndLeavesItsViewWithoutTargets)
{
    SetLevel(1);
    AddSun({0.0f, -1.0f, 0.0f});
    ShadowView view(Source(), ShadowMapManager::kFarMap, 0.0f, 200.0f);
    Velloc lua("shadow scene");
    // Called directly, without the SimVis library, because Finish() is tested through
    // ShadowDebugSettings, which exists only while the commands are bound.
    BindShadowDebugCommands(lua.GetState());
    pm::Device* device = pm::Device::Instance();
    ASSERT_TRUE(device->BeginScene());
    {
        // The inner block ends the scene object's life before the view is used again below, which
        // is the point of the last check.
        ShadowScene scene("ShadowFar", &view);
        EXPECT_STREQ(scene.GetName(), "ShadowFar");
        scene.Render();  // no visualisation manager runs: nothing
        view.PrepareFrame();
        view.BeginRender();
        view.EndRender();
        // Taken after the map was rendered, so a later difference comes from Finish() alone.
        const int32_t drawn = device->GetCallCounts().immediateDraws;
        EXPECT_EQ(scene.Finish(), 0);  // not shown: nothing drawn
        EXPECT_EQ(device->GetCallCounts().immediateDraws, drawn);
        ShadowDebugSettings::Instance()->SetDisplayShown(ShadowMapManager::kFarMap, true);
        EXPECT_EQ(scene.Finish(), 0);
        EXPECT_EQ(device->GetCallCounts().immediateDraws, drawn + 1);
        // Six vertices make the two triangles of a rectangle, so the total must be a multiple of
        // six.
        EXPECT_EQ(device->GetCallCounts().immediateVertices % 6, 0);
    }
    device->EndScene();
    UnbindShadowDebugCommands(lua.GetState());
    // The view still renders with the manager's surfaces afterwards.
    view.PrepareFrame();
    // Were the view still holding targets that belonged to the destroyed scene, this render would
    // use them.
    view.BeginRender();
    EXPECT_TRUE(view.WasRendered());
}
