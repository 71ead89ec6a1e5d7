/*
 * Checks how a Lua layout becomes scenario data, and what a built scenario file holds. The tests
 * on inline text run it in a script state through ReadWith, look at the Layout structure or the
 * error that comes out, and in one case paint the materials onto a grid. The tests on the
 * ash_fields sample read its layout file, or load the built scenario into memory and walk its
 * chunks with FindTerrain or EnterWorldData. Positions are metres about the centre of the map, so
 * a 256 metre map runs from -128 to 128. The built scenario must exist before those tests run,
 * since nothing here makes it.
 */
#include "scenariobuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/velloc/velloc.h"
#include "game/dirt/rendercomposite.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"
#include "game/dirt/terrainmaterial.h"
#include "game/dirt/terrainsavechunk.h"
#include "game/dirt/terraintextureload.h"
#include "shared/renderanim/atmospherefile.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/image.h"
#include "shared/renderanim/lightgridimpl.h"

namespace
{
// `read` over `layout`, the text of the Layout table's fields.
using LayoutReader = bool (*)(Velloc&, ScenarioBuilder::Layout&, std::string&);
// Wraps the fields in "Layout = {...}", runs that in a script state of its own, and calls the
// reader with the Layout table pushed. Because the state is new on each call, no global from one
// case reaches the next.
bool ReadWith(LayoutReader read, const std::string& layout, ScenarioBuilder::Layout& out,
              std::string& error)
{
    Velloc state("layout test");
    state.SetOnAlert([](const char*) {}, false);
    // Text that does not run and a Layout that cannot be pushed give the same error, so a case
    // with a typing mistake fails on its message instead of passing as a refused entry.
    if (!state.RunString(("Layout = {" + layout + "}").c_str(), false) ||
        !state.PushTable("Layout"))
    {
        error = "the layout does not run";
        return false;
    }
    // The result is held so that the table is popped whether the reader accepts the layout or not,
    // which balances the push above.
    const bool ok = read(state, out, error);
    state.PopTable();
    return ok;
}

// Binds ReadWith to the reader of the shape lists; the tests here use it for both materials and
// grass.
bool ReadShapes(const std::string& layout, ScenarioBuilder::Layout& out, std::string& error)
{
    return ReadWith(&ScenarioBuilder::ReadShapes, layout, out, error);
}

// The material's name at (x, z) of each case ("none" for no material).
struct MaterialAt
{
    float x;
    float z;
    const char* expected;
};
// Asks in two steps, position to index and index to name, as the grid stores indices. A null name
// is turned into "none" so that bare ground can be listed as an expected value like any other.
void ExpectMaterials(const TerrainMaterialInterface& material,
                     std::initializer_list<MaterialAt> cases)
{
    for (const MaterialAt& c : cases)
    {
        const char* name = material.GetMaterialName(material.GetMaterialAt(c.x, c.z));
        EXPECT_STREQ(name != nullptr ? name : "none", c.expected) << c.x << ", " << c.z;
    }
}

// The 20 by 10 grid spans x from -10 to 10 and z from -5 to 5. The point (4.5, 0.5) lies in the
// first rectangle and also about 0.7 from the circle's centre at (4, 0), inside its radius of 2,
// so the later "ash" wins over "dirt".
TEST(ScenarioBuilderTest, MaterialsArePaintedOverThePlayAreaLaterShapesOnTop)
{
    ScenarioBuilder::Layout layout;
    std::string error;
    ASSERT_TRUE(ReadShapes(R"(materials = {
        { shape = "rect", x = 0, z = 0, half_x = 8, half_z = 4, name = "dirt" },
        { shape = "circle", x = 4, z = 0, radius = 2, name = "ash" },
        { shape = "rect", x = -6, z = 0, half_x = 1, half_z = 1, name = "dirt" },
        { shape = "rect", x = -4, z = 3, half_x = 1, half_z = 1, name = "pond_mud" },
    })",
                           layout, error))
        << error;
    ASSERT_EQ(layout.materials.size(), 4u);
    // 20 x 10 metres: cells of one metre, the shapes inside.
    const auto material = ScenarioBuilder::PaintMaterials(20, 10, layout.materials);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetGridWidth(), 20u);
    EXPECT_EQ(material->GetGridHeight(), 10u);
    EXPECT_EQ(material->GetMaterialCount(), 3);  // a repeated name is one entry
    // The points are cell centres, except (10, 0), which lies on the grid's far edge. The point
    // (-3.5, 3.5) is in both the first rectangle and the mud square over x -5 to -3 and z 2 to 4,
    // and the mud comes later in the list.
    ExpectMaterials(*material, {
                                   {0.5f, 0.5f, "dirt"},
                                   {4.5f, 0.5f, "ash"},
                                   {-3.5f, 3.5f, "pond_mud"},
                                   {-9.5f, 0.5f, "none"},
                                   {9.5f, -4.5f, "none"},
                                   {-7.5f, -3.5f, "dirt"},
                                   {10.0f, 0.0f, "none"},
                                   {7.5f, 3.5f, "dirt"},
                               });
    // With no shapes there is no grid at all, so a caller has to expect null here and not an empty
    // material map.
    EXPECT_EQ(ScenarioBuilder::PaintMaterials(20, 10, {}), nullptr);
}

