#include "scenariobuilder.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/velloc/velloc.h"
#include "game/dirt/terraindata.h"
#include "game/dirt/terrainmaterial.h"

namespace
{
// ReadShapes over `layout`, the text of the Layout table's fields.
bool ReadShapes(const std::string& layout, ScenarioBuilder::Layout& out, std::string& error)
{
    Velloc state("layout test");
    state.SetOnAlert([](const char*) {}, false);
    if (!state.RunString(("Layout = {" + layout + "}").c_str(), false) ||
        !state.PushTable("Layout"))
    {
        error = "the layout does not run";
        return false;
    }
    const bool read = ScenarioBuilder::ReadShapes(state, out, error);
    state.PopTable();
    return read;
}

const char* Name(const Dirt::TerrainMaterial& material, float x, float z)
{
    const char* name = material.GetMaterialName(material.GetMaterialAt(x, z));
    return name != nullptr ? name : "none";
}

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
    struct Case
    {
        float x;
        float z;
        const char* expected;
    };
    const Case cases[] = {
        {0.5f, 0.5f, "dirt"},  {4.5f, 0.5f, "ash"},   {-3.5f, 3.5f, "pond_mud"},
        {-9.5f, 0.5f, "none"}, {9.5f, -4.5f, "none"}, {-7.5f, -3.5f, "dirt"},
        {10.0f, 0.0f, "none"}, {7.5f, 3.5f, "dirt"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(Name(*material, c.x, c.z), c.expected) << c.x << ", " << c.z;
    }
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
    names.resize(names.rfind("{ "));
    EXPECT_TRUE(ReadShapes("materials = { " + names + "}", layout, error)) << error;
    EXPECT_EQ(layout.materials.size(), 254u);
}

TEST(ScenarioBuilderTest, AshFieldsGroundMaterials)
{
    ScenarioBuilder::Layout layout;
    std::string error;
    ASSERT_TRUE(ScenarioBuilder::ReadLayout(
        std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.layout.lua", layout, error))
        << error;
    const auto material = ScenarioBuilder::PaintMaterials(256, 256, layout.materials);
    ASSERT_NE(material, nullptr);
    struct Case
    {
        float x;
        float z;
        const char* expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f, "ash"},       {0.0f, 52.0f, "ridge_rock"},  {-25.0f, 52.0f, "dirt"},
        {25.5f, 50.5f, "dirt"},    {-45.0f, -50.0f, "pond_mud"}, {100.0f, -100.0f, "dirt"},
        {-127.5f, 127.5f, "dirt"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(Name(*material, c.x, c.z), c.expected) << c.x << ", " << c.z;
    }
}

TEST(ScenarioBuilderTest, ShorelinesOfTheRecordAreMarked)
{
    // 65 x 65 samples, a pond over chunk (0, 0) at height 1 whose samples x < 8 are wet.
    auto terrain = Dirt::TerrainData::MakeFlat(65, 65, 64.0f, 64.0f);
    terrain->hasWaterHeights = true;
    Dirt::HeightFieldData pond = Dirt::HeightFieldData::Flat(33, 33, 1.0f, -1000.0f);
    for (uint32_t z = 0; z < 33; ++z)
    {
        for (uint32_t x = 0; x < 8; ++x)
        {
            pond.heights[z * 33 + x] = 1.0f;
        }
    }
    terrain->waterChunks[{0, 0}] = pond;
    ScenarioBuilder::MarkShorelines(*terrain);
    const Dirt::DeformationMask& mask = terrain->deformationMask;
    ASSERT_EQ(mask.width, 65u);
    ASSERT_EQ(mask.rows, 65u);
    ASSERT_EQ(mask.words.size(), 3u * 65u);
    // Row 0: columns 5 .. 10 lie within three of the wet column 7 and a dry column 8.
    EXPECT_EQ(mask.words[0], 0x3Fu << 5);
    // Rows 33 and beyond lie outside the water chunk, all dry: those within three of the
    // pond's last row 32 are marked wherever the wet columns are within three.
    EXPECT_EQ(mask.words[35 * 3], 0x7FFu);
    EXPECT_EQ(mask.words[36 * 3], 0u);
}
}  // namespace
