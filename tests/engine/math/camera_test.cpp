#include "engine/math/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/basis.h"
#include "engine/math/frustumtests.h"
#include "engine/math/mathtesthelpers.h"

namespace
{
using Math::Camera;
using Math::Matrix4f;
using Math::Rect2f;
using Math::Vector2f;
using Math::Vector3f;

Camera CameraAt(const Vector3f& position, const Vector3f& target)
{
    Camera camera;
    camera.SetTransform(Math::Matrix4LookAt(target, position, {0.0f, 1.0f, 0.0f}));
    return camera;
}

TEST(Camera, ANewCameraHasTheDocumentedState)
{
    const Camera camera;
    EXPECT_EQ(camera.GetAspect(), 0.75f);
    EXPECT_NEAR(camera.GetTanHalfFov(), 0.57735027f, 1e-7f);
    EXPECT_EQ(camera.GetNearDistance(), 1.0f);
    EXPECT_EQ(camera.GetFarDistance(), 3600.0f);
    EXPECT_EQ(mathtest::MaxDifference(camera.GetView(), Matrix4f::Identity()), 0.0f);
    EXPECT_EQ(camera.GetViewportRect(), (Rect2f{0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(camera.GetTargetRect(), (Rect2f{0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(camera.GetRendererBlock().enabled, 0);
    EXPECT_FALSE(camera.IsOrthographic());

    const Math::Frustum& f = camera.GetFrustum();
    const Vector3f expected[4] = {{-2078.46f, 1558.85f, 3600.0f},
                                  {2078.46f, 1558.85f, 3600.0f},
                                  {2078.46f, -1558.85f, 3600.0f},
                                  {-2078.46f, -1558.85f, 3600.0f}};
    for (int i = 0; i < 4; ++i)
    {
        mathtest::ExpectNear(f.cameraCorners[i], expected[i], 0.01f, "corner");
        mathtest::ExpectNear(f.worldCorners[i], expected[i], 0.01f, "world corner");
    }
    EXPECT_EQ(f.worldApex, (Vector3f{}));
    // Plane 0 (top) points up and back; plane 4 (far) is z = 3600 facing away.
    EXPECT_GT(f.planes[Math::Frustum::kTop].normal.y, 0.0f);
    EXPECT_LT(f.planes[Math::Frustum::kTop].normal.z, 0.0f);
    mathtest::ExpectNear(f.planes[Math::Frustum::kFar].normal, {0.0f, 0.0f, 1.0f}, 1e-6f);
    EXPECT_NEAR(f.planes[Math::Frustum::kFar].d, -3600.0f, 1e-3f);
    EXPECT_LT(f.planes[Math::Frustum::kLeft].normal.x, 0.0f);
    EXPECT_GT(f.planes[Math::Frustum::kRight].normal.x, 0.0f);
    EXPECT_LT(f.planes[Math::Frustum::kBottom].normal.y, 0.0f);
}

TEST(Camera, DerivedFieldsFollowTheirInputs)
{
    Camera camera;
    ASSERT_TRUE(camera.SetViewportRect({0.0f, 800.0f, 0.0f, 600.0f}));
    EXPECT_EQ(camera.GetAspect(), 0.5625f);
    ASSERT_TRUE(camera.SetAspect(0.5f));
    EXPECT_EQ(camera.GetAspect(), 0.375f);
    ASSERT_TRUE(camera.SetFOV(Math::kHalfPi));
    EXPECT_NEAR(camera.GetTanHalfFov(), 1.0f, 1e-6f);
    EXPECT_NEAR(camera.GetFrustum().cameraCorners[1].x, 3600.0f, 1e-2f);
    ASSERT_TRUE(camera.SetNearFarDistances(2.0f, 100.0f));
    EXPECT_NEAR(camera.GetFrustum().planes[Math::Frustum::kFar].d, -100.0f, 1e-4f);

    // Looking straight down: the flattened heading has length 0 and stays (0, 0, 0).
    Matrix4f down;
    down.SetRow3(1, {0.0f, 0.0f, 1.0f});
    down.SetRow3(2, {0.0f, -1.0f, 0.0f});
    camera.SetTransform(down);
    EXPECT_EQ(camera.GetHeading(), (Vector3f{}));
    const Camera aimed = CameraAt({0, 10, 0}, {3, 0, 4});
    mathtest::ExpectNear(aimed.GetHeading(), {0.6f, 0.0f, 0.8f}, 1e-6f);

    // A copy carries every field as it is.
    Camera copy;
    copy = aimed;
    EXPECT_EQ(mathtest::MaxDifference(copy.GetView(), aimed.GetView()), 0.0f);
    EXPECT_EQ(copy.GetFrustum().planes[2].normal, aimed.GetFrustum().planes[2].normal);
}

TEST(Camera, DegenerateSettingsAreRefusedAndChangeNothing)
{
    Camera camera;
    mathtest::TraceCapture trace;
    EXPECT_FALSE(camera.SetViewportRect({5.0f, 5.0f, 0.0f, 600.0f}));
    EXPECT_FALSE(camera.SetViewportRect({0.0f, 800.0f, 3.0f, 3.0f}));
    EXPECT_FALSE(camera.SetProjectionWindow({0.5f, 0.5f, 0.0f, 1.0f}));
    EXPECT_FALSE(camera.SetFOV(0.0f));
    EXPECT_FALSE(camera.SetFOV(Math::kPi));
    EXPECT_FALSE(camera.SetNearFarDistances(0.0f, 10.0f));
    EXPECT_FALSE(camera.SetNearFarDistances(10.0f, 10.0f));
    EXPECT_FALSE(camera.SetAspect(0.0f));
    EXPECT_FALSE(camera.SetOrthographic(true, 0.0f, 10.0f));
    EXPECT_EQ(trace.Count(" - warning, refused"), 9u);
    EXPECT_EQ(camera.GetAspect(), 0.75f);
    EXPECT_EQ(camera.GetViewportRect(), (Rect2f{0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(camera.GetNearDistance(), 1.0f);

    Math::Rayf ray{{7, 7, 7}, {7, 7, 7}};
    EXPECT_FALSE(
        Camera::ScreenToWorldRay({2.0f, 2.0f, 0.0f, 1.0f}, {2.0f, 0.5f}, camera, 0.75f, ray));
    EXPECT_EQ(ray.origin, (Vector3f{7, 7, 7}));
    Math::Frustum frustum;
    EXPECT_FALSE(Camera::BuildRectFrustum(camera, frustum, {0, 1, 0, 1}, {0, 0, 0, 1}, 0.75f));
}

TEST(Camera, ProjectionRunsDepthFromNearToFarAndClampsTheScaleBehind)
{
    Camera camera = CameraAt({10, 5, -20}, {10, 5, 100});
    float s = 0.0f;
    Math::Vector4f clip = camera.ProjectToClip({10, 5, -19}, s);  // at the near distance
    EXPECT_NEAR(clip.z / clip.w, 0.0f, 1e-6f);
    EXPECT_NEAR(s, 1.0f, 1e-6f);
    clip = camera.ProjectToClip({10, 5, 3580}, s);  // at the far distance
    EXPECT_NEAR(clip.z / clip.w, 1.0f, 1e-5f);
    // Behind the camera: scaled as if at the near distance, no division by zero or flip.
    clip = camera.ProjectToClip({11, 5, -30}, s);
    EXPECT_EQ(s, 1.0f / camera.GetNearDistance());
    EXPECT_GT(clip.x * s, 0.0f);
}

TEST(Camera, ScreenRaysAndWorldToScreenAreInverses)
{
    Camera camera = CameraAt({0, 50, -100}, {20, 0, 40});
    ASSERT_TRUE(camera.SetViewportRect({100.0f, 900.0f, 50.0f, 650.0f}));
    const Rect2f& r = camera.GetViewportRect();
    // The centre of the viewport looks along the view direction.
    Math::Rayf ray;
    ASSERT_TRUE(Camera::ScreenToWorldRay(r, {500.0f, 350.0f}, camera, camera.GetBaseAspect(), ray));
    mathtest::ExpectNear(ray.direction, camera.GetTransform().Row3(2), 1e-6f);
    EXPECT_EQ(ray.origin, camera.GetPosition());
    mathtest::ExpectNear(camera.WorldToScreen(ray.origin + ray.direction * 70.0f), {500, 350},
                         1e-3f);

    mathtest::Random random(17);
    for (int i = 0; i < 500; ++i)
    {
        const Vector2f screen{random.Uniform(r.x0, r.x1), random.Uniform(r.y0, r.y1)};
        const Vector3f direction = camera.ScreenToWorldDirection(screen);
        const float distance = random.Uniform(2.0f, 3000.0f);
        mathtest::ExpectNear(camera.WorldToScreen(camera.GetPosition() + direction * distance),
                             screen, 0.02f);
    }
}

TEST(Camera, RectFrustumOfTheFullScreenIsTheCameraFrustum)
{
    const Camera camera = CameraAt({5, 20, 5}, {-40, 0, 90});
    Math::Frustum rect;
    ASSERT_TRUE(Camera::BuildRectFrustum(camera, rect, camera.GetViewportRect(),
                                         camera.GetViewportRect(), camera.GetBaseAspect()));
    for (int i = 0; i < Math::Frustum::kPlaneCount; ++i)
    {
        mathtest::ExpectNear(rect.planes[i].normal, camera.GetFrustum().planes[i].normal, 1e-5f);
        EXPECT_NEAR(rect.planes[i].d, camera.GetFrustum().planes[i].d, 0.05f) << i;
    }
    // A rectangle of the screen's right half: the point ahead and right inside, left outside.
    Math::Frustum half;
    ASSERT_TRUE(Camera::BuildRectFrustum(camera, half, {0.5f, 1.0f, 0.0f, 1.0f},
                                         camera.GetViewportRect(), camera.GetBaseAspect()));
    const Math::Matrix4f& t = camera.GetTransform();
    const Vector3f ahead = camera.GetPosition() + t.Row3(2) * 100.0f;
    EXPECT_TRUE(Math::FrustumContainsPoint(half, ahead + t.Row3(0) * 10.0f));
    EXPECT_FALSE(Math::FrustumContainsPoint(half, ahead - t.Row3(0) * 10.0f));
}

TEST(Camera, OrthographicFrustumIsABox)
{
    Camera camera;
    ASSERT_TRUE(camera.SetOrthographic(true, 100.0f, 50.0f));
    const Math::Frustum& f = camera.GetFrustum();
    EXPECT_EQ(f.orthographic, 1);
    const struct
    {
        Vector3f p;
        bool inside;
    } cases[] = {
        {{0, 0, 10}, true},    {{49, 24, 3000}, true}, {{51, 0, 10}, false},  {{0, 26, 10}, false},
        {{-49, -24, 1}, true}, {{0, 0, 3601}, false},  {{-51, 0, 10}, false}, {{0, -26, 10}, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Math::FrustumContainsPoint(f, c.p), c.inside)
            << c.p.x << ", " << c.p.y << ", " << c.p.z;
    }
    // The window's y runs downward for boxes as for pyramids: its top half is the upper half.
    ASSERT_TRUE(camera.SetProjectionWindow({0.0f, 1.0f, 0.0f, 0.5f}));
    EXPECT_TRUE(Math::FrustumContainsPoint(camera.GetFrustum(), {0, 10, 10}));
    EXPECT_FALSE(Math::FrustumContainsPoint(camera.GetFrustum(), {0, -10, 10}));
    camera.SetOrthographic(false, 0.0f, 0.0f);
    EXPECT_TRUE(Math::FrustumContainsPoint(camera.GetFrustum(), {0, 10, 100}));
    EXPECT_FALSE(Math::FrustumContainsPoint(camera.GetFrustum(), {0, -10, 100}));
}

// An orthographic camera projects as a box: its sides to -1 and 1 whatever the distance, its
// near distance to depth 0 and its far one to 1; back to perspective, the distance shrinks.
TEST(Camera, OrthographicProjectionIsABox)
{
    Camera camera;
    camera.SetNearFarDistances(1.0f, 41.0f);
    ASSERT_TRUE(camera.SetOrthographic(true, 100.0f, 50.0f));
    const struct
    {
        Vector3f p;
        Vector3f clip;
    } cases[] = {
        {{50, 25, 1}, {1, 1, 0}},
        {{-50, -25, 41}, {-1, -1, 1}},
        {{25, 0, 21}, {0.5f, 0, 0.5f}},
    };
    for (const auto& c : cases)
    {
        float scale = 0.0f;
        const Math::Vector4f clip = camera.ProjectToClip(c.p, scale);
        EXPECT_NEAR(clip.w, 1.0f, 1e-5f);
        EXPECT_EQ(scale, 1.0f);
        EXPECT_NEAR(clip.x, c.clip.x, 1e-5f) << c.p.x << ", " << c.p.y << ", " << c.p.z;
        EXPECT_NEAR(clip.y, c.clip.y, 1e-5f) << c.p.x << ", " << c.p.y << ", " << c.p.z;
        EXPECT_NEAR(clip.z, c.clip.z, 1e-5f) << c.p.x << ", " << c.p.y << ", " << c.p.z;
    }
    camera.SetOrthographic(false, 0.0f, 0.0f);
    float scale = 0.0f;
    EXPECT_NEAR(camera.ProjectToClip({50, 25, 41}, scale).w, 41.0f, 1e-4f);
    EXPECT_NEAR(scale, 1.0f / 41.0f, 1e-6f);
}

// Coverage by rays through a grid of the screen: the oracle for ScreenCoverage.
float SampledCoverage(const Camera& camera, const Math::OBBf& box, int grid)
{
    int hits = 0;
    const Rect2f& r = camera.GetViewportRect();
    for (int i = 0; i < grid; ++i)
    {
        for (int j = 0; j < grid; ++j)
        {
            const Vector2f screen{r.x0 + (static_cast<float>(i) + 0.5f) / static_cast<float>(grid),
                                  r.y0 + (static_cast<float>(j) + 0.5f) / static_cast<float>(grid)};
            Math::Rayf ray{camera.GetPosition(), camera.ScreenToWorldDirection(screen)};
            Vector3f hit;
            hits += box.IntersectRay(ray, hit) ? 1 : 0;
        }
    }
    return static_cast<float>(hits) / static_cast<float>(grid * grid);
}

TEST(Camera, ScreenCoverageOfBoxes)
{
    const Camera camera;
    Math::OBBf box;
    box.extents[0] = box.extents[1] = box.extents[2] = 5.0f;
    EXPECT_EQ(Camera::ScreenCoverage(camera, box), 1.0f);  // the camera is inside

    // A face-on box: its front face is 20 by 20 at a distance of 99.
    box.centre = {0.0f, 0.0f, 100.0f};
    box.extents[0] = box.extents[1] = 10.0f;
    box.extents[2] = 1.0f;
    const float width = 20.0f / (99.0f * camera.GetTanHalfFov()) / 2.0f;
    const float height = width / camera.GetAspect();
    EXPECT_NEAR(Camera::ScreenCoverage(camera, box), width * height, 1e-5f);

    // Random boxes wholly on the screen, against the sampled oracle.
    mathtest::Random random(808);
    int compared = 0;
    for (int i = 0; i < 400 && compared < 60; ++i)
    {
        Math::OBBf b;
        b.centre = {random.Uniform(-30, 30), random.Uniform(-20, 20), random.Uniform(60, 150)};
        const Math::Quaternionf q = random.UnitQuaternion();
        const Math::Matrix43f axes = Math::Matrix43FromQuaternion(q, {});
        for (int k = 0; k < 3; ++k)
        {
            b.axes[k] = axes.Row(k);
            b.extents[k] = random.Uniform(2.0f, 15.0f);
        }
        Vector3f corners[8];
        b.GetCorners(corners);
        bool onScreen = true;
        for (const Vector3f& c : corners)
        {
            const Vector2f s = camera.WorldToScreen(c);
            onScreen = onScreen && s.x > 0.0f && s.x < 1.0f && s.y > 0.0f && s.y < 1.0f;
        }
        if (!onScreen)
        {
            continue;
        }
        ++compared;
        EXPECT_NEAR(Camera::ScreenCoverage(camera, b), SampledCoverage(camera, b, 100), 0.01f)
            << "box " << i;
    }
    EXPECT_GE(compared, 30);
}
}  // namespace
