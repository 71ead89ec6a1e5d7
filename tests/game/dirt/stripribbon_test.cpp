#include "game/dirt/stripribbon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <tuple>
#include <vector>

#include "engine/util/debugrender.h"
#include "game/dirt/heightaccessor.h"
#include "game/dirt/stripcurve.h"
#include "game/dirt/terraindebug.h"

namespace
{
using Dirt::StripColourKeys;
using Dirt::StripCurve;
using Dirt::StripPiece;
using Dirt::StripRibbon;

// Heights given by a function of the sample.
class FunctionHeights final : public Dirt::HeightAccessor
{
public:
    FunctionHeights(uint32_t width, uint32_t height, std::function<float(int32_t, int32_t)> f)
        : m_width(width), m_height(height), m_f(std::move(f))
    {
    }
    uint32_t GetWidth() const override { return m_width; }
    uint32_t GetHeight() const override { return m_height; }
    float GetSpacing() const override { return 1.0f; }
    float GetHeightAt(int32_t column, int32_t row) const override { return m_f(column, row); }

private:
    uint32_t m_width;
    uint32_t m_height;
    std::function<float(int32_t, int32_t)> m_f;
};

// A straight curve from (x0, z0) to (x1, z1), evenly parametrised.
StripCurve Line(float x0, float z0, float x1, float z1, float width)
{
    std::vector<Math::Vector2f> points;
    for (int i = 0; i < 4; ++i)
    {
        const float t = static_cast<float>(i) / 3.0f;
        points.push_back({x0 + (x1 - x0) * t, z0 + (z1 - z0) * t});
    }
    return StripCurve(points, width);
}

const StripColourKeys kWhite{{0.0f, 0xFFFFFFFF}, {1.0f, 0xFFFFFFFF}};

// The 33 x 33 samples of the world -16 .. 16 in 2 x 2 chunks, with ground on a tilted plane.
struct RibbonWorld
{
    RibbonWorld() { grid.Build(33, 33, 2, 2); }

    float Plane(float x, float z) const { return 0.5f * x - 0.25f * z + 3.0f; }
    Dirt::StripChunkLayout Layout() const { return {Dirt::TerrainWorldRect(grid), 2, 2}; }
    void Pieces(StripRibbon& ribbon, bool drawable = true) const
    {
        const FunctionHeights heights(33, 33,
                                      [this](int32_t c, int32_t r)
                                      {
                                          const Dirt::GroundPoint p =
                                              Dirt::SampleToWorld(grid, c, r);
                                          return Plane(p.x, p.z);
                                      });
        Dirt::MakePieces(ribbon, Layout(), drawable, grid, heights);
    }

    Dirt::TerrainGrid grid;
};

float TriangleArea(const StripPiece& piece, size_t t)
{
    const auto& a = piece.vertices[piece.indices[t]];
    const auto& b = piece.vertices[piece.indices[t + 1]];
    const auto& c = piece.vertices[piece.indices[t + 2]];
    return 0.5f * std::fabs((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x));
}

float PieceArea(const StripPiece& piece)
{
    float area = 0.0f;
    for (size_t t = 0; t + 2 < piece.indices.size(); t += 3)
    {
        area += TriangleArea(piece, t);
    }
    return area;
}
}  // namespace

