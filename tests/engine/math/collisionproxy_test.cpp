#include "engine/math/collisionproxy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Math::Vector3f;

TEST(CollisionProxy, ANewProxyHasTheDefaultBoxItsCentreAndRadius)
{
    int user = 0;
    const MathCollision::Proxy proxy(&user);
    EXPECT_EQ(proxy.GetUser(), &user);
    EXPECT_EQ(proxy.GetBox().minimum, (Vector3f{-1, -1, -1}));
    EXPECT_EQ(proxy.GetBox().maximum, (Vector3f{1, 2, 3}));
    EXPECT_EQ(proxy.GetCentre(), (Vector3f{0, 0.5f, 1}));
    // The length of the half extents (1, 1.5, 2).
    EXPECT_FLOAT_EQ(proxy.GetRadius(), std::sqrt(7.25f));
    EXPECT_NEAR(proxy.GetRadius(), 2.6926f, 1e-4f);
    const MathCollision::Proxy::Footprint& f = proxy.GetFootprint();
    EXPECT_EQ(f.minX, -1.0f);
    EXPECT_EQ(f.minZ, -1.0f);
    EXPECT_EQ(f.maxX, 1.0f);
    EXPECT_EQ(f.maxZ, 3.0f);
    EXPECT_TRUE(proxy.HasExtent());
    EXPECT_EQ(proxy.GetCategoryMask(), 0xFFFFFFFFu);
    EXPECT_EQ(proxy.GetUserFlags(), 0xFFFFFFFFu);
    EXPECT_EQ(proxy.GetUserValue(), 0u);
}

TEST(CollisionProxy, SetBoundsReplacesTheDefaultBox)
{
    MathCollision::Proxy proxy(nullptr);
    proxy.SetBounds({{2, 0, 4}, {6, 2, 8}});
    EXPECT_EQ(proxy.GetCentre(), (Vector3f{4, 1, 6}));
    EXPECT_FLOAT_EQ(proxy.GetRadius(), 3.0f);  // half of the diagonal (4, 2, 4)
    EXPECT_EQ(proxy.GetFootprint().maxZ, 8.0f);
    proxy.SetBounds({{1, 1, 1}, {0, 0, 0}});
    EXPECT_FALSE(proxy.HasExtent());
}
}  // namespace
