#include "game/dirt/grass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/dirt/drawfixtures.h"
#include "game/dirt/grassgeometry.h"
#include "game/dirt/grasssave.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainfixtures.h"
#include "game/dirt/terrainrenderstate.h"
#include "game/dirt/terrainsavechunk.h"
#include "game/dirt/terrainstats.h"
#include "game/dirt/terrainviewtypes.h"
#include "shared/renderanim/renderanim.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"
#include "terrainshot/groundscene.h"

namespace
{
using drawtest::CollectGrass;
using drawtest::SetTerrainDetail;

using terraintest::Bytes;

using terraintest::Read;
using terraintest::Write;

// The GMGR and GRAS chunks of a terrain's save, in the order written.
std::vector<Dirt::CarriedChunk> GrassChunksOf(const Dirt::Terrain& terrain)
{
    const Bytes bytes = Write([&](fs::Chunky& w) { Dirt::SaveTerrain(w, terrain); });
    std::vector<Dirt::CarriedChunk> grass;
    Read(bytes, [&](fs::Chunky& r) { CollectGrass(Dirt::ReadCarriedChunk(r), grass); });
    return grass;
}

// A type file of blades `first` .. `first + count - 1` ("blade_<i>"), each with two tufts.
std::string TypeFile(int first, int count, float scale = 1.0f)
{
    std::string text = "scale = " + std::to_string(scale) + "\nblades = {\n";
    for (int i = first; i < first + count; ++i)
    {
        text += "  { blade_name = \"blade_" + std::to_string(i) +
                "\", mesh = 1, num_tufts = 2, blade_heights = { 255, 51 } },\n";
    }
    return text + "}\n";
}

// Grass data of our own mounted over the sample data under "DATA", the detail at full, and a
// terrain grid of 65 x 65 samples in 2 x 2 chunks (32 cells a chunk's side).
class GrassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetTerrainDetail(2);
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "grass-test", m_folder.Path(), 300));
        for (int i = 0; i < 40; ++i)
        {
            WriteBlade("blade_" + std::to_string(i), "scale = " + std::to_string(1 + i) + "\n");
        }
        // Types 1 to 5 of one blade each, "wide" of 40 blades, "tall" of nine tufts.
        for (int t = 1; t <= 5; ++t)
        {
            WriteType("type" + std::to_string(t), TypeFile(t, 1));
        }
        WriteType("wide", TypeFile(0, 40, 2.0f));
        WriteType("tall",
                  "blades = { { blade_name = 'blade_0', num_tufts = 9, mesh = 7,"
                  "  blade_heights = { 255, 255, 255, 255, 255, 255, 255, 255, 255 } } }\n");
        ASSERT_TRUE(m_grid.Build(65, 65, 2, 2));
    }
    void TearDown() override
    {
        fs::FilePath::RemoveAlias("DATA", "grass-test");
        Dirt::ResetGrassTerrainDetail();
    }

    void WriteBlade(const std::string& name, const std::string& text)
    {
        m_folder.Write("Art/Terrain_Textures/Grass/Blades/" + name + ".bdf", text);
    }
    void WriteType(const std::string& name, const std::string& text)
    {
        m_folder.Write("Art/Terrain_Textures/Grass/Types/" + name + ".gdf", text);
    }

    // Every cell of chunk (0, 0) of the type `type`, with the flags' top bits set.
    static void FillChunk(Dirt::GrassManager& grass, uint32_t column, uint32_t row,
                          const std::function<uint8_t(uint32_t, uint32_t)>& type)
    {
        auto grid = std::make_unique<Dirt::GrassCellGrid>();
        grid->width = grid->height = 32;
        grid->seed = 100000;
        grid->cells.resize(size_t{32} * 32);
        for (uint32_t z = 0; z < 32; ++z)
        {
            for (uint32_t x = 0; x < 32; ++x)
            {
                Dirt::GrassCell& cell = grid->At(x, z);
                cell = {0.5f, 0.25f, 2.0f, type(x, z), 3, 200, 0xC5};
            }
        }
        grass.SetCells(column, row, std::move(grid));
    }

    testsupport::TempFolder m_folder;
    Dirt::TerrainGrid m_grid;
};

TEST_F(GrassTest, TheEightyFifthTypeIsRefused)
{
    Dirt::GrassManager grass(m_grid);
    for (int t = 0; t < 85; ++t)
    {
        WriteType("many_" + std::to_string(t), TypeFile(0, 1));
    }
    for (int t = 0; t < 84; ++t)
    {
        ASSERT_TRUE(grass.AddType("many_" + std::to_string(t))) << t;
    }
    EXPECT_FALSE(grass.AddType("many_84"));
    EXPECT_EQ(grass.GetTypes().size(), 84u);
    // A type already there is found, whatever its case.
    EXPECT_TRUE(grass.AddType("MANY_3"));
    uint32_t index = 0;
    ASSERT_TRUE(grass.FindType("Many_83", index));
    EXPECT_EQ(index, 83u);
    // Cell types count modulo 84.
    EXPECT_EQ(grass.GetTypeForCell(84 + 2), &grass.GetTypes()[2]);
    EXPECT_EQ(grass.GetBlades().size(), 1u);
}

