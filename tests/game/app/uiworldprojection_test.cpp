// The window point a UI script's world step aims at: the inverse of the pick ray the world
// view casts through the pointer.
#include "game/game/src/app/uiworldprojection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/basis.h"
#include "engine/math/camera.h"

namespace
{
// Looking down at the origin from 20 m up and 20 m south.
Math::Camera FixedCamera()
{
    Math::Camera camera;
    camera.SetAspect(0.75f);
    camera.SetNearFarDistances(1.0f, 500.0f);
    camera.SetTransform(
        Math::Matrix4LookAt({0.0f, 0.0f, 0.0f}, {0.0f, 20.0f, -20.0f}, {0.0f, 1.0f, 0.0f}));
    return camera;
}

// The ray through the projected point passes through the world point, as the world view's
// pick finds it; the looked-at point is the window's centre, east is to the right and north up.
TEST(UIWorldProjection, TheRayThroughTheProjectedPointMeetsTheWorldPoint)
{
    const Math::Camera camera = FixedCamera();
    struct Case
    {
        Math::Vector3f point;
        bool right;  // right of the centre
        bool up;     // above the centre
    } cases[] = {
        {{6.0f, 0.0f, 4.0f}, true, true},
        {{-5.0f, 1.5f, -3.0f}, false, false},
        {{2.0f, -1.0f, -8.0f}, true, false},
    };
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_TRUE(ProjectWorldPointToWindow(camera, {0.0f, 0.0f, 0.0f}, x, y));
    EXPECT_NEAR(x, 0.5f, 1e-5f);
    EXPECT_NEAR(y, 0.5f, 1e-5f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.point.x);
        ASSERT_TRUE(ProjectWorldPointToWindow(camera, c.point, x, y));
        EXPECT_EQ(x > 0.5f, c.right);
        EXPECT_EQ(y < 0.5f, c.up);
        Math::Rayf ray;
        ASSERT_TRUE(Math::Camera::ScreenToWorldRay(camera.GetViewportRect(), {x, y}, camera,
                                                   camera.GetBaseAspect(), ray));
        const Math::Vector3f toPoint = c.point - ray.origin;
        const float along = Math::Dot(toPoint, ray.direction);
        const Math::Vector3f miss = toPoint - ray.direction * along;
        EXPECT_GT(along, 0.0f);
        EXPECT_LT(std::sqrt(Math::Dot(miss, miss)), 1e-3f);
    }
}

TEST(UIWorldProjection, PointsBehindTheCameraOrOffTheWindowAreRefused)
{
    const Math::Camera camera = FixedCamera();
    const Math::Vector3f refused[] = {
        {0.0f, 20.0f, -40.0f},  // behind the eye
        {0.0f, 20.0f, -19.5f},  // in front, but nearer than the near distance
        {80.0f, 0.0f, 0.0f},    // far to the east, beside the window
        {0.0f, 0.0f, -19.0f},   // below the window's bottom edge
    };
    for (const Math::Vector3f& point : refused)
    {
        SCOPED_TRACE(point.z);
        float x = -1.0f;
        float y = -1.0f;
        EXPECT_FALSE(ProjectWorldPointToWindow(camera, point, x, y));
        EXPECT_EQ(x, -1.0f);
        EXPECT_EQ(y, -1.0f);
    }
}
}  // namespace
