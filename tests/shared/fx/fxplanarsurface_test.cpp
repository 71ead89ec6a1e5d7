// The planar collision surface the effects use when no terrain surface is installed.
#include <gtest/gtest.h>

#include "shared/fx/fxmanager.h"
#include "shared/fx/fxplanarsurface.h"

namespace
{
TEST(FXPlanarSurfaceTest, TheDefaultPlaneAnswersItsPoints)
{
    const FXPlanarSurface& surface = FXPlanarSurface::Default();
    // A height equal to the plane's does not count as below: the default plane lies at y = -1, and
    // the point at -1 answers false.
    struct PointCase
    {
        Math::Vector3f point;
        bool below;
    };
    const PointCase points[] = {{{0, -2, 0}, true}, {{0, 0, 0}, false}, {{5, -1, 5}, false}};
    for (const PointCase& c : points)
    {
        EXPECT_EQ(surface.IsPointBelow(c.point, FXCollisionSurface::kFlagsGroundAndWater), c.below)
            << c.point.y;
        FXContact contact;
        surface.GetSurfacePoint(c.point, contact, 1);
        EXPECT_EQ(contact.position.x, c.point.x);
        EXPECT_EQ(contact.position.y, -1.0f);  // the height under any point
        EXPECT_EQ(contact.position.z, c.point.z);
        EXPECT_EQ(contact.normal.y, 1.0f);
        EXPECT_EQ(contact.kind, FXContact::Ground);
    }

    // The second vector of a segment is its delta, not its end point, and t is the fraction of it
    // at the hit. From y = -3 with a delta of 4 the plane at -1 is reached at 2 / 4 = 0.5, so a
    // segment coming from underneath hits too.
    struct SegmentCase
    {
        Math::Segmentf segment;
        bool hits;
        float t;
    };
    const SegmentCase segments[] = {
        {{{0, 0, 0}, {0, -2, 0}}, true, 0.5f},
        {{{0, 0, 0}, {4, 0, 0}}, false, 0.0f},      // parallel
        {{{0, 0, 0}, {0, -0.5f, 0}}, false, 0.0f},  // stops short
        {{{0, -3, 0}, {0, 4, 0}}, true, 0.5f},      // from below
    };
    for (const SegmentCase& c : segments)
    {
        FXContact contact;
        // A value no hit could give, so a write to t on a miss would be noticed.
        contact.t = 7.0f;  // unchanged without a hit
        EXPECT_EQ(surface.IntersectSegment(c.segment, contact, 3), c.hits) << c.segment.delta.y;
        EXPECT_EQ(contact.t, c.hits ? c.t : 7.0f);
        if (c.hits)
        {
            EXPECT_EQ(contact.position.y, -1.0f);
            EXPECT_EQ(contact.kind, FXContact::Ground);
        }
    }

    // The top of the box decides: at -100 it still counts as above the floor, at -100.5 no longer,
    // although both boxes reach down to -200.
    EXPECT_TRUE(surface.IsAboveFloor({{0, -200, 0}, {1, -100.0f, 1}}));
    EXPECT_FALSE(surface.IsAboveFloor({{0, -200, 0}, {1, -100.5f, 1}}));
}

TEST(FXPlanarSurfaceTest, TheManagerFallsBackToThePlane)
{
    EXPECT_EQ(FXManager::GetCollisionSurface(), &FXPlanarSurface::Default());
    FXPlanarSurface raised({{0.0f, 1.0f, 0.0f}, -3.0f}, 0.0f);
    FXManager::SetCollisionSurface(&raised);
    EXPECT_EQ(FXManager::GetCollisionSurface(), &raised);
    // Null brings back the default plane. It also has to be set before the local surface goes out
    // of scope, as the manager handed back that very address.
    FXManager::SetCollisionSurface(nullptr);
    EXPECT_EQ(FXManager::GetCollisionSurface(), &FXPlanarSurface::Default());
}
}  // namespace