TEST(ScenarioBuilderTest, BadMaterialEntriesNameTheEntry)
{
    const std::string rect = R"(shape = "rect", x = 0, z = 0, half_x = 1, half_z = 1)";
    struct Case
    {
        std::string layout;
        const char* message;
    };
    // Entries are counted from 1 in the messages. The cases cover a missing, empty, non-string and
    // 260 byte name, an unknown shape and a zero radius; the last one checks the end of the
    // message, which gives the length limit.
    const Case cases[] = {
        {"materials = { { " + rect + ", name = 'a' }, { " + rect + " } }",
         "materials shape 2 needs shape"},
        {"materials = { { " + rect + ", name = '' } }", "materials shape 1 needs"},
        {"materials = { { " + rect + ", name = {} } }", "materials shape 1 needs"},
        {"materials = { { " + rect + ", name = '" + std::string(260, 'n') + "' } }",
         "materials shape 1 needs"},
        {"materials = { { shape = 'tri', x = 0, z = 0, name = 'a' } }", "materials shape 1 needs"},
        {"materials = { { shape = 'circle', x = 0, z = 0, radius = 0, name = 'a' } }",
         "a name of 1 to 259 bytes"},
    };
    for (const Case& c : cases)
    {
        ScenarioBuilder::Layout layout;
        std::string error;
        EXPECT_FALSE(ReadShapes(c.layout, layout, error)) << c.layout;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Nothing is kept from a refused list. In the first case entry 1 is good and only entry 2
        // fails, yet the list must still be empty.
        EXPECT_TRUE(layout.materials.empty());
    }

    // 255 different names are more than the table can find; 254 are not.
    std::string names;
    for (int i = 0; i < 255; ++i)
    {
        names += "{ " + rect + ", name = 'm" + std::to_string(i) + "' }, ";
    }
    ScenarioBuilder::Layout layout;
    std::string error;
    EXPECT_FALSE(ReadShapes("materials = { " + names + "}", layout, error));
    EXPECT_NE(error.find("more than 254 materials"), std::string::npos) << error;
    // Cuts the text at the start of its last entry, which leaves m0 to m253, exactly 254 names.
    // This works because the rectangle text itself holds no "{ "; the comma left at the end is
    // legal in a Lua table.
    names.resize(names.rfind("{ "));
    EXPECT_TRUE(ReadShapes("materials = { " + names + "}", layout, error)) << error;
    // The same layout object was used for the refused list just before, so the exact count also
    // shows that nothing of that attempt was added to.
    EXPECT_EQ(layout.materials.size(), 254u);
}