TEST_F(GrassTest, ATypePastThirtyTwoBladesAddsNothing)
{
    Dirt::GrassManager grass(m_grid);
    ASSERT_TRUE(grass.AddType("type1"));
    // blade_1 is there; the wide type would bring 39 more.
    EXPECT_FALSE(grass.AddType("wide"));
    EXPECT_EQ(grass.GetTypes().size(), 1u);
    EXPECT_EQ(grass.GetBlades().size(), 1u);
    // A missing file adds nothing either.
    EXPECT_FALSE(grass.AddType("no_such_type"));
    EXPECT_EQ(grass.GetTypes().size(), 1u);
}

TEST_F(GrassTest, RebuildHoldsEntriesTuftsAndHeightsToTheirLimits)
{
    // 32 blades: the wide type's first 32 entries name them all.
    WriteType("wide32", TypeFile(0, 32, 2.0f) + "-- 32 blades\n");
    Dirt::GrassManager grass(m_grid);
    ASSERT_TRUE(grass.AddType("wide32"));
    ASSERT_TRUE(grass.AddType("tall"));
    grass.Rebuild();
    const Dirt::GrassType& wide = grass.GetTypes()[0];
    EXPECT_EQ(wide.bladeCount, 32u);
    EXPECT_EQ(wide.blade[5], &grass.GetBlades()[5]);
    EXPECT_EQ(wide.blade[5]->scale, 6.0f);
    EXPECT_FLOAT_EQ(wide.height[0][0], 2.0f);  // 255 / 255 x scale 2
    EXPECT_FLOAT_EQ(wide.height[0][1], 0.4f);  // 51 / 255 x 2
    const Dirt::GrassType& tall = grass.GetTypes()[1];
    EXPECT_EQ(tall.tufts[0], Dirt::kMaxGrassTufts);  // nine asked
    EXPECT_EQ(tall.mesh[0], 0u);                     // a shape the table lacks draws shape 0
    EXPECT_FLOAT_EQ(tall.height[0][6], 1.0f);        // seven heights kept
}

TEST_F(GrassTest, RemovingTypeThreeOfFiveRenumbersTheCells)
{
    Dirt::GrassManager grass(m_grid);
    for (int t = 1; t <= 5; ++t)
    {
        ASSERT_TRUE(grass.AddType("type" + std::to_string(t)));
    }
    grass.Rebuild();
    FillChunk(grass, 0, 0, [](uint32_t x, uint32_t) { return static_cast<uint8_t>(x % 6); });
    grass.RemoveType("type3");

    ASSERT_EQ(grass.GetTypes().size(), 4u);
    EXPECT_EQ(grass.GetTypes()[2].name, "type4");
    // Blade 3 went with its type; the others stay, found again by the rebuild.
    ASSERT_EQ(grass.GetBlades().size(), 4u);
    EXPECT_EQ(grass.GetBlades()[2].name, "blade_4");
    EXPECT_EQ(grass.GetTypes()[2].blade[0], &grass.GetBlades()[2]);
    const Dirt::GrassCellGrid& cells = *grass.GetCells(0, 0);
    const uint8_t expected[6] = {0, 1, 2, 0, 3, 4};
    for (uint32_t x = 0; x < 6; ++x)
    {
        SCOPED_TRACE(x);
        const Dirt::GrassCell& cell = cells.At(x, 0);
        EXPECT_EQ(cell.type, expected[x]);
        if (x == 3)
        {
            // Reset: no slope or height, full density, a fresh variant and jitter.
            EXPECT_EQ(cell.height, 0.0f);
            EXPECT_EQ(cell.slopeX, 0.0f);
            EXPECT_EQ(cell.density, 255);
            EXPECT_LT(cell.variant, 8);
            EXPECT_LT(cell.flags, 32);
        }
        else
        {
            EXPECT_EQ(cell.height, 2.0f);
            EXPECT_EQ(cell.flags, 0xC5);
        }
    }
    // Removing a type that is not there changes nothing.
    grass.RemoveType("type3");
    EXPECT_EQ(grass.GetTypes().size(), 4u);
}

