#include "game/dirt/heightcollision.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "game/dirt/heightfixtures.h"

namespace
{
using heighttest::HeightWorld;
using Math::Vector3f;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Not a plane, so that the two triangles of a cell differ.
float Bumpy(int32_t column, int32_t row)
{
    return static_cast<float>(column + 10 * row + column * row);
}

float Flat(int32_t, int32_t)
{
    return 0.0f;
}

TEST(HeightCollision, InterpolatedHeightsOnOddAndEvenGrids)
{
    // Sample (W / 2, H / 2) lies at the origin: on 5 x 5 column c is at x = c - 2, and on 4 x 4
    // too (columns 0 .. 3 at -2 .. 1).
    struct Case
    {
        uint32_t size;
        float x, z, height;
        bool flatNormal;  // outside: (0, 1, 0)
    };
    const std::vector<Case> cases = {
        {5, -1.0f, 0.0f, 23.0f, false},     // on sample (1, 2)
        {5, -0.5f, 0.5f, 30.5f, false},     // the diagonal of cell (1, 2): (23 + 38) / 2
        {5, -0.75f, 0.25f, 26.75f, false},  // the diagonal again, (3 x 23 + 38) / 4
        {5, -2.0f, -2.0f, 0.0f, false},     // column 0
        {5, 2.0f, 0.0f, 32.0f, false},      // the last column: sample (4, 2)
        {5, 50.0f, 50.0f, 60.0f, false},    // past the far corner: sample (4, 4)
        {5, 0.25f, 9.0f, 51.25f, false},    // past the last row, between (2, 4) and (3, 4)
        {5, kInf, 0.0f, 32.0f, false},      // infinitely far: the last column
        {5, -2.01f, 0.0f, 0.0f, true},      // before the first column
        {5, 0.0f, -1.0e30f, 0.0f, true},   {5, kNaN, 0.0f, 0.0f, true},
        {5, 0.0f, kNaN, 0.0f, true},       {5, -kInf, 0.0f, 0.0f, true},
        {4, 1.0f, -2.0f, 3.0f, false},   // the last column of the even grid: sample (3, 0)
        {4, -0.5f, -1.5f, 7.5f, false},  // the diagonal of cell (1, 0): (1 + 14) / 2
        {4, -2.0f, -2.0f, 0.0f, false},    {4, -2.5f, 0.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        const HeightWorld world(c.size, c.size, 1, 1, Bumpy);
        const Dirt::HeightCollisionImp& collision = world.Collision();
        Vector3f normal{9.0f, 9.0f, 9.0f};
        const float height = collision.GetGroundHeightAndNormal({c.x, c.z}, normal);
        EXPECT_EQ(height, c.height) << c.size << " at " << c.x << ", " << c.z;
        EXPECT_EQ(collision.GetGroundHeight({c.x, c.z}), height);
        EXPECT_EQ(collision.GetGroundHeightNormal({c.x, c.z}, normal), height);
        if (c.flatNormal)
        {
            EXPECT_EQ(normal.x, 0.0f);
            EXPECT_EQ(normal.y, 1.0f);
            EXPECT_EQ(normal.z, 0.0f);
        }
        else
        {
            EXPECT_NEAR(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z, 1.0f,
                        1e-5f);
            EXPECT_GT(normal.y, 0.0f);
        }
    }
}

TEST(HeightCollision, NormalsOfFlatAndSlopedGround)
{
    // Flat: (0, 1, 0) up to the two Newton steps of the inverse square root.
    const HeightWorld flat(17, 17, 1, 1, Flat);
    Vector3f normal;
    flat.Collision().GetGroundHeightAndNormal({1.3f, -2.7f}, normal);
    EXPECT_EQ(normal.x, 0.0f);
    EXPECT_EQ(normal.z, 0.0f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-5f);

    // Rising by 0.5 a column: the normal leans against the rise.
    const HeightWorld slope(17, 17, 1, 1, [](int32_t c, int32_t) { return 0.5f * c; });
    for (const Dirt::GroundPoint p : {Dirt::GroundPoint{0.2f, 0.7f}, Dirt::GroundPoint{0.7f, 0.2f}})
    {
        slope.Collision().GetGroundHeightAndNormal(p, normal);
        EXPECT_NEAR(normal.x, -0.5f / std::sqrt(1.25f), 1e-5f);
        EXPECT_NEAR(normal.y, 1.0f / std::sqrt(1.25f), 1e-5f);
        EXPECT_NEAR(normal.z, 0.0f, 1e-6f);
    }
    // Sample normals: central differences inside, one-sided with a single spacing at the
    // border, both the same on a plane.
    const Dirt::HeightFieldInterface& field = *slope.manager->GetCurrentHeightField();
    for (const int32_t column : {0, 8, 16})
    {
        Vector3f sample;
        field.GetNormalAt(sample, column, 16);
        EXPECT_NEAR(sample.x, -0.5f / std::sqrt(1.25f), 1e-6f) << column;
        EXPECT_NEAR(sample.y, 1.0f / std::sqrt(1.25f), 1e-6f) << column;
    }
}

TEST(HeightCollision, WaterHeightIsThatOfTheSampleBelowAndLeft)
{
    // 33 x 33 samples in 2 x 2 chunks of 17 (sharing column and row 16, at x = 0 and z = 0);
    // water at 5 in chunk (1, 0) and at 7 in chunk (0, 1).
    const HeightWorld world(33, 33, 2, 2, Flat, {{1, 0, 5.0f}, {0, 1, 7.0f}});
    const Dirt::WaterHeights& water = *world.manager->GetWaterHeights();
    EXPECT_EQ(water.GetWaterHeightAtSample(16, 16), 5.0f);  // (0, 0), then (1, 0)
    EXPECT_EQ(water.GetWaterHeightAtSample(16, 20), 7.0f);  // (0, 1), then (1, 1)
    EXPECT_EQ(water.GetWaterHeightAtSample(20, 20), 0.0f);  // (1, 1) alone, no water
    EXPECT_EQ(water.GetWaterHeightAtSample(3, 3), 0.0f);
    EXPECT_EQ(water.CountWaterChunks(), 2u);

    struct Case
    {
        float x, z, water;
    };
    for (const Case& c : std::vector<Case>{{0.7f, -3.0f, 5.0f},   // sample (16, 13)
                                           {-0.3f, -3.0f, 0.0f},  // sample (15, 13)
                                           {-5.0f, 0.9f, 7.0f},
                                           {16.0f, -3.0f, 0.0f},  // the last column: not valid
                                           {kNaN, 0.0f, 0.0f}})
    {
        EXPECT_EQ(world.Collision().GetWaterHeight({c.x, c.z}), c.water) << c.x << ", " << c.z;
    }
    const HeightWorld dry(33, 33, 2, 2, Flat);
    EXPECT_EQ(dry.Collision().GetWaterHeight({0.7f, -3.0f}), 0.0f);
}

TEST(HeightCollision, PointsAboveSpheresAndCopiedHeights)
{
    const HeightWorld world(5, 5, 1, 1, Bumpy);
    const Dirt::HeightCollisionImp& collision = world.Collision();
    EXPECT_TRUE(collision.IsPointAbove({-1.0f, 23.5f, 0.0f}));
    EXPECT_FALSE(collision.IsPointAbove({-1.0f, 23.0f, 0.0f}));
    EXPECT_FALSE(collision.IsPointAbove({-2.5f, 100.0f, 0.0f}));  // outside
    EXPECT_FALSE(collision.IsPointAbove({kNaN, 100.0f, 0.0f}));

    Vector3f hit;
    Vector3f normal;
    int32_t surface = 5;
    EXPECT_FALSE(collision.IntersectSphere({{0.0f, 0.0f, 0.0f}, 10.0f}, hit, normal, surface));

    Dirt::FloatGrid grid;
    collision.CopyHeights({1, 2, 3, 4}, grid);
    EXPECT_EQ(grid.width, 2u);
    EXPECT_EQ(grid.height, 2u);
    EXPECT_EQ(grid.values,
              (std::vector<float>{Bumpy(1, 3), Bumpy(2, 3), Bumpy(1, 4), Bumpy(2, 4)}));
    collision.CopyHeights({3, 5, 0, 0}, grid);  // past the last column
    EXPECT_TRUE(grid.values.empty());
}

// A field that shows no data of its own: the queries must read it through its interface.
class FieldWithoutData final : public Dirt::HeightFieldInterface
{
public:
    explicit FieldWithoutData(Dirt::HeightFieldInterface* inner) : m_inner(inner) {}
    uint32_t GetWidth() const override { return m_inner->GetWidth(); }
    uint32_t GetHeight() const override { return m_inner->GetHeight(); }
    float GetSpacing() const override { return m_inner->GetSpacing(); }
    void SetHeightAt(int32_t c, int32_t r, float value) override
    {
        m_inner->SetHeightAt(c, r, value);
    }
    float GetHeightAt(int32_t c, int32_t r) const override { return m_inner->GetHeightAt(c, r); }
    Vector3f& GetNormalAt(Vector3f& out, int32_t c, int32_t r) const override
    {
        return m_inner->GetNormalAt(out, c, r);
    }
    bool RaiseLevel(int32_t c, int32_t r, int32_t level) override
    {
        return m_inner->RaiseLevel(c, r, level);
    }
    void SetLevel(int32_t c, int32_t r, int32_t level) override { m_inner->SetLevel(c, r, level); }
    void ClearLevel(int32_t c, int32_t r) override { m_inner->ClearLevel(c, r); }
    int32_t GetLevel(int32_t c, int32_t r) const override { return m_inner->GetLevel(c, r); }
    void ClearLevels() override { m_inner->ClearLevels(); }
    const Dirt::HeightFieldData* GetData() const override { return nullptr; }
    Dirt::HeightFieldData* GetData() override { return nullptr; }

private:
    Dirt::HeightFieldInterface* m_inner;
};

TEST(HeightCollision, AFieldWithoutDataAnswersAsItsArrayDoes)
{
    const HeightWorld world(9, 7, 1, 1, Bumpy);
    FieldWithoutData field(world.manager->GetCurrentHeightField());
    const Dirt::HeightCollisionImp through(&world.grid, &world.bounds, &field);
    const Dirt::HeightCollisionImp& direct = world.Collision();
    for (const auto& [x, z] : std::vector<std::pair<float, float>>{{0.3f, -1.7f},
                                                                   {-2.6f, 0.4f},
                                                                   {1.25f, 1.75f},
                                                                   {-4.0f, -3.0f},
                                                                   {9.0f, 0.5f},
                                                                   {0.5f, 9.0f},
                                                                   {-4.5f, 0.0f},
                                                                   {kNaN, 1.0f}})
    {
        Vector3f expected;
        Vector3f got;
        const float height = direct.GetGroundHeightAndNormal({x, z}, expected);
        EXPECT_EQ(std::bit_cast<uint32_t>(through.GetGroundHeightAndNormal({x, z}, got)),
                  std::bit_cast<uint32_t>(height))
            << x << ", " << z;
        EXPECT_EQ(through.GetGroundHeight({x, z}), direct.GetGroundHeight({x, z}));
        EXPECT_EQ(std::bit_cast<uint32_t>(got.x), std::bit_cast<uint32_t>(expected.x));
        EXPECT_EQ(std::bit_cast<uint32_t>(got.y), std::bit_cast<uint32_t>(expected.y));
        EXPECT_EQ(std::bit_cast<uint32_t>(got.z), std::bit_cast<uint32_t>(expected.z));
    }
}

struct RayCase
{
    const char* what;
    Vector3f origin;
    Vector3f direction;
    bool includeWater;
    bool hit;
    Vector3f point;
    int32_t surface;
};

// Every case's hit or miss, and the point and surface of a hit on level ground.
void ExpectRays(const HeightWorld& world, const std::vector<RayCase>& cases)
{
    for (const RayCase& c : cases)
    {
        Vector3f hit{-1, -1, -1};
        Vector3f normal;
        int32_t surface = 0;
        const bool got = world.Collision().IntersectRay(c.origin, c.direction, c.includeWater, hit,
                                                        normal, surface);
        EXPECT_EQ(got, c.hit) << c.what;
        if (got && c.hit)
        {
            EXPECT_NEAR(hit.x, c.point.x, 1e-4f) << c.what;
            EXPECT_NEAR(hit.y, c.point.y, 1e-4f) << c.what;
            EXPECT_NEAR(hit.z, c.point.z, 1e-4f) << c.what;
            EXPECT_EQ(surface, c.surface) << c.what;
            EXPECT_NEAR(normal.y, 1.0f, 1e-6f) << c.what;
        }
    }
}

TEST(HeightCollision, RaysOverFlatGroundAndWater)
{
    // 33 x 33 samples (x and z from -16 to 16) in 2 x 2 chunks; chunk (1, 1) (x, z >= 0) has
    // water at 2, chunk (0, 1) water level with the ground.
    const HeightWorld world(33, 33, 2, 2, Flat, {{1, 1, 2.0f}, {0, 1, 0.0f}});
    const std::vector<RayCase> cases = {
        {"vertical", {3.3f, 50.0f, -4.2f}, {0, -1, 0}, false, true, {3.3f, 0, -4.2f}, 1},
        {"vertical from below", {3.3f, -5.0f, -4.2f}, {0, 1, 0}, false, false, {}, 0},
        {"from below, slanted", {-3.0f, -1.0f, -4.0f}, {1, 0.5f, 0.2f}, false, false, {}, 0},
        {"grazing from outside",
         {-20.0f, 0.5f, -0.3f},
         {1, -0.02f, 0},
         false,
         true,
         {5.0f, 0, -0.3f},
         1},
        {"entering at the far side",
         {40.0f, 3.0f, -2.0f},
         {-1, -0.1f, 0},
         false,
         true,
         {10.0f, 0, -2.0f},
         1},
        {"pointing away", {40.0f, 3.0f, -2.0f}, {1, -0.1f, 0}, false, false, {}, 0},
        {"short direction, far hit",
         {-10.0f, 4.0f, -10.0f},
         {0.001f, -0.001f, 0.0005f},
         false,
         true,
         {-6.0f, 0, -8.0f},
         1},
        {"over deep water", {5.0f, 10.0f, 5.0f}, {0, -1, 0}, true, true, {5.0f, 2.0f, 5.0f}, 2},
        {"water not asked", {5.0f, 10.0f, 5.0f}, {0, -1, 0}, false, true, {5.0f, 0, 5.0f}, 1},
        {"water level with the ground",
         {-5.0f, 10.0f, 5.0f},
         {0, -1, 0},
         true,
         true,
         {-5.0f, 0, 5.0f},
         1},
        {"slanted onto water",
         {-4.0f, 6.0f, 4.0f},
         {1, -0.5f, 0},
         true,
         true,
         {4.0f, 2.0f, 4.0f},
         2},
        {"NaN origin", {kNaN, 10.0f, 0.0f}, {0, -1, 0}, true, false, {}, 0},
        {"infinite direction", {0.0f, 10.0f, 0.0f}, {kInf, -1, 0}, true, false, {}, 0},
        {"no direction", {0.0f, 10.0f, 0.0f}, {0, 0, 0}, true, false, {}, 0},
        {"missing the grid", {-40.0f, 10.0f, 30.0f}, {1, -0.1f, 0}, true, false, {}, 0},
    };
    ExpectRays(world, cases);
}

TEST(HeightCollision, RaysAlongChunkAndCellBorders)
{
    // 65 x 65 flat samples in 2 x 2 chunks: the chunk borders lie on x = 0 and z = 0, the cell
    // borders on every whole coordinate. A ray through a shared border meets one side of it.
    const HeightWorld world(65, 65, 2, 2, Flat);
    const std::vector<RayCase> cases = {
        {"vertical on the chunk corner", {0, 10, 0}, {0, -1, 0}, false, true, {0, 0, 0}, 1},
        {"slanted from the chunk corner", {0, 10, 0}, {4, -10, 0}, false, true, {4, 0, 0}, 1},
        {"slanted the other way", {0, 10, 0}, {-4, -10, 0}, false, true, {-4, 0, 0}, 1},
        {"along z = 0 from outside", {-40, 1, 0}, {1, -0.1f, 0}, false, true, {-30, 0, 0}, 1},
        {"along x = 0 backwards", {0, 2, 20}, {0, -1, -1}, false, true, {0, 0, 18}, 1},
        {"vertical on a cell corner", {5, 10, -7}, {0, -1, 0}, false, true, {5, 0, -7}, 1},
        {"vertical on the far corner", {32, 10, 32}, {0, -1, 0}, false, true, {32, 0, 32}, 1},
        {"along the far edge", {40, 1, 32}, {-1, -0.1f, 0}, false, true, {30, 0, 32}, 1},
        {"inside a cell", {0.3f, 10, 0.3f}, {0, -1, 0}, false, true, {0.3f, 0, 0.3f}, 1},
        {"just past the far edge", {32.5f, 10, 0}, {0, -1, 0}, false, false, {}, 0},
    };
    ExpectRays(world, cases);
}

TEST(HeightCollision, RayHitsCarryTheFlatTriangleNormal)
{
    // Rising 0.5 a column: every hit on one triangle reports the same normal, leaning against
    // the rise; the height query's normal is that of the plane itself.
    const HeightWorld world(17, 17, 1, 1, [](int32_t c, int32_t) { return 0.5f * c; });
    Vector3f first;
    Vector3f second;
    Vector3f hit;
    int32_t surface = 0;
    ASSERT_TRUE(world.Collision().IntersectRay({2.6f, 20.0f, 3.2f}, {0, -1, 0}, false, hit, first,
                                               surface));
    // The triangles reach 0.01 past their cell, which tilts them a little.
    EXPECT_NEAR(hit.y, 0.5f * 10.6f, 2e-3f);
    ASSERT_TRUE(world.Collision().IntersectRay({2.1f, 20.0f, 3.9f}, {0, -1, 0}, false, hit, second,
                                               surface));
    EXPECT_EQ(first.x, second.x);
    EXPECT_EQ(first.y, second.y);
    EXPECT_EQ(first.z, second.z);
    EXPECT_LT(first.x, -0.4f);
    EXPECT_NEAR(first.x * first.x + first.y * first.y + first.z * first.z, 1.0f, 1e-6f);
}

TEST(HeightCollision, RayWalkAgreesWithEveryTriangle)
{
    // Hills over 65 x 65 samples in 4 x 4 chunks, ponds in two chunks; rays from all sides.
    const HeightWorld world(
        65, 65, 4, 4,
        [](int32_t c, int32_t r)
        { return 3.0f * std::sin(0.3f * c) * std::cos(0.2f * r) + 0.05f * (c - r); },
        {{1, 1, 1.0f}, {2, 3, -0.5f}});
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> position(-45.0f, 45.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int32_t rays = 0;
    int32_t hits = 0;
    for (int32_t i = 0; i < 250; ++i)
    {
        const Vector3f origin{position(random), 4.0f + 8.0f * unit(random) + 8.0f,
                              position(random)};
        const Vector3f direction{unit(random), -0.2f - std::fabs(unit(random)) * (i % 3),
                                 unit(random)};
        for (const bool includeWater : {false, true})
        {
            Vector3f hit;
            Vector3f normal;
            int32_t surface = 0;
            const bool got = world.Collision().IntersectRay(origin, direction, includeWater, hit,
                                                            normal, surface);
            const heighttest::RayHit expected =
                heighttest::BruteForceRay(world, origin, direction, includeWater);
            ++rays;
            ASSERT_EQ(got, expected.hit) << i << (includeWater ? " with water" : "");
            if (got)
            {
                ++hits;
                EXPECT_NEAR(hit.x, expected.point.x, 0.05f) << i;
                EXPECT_NEAR(hit.y, expected.point.y, 0.05f) << i;
                EXPECT_NEAR(hit.z, expected.point.z, 0.05f) << i;
                EXPECT_EQ(surface, expected.surface) << i;
            }
        }
    }
    EXPECT_GT(hits, rays / 3);
}
}  // namespace
