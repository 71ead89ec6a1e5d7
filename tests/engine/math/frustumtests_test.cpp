#include "engine/math/frustumtests.h"

#include <gtest/gtest.h>

#include "engine/math/boxes.h"
#include "engine/math/camera.h"
#include "engine/math/mathtesthelpers.h"

namespace
{
using Math::AABBf;
using Math::Vector3f;

// The new camera's frustum: apex at the origin, looking along +Z, far plane z = 3600.
const Math::Frustum& DefaultFrustum()
{
    static const Math::Camera camera;
    return camera.GetFrustum();
}

TEST(FrustumTests, APointOnAPlaneIsOutsideIt)
{
    const Math::Frustum& f = DefaultFrustum();
    EXPECT_TRUE(Math::IsOutsidePlane(0.0f));
    EXPECT_FALSE(Math::IsOutsidePlane(-0.0f));
    EXPECT_TRUE(Math::IsOutsidePlane(1e-30f));
    const struct
    {
        Vector3f p;
        bool inside;
    } cases[] = {
        {{0, 0, 100}, true},
        {{0, 0, 3600}, false},  // exactly on the far plane: +0 counts as
                                // outside
        {{0, 0, 3599.999f}, true},
        {{0, 0, -1}, false},
        {{0, 1558, 3599}, true},
        {{0, 1559, 3599}, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Math::FrustumContainsPoint(f, c.p), c.inside) << c.p.y << ", " << c.p.z;
    }
}

TEST(FrustumTests, BoxesTouchingAPlane)
{
    const Math::Frustum& f = DefaultFrustum();
    const struct
    {
        const char* what;
        AABBf box;
        bool intersects;
        bool inside;
    } cases[] = {
        {"touching the far plane from outside", {{-1, -1, 3600}, {1, 1, 3700}}, false, false},
        {"touching the far plane from inside", {{-1, -1, 3000}, {1, 1, 3600}}, true, false},
        {"wholly inside", {{-1, -1, 100}, {1, 1, 200}}, true, true},
        {"across a side", {{50, -1, 100}, {70, 1, 110}}, true, false},
        {"behind", {{-1, -1, -20}, {1, 1, -10}}, false, false},
        {"enclosing the apex", {{-10, -10, -10}, {10, 10, 10}}, true, false},
    };
    for (const auto& c : cases)
    {
        bool inside = !c.inside;
        EXPECT_EQ(Math::FrustumIntersectsBox(f, c.box), c.intersects) << c.what;
        EXPECT_EQ(Math::FrustumClassifyBox(f, c.box, inside), c.intersects) << c.what;
        EXPECT_EQ(inside, c.inside) << c.what;
        Math::PlaneList planes;
        Math::PlaneListFromFrustum(planes, f);
        ASSERT_EQ(planes.size(), 5u);
        EXPECT_EQ(Math::PlanesIntersectBox(planes.data(), planes.size(), c.box), c.intersects);
        Vector3f corners[8];
        Math::OBBFromCorners(c.box.maximum, c.box.minimum).GetCorners(corners);
        // The points test is the box test without the corner shortcut: the same answers here.
        EXPECT_EQ(Math::FrustumIntersectsPoints(f, corners), c.intersects) << c.what;
    }
}

TEST(FrustumTests, SpheresAndSegments)
{
    const Math::Frustum& f = DefaultFrustum();
    EXPECT_TRUE(Math::FrustumIntersectsSphere(f, {{0, 0, 3605}, 10}));
    EXPECT_FALSE(Math::FrustumIntersectsSphere(f, {{0, 0, 3611}, 10}));
    EXPECT_TRUE(Math::FrustumIntersectsSphere(f, {{0, 0, -5}, 10}));
    EXPECT_FALSE(Math::FrustumIntersectsSphere(f, {{0, 0, -25}, 10}));

    EXPECT_TRUE(Math::FrustumIntersectsSegment(f, {{0, 0, 100}, {0, 0, 100}}));
    EXPECT_TRUE(Math::FrustumIntersectsSegment(f, {{0, 0, -100}, {0, 0, 300}}));
    EXPECT_FALSE(Math::FrustumIntersectsSegment(f, {{0, 0, -100}, {0, 0, 50}}));
    // At z = 100 the frustum's top right corner is (57.7, 43.3). This segment passes outside
    // it, crossing the top and the right plane each within the segment: the conservative test
    // still says true.
    const Math::Segmentf pastCorner{{40, 60, 100}, {35, -30, 0}};
    for (int i = 0; i <= 100; ++i)
    {
        const float t = static_cast<float>(i) / 100.0f;
        ASSERT_FALSE(Math::FrustumContainsPoint(f, pastCorner.start + pastCorner.delta * t));
    }
    EXPECT_TRUE(Math::FrustumIntersectsSegment(f, pastCorner));
}
}  // namespace
