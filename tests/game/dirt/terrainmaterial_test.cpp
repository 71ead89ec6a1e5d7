/*
 * Tests the grid of material indices laid over the ground: lookup by world position and by cell,
 * the name table with its limits, and the TMAT chunk. Good chunks come from saving a material, odd
 * ones from HandWritten, whose counts need not agree with the data that follows. Bad input is
 * refused in two ways: Make returns null, while Load throws a Chunky exception.
 */
#include "game/dirt/terrainmaterial.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gameengine/worldchunktest.h"

namespace
{
using worldchunktest::Bytes;
using worldchunktest::Write;

// The chunk holds no world size, so the caller passes the one the material is to cover. An
// exception from Load passes through to the test.
std::unique_ptr<Dirt::TerrainMaterial> Read(const Bytes& bytes, float width = 64.0f,
                                            float length = 32.0f)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky reader(stream);
    return Dirt::TerrainMaterial::Load(reader, width, length);
}

// A TMAT chunk as a writer of our own puts it together: `count` names, then the grid header
// and `cellBytes` cell bytes.
Bytes HandWritten(uint32_t count, const std::vector<std::string>& names, uint32_t width,
                  uint32_t height, size_t cellBytes)
{
    return Write(
        [&](fs::Chunky& writer)
        {
            fs::ByteStreamAdapter& out = writer.GetAdapter();
            writer.WriteFolderChunk("TMAT", 2000);
            writer.WriteDataChunk("MATS", 2000);
            // The count is written as given, not taken from names, so a case can promise more
            // names than follow. The grid sides and cellBytes are independent in the same way.
            out.WriteUInt32(count);
            for (const std::string& name : names)
            {
                out.WriteString(name);
            }
            // MATS must be closed before GRID is opened, or GRID would be nested inside it; the
            // last PopChunk closes the TMAT folder.
            writer.PopChunk();
            writer.WriteDataChunk("GRID", 2000);
            out.WriteUInt32(width);
            out.WriteUInt32(height);
            const Bytes cells(cellBytes, 1);
            out.WriteBytes(cells.data(), cells.size());
            writer.PopChunk();
            writer.PopChunk();
        });
}

// 64 x 32 units in 4 x 2 cells of 16 x 16: cell (c, r) holds c + 4 r mod 3, cell (3, 1) none.
std::unique_ptr<Dirt::TerrainMaterial> MakeSample()
{
    std::vector<uint8_t> cells(8);
    for (uint8_t i = 0; i < 8; ++i)
    {
        // Cells run row by row, index c + 4 * r, so the rows read 0 1 2 0 and 1 2 0 followed by
        // the empty cell.
        cells[i] = static_cast<uint8_t>(i % 3);
    }
    cells[7] = TerrainMaterialInterface::kNoMaterial;
    return Dirt::TerrainMaterial::Make(64.0f, 32.0f, {"dirt", "rock", "mud"}, 4, 2, cells);
}

TEST(TerrainMaterialTest, MaterialAtWorldPositionFollowsTheCells)
{
    const auto material = MakeSample();
    ASSERT_NE(material, nullptr);
    struct Case
    {
        float x;
        float z;
        uint8_t expected;
    };
    // The column is floor((x + 32) / 16), and the far edges are outside. At -32.001 the quotient
    // is just below 0, so truncation would wrongly give column 0. NaN, infinity and -3.0e9, which
    // is below the range of int32_t, must answer no material as well.
    const Case cases[] = {
        {-32.0f, -16.0f, 0},     // the minimum corner: cell (0, 0)
        {-16.001f, -0.001f, 0},  // just inside cell (0, 0)
        {-16.0f, 0.0f, 2},       // cell (1, 1): 5 % 3
        {31.999f, -16.0f, 0},    // just inside the last column
        {31.999f, 15.999f, TerrainMaterialInterface::kNoMaterial},  // cell (3, 1) holds none
        {32.0f, 0.0f, TerrainMaterialInterface::kNoMaterial},       // the far edge: column 4
        {0.0f, 16.0f, TerrainMaterialInterface::kNoMaterial},       // the far edge along z
        {-32.001f, 0.0f, TerrainMaterialInterface::kNoMaterial},    // before the first column
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, TerrainMaterialInterface::kNoMaterial},
        {0.0f, std::numeric_limits<float>::infinity(), TerrainMaterialInterface::kNoMaterial},
        {-3.0e9f, 0.0f, TerrainMaterialInterface::kNoMaterial},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(material->GetMaterialAt(c.x, c.z), c.expected) << c.x << ", " << c.z;
    }
    // Index 2 + 4 * 1 = 6, and 6 % 3 is 0.
    EXPECT_EQ(material->GetMaterialAtCell(2, 1), 0);
    // Each coordinate is checked by itself: without that, column 4 of row 0 would run on to index
    // 4, which is cell (0, 1) and holds 1.
    EXPECT_EQ(material->GetMaterialAtCell(4, 0), TerrainMaterialInterface::kNoMaterial);
    EXPECT_EQ(material->GetMaterialAtCell(0, 2), TerrainMaterialInterface::kNoMaterial);
}