TEST_F(GrassTest, ReplacingATypeMovesItsCells)
{
    Dirt::GrassManager grass(m_grid);
    ASSERT_TRUE(grass.AddType("type1"));
    ASSERT_TRUE(grass.AddType("type2"));
    grass.Rebuild();
    FillChunk(grass, 1, 1, [](uint32_t x, uint32_t) { return static_cast<uint8_t>(x % 3); });

    // By itself: the type stays, its cells keep type and flag bits 6 and 7.
    ASSERT_TRUE(grass.ReplaceType("type1", "TYPE1"));
    ASSERT_EQ(grass.GetTypes().size(), 2u);
    const Dirt::GrassCellGrid& cells = *grass.GetCells(1, 1);
    bool varied = false;
    for (uint32_t x = 1; x < 32; x += 3)
    {
        const Dirt::GrassCell& cell = cells.At(x, 4);
        EXPECT_EQ(cell.type, 1);
        EXPECT_EQ(cell.flags & 0xE0, 0xC0);
        EXPECT_LT(cell.variant, 8);
        varied = varied || cell.variant != 3 || cell.flags != 0xC5;
    }
    EXPECT_TRUE(varied);
    EXPECT_EQ(cells.At(2, 4).flags, 0xC5);  // other types untouched

    // By a new type: its cells take it, the old type goes and the numbers close up.
    ASSERT_TRUE(grass.ReplaceType("type1", "type5"));
    ASSERT_EQ(grass.GetTypes().size(), 2u);
    EXPECT_EQ(grass.GetTypes()[0].name, "type2");
    EXPECT_EQ(grass.GetTypes()[1].name, "type5");
    EXPECT_EQ(cells.At(1, 4).type, 2);
    EXPECT_EQ(cells.At(2, 4).type, 1);
    EXPECT_EQ(cells.At(0, 4).type, 0);
    EXPECT_FALSE(grass.ReplaceType("no_such", "type2"));
    EXPECT_FALSE(grass.ReplaceType("type2", "no_such"));
}

TEST_F(GrassTest, ClearDiscClipsAtTheEdgeAndNeedsOneCell)
{
    Dirt::GrassManager grass(m_grid);
    for (uint32_t c = 0; c < 2; ++c)
    {
        for (uint32_t r = 0; r < 2; ++r)
        {
            FillChunk(grass, c, r, [](uint32_t, uint32_t) { return uint8_t{1}; });
        }
    }
    const auto type = [&](int32_t column, int32_t row)
    { return grass.GetCells(column / 32, row / 32)->At(column % 32, row % 32).type; };
    // Smaller than a cell: nothing.
    grass.ClearDisc({0.0f, 0.0f}, 0.9f);
    EXPECT_EQ(type(32, 32), 1);

    // At the map's corner (cell 0, 0 lies at world -32, -32): the part inside is cleared.
    grass.ClearDisc({-32.0f, -32.0f}, 5.5f);
    EXPECT_EQ(type(0, 0), 0);
    EXPECT_EQ(type(5, 0), 0);
    EXPECT_EQ(type(0, 5), 0);
    EXPECT_EQ(type(3, 3), 0);
    EXPECT_EQ(type(6, 0), 1);
    EXPECT_EQ(type(4, 4), 1);  // outside the circle
    // At the far edge, across two chunks.
    grass.ClearDisc({31.5f, 0.0f}, 2.0f);
    EXPECT_EQ(type(63, 32), 0);
    EXPECT_EQ(type(63, 30), 0);
    EXPECT_EQ(type(61, 32), 0);
    EXPECT_EQ(type(60, 32), 1);
    // Wholly outside: nothing, and no cell beyond a grid is touched.
    grass.ClearDisc({-50.0f, -50.0f}, 10.0f);
    grass.ClearDisc({0.0f, 0.0f}, std::nanf(""));
    EXPECT_EQ(type(1, 20), 1);

    // With grass off nothing is cleared.
    SetTerrainDetail(0);
    grass.ClearDisc({0.0f, 0.0f}, 4.0f);
    EXPECT_EQ(type(32, 32), 1);
}

TEST_F(GrassTest, SaveChunksRoundTripExactly)
{
    Dirt::GrassManagerRecord record;
    record.enabled = true;
    record.bounds = {1.0f, 2.0f, -3.0f, 4.5f};
    record.extra = {-1, 77};
    record.typeNames = {"type2", "type4"};
    const Bytes manager = Write([&](fs::Chunky& w) { Dirt::WriteGrassManagerRecord(w, record); });
    std::unique_ptr<Dirt::GrassManager> grass;
    Read(manager, [&](fs::Chunky& r) { grass = Dirt::GrassManager::Load(r, m_grid); });
    ASSERT_NE(grass, nullptr);
    EXPECT_EQ(grass->GetBounds(), record.bounds);
    EXPECT_EQ(grass->GetExtra(), record.extra);
    EXPECT_EQ(Write([&](fs::Chunky& w) { grass->Save(w); }), manager);

    // Cells of types 33 and 84 keep them.
    Dirt::GrassCellGrid cells;
    cells.seed = 5;
    cells.width = 32;
    cells.height = 2;
    cells.cells.resize(64);
    cells.cells[0].type = 33;
    cells.cells[1].type = 84;
    cells.cells[2] = {0.1f, 0.2f, 0.3f, 2, 7, 9, 0x81};
    const Bytes chunk = Write([&](fs::Chunky& w) { Dirt::WriteGrassCells(w, &cells); });
    Read(chunk, [&](fs::Chunky& r) { grass->LoadCells(r, 1, 0); });
    ASSERT_NE(grass->GetCells(1, 0), nullptr);
    EXPECT_EQ(*grass->GetCells(1, 0), cells);
    EXPECT_EQ(Write([&](fs::Chunky& w) { grass->SaveCells(w, 1, 0); }), chunk);
    // A chunk without cells writes none; a grid wider than a chunk is refused.
    EXPECT_EQ(Write([&](fs::Chunky& w) { grass->SaveCells(w, 0, 0); }),
              Write([](fs::Chunky& w) { Dirt::WriteGrassCells(w, nullptr); }));
    cells.width = 33;
    cells.cells.resize(66);
    const Bytes wide = Write([&](fs::Chunky& w) { Dirt::WriteGrassCells(w, &cells); });
    EXPECT_THROW(Read(wide, [&](fs::Chunky& r) { grass->LoadCells(r, 0, 0); }),
                 fs::Chunky::Exception);

    // With grass off, or a record not enabled, there is no manager.
    SetTerrainDetail(0);
    Read(manager, [&](fs::Chunky& r) { grass = Dirt::GrassManager::Load(r, m_grid); });
    EXPECT_EQ(grass, nullptr);
}

