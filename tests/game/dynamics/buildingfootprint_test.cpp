/*
 * Checks the building footprint helpers with small worked numbers: the size in cells for a
 * heading, the snapped position and first cell on a map, and the box built from a transform. No
 * world or blueprint is needed; where one could be given, the tests expect a zero height or an
 * empty footprint.
 */
#include "game/gamemod/simulation/dynamics/buildingfootprint.h"

#include <gtest/gtest.h>

using namespace BuildingFootprint;

TEST(BuildingFootprint, SizeTurnsWithTheHeading)
{
    const Math::Vector2f halfExtents{1.5f, 1.0f};  // 3 x 2 cells
    const Math::Vector2f alongX{1.0f, 0.0f};
    const Math::Vector2f alongZ{0.0f, 1.0f};
    const Math::Vector2f diagonal{0.70710677f, 0.70710677f};
    struct Case
    {
        const Math::Vector2f* heading;
        int32_t width, depth;
    };
    // Width and depth swap when the heading runs along z. On the diagonal both parts are equal,
    // and the size stays unturned, as it does with no heading.
    const Case cases[] = {{nullptr, 3, 2}, {&alongX, 3, 2}, {&alongZ, 2, 3}, {&diagonal, 3, 2}};
    for (const Case& c : cases)
    {
        const Cells cells = SizeFromHalfExtents(halfExtents, c.heading);
        EXPECT_EQ(cells.width, c.width);
        EXPECT_EQ(cells.depth, c.depth);
    }
    // Without a blueprint there is no footprint.
    EXPECT_EQ(BuildingFootprintSize(nullptr, nullptr).width, 0);
}

TEST(BuildingFootprint, SnapKeepsTheFootprintInsideTheMapOnACellCentre)
{
    const Cells size{3, 2};
    struct Case
    {
        Math::Vector3f in;
        float x, z;
    };
    // A 64 x 32 map: cells -32..31 along x, -16..15 along z.
    const Case cases[] = {
        {{0.2f, 7.0f, 0.7f}, 0.5f, 0.5f},
        {{-40.0f, 0.0f, -20.0f}, -30.5f, -14.5f},  // pushed in by half the footprint
        {{40.0f, 0.0f, 20.0f}, 31.5f, 15.5f},
        {{-3.7f, 0.0f, 2.2f}, -3.5f, 2.5f},
    };
    for (const Case& c : cases)
    {
        Math::Vector3f position = c.in;
        // For x = -40 the low limit is -32 + 1.5 = -30.5, already a cell centre. For z = -20 it is
        // -16 + 1 = -15, a cell edge, which moves to -14.5. Negative values round down: -3.7 lies
        // in cell -4, centre -3.5.
        SnapBuildingPosition(position, size, 64, 32);
        EXPECT_FLOAT_EQ(position.x, c.x);
        EXPECT_FLOAT_EQ(position.z, c.z);
        EXPECT_EQ(position.y, 0.0f);  // no world: height 0
    }
    int32_t cellX = 0;
    int32_t cellZ = 0;
    // The origin counts cells from the map's corner, so half the map size is added to the world
    // position.
    BuildingFootprintOrigin(size, {0.5f, 0.5f}, 64, 32, cellX, cellZ);
    EXPECT_EQ(cellX, 31);  // floor(32 + 0.5 - 1)
    EXPECT_EQ(cellZ, 15);  // floor(16 + 0.5 - 1)
}

TEST(BuildingFootprint, BoxHasTheSmallestHalfExtentAndTheHeadingAxes)
{
    EXPECT_EQ(BuildingHalfExtents({0.1f, 0.2f}).x, kMinHalfExtent);
    // Half a cell is added to each half extent, 3.0 to 3.5; small results are raised to the
    // minimum.
    EXPECT_EQ(BuildingHalfExtents({0.1f, 3.0f}).y, 3.5f);
    Math::Matrix43f transform;
    transform.SetRow(2, {0.0f, 0.0f, -2.0f});  // facing -z, not normalised
    transform.SetRow(3, {4.0f, 1.0f, 5.0f});
    // The box is flat: its y holds the world's z, so the centre is (4, 5) and the height 1 is
    // dropped. The facing of length 2 must come out as a unit axis.
    const Math::OBB2f box = BuildingOBB(transform, {2.0f, 1.0f});
    EXPECT_EQ(box.centre.x, 4.0f);
    EXPECT_EQ(box.centre.y, 5.0f);
    EXPECT_EQ(box.extents[0], 2.5f);
    EXPECT_EQ(box.extents[1], 1.5f);
    EXPECT_EQ(box.axes[1].y, -1.0f);
    EXPECT_EQ(box.axes[0].x, -1.0f);  // (f.z, -f.x)
    EXPECT_EQ(box.axes[0].y, 0.0f);
}
