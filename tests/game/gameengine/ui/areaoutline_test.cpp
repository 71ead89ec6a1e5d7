// Area outline segments laid onto the terrain.
#include "game/gameengine/ui/areaoutline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
float Flat(float, float)
{
    return 0.0f;
}

TEST(AreaOutlineTest, ColourAnchorsAndPlacement)
{
    struct Case
    {
        float opacity;
        uint32_t alpha;
    };
    for (const Case& c : {Case{0.5f, 63}, Case{2.0f, 255}, Case{0.0f, 0}, Case{1.0f, 255}})
    {
        AreaOutlineVertexList list;
        AppendAreaOutlineSegment(list, {2.0f, 4.0f}, 0, 0.0f, {}, 0.0f, c.opacity, &Flat);
        EXPECT_EQ(list.vertices[0].colour >> 24, c.alpha) << c.opacity;
        EXPECT_EQ(list.vertices[0].colour & 0xFFFFFFu, 0xFFFFFFu);
    }
    struct Anchor
    {
        int32_t kind;
        float nearZ;  // corner 2's z: where the segment starts
    };
    for (const Anchor& a : {Anchor{0, 10.0f}, Anchor{1, 8.0f}, Anchor{2, 6.0f}, Anchor{7, 10.0f}})
    {
        AreaOutlineVertexList list;
        AppendAreaOutlineSegment(list, {2.0f, 4.0f}, a.kind, 10.0f, {}, 0.0f, 1.0f, &Flat);
        ASSERT_EQ(list.count, 6u);
        EXPECT_FLOAT_EQ(list.vertices[2].z, a.nearZ) << a.kind;
        EXPECT_FLOAT_EQ(list.vertices[0].z, a.nearZ + 4.0f) << a.kind;
        EXPECT_FLOAT_EQ(list.vertices[0].y, 0.25f);
    }
    // A quarter turn: z along the segment becomes x; then the position is added.
    AreaOutlineVertexList list;
    AppendAreaOutlineSegment(list, {2.0f, 4.0f}, 0, 0.0f, {100.0f, 0.0f, 50.0f}, 1.5707964f, 1.0f,
                             &Flat);
    EXPECT_NEAR(list.vertices[0].x, 104.0f, 1e-4f);  // corner 0: (-1, 4) turned
    EXPECT_NEAR(list.vertices[0].z, 51.0f, 1e-4f);
    // Triangles 0-1-2 and 3-2-1.
    EXPECT_EQ(list.vertices[3].u, 1.0f);
    EXPECT_EQ(list.vertices[3].v, 1.0f);
    EXPECT_EQ(list.vertices[4].x, list.vertices[2].x);
    EXPECT_EQ(list.vertices[5].x, list.vertices[1].x);
}

// On a slope all four corners take the highest terrain under them, plus 0.25.
TEST(AreaOutlineTest, SlopeAndGrowth)
{
    const auto slope = [](float x, float) { return 0.5f * x; };
    AreaOutlineVertexList list;
    AppendAreaOutlineSegment(list, {2.0f, 4.0f}, 0, 0.0f, {10.0f, 0.0f, 0.0f}, 0.0f, 1.0f, slope);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(list.vertices[i].y, 0.5f * 11.0f + 0.25f);
    }
    EXPECT_EQ(list.vertices.size(), 192u);
    for (int i = 1; i < 32; ++i)  // 32 segments fill 192 vertices without growing
    {
        AppendAreaOutlineSegment(list, {2.0f, 4.0f}, 0, 0.0f, {}, 0.0f, 1.0f, slope);
    }
    EXPECT_EQ(list.count, 192u);
    EXPECT_EQ(list.vertices.size(), 192u);
    AppendAreaOutlineSegment(list, {2.0f, 4.0f}, 0, 0.0f, {}, 0.0f, 1.0f, slope);
    EXPECT_EQ(list.vertices.size(), 192u + 192u);
    EXPECT_EQ(list.count, 198u);
}
}  // namespace
