/*
 * Pins down how grass blade and type texts become structs, and how bare names become DATA: paths
 * and texture names. Each parsing test passes its text in as a string, so no game files are read.
 * Two outcomes are kept apart: text that fails to run yields an empty optional, while absent or
 * mistyped fields still yield a value holding defaults.
 */
#include "game/dirt/grassfiles.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(GrassFiles, BladePacksItsTintsAsArgb)
{
    // 256 + 0x34 is 0x134, so the sum must be evaluated and then masked to 0x34. Clamping would
    // give 0xFF, and an unmasked shift would spill a bit into R.
    const auto blade = Dirt::ParseGrassBladeFile(
        "scale = 1.5\n"
        "tint = { 0x12, 256 + 0x34, 0x56, 0x78 }\n"
        "tint_variation = { 1, 2 }\n",
        "blade");
    ASSERT_TRUE(blade.has_value());
    EXPECT_EQ(blade->scale, 1.5f);
    // R entry 1, G entry 2 (its low 8 bits), B entry 3, A entry 4.
    EXPECT_EQ(blade->tint, 0x78123456u);
    // Missing channels of the variation are 0.
    EXPECT_EQ(blade->tintVariation, 0x00010200u);

    // Empty text counts as a valid file with every field at its default, not as a failure.
    const auto bare = Dirt::ParseGrassBladeFile("", "bare");
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(*bare, Dirt::GrassBladeFile{});
}

TEST(GrassFiles, TypeReadsItsEntriesWithinTheLimits)
{
    std::string text = "scale = 2\nblades = {\n";
    // 40 entries; the first has nine tufts and nine heights.
    for (int i = 0; i < 40; ++i)
    {
        text += "  { blade_name = \"b" + std::to_string(i) + "\"" +
                (i == 0 ? ", mesh = 1, num_tufts = 9, blade_heights = { 1, 2, 3, 4, 5, 6, 7, 8, 9 }"
                        : "") +
                " },\n";
    }
    text += "}\n";
    const auto type = Dirt::ParseGrassTypeFile(text, "type");
    ASSERT_TRUE(type.has_value());
    EXPECT_EQ(type->scale, 2.0f);
    // ASSERT, because the fixed indexes below, up to 31, would run past a shorter vector.
    ASSERT_EQ(type->entries.size(), Dirt::GrassTypeFile::kMaxEntries);
    // The entry limit does not apply to this list: all 40 names are kept.
    EXPECT_EQ(type->allBladeNames.size(), 40u);
    const Dirt::GrassTypeFile::Entry& first = type->entries[0];
    EXPECT_EQ(first.bladeName, "b0");
    EXPECT_EQ(first.mesh, 1u);
    // The tuft count stays 9 although the heights are cut to seven, so it can't serve as a bound
    // for indexing them.
    EXPECT_EQ(first.tufts, 9u);
    EXPECT_EQ(first.heights, (std::vector<float>{1, 2, 3, 4, 5, 6, 7}));
    // Absent fields read as 0 and no heights.
    EXPECT_EQ(type->entries[1].mesh, 0u);
    EXPECT_EQ(type->entries[1].tufts, 0u);
    EXPECT_TRUE(type->entries[1].heights.empty());
    EXPECT_EQ(type->entries[31].bladeName, "b31");
}

TEST(GrassFiles, WalksStopAtTheFirstEntryOfAnotherKind)
{
    const auto type = Dirt::ParseGrassTypeFile(
        "blades = { { blade_name = \"a\", blade_heights = { 10, 20, \"x\", 30 } }, 5,"
        "           { blade_name = \"c\" } }\n"
        "num_tufts = -3\n",
        "type");
    ASSERT_TRUE(type.has_value());
    // The 5 ends the walk, so "c" reaches neither the entries nor the name list; likewise "x"
    // drops the 30 after it.
    ASSERT_EQ(type->entries.size(), 1u);
    EXPECT_EQ(type->entries[0].heights, (std::vector<float>{10, 20}));
    EXPECT_EQ(type->allBladeNames, (std::vector<std::string>{"a"}));
    EXPECT_EQ(type->scale, 1.0f);  // none given
}

TEST(GrassFiles, RefusesTextThatDoesNotRunAsData)
{
    // The endless loop has to come back as a failure, otherwise this test would hang.
    for (const char* text : {"blades = {", "os.execute('true')", "while true do end",
                             "\x1bLua garbage", "x = string.rep('a', 1e9)"})
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Dirt::ParseGrassTypeFile(text, "bad").has_value());
        EXPECT_FALSE(Dirt::ParseGrassBladeFile(text, "bad").has_value());
    }
    // Fields of the wrong kind are passed over.
    const auto type = Dirt::ParseGrassTypeFile("scale = 'big'\nblades = 7\n", "odd");
    ASSERT_TRUE(type.has_value());
    EXPECT_EQ(type->scale, 1.0f);
    EXPECT_TRUE(type->entries.empty());
}

TEST(GrassFiles, PathsOfBladesTypesAndTextures)
{
    EXPECT_EQ(Dirt::GrassBladePath("ash_blade"),
              "DATA:Art/Terrain_Textures/Grass/Blades/ash_blade.bdf");
    EXPECT_EQ(Dirt::GrassTypePath("ash_grass"),
              "DATA:Art/Terrain_Textures/Grass/Types/ash_grass.gdf");
    // The index picks the variant, whose word goes before the _01 suffix; index 0 adds none.
    EXPECT_EQ(Dirt::GrassBladeTextureName("ash_blade", 0), "ash_blade_01.dds");
    EXPECT_EQ(Dirt::GrassBladeTextureName("ash_blade", 1), "ash_blade_crushed_01.dds");
    EXPECT_EQ(Dirt::GrassBladeTextureName("ash_blade", 2), "ash_blade_burnt_01.dds");
}
}  // namespace