TEST(ScenarioBuilderTest, GroundMarksAreReadInOrder)
{
    ScenarioBuilder::Layout layout;
    std::string error;
    // One call reads both the strips and the splats, so the two lists are given together.
    ASSERT_TRUE(ReadWith(&ScenarioBuilder::ReadGroundMarks, R"(
        strips = { { material = "road_ash", width = 4, points = { { x = 0, z = 0 },
            { x = 1, z = 2 }, { x = 2, z = 4 }, { x = 3, z = 8 } } } },
        splats = { { texture = "scorch_01", x = 8, z = -12, width = 5, depth = 3, angle = 0.4 },
                   { texture = "crater_small", x = 1, z = 2, width = 1, depth = 1 } })",
                         layout, error))
        << error;
    ASSERT_EQ(layout.strips.size(), 1u);
    EXPECT_EQ(layout.strips[0].material, "road_ash");
    EXPECT_EQ(layout.strips[0].width, 4.0f);
    ASSERT_EQ(layout.strips[0].points.size(), 4u);
    // A point is a pair of x and then z; the height is not part of it.
    EXPECT_EQ(layout.strips[0].points[3], (std::pair{3.0f, 8.0f}));
    ASSERT_EQ(layout.splats.size(), 2u);
    EXPECT_EQ(layout.splats[0].texture, "scorch_01");
    EXPECT_FLOAT_EQ(layout.splats[0].angle, 0.4f);
    EXPECT_EQ(layout.splats[0].depth, 3.0f);
    EXPECT_EQ(layout.splats[1].angle, 0.0f);  // no angle: not turned

    // The grass shapes come with the other shape lists.
    ASSERT_TRUE(ReadShapes(R"(grass = { { shape = "circle", x = 1, z = 1, radius = 2,
                                          type = "ash_grass" } })",
                           layout, error))
        << error;
    ASSERT_EQ(layout.grass.size(), 1u);
    EXPECT_EQ(layout.grass[0].type, "ash_grass");
    // Without a type the grass entry is refused, even though its circle is complete.
    EXPECT_FALSE(
        ReadShapes("grass = { { shape = 'circle', x = 1, z = 1, radius = 2 } }", layout, error));
    EXPECT_NE(error.find("grass shape 1 needs"), std::string::npos) << error;
}

TEST(ScenarioBuilderTest, BadGroundMarksNameTheEntry)
{
    const std::string points = "points = { {x=0,z=0}, {x=1,z=0}, {x=2,z=0}, {x=3,z=0} }";
    struct Case
    {
        std::string layout;
        const char* message;
    };
    // In Lua 1/0 is infinity and 0/0 is not a number, and neither raises an error, so the reader
    // itself has to refuse them. The fourth case has a good first strip and must name entry 2.
    const Case cases[] = {
        {"strips = { { material = 'r', width = 1, points = { {x=0,z=0}, {x=1,z=0}, {x=2,z=0} } } }",
         "strips entry 1 needs"},  // a curve needs four points
        {"strips = { { material = 'r', width = 0, " + points + " } }", "strips entry 1 needs"},
        {"strips = { { material = '', width = 1, " + points + " } }", "strips entry 1 needs"},
        {"strips = { { material = 'r', width = 1, " + points + " }, { width = 1 } }",
         "strips entry 2 needs"},
        {"strips = { { material = 'r', width = 1, points = { {x=0,z=0}, {x=1,z=0}, {x=2,z=0}, "
         "{x=3,z=1/0} } } }",
         "finite x and z"},
        {"splats = { { texture = '" + std::string(260, 't') +
             "', x = 0, z = 0, width = 1, "
             "depth = 1 } }",
         "splats entry 1 needs a texture of 1 to 259 bytes"},
        {"splats = { { texture = 't', x = 0, z = 0, width = 1, depth = -1 } }",
         "splats entry 1 needs"},
        {"splats = { { texture = 't', x = 0, z = 0, width = 1, depth = 1, angle = 0/0 } }",
         "splats entry 1 needs"},
    };
    for (const Case& c : cases)
    {
        ScenarioBuilder::Layout layout;
        std::string error;
        EXPECT_FALSE(ReadWith(&ScenarioBuilder::ReadGroundMarks, c.layout, layout, error))
            << c.layout;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.layout << ": " << error;
        // Both lists are checked in each case: a bad strip must leave no splats and a bad splat no
        // strips, and the good first strip of the fourth case must not stay behind.
        EXPECT_TRUE(layout.strips.empty());
        EXPECT_TRUE(layout.splats.empty());
    }
}