TEST_F(GrassTest, TuftShapesTurnTheBaseAndKeepUnitVectors)
{
    Dirt::GrassManager first(m_grid);
    Dirt::GrassManager second(m_grid);
    const Dirt::GrassTuftShapes& shapes = first.GetShapes();
    // Variant 0 is the base, without offset.
    EXPECT_EQ(shapes.shapes[1][0].quads[1].vertex[3], (Math::Vector3f{0.25f, 0.5f, 0.433f}));
    EXPECT_EQ(shapes.shapes[0][0].offset, (Math::Vector3f{}));
    for (const auto& shape : shapes.shapes)
    {
        for (uint32_t k = 0; k < Dirt::kGrassVariants; ++k)
        {
            const auto& variant = shape[k];
            EXPECT_LE(std::fabs(variant.offset.x), 0.5f);
            EXPECT_LE(std::fabs(variant.offset.z), 0.5f);
            for (const auto& quad : variant.quads)
            {
                EXPECT_NEAR(Math::Length(quad.edge), 1.0f, 1e-5f);
                EXPECT_NEAR(Math::Length(quad.normal), 1.0f, 1e-3f);
                EXPECT_NEAR(Math::Dot(quad.normal, quad.edge), 0.0f, 1e-5f);
                // Turning about the vertical keeps heights.
                EXPECT_EQ(quad.vertex[2].y, shape[0].quads[0].vertex[2].y);
            }
        }
    }
    // The same grid, the same tufts.
    EXPECT_EQ(second.GetShapes().shapes[0][5].quads[2].vertex[1],
              shapes.shapes[0][5].quads[2].vertex[1]);
}

TEST_F(GrassTest, VerticesFollowDistanceDensityAndLimit)
{
    Dirt::GrassManager grass(m_grid);
    ASSERT_TRUE(grass.AddType("type1"));
    grass.Rebuild();
    // Chunk (1, 1) covers cells 32 .. 63; one cell of grass at (40, 40), world (8, 8).
    auto grid = std::make_unique<Dirt::GrassCellGrid>();
    grid->width = grid->height = 32;
    grid->seed = 1000;
    grid->cells.resize(size_t{32} * 32);
    grid->At(8, 8) = {0.0f, 0.0f, 1.0f, 1, 0, 255, 16};  // no jitter
    grass.SetCells(1, 1, std::move(grid));
    // Give the blade a texture rectangle: the pack is not needed to build vertices.
    auto& blade = const_cast<Dirt::GrassBlade&>(grass.GetBlades()[0]);
    blade.u[0] = 0.25f;
    blade.width[0] = 0.5f;
    blade.height[0] = 0.5f;

    Dirt::GrassSpans spans;
    ASSERT_TRUE(spans.Add(40, 30, 70));  // clipped to the chunk
    const Dirt::GrassDistances distances;
    const auto build = [&](Math::Vector3f camera, uint32_t limit)
    {
        std::vector<Dirt::GrassVertex> out;
        grass.BuildGrassVertices({camera}, 1, 1, spans, distances, 1.0f, limit, out);
        return out;
    };
    // Near: two tufts of up to three quads; each quad four vertices.
    const std::vector<Dirt::GrassVertex> near = build({8.0f, 30.0f, 0.0f}, 1000);
    ASSERT_FALSE(near.empty());
    EXPECT_EQ(near.size() % 4, 0u);
    EXPECT_LE(near.size(), 2u * 3 * 4);
    // The bottom vertices stand on the cell's height plus the tuft's lift; the top ones above.
    EXPECT_GE(near[2].y, near[0].y);
    EXPECT_EQ(near[0].v, 0.5f);
    EXPECT_EQ(near[2].v, 0.0f);
    EXPECT_EQ(near[1].u, 0.75f);
    // Far (Manhattan distance over 120): nothing; middle: fewer quads.
    EXPECT_TRUE(build({8.0f, 30.0f, -120.0f}, 1000).empty());
    EXPECT_LT(build({8.0f, 30.0f, -70.0f}, 1000).size(), near.size());
    // The limit ends the build before a tuft that does not fit.
    EXPECT_LE(build({8.0f, 30.0f, 0.0f}, 8).size(), 8u);
    EXPECT_TRUE(build({8.0f, 30.0f, 0.0f}, 0).empty());
    // Another chunk has no cells; a span outside the chunk's rows draws nothing.
    std::vector<Dirt::GrassVertex> none;
    EXPECT_EQ(grass.BuildGrassVertices({}, 0, 0, spans, distances, 1.0f, 100, none), 0u);
    Dirt::GrassSpans other;
    other.Add(10, 0, 64);
    EXPECT_EQ(grass.BuildGrassVertices({}, 1, 1, other, distances, 1.0f, 100, none), 0u);
    // Zero density draws nothing.
    grass.GetCells(1, 1)->At(8, 8).density = 0;
    EXPECT_TRUE(build({8.0f, 30.0f, 0.0f}, 1000).empty());
}