// The straight strip of length 10 at tiling 0.25 (repeat 4, step 2): two repeats of three
// cross-sections, a remainder of two, and the last one at the end: 9 cross-sections whose V
// restarts at each repeat, the seams repeating their place.
TEST(StripRibbon, CrossSectionsOfTheStraightStripOfLength10)
{
    const StripCurve curve = Line(0.0f, 0.0f, 10.0f, 0.0f, 2.0f);
    StripRibbon ribbon;
    Dirt::BuildRibbon(curve, kWhite, {false, false, 0.25f, 0.0f, 0.0f}, ribbon);
    ASSERT_EQ(ribbon.vertices.size(), 18u);
    ASSERT_EQ(ribbon.firstDirections.size(), 18u);
    ASSERT_EQ(ribbon.secondDirections.size(), 18u);
    const float expectedV[9] = {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 0.5f};
    const float expectedX[9] = {0, 2, 4, 4, 6, 8, 8, 10, 10};
    for (size_t i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        const auto& left = ribbon.vertices[2 * i];
        const auto& right = ribbon.vertices[2 * i + 1];
        EXPECT_FLOAT_EQ(left.v, expectedV[i]);
        EXPECT_FLOAT_EQ(right.v, expectedV[i]);
        // The arc-length search stops within 0.1 of the length.
        EXPECT_NEAR(left.x, expectedX[i], 0.1f);
        // Tangent (1, 0), N = (0, -1): the left edge at +z, the right at -z, half the width out.
        EXPECT_NEAR(left.z, 1.0f, 1e-4f);
        EXPECT_NEAR(right.z, -1.0f, 1e-4f);
        EXPECT_FLOAT_EQ(left.u, 0.0f);
        EXPECT_FLOAT_EQ(right.u, 1.0f);
        EXPECT_EQ(left.colour, 0xFFFFFFFFu);
        EXPECT_EQ(left.height, 0.0f);
        EXPECT_NEAR(ribbon.firstDirections[2 * i].x, 0.0f, 1e-5f);
        EXPECT_NEAR(ribbon.firstDirections[2 * i].y, 1.0f, 1e-5f);
        EXPECT_NEAR(ribbon.secondDirections[2 * i + 1].x, -1.0f, 1e-5f);
        EXPECT_NEAR(ribbon.secondDirections[2 * i + 1].y, 0.0f, 1e-5f);
    }
    EXPECT_NEAR(ribbon.bounds.minX, 0.0f, 1e-4f);
    EXPECT_NEAR(ribbon.bounds.maxX, 10.0f, 1e-4f);
    EXPECT_NEAR(ribbon.bounds.minZ, -1.0f, 1e-4f);
    EXPECT_NEAR(ribbon.bounds.maxZ, 1.0f, 1e-4f);

    // Tiling 1: step 1, two cross-sections a repeat.
    Dirt::BuildRibbon(curve, kWhite, {false, false, 1.0f, 0.0f, 0.0f}, ribbon);
    EXPECT_GE(ribbon.vertices.size(), 2u * 21u);
    EXPECT_FLOAT_EQ(ribbon.vertices[0].v, 0.0f);
    EXPECT_FLOAT_EQ(ribbon.vertices[2].v, 1.0f);
    EXPECT_FLOAT_EQ(ribbon.vertices[4].v, 0.0f);
    EXPECT_NEAR(ribbon.vertices[2].x, ribbon.vertices[4].x, 1e-6f);
}

// Mirroring swaps u across; reversing turns V into 1 - V; the insets pull both inside.
TEST(StripRibbon, MirrorReverseAndInset)
{
    const StripCurve curve = Line(0.0f, 0.0f, 10.0f, 0.0f, 2.0f);
    struct Case
    {
        bool mirror;
        bool reverse;
        float hu;
        float hv;
        float leftU;
        float rightU;
        float firstV;   // of the first cross-section
        float secondV;  // of the second
    };
    const Case cases[] = {
        {false, false, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f},
        {true, false, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f},
        {false, true, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f},
        {true, true, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.5f},
        {false, false, 0.25f, 0.1f, 0.25f, 0.75f, 0.1f, 0.5f},
        {true, true, 0.25f, 0.1f, 0.75f, 0.25f, 0.9f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mirror << c.reverse << c.hu);
        StripRibbon ribbon;
        Dirt::BuildRibbon(curve, kWhite, {c.mirror, c.reverse, 0.25f, c.hu, c.hv}, ribbon);
        ASSERT_EQ(ribbon.vertices.size(), 18u);
        EXPECT_FLOAT_EQ(ribbon.vertices[0].u, c.leftU);
        EXPECT_FLOAT_EQ(ribbon.vertices[1].u, c.rightU);
        EXPECT_FLOAT_EQ(ribbon.vertices[0].v, c.firstV);
        EXPECT_FLOAT_EQ(ribbon.vertices[2].v, c.secondV);
        // The last cross-section continues the remainder's V.
        EXPECT_FLOAT_EQ(ribbon.vertices[16].v, ribbon.vertices[14].v);
    }
}

