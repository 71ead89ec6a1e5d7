#include "game/gamemod/mod/impassmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/mod/impassterrain.h"
#include "game/gamemod/mod/pathfinder.h"
#include "support/tracecapture.h"

namespace
{
// A terrain given by two functions of the point.
class ShapedTerrain final : public ImpassTerrain
{
public:
    std::function<float(float, float)> ground = [](float, float) { return 0.0f; };
    std::function<float(float, float)> water;  // none when empty

    float GetHeight(float x, float z) const override { return ground(x, z); }
    bool IsWater(float x, float z) const override { return water && water(x, z) > ground(x, z); }
    float GetWaterHeight(float x, float z) const override { return water ? water(x, z) : 0.0f; }
};

std::vector<uint8_t> Save(const ImpassMap& map)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        map.Save(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

void Load(ImpassMap& map, const std::vector<uint8_t>& bytes, float width, float length)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    map.Load(chunky, width, length);
}

constexpr float kStep = 0.577f;  // the map's own slope limit until the tuning is set

TEST(ImpassMapGeneration, TerrainBytesSlopesAndWater)
{
    struct Case
    {
        const char* what;
        float rise;   // height added per unit of x east of x = 0
        float water;  // water height over the flat ground (0 none)
        uint8_t byte;
    };
    const Case cases[] = {
        {"flat and dry", 0.0f, 0.0f, ImpassMap::kBuildable},
        {"shallow water", 0.0f, 0.3f, ImpassMap::kPassableNotBuildable},
        {"water at the land limit", 0.0f, 0.5f, ImpassMap::kPassableNotBuildable},
        {"deep water", 0.0f, 0.6f, ImpassMap::kBlocked},
        {"a step just under the limit", kStep * 0.99f, 0.0f, ImpassMap::kBuildable},
        {"a step just over the limit", kStep * 1.01f, 0.0f, ImpassMap::kBlocked},
    };
    for (const Case& c : cases)
    {
        ShapedTerrain terrain;
        terrain.ground = [&c](float x, float) { return x > 0.0f ? x * c.rise : 0.0f; };
        if (c.water > 0.0f)
        {
            terrain.water = [&c](float x, float)
            { return x > -4.0f && x < 0.0f ? c.water : -1.0f; };
        }
        ImpassMap map;
        map.Generate(16.0f, 12.0f, &terrain, true);
        // Cell 5 lies over x -3..-2 (in the water), cell 10 over x 2..3 (on the slope).
        const int32_t column = c.water > 0.0f ? 5 : 10;
        EXPECT_EQ(map.GetCell(column, 6), c.byte) << c.what;
        EXPECT_EQ(map.GetTerrainCell(column, 6), c.byte) << c.what;
        for (int32_t x = 0; x < 16; ++x)
        {
            EXPECT_EQ(map.GetCell(x, 0), ImpassMap::kBlocked);
            EXPECT_EQ(map.GetCell(x, 11), ImpassMap::kBlocked);
        }
    }
}

TEST(ImpassMapGeneration, DiagonalStepsHaveMoreRoom)
{
    // A rise along the diagonal: each edge climbs d, the diagonal 2d, tested as 2d / sqrt 2.
    for (const float d : {kStep * 0.7f, kStep * 0.71f})
    {
        ShapedTerrain terrain;
        terrain.ground = [d](float x, float z) { return (x + z) * d; };
        ImpassMap map;
        map.Generate(10.0f, 10.0f, &terrain, true);
        EXPECT_EQ(map.GetCell(4, 4),
                  d * 2.0f * 0.70710677f <= kStep ? ImpassMap::kBuildable : ImpassMap::kBlocked)
            << d;
    }
}

TEST(ImpassMapGeneration, AnOddSizedMapReadsAboutTheHalvedCellCount)
{
    // 15 columns: column c reads about x = c - 7 + 0.5, so a cliff at x = -0.25 lies under
    // column 6 (x -1..0) and column 7 (x 0..1) stands wholly on top.
    ShapedTerrain terrain;
    terrain.ground = [](float x, float) { return x > -0.25f ? 10.0f : 0.0f; };
    ImpassMap map;
    map.Generate(15.0f, 12.0f, &terrain, true);
    EXPECT_EQ(map.GetCell(5, 6), ImpassMap::kBuildable);
    EXPECT_EQ(map.GetCell(6, 6), ImpassMap::kBlocked);
    EXPECT_EQ(map.GetCell(7, 6), ImpassMap::kBuildable);
}

TEST(ImpassMapGeneration, TheOverrideLayerAndStamps)
{
    ImpassMap map;
    ByteGrid paint;
    paint.Assign(12, 12, 0);
    paint.Set(4, 4, ImpassMap::kLand);
    paint.Set(5, 4, ImpassMap::kJumper);
    map.SetOverride(paint);
    map.Generate(12.0f, 12.0f, nullptr, true);
    EXPECT_EQ(map.GetCell(4, 4), ImpassMap::kBuildable | ImpassMap::kLand | ImpassMap::kOverride);
    EXPECT_EQ(map.GetCell(5, 4), ImpassMap::kBuildable | ImpassMap::kOverride);
    // Without the layer the cells are plain terrain.
    ImpassMap plain;
    plain.SetOverride(paint);
    plain.Generate(12.0f, 12.0f, nullptr, false);
    EXPECT_EQ(plain.GetCell(4, 4), ImpassMap::kBuildable);

    // A building over cells 3..6 x 3..6 leaves the painted cells alone and restores the rest.
    Math::OBB2f box;
    box.centre = {-1.0f, -1.0f};
    box.extents[0] = box.extents[1] = 2.0f;
    map.StampBox(box, 0xBE, true);
    EXPECT_EQ(map.GetCell(3, 3), 0xBE);
    EXPECT_EQ(map.GetCell(6, 6), 0xBE);
    EXPECT_EQ(map.GetCell(7, 6), ImpassMap::kBuildable);
    EXPECT_EQ(map.GetCell(4, 4), ImpassMap::kBuildable | ImpassMap::kLand | ImpassMap::kOverride);
    map.RestoreBox(box, true);
    EXPECT_EQ(map.GetCell(3, 3), ImpassMap::kBuildable);
    EXPECT_EQ(map.GetCell(4, 4), ImpassMap::kBuildable | ImpassMap::kLand | ImpassMap::kOverride);
}

TEST(ImpassMapSave, RoundTripChecksumAndDamage)
{
    ImpassMap map;
    ByteGrid paint;
    paint.Assign(10, 8, 0);
    paint.Set(2, 3, ImpassMap::kLand);
    map.SetOverride(paint);
    map.Generate(10.0f, 8.0f, nullptr, true);
    map.SetCell({5, 5}, 0x3E);
    const std::vector<uint8_t> bytes = Save(map);

    ImpassMap loaded;
    Load(loaded, bytes, 10.0f, 8.0f);
    ASSERT_TRUE(loaded.IsBuilt());
    EXPECT_TRUE(loaded.IsLoaded());
    EXPECT_EQ(loaded.GetCell(5, 5), 0x3E);
    EXPECT_EQ(loaded.GetTerrainCell(5, 5), ImpassMap::kBuildable);
    EXPECT_EQ(loaded.GetOverride(), paint);
    EXPECT_EQ(Save(loaded), bytes);

    // Other tuning: the checksum differs, the grids are not taken and both sums are traced.
    {
        testsupport::TraceCapture trace;
        ImpassMap other;
        other.SetTuning({1.0f, 0.577f, 0.4f, 0.0f});
        Load(other, bytes, 10.0f, 8.0f);
        EXPECT_FALSE(other.IsBuilt());
        EXPECT_EQ(trace.Count("  g: "), 1u);
        EXPECT_EQ(trace.Count("  f: "), 1u);
        EXPECT_EQ(other.GetOverride(), paint);  // the designer's layer still comes with it
    }
    // Another play area: refused.
    ImpassMap smaller;
    Load(smaller, bytes, 9.0f, 8.0f);
    EXPECT_FALSE(smaller.IsBuilt());
    EXPECT_TRUE(smaller.GetOverride().IsEmpty());
    // Cut short anywhere: a clear error or a refusal, never a map.
    for (size_t cut = 30; cut < bytes.size(); cut += 11)
    {
        ImpassMap damaged;
        try
        {
            Load(damaged,
                 std::vector<uint8_t>(bytes.begin(),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(cut)),
                 10.0f, 8.0f);
        }
        catch (const fs::Chunky::Exception&)
        {
        }
        EXPECT_TRUE(!damaged.IsBuilt() || damaged.GetCell(5, 5) == 0x3E) << cut;
    }
}
// An 8 x 8 map of flat land (ring 0xBE, inside 0x1E) whose current layer carries a cell of
// every flag but light crushing at (3, 3) and a building at (5, 5); its terrain layer has
// neither. The pathfinder's testers of mask 0x28 and 0x20 ask it through IsRectPassable.
TEST(ImpassRectScan, LayersMasksAndInvertedRectangles)
{
    ImpassMap map;
    map.Generate(8.0f, 8.0f, nullptr, false);
    map.SetCell({3, 3}, 0xB6);
    map.SetCell({5, 5}, ImpassMap::kBlocked);
    const int32_t big = std::numeric_limits<int32_t>::max();
    const int32_t small = std::numeric_limits<int32_t>::min();
    struct Case
    {
        const char* what;
        ImpassMap::Cell first;
        ImpassMap::Cell last;
        uint8_t mask;
        bool current;  // ImpassRectPassable
        bool terrain;  // ImpassRectPassableIB
    };
    const Case cases[] = {
        {"last left of first over the ring", {6, 0}, {0, 7}, 0x20, true, true},
        {"last above first over the ring", {0, 7}, {7, 0}, 0x20, true, true},
        {"inverted far outside", {big, big}, {small, small}, 0x20, true, true},
        {"0xB6 passes land and light crushing", {3, 3}, {3, 3}, 0x28, true, true},
        {"0xB6 bars land", {3, 3}, {3, 3}, 0x20, false, true},
        {"mask 0 on open land", {2, 2}, {2, 2}, 0x00, false, false},
        {"a building in the current layer only", {4, 4}, {6, 6}, 0x20, false, true},
        {"open land", {1, 1}, {2, 6}, 0x20, true, true},
        {"the ring", {0, 1}, {0, 6}, 0x3E, false, false},
        // Clipped at the map edge: the cells cut off bar like the outside does.
        {"over the lower corner", {-3, -3}, {1, 1}, 0x20, false, false},
        {"over the upper corner, a bit no cell bars", {6, 6}, {12, 12}, 0x40, true, true},
        {"wholly outside", {20, 20}, {30, 30}, 0x20, false, false},
        {"the whole plane", {small, small}, {big, big}, 0x40, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ImpassRectPassable(c.first, c.last, map, c.mask), c.current);
        EXPECT_EQ(ImpassRectPassableIB(c.first, c.last, map, c.mask), c.terrain);
    }

    // The testers answer with the scans, and a one-cell rectangle as the cell test, inside and
    // outside the map.
    const Pathfinder pathfinder(map, {0x28, 0x20});
    const PathfinderSetup& setup = pathfinder.GetSetup();
    for (size_t pass = 0; pass < 2; ++pass)
    {
        for (const pathmap::IsPassable* tester :
             {setup.passable[pass], setup.passableIgnoringBuildings[pass]})
        {
            for (int32_t y = -2; y < 10; ++y)
            {
                for (int32_t x = -2; x < 10; ++x)
                {
                    EXPECT_EQ(tester->IsRectPassable({x, y}, {x, y}),
                              tester->IsCellPassable({x, y}))
                        << "pass " << pass << " cell " << x << ", " << y;
                }
            }
        }
    }
    EXPECT_TRUE(setup.passable[0]->IsRectPassable({3, 3}, {3, 3}));
    EXPECT_FALSE(setup.passable[1]->IsRectPassable({3, 3}, {4, 4}));
    EXPECT_TRUE(setup.passableIgnoringBuildings[1]->IsRectPassable({3, 3}, {6, 6}));
    EXPECT_FALSE(setup.passableIgnoringBuildings[1]->IsRectPassable({-1, 3}, {6, 6}));
}
}  // namespace