// Bad data in the cells is reported once per fault until the next rebuild, not for every cell
// of every frame, and the cells are skipped.
TEST_F(GrassTest, UnknownTypesAndMissingBladesAreReportedOnce)
{
    Dirt::GrassManager grass(m_grid);
    WriteType("lost_blade", "blades = { { blade_name = 'nowhere', num_tufts = 1 } }\n");
    ASSERT_TRUE(grass.AddType("type1"));
    ASSERT_TRUE(grass.AddType("lost_blade"));
    grass.Rebuild();
    // The blade is queued by AddType, but give the type an entry whose blade is gone.
    FillChunk(grass, 0, 0,
              [](uint32_t x, uint32_t) { return static_cast<uint8_t>(x < 16 ? 9 : 2); });
    auto& type = const_cast<Dirt::GrassType&>(grass.GetTypes()[1]);
    type.blade[0] = nullptr;
    Dirt::GrassSpans spans;
    for (int32_t row = 0; row < 32; ++row)
    {
        spans.Add(row, 0, 31);
    }
    testsupport::TraceCapture trace;
    std::vector<Dirt::GrassVertex> out;
    for (int frame = 0; frame < 2; ++frame)
    {
        EXPECT_EQ(grass.BuildGrassVertices({{-16.0f, 5.0f, -16.0f}}, 0, 0, spans,
                                           Dirt::GrassDistances{}, 1.0f, 100000, out),
                  0u);
    }
    EXPECT_EQ(trace.Count("does not exist in the types table"), 1u);
    EXPECT_EQ(trace.Count("references missing blade type"), 1u);
}

TEST(GrassFootprint, PolygonRowsAreSpansOncePerRow)
{
    Dirt::GrassSpans spans;
    const Math::Vector2f quad[4] = {{2.0f, 1.0f}, {10.0f, 1.0f}, {12.0f, 5.0f}, {0.0f, 5.0f}};
    Dirt::RasteriseGrassPolygon(quad, 4, spans);
    ASSERT_EQ(spans.count, 5u);
    EXPECT_EQ(spans.spans[0].row, 1);
    EXPECT_EQ(spans.spans[0].first, 1);  // 2 - 0.5, truncated
    EXPECT_EQ(spans.spans[0].last, 10);
    EXPECT_EQ(spans.spans[4].first, 0);  // negative columns become 0
    EXPECT_EQ(spans.spans[4].last, 12);
    // A tall triangle keeps 384 rows at most.
    Dirt::GrassSpans tall;
    const Math::Vector2f triangle[3] = {{0.0f, 0.0f}, {5.0f, 1000.0f}, {-5.0f, 1000.0f}};
    Dirt::RasteriseGrassPolygon(triangle, 3, tall);
    EXPECT_EQ(tall.count, Dirt::GrassSpans::kMaxSpans);
    EXPECT_FALSE(tall.Add(0, 0, 0));
}

TEST(GrassBuffersTest, CapacitiesAndDistancesFollowTheDetail)
{
    EXPECT_EQ(Dirt::GrassBuffers::QuadCapacity(0) * 4, 32764u);
    EXPECT_EQ(Dirt::GrassBuffers::QuadCapacity(0) * 6, 49146u);
    EXPECT_EQ(Dirt::GrassBuffers::DetailShift(1), 1);
    EXPECT_EQ(Dirt::GrassBuffers::DetailShift(-1), 0);
    const Dirt::GrassDistances reduced = Dirt::GrassDistances::ForShift(1);
    EXPECT_EQ(reduced.far, 60);
    EXPECT_EQ(reduced.middle, 45);
    EXPECT_EQ(reduced.near, 30);

    drawtest::DeviceScope device;
    ASSERT_TRUE(device.Started()) << device.Reason();
    EXPECT_EQ(Dirt::GrassBuffers::Create(device.Device(), 0), nullptr);
    const std::unique_ptr<Dirt::GrassBuffers> buffers =
        Dirt::GrassBuffers::Create(device.Device(), 2);
    ASSERT_NE(buffers, nullptr);
    EXPECT_EQ(buffers->GetVertexCapacity(), 32764u);
    const auto indices = buffers->GetIndices().GetIndices();
    ASSERT_EQ(indices.size(), 49146u);
    const uint16_t second[6] = {4, 5, 6, 7, 6, 5};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(indices[6 + i], second[i]);
    }
}