// Reversed, the tail of the last cross-section runs down from the remainder's V.
TEST(StripRibbon, ReversedTailRunsDown)
{
    const StripCurve curve = Line(0.0f, 0.0f, 9.0f, 0.0f, 1.0f);
    StripRibbon ribbon;
    // Repeat 4, step 2: repeats at 0 and 4, remainder 1 of no step, end at 9 with V 0.25.
    Dirt::BuildRibbon(curve, kWhite, {false, true, 0.25f, 0.0f, 0.0f}, ribbon);
    ASSERT_EQ(ribbon.vertices.size(), 16u);
    EXPECT_FLOAT_EQ(ribbon.vertices[12].v, 1.0f);
    EXPECT_NEAR(ribbon.vertices[14].v, 0.75f, 0.03f);
}

// The colour ramp by curve parameter, clamped at both ends; the fading ramp has alpha 0 at the
// ends and full alpha between 0.05 and 0.95.
TEST(StripRibbon, ColourRamp)
{
    const StripColourKeys fade{
        {0.0f, 0x00FFFFFF}, {0.05f, 0xFFFFFFFF}, {0.95f, 0xFFFFFFFF}, {1.0f, 0x00FFFFFF}};
    struct Case
    {
        float t;
        uint32_t colour;
    };
    const Case cases[] = {{-1.0f, 0x00FFFFFF}, {0.0f, 0x00FFFFFF}, {0.025f, 0x7FFFFFFF},
                          {0.05f, 0xFFFFFFFF}, {0.5f, 0xFFFFFFFF}, {0.95f, 0xFFFFFFFF},
                          {1.0f, 0x00FFFFFF},  {2.0f, 0x00FFFFFF}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Dirt::StripColourAt(fade, c.t), c.colour) << c.t;
    }
    // Each channel on its own.
    const StripColourKeys channels{{0.0f, 0x00000000}, {1.0f, 0x80402010}};
    EXPECT_EQ(Dirt::StripColourAt(channels, 0.5f), 0x40201008u);
    EXPECT_EQ(Dirt::StripColourAt({}, 0.5f), 0xFFFFFFFFu);
    EXPECT_EQ(Dirt::StripColourAt({{0.0f, 0x12345678}}, 0.5f), 0x12345678u);

    StripRibbon ribbon;
    Dirt::BuildRibbon(Line(0.0f, 0.0f, 10.0f, 0.0f, 2.0f), fade, {false, false, 0.25f, 0, 0},
                      ribbon);
    ASSERT_EQ(ribbon.vertices.size(), 18u);
    EXPECT_EQ(ribbon.vertices.front().colour >> 24, 0u);
    EXPECT_EQ(ribbon.vertices.back().colour >> 24, 0u);
    EXPECT_EQ(ribbon.vertices[8].colour, 0xFFFFFFFFu);
}

// A tiling that is no positive number, or one that would make an absurd number of
// cross-sections, builds nothing instead of looping or exhausting memory.
TEST(StripRibbon, UnusableTilingBuildsNothing)
{
    const StripCurve curve = Line(0.0f, 0.0f, 10.0f, 0.0f, 2.0f);
    for (const float tiling : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(), 1.0e6f})
    {
        StripRibbon ribbon;
        ribbon.vertices.resize(3);
        Dirt::BuildRibbon(curve, kWhite, {false, false, tiling, 0, 0}, ribbon);
        EXPECT_TRUE(ribbon.vertices.empty()) << tiling;
        EXPECT_EQ(ribbon.bounds, StripRibbon::kEmptyBounds);
    }
}

