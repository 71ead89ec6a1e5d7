#include "engine/math/boxes.h"

#include <gtest/gtest.h>

#include "engine/math/mathtesthelpers.h"
#include "engine/math/rotation.h"
#include "engine/math/transform.h"

namespace
{
using Math::OBBf;
using Math::Vector2f;
using Math::Vector3f;

OBBf UnitCubeAt(const Vector3f& centre)
{
    OBBf box;
    box.centre = centre;
    box.extents[0] = 1.0f;
    box.extents[1] = 2.0f;
    box.extents[2] = 3.0f;
    return box;
}

TEST(Boxes, CornersFollowTheDocumentedSigns)
{
    const OBBf box = UnitCubeAt({10, 20, 30});
    Vector3f corners[8];
    box.GetCorners(corners);
    const float signs[8][3] = {{1, 1, 1},  {1, 1, -1},  {1, -1, -1},  {1, -1, 1},
                               {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(corners[i],
                  (Vector3f{10 + signs[i][0], 20 + 2 * signs[i][1], 30 + 3 * signs[i][2]}))
            << i;
    }
    Vector2f corners2[4];
    Math::OBB2f box2;
    box2.centre = {5, 5};
    box2.extents[0] = 2;
    box2.extents[1] = 1;
    Math::OBB2fCorners(box2, corners2);
    EXPECT_EQ(corners2[0], (Vector2f{3, 6}));
    EXPECT_EQ(corners2[1], (Vector2f{3, 4}));
    EXPECT_EQ(corners2[2], (Vector2f{7, 4}));
    EXPECT_EQ(corners2[3], (Vector2f{7, 6}));
}

TEST(Boxes, BoundsOfBoxesAndPoints)
{
    OBBf box = UnitCubeAt({0, 0, 0});
    box.Transform(Math::Matrix43RotationY(Math::kHalfPi));  // x and z swap their extents
    Vector3f minimum;
    Vector3f maximum;
    Math::ComputeOBBBounds(box, minimum, maximum);
    mathtest::ExpectNear(minimum, {-3, -2, -1}, 1e-6f);
    mathtest::ExpectNear(maximum, {3, 2, 1}, 1e-6f);

    const Vector3f points[] = {{1, 5, -2}, {-4, 0, 3}, {2, 2, 2}};
    ASSERT_TRUE(Math::PointListBounds(points, 3, minimum, maximum));
    EXPECT_EQ(minimum, (Vector3f{-4, 0, -2}));
    EXPECT_EQ(maximum, (Vector3f{2, 5, 3}));
    ASSERT_TRUE(Math::PointListBounds(points, 1, minimum, maximum));
    EXPECT_EQ(minimum, maximum);
    EXPECT_FALSE(Math::PointListBounds(points, 0, minimum, maximum));
    EXPECT_EQ(minimum, points[0]);

    const OBBf fromCorners = Math::OBBFromCorners({4, 6, 8}, {0, 2, -8});
    EXPECT_EQ(fromCorners.centre, (Vector3f{2, 4, 0}));
    EXPECT_EQ(fromCorners.extents[2], 8.0f);
    const OBBf both = Math::OBBUnionBounds(UnitCubeAt({0, 0, 0}), UnitCubeAt({10, 0, 0}));
    EXPECT_EQ(both.centre, (Vector3f{5, 0, 0}));
    EXPECT_EQ(both.extents[0], 6.0f);
    EXPECT_EQ(both.extents[1], 2.0f);
    // The two sets of corners: the first box's eight, then the second's.
    Vector3f corners[16];
    UnitCubeAt({0, 0, 0}).GetCorners(corners);
    UnitCubeAt({10, 0, -1}).GetCorners(corners + 8);
    Math::BoundsOfCornerSets(maximum, minimum, corners);
    EXPECT_EQ(minimum, (Vector3f{-1, -2, -4}));
    EXPECT_EQ(maximum, (Vector3f{11, 2, 3}));
    const Math::AABBf aabb = Math::MakeBoxFromPoints({1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(aabb.maximum, (Vector3f{4, 5, 6}));
}

TEST(Boxes, TransformsMoveBoxesAndRays)
{
    Math::Matrix43f m = Math::Matrix43RotationY(Math::kHalfPi);
    m.SetRow(3, {0, 0, 10});
    OBBf box = UnitCubeAt({1, 0, 0});
    box.Transform(m);
    mathtest::ExpectNear(box.centre, {0, 0, 9}, 1e-6f);
    mathtest::ExpectNear(box.axes[0], {0, 0, -1}, 1e-6f);
    EXPECT_EQ(box.extents[0], 1.0f);
    OBBf viaOperator = UnitCubeAt({1, 0, 0});
    EXPECT_EQ(&(viaOperator *= m), &viaOperator);
    EXPECT_EQ(viaOperator.centre, box.centre);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(viaOperator.axes[k], box.axes[k]);
        EXPECT_EQ(viaOperator.extents[k], box.extents[k]);
    }

    const Math::Rayf ray = Math::TransformRay43({{1, 0, 0}, {1, 0, 0}}, m);
    mathtest::ExpectNear(ray.origin, {0, 0, 9}, 1e-6f);
    mathtest::ExpectNear(ray.direction, {0, 0, -1}, 1e-6f);
}
}  // namespace