// The drawing over a terrain whose grass chunks it keeps: with grass off they stay as read,
// with grass on the manager writes them (the same bytes for data it holds whole).
TEST_F(GrassTest, RenderStateKeepsOrWritesTheGrassChunks)
{
    drawtest::DeviceScope device;
    ASSERT_TRUE(device.Started()) << device.Reason();
    drawtest::LightingScope lighting;
    std::unique_ptr<Dirt::Terrain> terrain = drawtest::MakeDrawTerrain();
    ASSERT_NE(terrain, nullptr);
    Dirt::GrassManagerRecord record;
    record.enabled = true;
    record.typeNames = {"type1", "type2"};
    Dirt::GrassCellGrid cells;
    cells.seed = 9;
    cells.width = cells.height = 32;
    cells.cells.resize(size_t{32} * 32);
    cells.cells[5].type = 40;  // kept, though no such type exists
    cells.cells[6].type = 2;
    Dirt::GrassChunks& carried = *terrain->GetCore().grassChunks;
    Read(Write([&](fs::Chunky& w) { Dirt::WriteGrassManagerRecord(w, record); }),
         [&](fs::Chunky& r) { carried.LoadManager(r); });
    for (uint32_t c = 0; c < 2; ++c)
    {
        for (uint32_t r = 0; r < 2; ++r)
        {
            const Dirt::GrassCellGrid* grid = c == 1 && r == 0 ? &cells : nullptr;
            Read(Write([&](fs::Chunky& w) { Dirt::WriteGrassCells(w, grid); }),
                 [&](fs::Chunky& reader) { carried.LoadCells(reader, c, r); });
        }
    }
    const std::vector<Dirt::CarriedChunk> headless = GrassChunksOf(*terrain);
    ASSERT_EQ(headless.size(), 5u);

    for (const int32_t detail : {0, 2})
    {
        SCOPED_TRACE(detail);
        SetTerrainDetail(detail);
        Dirt::HeightMirror mirror(*terrain);
        terrain->AttachRenderState(
            std::make_unique<Dirt::TerrainRenderState>(*terrain, mirror, device.Device()));
        EXPECT_EQ(terrain->GetGrass() != nullptr, detail > 0);
        EXPECT_EQ(static_cast<const Dirt::Terrain&>(*terrain).GetGrass(), terrain->GetGrass());
        EXPECT_EQ(GrassChunksOf(*terrain), headless);
        if (auto* grass = dynamic_cast<Dirt::GrassManager*>(terrain->GetGrass()))
        {
            EXPECT_EQ(grass->GetTypes().size(), 2u);
            EXPECT_NE(grass->GetBuffers(), nullptr);
            // A change is written by the manager, and kept when the drawing goes.
            grass->ClearDisc({8.0f, -24.0f}, 30.0f);
            const std::vector<Dirt::CarriedChunk> changed = GrassChunksOf(*terrain);
            EXPECT_NE(changed, headless);
            terrain->AttachRenderState(nullptr);
            EXPECT_EQ(GrassChunksOf(*terrain), changed);
        }
        terrain->AttachRenderState(nullptr);
    }
}
}  // namespace