// Inside one height cell the one quad is cut by the cell's diagonal into two fan groups that
// cover it exactly, in the cell's chunk.
TEST(StripRibbon, RibbonInsideOneCell)
{
    const RibbonWorld world;
    StripRibbon ribbon;
    Dirt::BuildRibbon(Line(0.2f, 0.5f, 0.8f, 0.5f, 0.2f), kWhite, {false, false, 0.1f, 0, 0},
                      ribbon);
    ASSERT_EQ(ribbon.vertices.size(), 4u);
    world.Pieces(ribbon);
    ASSERT_EQ(ribbon.pieces.size(), 1u);
    const StripPiece& piece = *ribbon.pieces[0];
    EXPECT_EQ(piece.column, 1);
    EXPECT_EQ(piece.row, 1);
    EXPECT_EQ(piece.firstVertex, 0u);
    EXPECT_EQ(piece.lastVertex, 3u);
    // Cell (16, 16) is split along x = z, which crosses the quad: two groups, each a fan of
    // at most two triangles.
    EXPECT_GE(piece.indices.size(), 6u);
    EXPECT_LE(piece.indices.size(), 12u);
    EXPECT_NEAR(PieceArea(piece), 0.6f * 0.2f, 1e-4f);
    for (const auto& vertex : piece.vertices)
    {
        EXPECT_GE(vertex.u, -1e-5f);
        EXPECT_LE(vertex.u, 1.0f + 1e-5f);
        EXPECT_EQ(vertex.colour, 0xFFFFFFFFu);
    }
}

// A long ribbon over four chunks: every chunk it touches has one piece, the pieces together
// cover the ribbon once, lie inside their chunks, lie on the ground, and share a vertex only
// where x, z, u and v are all equal.
TEST(StripRibbon, PiecesCoverTheRibbonOnTheGround)
{
    const RibbonWorld world;
    StripRibbon ribbon;
    Dirt::BuildRibbon(Line(-10.3f, -6.1f, 9.7f, 5.9f, 1.5f), kWhite, {false, false, 0.25f, 0, 0},
                      ribbon);
    world.Pieces(ribbon);
    const float length = std::hypot(20.0f, 12.0f);
    float area = 0.0f;
    std::set<std::pair<int32_t, int32_t>> chunks;
    for (const auto& piece : ribbon.pieces)
    {
        EXPECT_TRUE(chunks.insert({piece->column, piece->row}).second);
        EXPECT_EQ(piece->ribbon, &ribbon);
        area += PieceArea(*piece);
        const Dirt::WorldRect rect = Dirt::ChunkWorldRect(world.grid, piece->column, piece->row);
        std::set<std::tuple<float, float, float, float>> seen;
        for (const auto& vertex : piece->vertices)
        {
            EXPECT_GE(vertex.x, rect.minX - 1e-4f);
            EXPECT_LE(vertex.x, rect.maxX + 1e-4f);
            EXPECT_GE(vertex.z, rect.minZ - 1e-4f);
            EXPECT_LE(vertex.z, rect.maxZ + 1e-4f);
            EXPECT_NEAR(vertex.position.y, world.Plane(vertex.x, vertex.z) + 0.01f, 1e-4f);
            EXPECT_EQ(vertex.position.x, vertex.x);
            EXPECT_EQ(vertex.position.z, vertex.z);
            // The plane's unit normal, facing up.
            EXPECT_NEAR(vertex.normal.x, -0.5f / 1.1456439f, 1e-5f);
            EXPECT_NEAR(vertex.normal.y, 1.0f / 1.1456439f, 1e-5f);
            EXPECT_NEAR(vertex.normal.z, 0.25f / 1.1456439f, 1e-5f);
            EXPECT_TRUE(seen.insert({vertex.x, vertex.z, vertex.u, vertex.v}).second);
        }
        for (const uint32_t index : piece->indices)
        {
            EXPECT_LT(index, piece->vertices.size());
        }
    }
    EXPECT_EQ(chunks.size(), 4u);  // the quads near the origin reach into all four chunks
    EXPECT_NEAR(area, length * 1.5f, 0.02f * length);
}