// Art names come out in lower case with their slashes as written: backslashes stay backslashes and
// forward slashes stay forward. The heading is scaled to length one, so (3, 4) with length 5
// becomes (0.6, 0.8), and a prop without a heading faces along +z.
TEST(ScenarioBuilderTest, PropsAreReadInOrderTurnedToTheirHeadings)
{
    ScenarioBuilder::Layout layout;
    std::string error;
    ASSERT_TRUE(ReadWith(&ScenarioBuilder::ReadProps, R"(props = {
        { art = "Art\\Props\\Crate", position = { x = 10, y = 0.5, z = 12 } },
        { art = "art/props/crate", position = { x = -3, y = 0, z = 4 }, heading = { x = 3, z = 4 } },
    })",
                         layout, error))
        << error;
    ASSERT_EQ(layout.props.size(), 2u);
    EXPECT_EQ(layout.props[0].art, "art\\props\\crate");
    EXPECT_EQ(layout.props[0].position, (Math::Vector3f{10.0f, 0.5f, 12.0f}));
    EXPECT_EQ(layout.props[0].heading, (Math::Vector3f{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(layout.props[1].art, "art/props/crate");
    EXPECT_FLOAT_EQ(layout.props[1].heading.x, 0.6f);
    EXPECT_FLOAT_EQ(layout.props[1].heading.z, 0.8f);
}

TEST(ScenarioBuilderTest, BadPropsNameTheEntryAndKeepNone)
{
    const std::string at = "position = { x = 0, y = 0, z = 0 }";
    // A Lua function called on the spot builds 1025 entries, one over the limit. Each entry is
    // valid by itself, so only the count can be the reason for refusal.
    const std::string many =
        "props = (function() local t = {} for i = 1, 1025 do t[i] = "
        "{ art = 'art\\\\props\\\\crate', " +
        at + " } end return t end)()";
    struct Case
    {
        std::string layout;
        const char* message;
    };
    // The name must have something after its "art" folder, so 'art' alone and 'props\\crate' are
    // refused. "art\" is 4 bytes, and 257 more make 261. A position needs its y as well, a
    // coordinate of 1e6 is out of range, and a heading of (0, 0) has no direction to scale.
    const Case cases[] = {
        {"props = { { " + at + " } }", "props entry 1 needs an art name"},
        {"props = { { art = 'props\\\\crate', " + at + " } }", "props entry 1 needs"},
        {"props = { { art = 'art', " + at + " } }", "props entry 1 needs"},
        {"props = { { art = 'art\\\\" + std::string(257, 'c') + "', " + at + " } }",
         "props entry 1 needs"},  // 261 bytes
        {"props = { { art = 'art\\\\crate', position = { x = 0, z = 0 } } }",
         "props entry 1 needs"},
        {"props = { { art = 'art\\\\crate', position = { x = 1e6, y = 0, z = 0 } } }",
         "props entry 1 needs"},
        {"props = { { art = 'art\\\\crate', " + at + " }, { art = 'art\\\\crate', " + at +
             ", heading = { x = 0, z = 0 } } }",
         "props entry 2 needs"},
        {many, "holds more than 1024 entries"},
    };
    for (const Case& c : cases)
    {
        ScenarioBuilder::Layout layout;
        std::string error;
        EXPECT_FALSE(ReadWith(&ScenarioBuilder::ReadProps, c.layout, layout, error)) << c.layout;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.layout << ": " << error;
        // In the heading case the first prop is good and the second is not; the first must not be
        // kept.
        EXPECT_TRUE(layout.props.empty());
    }
}

TEST(ScenarioBuilderTest, AshFieldsGroundMaterials)
{
    ScenarioBuilder::Layout layout;
    std::string error;
    ASSERT_TRUE(ScenarioBuilder::ReadLayout(
        std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.layout.lua", layout, error))
        << error;
    // The size is given here by hand and has to match the sample map, as the expected points reach
    // its corner cells: (-127.5, 127.5) is the centre of one.
    const auto material = ScenarioBuilder::PaintMaterials(256, 256, layout.materials);
    ASSERT_NE(material, nullptr);
    ExpectMaterials(*material, {
                                   {0.0f, 0.0f, "ash"},
                                   {0.0f, 52.0f, "ridge_rock"},
                                   {-25.0f, 52.0f, "dirt"},
                                   {25.5f, 50.5f, "dirt"},
                                   {-36.0f, -50.0f, "pond_mud"},
                                   {100.0f, -100.0f, "dirt"},
                                   {-127.5f, 127.5f, "dirt"},
                               });
}

// The terrain of a scenario file: the first TERR folder, however deep.
std::unique_ptr<Dirt::Terrain> FindTerrain(fs::Chunky& reader)
{
    // Searches depth first. Each pass has to skip or enter the chunk it has just peeked at,
    // otherwise the loop would see the same header again.
    fs::Chunky::ChunkHeader next;
    while (reader.PeekNextChunk(next))
    {
        if (next.GetId() == fs::ChunkId("TERR"))
        {
            // A TERR folder ends the search at this level whatever the load gives. If the load
            // returns null, the level above cannot tell it from a folder without terrain and goes
            // on with its next chunk.
            return Dirt::LoadTerrain(reader, nullptr, true);
        }
        if (!next.IsFolder())
        {
            reader.SkipNextChunk();
            continue;
        }
        reader.ReadFolderChunk(next.GetId(), next.GetVersion());
        std::unique_ptr<Dirt::Terrain> terrain = FindTerrain(reader);
        // Popped before the result is looked at, so each folder entered here is also left, found
        // or not, and the reader is back at the level where the caller had it.
        reader.PopChunk();
        if (terrain != nullptr)
        {
            return terrain;
        }
    }
    return nullptr;
}

TEST(ScenarioBuilderTest, TheBuiltAshFieldsAnswersItsPaintedMaterials)
{
    // Binary mode matters on Windows, where text mode would change line ending bytes and stop at a
    // Ctrl-Z byte in the chunk data.
    std::ifstream in(std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.scenario",
                     std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky reader(stream);
    const std::unique_ptr<Dirt::Terrain> terrain = FindTerrain(reader);
    ASSERT_NE(terrain, nullptr);
    const TerrainMaterialInterface* material = terrain->GetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetGridWidth(), 256u);
    EXPECT_EQ(material->GetMaterialCount(), 4);
    ExpectMaterials(*material, {
                                   {0.0f, 0.0f, "ash"},
                                   {10.0f, 52.0f, "ridge_rock"},
                                   {-36.0f, -50.0f, "pond_mud"},
                                   {90.0f, 90.0f, "dirt"},
                               });
    // Looks the name up the other way round: the index found for "pond_mud" has to be the one
    // stored in the cell at the pond.
    uint8_t mud = 0;
    EXPECT_TRUE(material->FindMaterial("pond_mud", mud));
    EXPECT_EQ(material->GetMaterialAt(-36.0f, -50.0f), mud);

    // The deformation mask keeps craters off the pond's shore (water over the ground within 7 of
    // its centre): the centre and the dry field beyond 10 stay free, the shore is marked.
    const Dirt::DeformationMask* mask = terrain->GetCore().deformationMask.get();
    ASSERT_NE(mask, nullptr);
    // The mask has a value for each grid corner and not for each cell, so 256 cells need 257
    // columns, from -128 to 128 inclusive.
    ASSERT_EQ(mask->width, 257u);
    // Reads one bit of rows that are padded to whole 32-bit words, (257 + 31) / 32 = 9 words a
    // row. For (-36, -50) the column is 92 and the row 78, which gives word 78 * 9 + 2 = 704 and
    // bit 28.
    const auto marked = [&](int32_t x, int32_t z)
    {
        const auto column = static_cast<uint32_t>(x + 128);
        const auto row = static_cast<uint32_t>(z + 128);
        return (mask->words[row * ((mask->width + 31) / 32) + column / 32] >> (column % 32) & 1u) !=
               0;
    };
    // The pond's centre is (-36, -50). The two marked points are 6 metres from it, and (-25, -50)
    // is 11 metres away on dry ground.
    EXPECT_FALSE(marked(-36, -50));
    EXPECT_TRUE(marked(-30, -50));
    EXPECT_TRUE(marked(-36, -56));
    EXPECT_FALSE(marked(-25, -50));
    EXPECT_FALSE(marked(0, 0));
}

TEST(ScenarioBuilderTest, TheBuiltAshFieldsCarriesItsGroundTiles)
{
    std::ifstream in(std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.scenario",
                     std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky reader(stream);
    const std::unique_ptr<Dirt::Terrain> terrain = FindTerrain(reader);
    ASSERT_NE(terrain, nullptr);
    ASSERT_NE(terrain->GetCore().terrainTexture, nullptr);
    Dirt::TerrainTextureSettings settings;
    // The tiles are looked at through a composite made here, which takes its content from the one
    // loaded with the terrain.
    Dirt::TT::RenderComposite composite(settings, nullptr);
    composite.LoadFrom(terrain->GetCore().terrainTexture->GetComposite());

    // One layer per material, both names the material's, in the order they first appear.
    const char* const layers[] = {"dirt", "ash", "ridge_rock", "pond_mud", "", "", "", ""};
    // All eight layer slots are compared, so the four that the map does not use must have empty
    // names. The slot order matters below, where slot i is bit i of the chunk usage.
    for (uint32_t i = 0; i < 8; ++i)
    {
        EXPECT_STREQ(composite.GetLayerNameA(i), layers[i]) << i;
        EXPECT_STREQ(composite.GetLayerNameB(i), layers[i]) << i;
    }
    for (const auto& list : composite.GetPackPageSizes())
    {
        EXPECT_EQ(list, (std::vector<std::pair<int32_t, int32_t>>{{2048, 2048}}));
    }

    // 8 x 8 chunks of 32 metres: bit i where layer i covers some ground of the chunk.
    ASSERT_EQ(composite.GetChunkColumns(), 8u);
    ASSERT_EQ(composite.GetChunkRows(), 8u);
    struct Chunk
    {
        uint32_t column;
        uint32_t row;
        uint8_t usage;
    };
    // Chunk (c, r) starts at x = -128 + 32c and z = -128 + 32r. Chunk (4, 5) covers x 0 to 32 and
    // z 32 to 64, which takes in the ridge at (10, 52), so it has dirt and rock: 1 | 4. Chunk (2,
    // 2) holds the pond, hence 1 | 8.
    for (const Chunk& chunk : {Chunk{0, 0, 1}, Chunk{7, 7, 1}, Chunk{4, 4, 1 | 2},
                               Chunk{2, 2, 1 | 8}, Chunk{4, 5, 1 | 4}, Chunk{3, 3, 1 | 2}})
    {
        EXPECT_EQ(composite.GetChunkLayerUsage(chunk.column, chunk.row), chunk.usage)
            << chunk.column << ", " << chunk.row;
    }

    // The masks, one texel a metre: the layer of each texel in its channel of mask 0.
    ASSERT_EQ(composite.GetMaskWidth(), 256u);
    const auto* mask0 = static_cast<const Image_RGBA32*>(composite.GetMaskImage(0));
    const auto* mask1 = static_cast<const Image_RGBA32*>(composite.GetMaskImage(1));
    ASSERT_NE(mask0, nullptr);
    ASSERT_NE(mask1, nullptr);
    // Turns map metres into an index of the 256 wide image by moving both axes by 128; (0, 0) is
    // texel 128 * 256 + 128 = 32896. Valid coordinates are -128 to 127, one less at the top than
    // for the deformation mask.
    const auto texel = [](const Image_RGBA32& mask, int32_t x, int32_t z)
    { return mask.GetPixels()[static_cast<size_t>(z + 128) * 256 + static_cast<size_t>(x + 128)]; };
    EXPECT_EQ(texel(*mask0, 100, -100).Packed(), 0x00FF0000u);  // dirt: red
    EXPECT_EQ(texel(*mask0, 0, 0).Packed(), 0x0000FF00u);       // ash: green
    EXPECT_EQ(texel(*mask0, 10, 52).Packed(), 0x000000FFu);     // rock: blue
    EXPECT_EQ(texel(*mask0, -36, -50).Packed(), 0xFF000000u);   // mud: alpha
    EXPECT_EQ(texel(*mask0, 25, 52).Packed(), 0x00FF0000u);     // a gap in the ridge: dirt
    // The four layers in use fill the four channels of mask 0, so mask 1 must be zero. A step of 7
    // samples 37 by 37 texels over the whole map, and the assertion stops at the first wrong one
    // to keep the output short.
    for (int32_t z = -128; z < 128; z += 7)
    {
        for (int32_t x = -128; x < 128; x += 7)
        {
            ASSERT_EQ(texel(*mask1, x, z).Packed(), 0u) << x << ", " << z;
        }
    }
}
}  // namespace

namespace
{
// Descends to the world data folder GEWD (version 2011; the precache list's GEWD of 2001 is
// passed over); true when the reader stands inside it.
bool EnterWorldData(fs::Chunky& reader)
{
    // Unlike FindTerrain, this leaves the folders it entered open on success, as the caller reads
    // on from inside the innermost one. Only a branch that leads nowhere is popped.
    fs::Chunky::ChunkHeader next;
    while (reader.PeekNextChunk(next))
    {
        // A GEWD folder of another version is skipped whole, so nothing inside it is searched;
        // folders with other ids are entered whatever their version.
        if (!next.IsFolder() || (next.GetId() == fs::ChunkId("GEWD") && next.GetVersion() != 2011))
        {
            reader.SkipNextChunk();
            continue;
        }
        reader.ReadFolderChunk(next.GetId(), next.GetVersion());
        // The id is tested first, so the search stops at the world data folder itself and does not
        // go on into its children.
        if (next.GetId() == fs::ChunkId("GEWD") || EnterWorldData(reader))
        {
            return true;
        }
        reader.PopChunk();
    }
    return false;
}
}  // namespace

// The layout's atmosphere is a bare name; anything else is refused with the field named.
TEST(ScenarioBuilderTest, TheLayoutsAtmosphereIsABareName)
{
    const std::string path = ::testing::TempDir() + "atmosphere.layout.lua";
    struct Case
    {
        std::string value;
        bool accepted;
    } const cases[] = {
        {"'ash_fields_day'", true},
        {"''", false},
        {"5", false},
        {"'art/ash_fields_day'", false},
        {"'day.atmosphere'", false},
        {"'" + std::string(256, 'a') + "'", false},
        {"'" + std::string(255, 'a') + "'", true},
    };
    for (const Case& c : cases)
    {
        // The stream is a temporary that is destroyed at the end of this statement, so the file is
        // written out and closed before ReadLayout opens it. Opening it again for the next case
        // empties it first.
        std::ofstream(path) << "Layout = { atmosphere = " << c.value << " }\n";
        ScenarioBuilder::Layout layout;
        std::string error;
        EXPECT_EQ(ScenarioBuilder::ReadLayout(path, layout, error), c.accepted) << c.value;
        if (c.accepted)
        {
            // The quotes are put back because the expected value is the Lua text and the layout
            // holds the plain name.
            EXPECT_EQ("'" + layout.atmosphere + "'", c.value);
        }
        else
        {
            EXPECT_NE(error.find("'atmosphere'"), std::string::npos) << error;
        }
    }
}

// The built ash_fields carries its atmosphere "ash_fields_day" as the first chunk of its world
// data.
TEST(ScenarioBuilderTest, TheBuiltAshFieldsCarriesItsAtmosphereFirst)
{
    std::ifstream in(std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.scenario",
                     std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky reader(stream);
    // On success the reader stands at the first chunk of the world data, so the peek below sees
    // what was written first.
    ASSERT_TRUE(EnterWorldData(reader));
    fs::Chunky::ChunkHeader first;
    ASSERT_TRUE(reader.PeekNextChunk(first));
    EXPECT_EQ(first.GetId(), fs::ChunkId("ATMO"));
    const std::unique_ptr<ra::Atmosphere> atmosphere =
        ra::ReadAtmosphere(reader, nullptr, ra::atmosphereblock::kAll, false);
    const ra::AtmosphereData& data = atmosphere->GetData();
    EXPECT_EQ(data.sun.heading, 30.0f);
    EXPECT_EQ(data.sun.pitch, 50.0f);
    EXPECT_EQ(data.fog.start, 50.0f);
    EXPECT_EQ(data.fog.end, 300.0f);
    EXPECT_EQ(data.sky.model, "art/sky/test_sky");
    ASSERT_NE(atmosphere->GetLightGrid(), nullptr);
    EXPECT_EQ(atmosphere->GetLightGrid()->GetColumns(), 4);
    fs::Chunky::ChunkHeader next;
    // Reading the atmosphere has to use up its whole chunk; if it stopped early or ran too far,
    // the terrain would not be the next header seen here.
    ASSERT_TRUE(reader.PeekNextChunk(next));
    EXPECT_EQ(next.GetId(), fs::ChunkId("TERR"));
}