namespace
{
// The sample grass: the ash grass type, its two blades and their painted textures.
TEST(GrassSample, AshGrassPacksItsBladesAndDraws)
{
    Dirt::ResetGrassTerrainDetail();
    drawtest::DeviceScope device;
    ASSERT_TRUE(device.Started()) << device.Reason();
    // The render layer's data root, as the program starts it.
    ASSERT_TRUE(ra::Startup("Data:"));
    struct Stop
    {
        ~Stop() { ra::Shutdown(); }
    } stop;
    Dirt::TerrainGrid grid;
    ASSERT_TRUE(grid.Build(65, 65, 2, 2));
    Dirt::GrassManager grass(grid);
    ASSERT_TRUE(grass.AddType("ash_grass"));
    grass.Rebuild();
    ASSERT_EQ(grass.GetBlades().size(), 2u);
    const Dirt::GrassBlade& tall = grass.GetBlades()[1];
    EXPECT_EQ(tall.name, "ash_tall");
    EXPECT_FLOAT_EQ(tall.scale, 1.4f);
    EXPECT_EQ(tall.tint, 0xFFDCD6B4u);
    for (const Dirt::GrassBlade& blade : grass.GetBlades())
    {
        for (uint32_t t = 0; t < Dirt::GrassBlade::kTextures; ++t)
        {
            EXPECT_GE(blade.fragment[t], 0) << blade.name << " " << t;
            // 64 texels of a 1024 x 512 page.
            EXPECT_FLOAT_EQ(blade.width[t], 64.0f / 1024.0f);
            EXPECT_FLOAT_EQ(blade.height[t], 64.0f / 512.0f);
        }
    }
    ASSERT_NE(grass.GetPageTexture(), nullptr);
    const Dirt::GrassType& type = grass.GetTypes()[0];
    EXPECT_EQ(type.bladeCount, 2u);
    EXPECT_FLOAT_EQ(type.height[0][2], 200.0f / 255.0f * 2.0f);

    // One chunk of grass around the camera, built into the buffers and drawn.
    ASSERT_TRUE(grass.CreateGrassBuffers());
    auto cells = std::make_unique<Dirt::GrassCellGrid>();
    cells->width = cells->height = 32;
    cells->seed = 0xFFFFFFFF;
    cells->cells.assign(size_t{32} * 32, Dirt::GrassCell{0.0f, 0.0f, 0.0f, 1, 0, 255, 16});
    grass.SetCells(0, 0, std::move(cells));
    Dirt::GrassSpans spans;
    for (int32_t row = 0; row < 32; ++row)
    {
        spans.Add(row, 0, 31);
    }
    const Dirt::GrassView view{{-16.0f, 6.0f, -40.0f}};
    ASSERT_TRUE(grass.BuildGrassGeometry(view, 0, 0, spans));
    Dirt::GrassBuffers& buffers = *grass.GetBuffers();
    EXPECT_GT(buffers.GetVertexCount(), 0u);
    EXPECT_EQ(buffers.GetVertexCount() % 4, 0u);
    EXPECT_EQ(buffers.GetFrameMaxVertices(), buffers.GetVertexCount());
    // A seed of 0 draws nothing.
    grass.GetCells(0, 0)->seed = 0;
    EXPECT_FALSE(grass.BuildGrassGeometry(view, 0, 0, spans));
    grass.GetCells(0, 0)->seed = 0xFFFFFFFF;
    ASSERT_TRUE(grass.BuildGrassGeometry(view, 0, 0, spans));

    ASSERT_TRUE(device.Device().BeginScene());
    Dirt::GrassShader shader;
    shader.SetTexture(grass.GetPageTexture());
    const int32_t before = device.Device().GetCallCounts().drawItems;
    EXPECT_TRUE(shader.Draw(device.Device(), buffers.GetIndices(), buffers.GetVertices(),
                            buffers.GetIndexCount(), nullptr, nullptr, false));
    EXPECT_TRUE(shader.Draw(device.Device(), buffers.GetIndices(), buffers.GetVertices(),
                            buffers.GetIndexCount(), nullptr, nullptr, true));
    device.Device().EndScene();
    EXPECT_EQ(device.Device().GetCallCounts().drawItems, before + 2);
}
}  // namespace

namespace
{
// Pass 0 of the terrain draws the grass of the chunks in the camera's footprint; the other
// passes and a terrain with grass off draw none.
TEST(GrassDrawing, PassZeroDrawsTheGrassInView)
{
    Dirt::ResetGrassTerrainDetail();
    drawtest::DeviceScope device;
    ASSERT_TRUE(device.Started()) << device.Reason();
    ASSERT_TRUE(ra::Startup("Data:"));
    struct Stop
    {
        ~Stop() { ra::Shutdown(); }
    } stop;
    drawtest::LightingScope lighting;
    std::unique_ptr<Dirt::Terrain> terrain = drawtest::MakeDrawTerrain();
    ASSERT_NE(terrain, nullptr);
    Dirt::GrassManagerRecord record;
    record.enabled = true;
    record.typeNames = {"ash_grass"};
    Dirt::GrassCellGrid cells;
    cells.seed = 0xFFFFFFFF;
    cells.width = cells.height = 32;
    cells.cells.assign(size_t{32} * 32, Dirt::GrassCell{0.0f, 0.25f, 0.0f, 1, 0, 255, 16});
    Dirt::GrassChunks& carried = *terrain->GetCore().grassChunks;
    Read(Write([&](fs::Chunky& w) { Dirt::WriteGrassManagerRecord(w, record); }),
         [&](fs::Chunky& r) { carried.LoadManager(r); });
    for (uint32_t c = 0; c < 2; ++c)
    {
        for (uint32_t r = 0; r < 2; ++r)
        {
            Read(Write([&](fs::Chunky& w) { Dirt::WriteGrassCells(w, &cells); }),
                 [&](fs::Chunky& reader) { carried.LoadCells(reader, c, r); });
        }
    }
    Dirt::HeightMirror mirror(*terrain);
    terrain->AttachRenderState(
        std::make_unique<Dirt::TerrainRenderState>(*terrain, mirror, device.Device()));
    ASSERT_NE(terrain->GetGrass(), nullptr);
    terrain->Update();

    const Math::Camera camera = terrainshot::MakeCamera({0.0f, 12.0f, -20.0f}, {0.0f, 2.0f, 0.0f});
    const TerrainLightList lights{&lighting.Get()};
    ASSERT_TRUE(device.Device().BeginScene());
    const auto draws = [&](int32_t pass)
    {
        const int32_t before = device.Device().GetCallCounts().drawItems;
        terrain->Render(camera, TerrainViewport{}, lights, pass, true);
        return device.Device().GetCallCounts().drawItems - before;
    };
    Dirt::ResetTerrainStats();
    const int32_t withGrass = draws(0);
    EXPECT_GT(Dirt::GetTerrainStat(Dirt::TerrainStat::kGrassTriangles), 0.0f);
    const int32_t depth = draws(2);
    SetTerrainDetail(0);
    const int32_t withoutGrass = draws(0);
    device.Device().EndScene();
    // Every chunk is seen from above the middle of the terrain; grass adds its draws.
    EXPECT_GT(withGrass, withoutGrass);
    EXPECT_LE(withGrass - withoutGrass, 4);
    EXPECT_EQ(depth, withoutGrass);
    EXPECT_EQ(device.Device().GetCallCounts().refusedDraws, 0);
    terrain->AttachRenderState(nullptr);
    Dirt::ResetGrassTerrainDetail();
}
}  // namespace

