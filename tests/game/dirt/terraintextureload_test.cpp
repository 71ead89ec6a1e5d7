/*
 * Checks how the ground texture's chunk is read, sized and written back. HandWritten makes the
 * input field by field, so that a test can choose versions and sizes Save would not write, while
 * Read and SaveBytes do the two halves of a round trip. Most results are compared as bytes, which
 * also covers chunks the loader carries along without understanding them. The rest checks the
 * computed texture size, the limit on the chunk grid and the setting taken from the command line.
 */
#include "game/dirt/terraintextureload.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/platform/options.h"
#include "game/gameengine/worldchunktest.h"

namespace
{
using worldchunktest::Bytes;
using worldchunktest::Write;

// The stream and the reader end with this call, but the tests save the returned texture
// afterwards. Whatever it carries from the file must therefore not depend on either of them.
std::unique_ptr<Dirt::TerrainTextureLoad> Read(const Bytes& bytes)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky reader(stream);
    return Dirt::TerrainTextureLoad::Load(reader, nullptr, nullptr, nullptr);
}

Bytes SaveBytes(const Dirt::TerrainTextureLoad& texture)
{
    return Write([&](fs::Chunky& writer) { texture.Save(writer); });
}

// A TTEX whose DATA has `dataVersion` and the six fields (texels per unit only from 2001),
// followed by `after` inside TTEX.
Bytes HandWritten(uint32_t dataVersion, uint32_t width, float spacing, float texelsPerUnit,
                  const std::function<void(fs::Chunky&)>& after = {}, uint32_t chunkColumns = 4,
                  uint32_t chunkRows = 4)
{
    return Write(
        [&](fs::Chunky& writer)
        {
            fs::ByteStreamAdapter& out = writer.GetAdapter();
            writer.WriteFolderChunk("TTEX", 2002);
            writer.WriteDataChunk("DATA", dataVersion);
            // The grid is square: the same value serves as width and height.
            out.WriteUInt32(width);
            out.WriteUInt32(width);
            out.WriteFloat(spacing);
            out.WriteUInt32(chunkColumns);
            out.WriteUInt32(chunkRows);
            if (dataVersion >= 2001)
            {
                out.WriteFloat(texelsPerUnit);
            }
            writer.PopChunk();
            // An empty std::function throws when called, so the default argument has to be tested
            // first. What it writes lands behind DATA but still inside TTEX.
            if (after)
            {
                after(writer);
            }
            writer.PopChunk();
        });
}

// Compositor chunks of kinds this build does not read: nested folders, a named data chunk
// with a minimum reader version, and a chunk after them at the same level.
void OpaqueChunks(fs::Chunky& writer)
{
    // The pops close LAYR, then EMPT, then RCTI and COMP, which makes XTRA a sibling of COMP and
    // not its child. A loader that carried just the compositor folder would lose XTRA.
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    writer.WriteFolderChunkName("COMP", 2001, "CompositeChunks");
    writer.WriteFolderChunk("RCTI", 3005);
    writer.WriteDataChunk("LAYR", 7, 5, "layer list");
    out.WriteUInt32(0xDEADBEEF);
    out.WriteString("art/terrain_textures/ash");
    writer.PopChunk();
    writer.WriteFolderChunk("EMPT", 1);
    writer.PopChunk();
    writer.PopChunk();
    writer.PopChunk();
    writer.WriteDataChunk("XTRA", 1);
    out.WriteFloat(2.5f);
    writer.PopChunk();
}

// The size is texels per unit times spacing times cells: 32 * 2 * 512 = 32768. A detail shift of 1
// halves the texels per unit to 16, and UpdateTextureSize works the size out again from the
// settings.
TEST(TerrainTextureLoadTest, TextureSizeFromSpacingTexelsAndDetailShift)
{
    auto texture = Read(HandWritten(2001, 513, 2.0f, 32.0f));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureWidth(), 32 * 2 * 512);
    texture->GetSettings().detailShift = 1;
    texture->UpdateTextureSize();
    EXPECT_EQ(texture->GetTextureWidth(), 16384);  // 16 x 2 x 512
    EXPECT_EQ(texture->GetTextureHeight(), 16384);
    // The area is centred on the origin: 512 cells of 2 units are 1024 units, from -512 to 512.
    EXPECT_FLOAT_EQ(texture->GetComposite().GetMinX(), -512.0f);
    EXPECT_FLOAT_EQ(texture->GetComposite().GetMaxZ(), 512.0f);
    EXPECT_EQ(texture->GetComposite().GetChunkColumns(), 4u);

    // A size beyond 32 bits signed, or not a number, is 0.
    EXPECT_EQ(Read(HandWritten(2001, 8193, 1.0e6f, 32.0f))->GetTextureWidth(), 0);
    EXPECT_EQ(Read(HandWritten(2001, 65, std::numeric_limits<float>::quiet_NaN(), 32.0f))
                  ->GetTextureWidth(),
              0);
}

TEST(TerrainTextureLoadTest, OlderDataKeepsThirtyTwoTexelsPerUnit)
{
    // The 0 for the texels per unit is never written at version 2000, so the 32 found below can't
    // come from the file.
    const auto texture = Read(HandWritten(2000, 257, 1.0f, 0.0f));
    ASSERT_NE(texture, nullptr);
    EXPECT_FLOAT_EQ(texture->GetTexelsPerUnit(), 32.0f);
    EXPECT_EQ(texture->GetTextureWidth(), 32 * 256);
    // Written back at the newest version, with the texels per unit.
    EXPECT_EQ(SaveBytes(*texture),
              HandWritten(2001, 257, 1.0f, 32.0f,
                          [&](fs::Chunky& writer) { texture->GetComposite().Save(writer); }));
}