TEST(TerrainMaterialTest, EmptyMaterialAnswersNothingEverywhere)
{
    // This constructor sets a size but no names and no cells, so even positions inside the area
    // have no material.
    const Dirt::TerrainMaterial material(64.0f, 64.0f);
    for (const float x : {-32.0f, 0.0f, 31.0f})
    {
        EXPECT_EQ(material.GetMaterialAt(x, x), TerrainMaterialInterface::kNoMaterial);
    }
    EXPECT_EQ(material.GetMaterialAtCell(0, 0), TerrainMaterialInterface::kNoMaterial);
    EXPECT_EQ(material.GetMaterialName(0), nullptr);
    EXPECT_EQ(material.GetMaterialKey(0), dca::Key::INVALID);
    // A value no lookup here could give, to show that a failed search leaves the output alone.
    uint8_t index = 9;
    EXPECT_FALSE(material.FindMaterial("dirt", index));
    EXPECT_EQ(index, 9);
    EXPECT_EQ(material.GetMaterialCount(), 0);
}

TEST(TerrainMaterialTest, NamesKeysAndTheSearchLimit)
{
    std::vector<std::string> names;
    // More names than a uint8_t index can reach, so that both limits below are crossed.
    for (int i = 0; i < 300; ++i)
    {
        names.push_back("material_" + std::to_string(i));
    }
    names[260] = "material_3";  // a repeat: the first entry wins
    const auto material = Dirt::TerrainMaterial::Make(8.0f, 8.0f, names, 1, 1, {0});
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetMaterialCount(), 300);
    EXPECT_STREQ(material->GetMaterialName(254), "material_254");
    EXPECT_EQ(material->GetMaterialKey(254), dca::GetKey("material_254"));
    // The table has 300 entries, yet index 255 has no name or key, as that value stands for no
    // material in a cell.
    EXPECT_EQ(material->GetMaterialName(255), nullptr);
    EXPECT_EQ(material->GetMaterialKey(255), dca::Key::INVALID);

    uint8_t index = 77;
    EXPECT_TRUE(material->FindMaterial("material_3", index));
    EXPECT_EQ(index, 3);
    // The search ends one entry before the lookup by index: 253 is found, but 254 is not, although
    // GetMaterialName(254) answers.
    EXPECT_TRUE(material->FindMaterial("material_253", index));
    EXPECT_EQ(index, 253);
    // Set back to the marker so that the three misses can be seen to leave it untouched.
    index = 77;
    EXPECT_FALSE(material->FindMaterial("material_254", index));
    EXPECT_FALSE(material->FindMaterial("material_299", index));
    EXPECT_FALSE(material->FindMaterial("granite", index));
    EXPECT_EQ(index, 77);
}

TEST(TerrainMaterialTest, MakeRefusesCellsThatDoNotFit)
{
    // Three cells for a 2 x 2 grid, then a cell that names material 1 when only 0 exists.
    EXPECT_EQ(Dirt::TerrainMaterial::Make(8.0f, 8.0f, {"a"}, 2, 2, {0, 0, 0}), nullptr);
    EXPECT_EQ(Dirt::TerrainMaterial::Make(8.0f, 8.0f, {"a"}, 1, 1, {1}), nullptr);
    // 8194 * 0 cells agrees with the empty list, so only the limit on the side can refuse this
    // one.
    EXPECT_EQ(Dirt::TerrainMaterial::Make(8.0f, 8.0f, {}, 8194, 0, {}), nullptr);
    // 255 is accepted with a single name because it means no material, not an index.
    EXPECT_NE(Dirt::TerrainMaterial::Make(8.0f, 8.0f, {"a"}, 1, 2, {0, 255}), nullptr);
}