namespace
{
// The grass through OpenGL (llvmpipe): tufts standing on the ground in front of the camera
// cover much of the lower picture in the blades' grey-green, far less red than the orange
// ground that shows with grass off.
// Skipped when no EGL device can be made.
TEST(GrassPicture, TuftsStandOnTheGround)
{
    Dirt::ResetGrassTerrainDetail();
    drawtest::DeviceScope device(true, terrainshot::kWidth, terrainshot::kHeight);
    if (!device.Started())
    {
        GTEST_SKIP() << device.Reason();
    }
    ASSERT_TRUE(ra::Startup("Data:"));
    struct Stop
    {
        ~Stop() { ra::Shutdown(); }
    } stop;
    std::unique_ptr<Dirt::Terrain> terrain = drawtest::MakeDrawTerrain();
    ASSERT_NE(terrain, nullptr);
    Dirt::GrassManagerRecord record;
    record.enabled = true;
    record.typeNames = {"ash_grass"};
    Dirt::GrassChunks& carried = *terrain->GetCore().grassChunks;
    Read(Write([&](fs::Chunky& w) { Dirt::WriteGrassManagerRecord(w, record); }),
         [&](fs::Chunky& r) { carried.LoadManager(r); });
    for (uint32_t c = 0; c < 2; ++c)
    {
        for (uint32_t r = 0; r < 2; ++r)
        {
            // The ground rises 0.25 a row: each cell stands at its corner's height.
            Dirt::GrassCellGrid cells;
            cells.seed = 0xFFFFFFFF;
            cells.width = cells.height = 32;
            for (uint32_t z = 0; z < 32; ++z)
            {
                for (uint32_t x = 0; x < 32; ++x)
                {
                    const float height = 0.25f * static_cast<float>(r * 32 + z);
                    cells.cells.push_back({0.0f, 0.25f, height, 1, static_cast<uint8_t>(x % 8), 255,
                                           static_cast<uint8_t>((x * 7 + z) % 32)});
                }
            }
            Read(Write([&](fs::Chunky& w) { Dirt::WriteGrassCells(w, &cells); }),
                 [&](fs::Chunky& reader) { carried.LoadCells(reader, c, r); });
        }
    }
    terrainshot::GroundScene scene(std::move(terrain), device.Device());
    ASSERT_NE(scene.GetTerrain().GetGrass(), nullptr);
    const Math::Camera camera = terrainshot::MakeCamera({0.0f, 7.0f, -22.0f}, {0.0f, 6.0f, 0.0f});
    terrainshot::Frame grass;
    ASSERT_TRUE(scene.Draw(camera, grass, terrainshot::GroundScene::kWorldPass));
    SetTerrainDetail(0);
    terrainshot::Frame bare;
    ASSERT_TRUE(scene.Draw(camera, bare, terrainshot::GroundScene::kWorldPass));
    Dirt::ResetGrassTerrainDetail();

    // The lower half of the picture: the ground just ahead.
    int64_t changed = 0;
    int64_t grassRed = 0;  // red over blue, summed
    int64_t bareRed = 0;
    for (int32_t y = grass.height / 2; y < grass.height; ++y)
    {
        for (int32_t x = 0; x < grass.width; ++x)
        {
            const uint32_t a = grass.At(x, y);
            if (a == bare.At(x, y))
            {
                continue;
            }
            ++changed;
            const auto redOverBlue = [](uint32_t pixel) {
                return static_cast<int64_t>((pixel >> 16) & 0xFF) -
                       static_cast<int64_t>(pixel & 0xFF);
            };
            grassRed += redOverBlue(a);
            bareRed += redOverBlue(bare.At(x, y));
        }
    }
    const int64_t half = static_cast<int64_t>(grass.width) * (grass.height / 2);
    EXPECT_GT(changed, half / 10) << changed << " of " << half;
    // The blades' red leads their blue by far less than the ground's.
    ASSERT_GT(changed, 0);
    EXPECT_LT(grassRed / changed + 40, bareRed / changed)
        << grassRed / changed << " against " << bareRed / changed;
    EXPECT_EQ(device.Device().GetCallCounts().refusedDraws, 0);
}
}  // namespace