// The version numbers, the minimum version, the chunk name and the empty folder must all survive,
// since the comparison is on the whole byte sequence.
TEST(TerrainTextureLoadTest, CompositorChunksAreCarriedUnchanged)
{
    const Bytes original = HandWritten(2001, 129, 1.0f, 16.0f, OpaqueChunks);
    const auto texture = Read(original);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->GetComposite().HasLoadedChunks());
    EXPECT_EQ(SaveBytes(*texture), original);

    // A new object writes the empty compositor, which reads back and writes the same bytes.
    const auto fresh = Dirt::TerrainTextureLoad::Create(129, 65, 4, 2);
    // Different sides show that width and height aren't mixed up: 128 cells give 4096 texels and
    // 64 give 2048.
    EXPECT_EQ(fresh->GetTextureWidth(), 32 * 128);
    EXPECT_EQ(fresh->GetTextureHeight(), 32 * 64);
    const Bytes empty = SaveBytes(*fresh);
    EXPECT_EQ(SaveBytes(*Read(empty)), empty);
}

TEST(TerrainTextureLoadTest, RefusesTextureChunksThatDoNotStartWithData)
{
    const Bytes noData = Write(
        [](fs::Chunky& writer)
        {
            writer.WriteFolderChunk("TTEX", 2002);
            OpaqueChunks(writer);
            writer.PopChunk();
        });
    const Bytes empty = Write(
        [](fs::Chunky& writer)
        {
            writer.WriteFolderChunk("TTEX", 2002);
            writer.PopChunk();
        });
    // Here the first chunk has the right id and version but is a folder, so checking the id alone
    // would not be enough.
    const Bytes dataFolder = Write(
        [](fs::Chunky& writer)
        {
            writer.WriteFolderChunk("TTEX", 2002);
            writer.WriteFolderChunk("DATA", 2001);
            writer.PopChunk();
            writer.PopChunk();
        });
    const Bytes newer = Write(
        [](fs::Chunky& writer)
        {
            writer.WriteFolderChunk("TTEX", 2003);
            writer.PopChunk();
        });
    for (const Bytes& bytes : {noData, empty, dataFolder, newer})
    {
        EXPECT_THROW(Read(bytes), fs::Chunky::Exception);
    }
    // The complete input is the one that CompositorChunksAreCarriedUnchanged reads without error,
    // so a refusal here comes from the missing end.
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(
        HandWritten(2001, 129, 1.0f, 16.0f, OpaqueChunks), [](fs::Chunky& reader)
        { Dirt::TerrainTextureLoad::Load(reader, nullptr, nullptr, nullptr); }));
}

// The chunk grid sizes what the empty compositor writes: one beyond the limit is refused
// before anything is sized from it; the limit itself reads and writes back.
TEST(TerrainTextureLoadTest, RefusesAChunkGridBeyondTheLimit)
{
    constexpr uint32_t kLimit = Dirt::TerrainTextureLoad::kMaxChunkGridSide;
    // Each side has to be checked by itself. 0x10000 * 0x10000 is 2 to the power of 32, which
    // wraps to 0 in 32 bits, and the largest value times itself wraps to 1, so a limit on a 32-bit
    // product would let both through.
    const struct
    {
        uint32_t columns;
        uint32_t rows;
        bool accepted;
    } cases[] = {
        {kLimit, 1, true},
        {1, kLimit, true},
        {kLimit + 1, 1, false},
        {1, kLimit + 1, false},
        {0x10000, 0x10000, false},
        {std::numeric_limits<uint32_t>::max(), std::numeric_limits<uint32_t>::max(), false},
    };
    for (const auto& c : cases)
    {
        const Bytes bytes = HandWritten(2001, 129, 1.0f, 16.0f, {}, c.columns, c.rows);
        if (c.accepted)
        {
            const auto texture = Read(bytes);
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->GetChunkColumns(), c.columns);
            EXPECT_EQ(texture->GetChunkRows(), c.rows);
            const Bytes saved = SaveBytes(*texture);
            // The first save already holds the empty compositor for the whole grid, so this reads
            // back the largest accepted output and not just the small handwritten input.
            EXPECT_EQ(SaveBytes(*Read(saved)), saved) << c.columns << " x " << c.rows;
        }
        else
        {
            EXPECT_THROW(Read(bytes), fs::Chunky::Exception) << c.columns << " x " << c.rows;
        }
    }
}

TEST(TerrainTextureLoadTest, SpecularFollowsTheCommandLine)
{
    EXPECT_EQ(Dirt::TerrainTextureLoad().GetSettings().specularEnabled, 1);
    // The first entry stands for the program's name; the option follows it.
    const char* const argv[] = {"afl2", "-noterrainspecular"};
    Plat::Options::SetCommandLine(2, argv);
    // The setting is taken when the object is made, so a new one is needed after the command line
    // changes.
    EXPECT_EQ(Dirt::TerrainTextureLoad().GetSettings().specularEnabled, 0);
    EXPECT_EQ(Dirt::TerrainTextureLoad().GetSettings().detailShift, 0);
    // The command line is shared by the whole process and would otherwise stay set for later
    // tests, with an array that no longer exists. The checks above are EXPECTs, so a failing one
    // still gets here.
    Plat::Options::SetCommandLine(0, nullptr);
}
}  // namespace