// Without drawable no pieces are made; a copy keeps each piece's chunk and vertex range but no
// triangles.
TEST(StripRibbon, NotDrawableAndCopies)
{
    const RibbonWorld world;
    StripRibbon ribbon;
    Dirt::BuildRibbon(Line(-10.0f, 0.5f, 10.0f, 0.5f, 1.0f), kWhite, {true, true, 0.25f, 0, 0},
                      ribbon);
    world.Pieces(ribbon, false);
    EXPECT_TRUE(ribbon.pieces.empty());

    world.Pieces(ribbon);
    ASSERT_EQ(ribbon.pieces.size(), 2u);
    ribbon.signU = -1.0f;
    const StripRibbon copy(ribbon);
    EXPECT_EQ(copy.vertices.size(), ribbon.vertices.size());
    EXPECT_EQ(copy.signU, -1.0f);
    EXPECT_EQ(copy.bounds, ribbon.bounds);
    ASSERT_EQ(copy.pieces.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(copy.pieces[i]->column, ribbon.pieces[i]->column);
        EXPECT_EQ(copy.pieces[i]->firstVertex, ribbon.pieces[i]->firstVertex);
        EXPECT_EQ(copy.pieces[i]->lastVertex, ribbon.pieces[i]->lastVertex);
        EXPECT_EQ(copy.pieces[i]->ribbon, &copy);
        EXPECT_TRUE(copy.pieces[i]->vertices.empty());
        EXPECT_TRUE(copy.pieces[i]->indices.empty());
        EXPECT_FALSE(ribbon.pieces[i]->indices.empty());
    }
}

// The chunk range of a rectangle, clamped to the grid; nothing for an empty layout.
TEST(StripRibbon, ChunkRange)
{
    const Dirt::StripChunkLayout layout{{-16.0f, 16.0f, -16.0f, 16.0f}, 4, 2};
    struct Case
    {
        Dirt::WorldRect rect;
        Dirt::ChunkRange range;
    };
    const Case cases[] = {
        {{-16.0f, -16.0f, -16.0f, -16.0f}, {0, 0, 0, 0}},
        {{-1.0f, 1.0f, -1.0f, 1.0f}, {1, 2, 0, 1}},
        {{-100.0f, 100.0f, 3.0f, 4.0f}, {0, 3, 1, 1}},
        {{16.0f, 16.0f, 16.0f, 16.0f}, {3, 3, 1, 1}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Dirt::StripChunkRange(layout, c.rect), c.range);
    }
    const Dirt::ChunkRange none = Dirt::StripChunkRange({}, {0, 1, 0, 1});
    EXPECT_GT(none.c0, none.c1);
}

// With the debug state "shownormals" on, lifting a piece draws each vertex's normal, half a unit
// long, into the frame "StripGeometry", which then keeps only the last piece's lines.
TEST(StripRibbon, ShowNormalsDrawsTheLiftedNormals)
{
    const RibbonWorld world;
    StripRibbon ribbon;
    Dirt::BuildRibbon(Line(-10.0f, 0.5f, 10.0f, 0.5f, 1.0f), kWhite, {false, false, 0.25f, 0, 0},
                      ribbon);
    world.Pieces(ribbon);
    ASSERT_EQ(ribbon.pieces.size(), 2u);
    const FunctionHeights flat(33, 33, [](int32_t, int32_t) { return 2.0f; });
    EXPECT_TRUE(DebugRender::GetLines(Dirt::kStripGeometryFrame).empty());

    Dirt::TerrainDebugStates::Set(Dictionary::Instance().GetKey("shownormals"), true);
    for (const auto& piece : ribbon.pieces)
    {
        Dirt::LiftPiece(*piece, world.grid, flat);
        const std::vector<DebugRender::Line> lines =
            DebugRender::GetLines(Dirt::kStripGeometryFrame);
        ASSERT_EQ(lines.size(), piece->vertices.size());
        for (size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ(lines[i].colour, 0xff0000ffu);
            EXPECT_EQ(lines[i].from.y, 2.01f);
            EXPECT_FLOAT_EQ(lines[i].to.y, 2.51f);
            EXPECT_EQ(lines[i].to.x, piece->vertices[i].x);
        }
    }
    Dirt::TerrainDebugStates::Clear();
    DebugRender::Clear(Dirt::kStripGeometryFrame);
    Dirt::LiftPiece(*ribbon.pieces[0], world.grid, flat);
    EXPECT_TRUE(DebugRender::GetLines(Dirt::kStripGeometryFrame).empty());
}