TEST(TerrainMaterialTest, SavesAndLoadsTheSameBytes)
{
    const auto material = MakeSample();
    const Bytes first = Write([&](fs::Chunky& writer) { material->Save(writer); });
    const auto loaded = Read(first, 64.0f, 32.0f);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetGridWidth(), 4u);
    EXPECT_EQ(loaded->GetGridHeight(), 2u);
    EXPECT_EQ(loaded->GetMaterialCount(), 3);
    EXPECT_STREQ(loaded->GetMaterialName(2), "mud");
    EXPECT_EQ(loaded->GetMaterialKey(1), dca::GetKey("rock"));
    // Position (-16, 0) is cell (1, 1), index 5, so the cells kept their order and the size was
    // applied.
    EXPECT_EQ(loaded->GetMaterialAt(-16.0f, 0.0f), 2);
    // Saving the loaded material again also covers whatever the getters above do not show.
    EXPECT_EQ(Write([&](fs::Chunky& writer) { loaded->Save(writer); }), first);

    // The empty material, as a terrain without one writes it.
    const Dirt::TerrainMaterial empty(1.0f, 1.0f);
    const Bytes none = Write([&](fs::Chunky& writer) { empty.Save(writer); });
    // An empty material still writes both inner chunks, with a zero count and zero sides, and
    // loading that must succeed.
    EXPECT_EQ(none, HandWritten(0, {}, 0, 0, 0));
    EXPECT_EQ(Read(none)->GetMaterialAt(0.0f, 0.0f), TerrainMaterialInterface::kNoMaterial);
}

TEST(TerrainMaterialTest, LongNamesAreCutTo259Bytes)
{
    const std::string longName(300, 'q');
    // The second name shows that the reader moves past the 41 bytes it cuts off; otherwise "ash"
    // would be read from the middle of the first name.
    const auto loaded = Read(HandWritten(2, {longName, "ash"}, 1, 1, 1));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::string(loaded->GetMaterialName(0)), std::string(259, 'q'));
    EXPECT_STREQ(loaded->GetMaterialName(1), "ash");
}

TEST(TerrainMaterialTest, RefusesCountsAndGridsTheChunkCannotHold)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // The sizes claimed far exceed the data: over a billion names with one present, 4096 cells
    // with 100 present, and 8193 * 8193 = 67125249 cells with none. The 8194 x 0 grid needs no
    // cells, so there it is the side that must be refused.
    const Case cases[] = {
        {"a name count beyond the bytes", HandWritten(0x40000000, {"a"}, 1, 1, 1)},
        {"a grid beyond the bytes", HandWritten(1, {"a"}, 64, 64, 100)},
        {"a side above 8193", HandWritten(0, {}, 8194, 0, 0)},
        {"a grid without its cells", HandWritten(0, {}, 8193, 8193, 0)},
    };
    for (const Case& c : cases)
    {
        EXPECT_THROW(Read(c.bytes), fs::Chunky::Exception) << c.what;
    }
    // A newer TMAT is refused, truncated bytes are refused.
    Bytes newer = Write(
        [](fs::Chunky& writer)
        {
            // One version above the 2000 that HandWritten writes.
            writer.WriteFolderChunk("TMAT", 2001);
            writer.PopChunk();
        });
    EXPECT_THROW(Read(newer), fs::Chunky::Exception);
    // The callback drops the loaded material, so a refusal can reach the helper only as an
    // exception.
    EXPECT_TRUE(
        worldchunktest::RefusesEveryPrefix(HandWritten(1, {"a"}, 2, 2, 4), [](fs::Chunky& reader)
                                           { Dirt::TerrainMaterial::Load(reader, 8.0f, 8.0f); }));
}
}  // namespace
