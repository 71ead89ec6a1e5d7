/*
 * Builds tile chunks by hand, loads them into a RenderCompositeTiles and checks what the tiles
 * then hold, draw, save and load as textures. StoredTiles describes a chunk, Written turns it into
 * bytes, and the Tiles wrapper reads those bytes and saves its state as bytes again, so that whole
 * states can be compared. The chunk and name tests run without a device. The TileTextures tests
 * use the fixture's device and tell textures apart by width or mean colour.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/prismel/texture.h"
#include "game/dirt/meshshaders.h"
#include "game/dirt/rendercompositetiles.h"
#include "game/dirt/terrainstats.h"
#include "game/dirt/texturematerial.h"
#include "groundtexturetest.h"
#include "shared/renderanim/imagechunk.h"
#include "shared/renderanim/texturebuilder.h"
#include "support/contentcapture.h"

namespace
{
using Dirt::TT::RenderCompositeTiles;
using groundtest::Bytes;

// Serves as the side of both the stored usage grid and the grid of Tiles, so an unchanged
// StoredTiles matches the tiles that load it.
constexpr uint32_t kGrid = 8;

// A hand-written "RCTI": the counts in HEAD and the chunks actually stored may differ.
struct StoredTiles
{
    // Above 3000 the usage grid is written as well.
    uint32_t version = 3001;
    uint32_t headLayers = 2;
    uint32_t storedLayers = 2;
    // At 1000 each layer carries three floats after its two names.
    uint32_t layerVersion = 1001;
    uint32_t headMasks = 2;
    uint32_t storedMasks = 2;
    uint32_t usageColumns = kGrid;
    uint32_t usageRows = kGrid;
    // A bit per layer: 5 is binary 101, so bits 0 and 2 are set.
    uint8_t usage = 5;
};

// Writes the chunks in a fixed order: HEAD, the layers, the masks, then the usage grid. Each chunk
// opened is popped once, the folders after their contents, so the nesting stays balanced whatever
// the counts are.
Bytes Written(const StoredTiles& s)
{
    return groundtest::Write(
        [&](fs::Chunky& writer)
        {
            fs::ByteStreamAdapter& out = writer.GetAdapter();
            writer.WriteFolderChunk("RCTI", s.version);
            writer.WriteDataChunk("HEAD", 1000);
            out.WriteUInt32(s.headLayers);
            out.WriteUInt32(s.headMasks);
            writer.PopChunk();
            writer.WriteFolderChunk("LAYR", 1000);
            for (uint32_t i = 0; i < s.storedLayers; ++i)
            {
                writer.WriteDataChunk("DATA", s.layerVersion);
                // Capitals and a backslash go in on purpose: "Layer0\A" has to come back from the
                // tiles as "layer0/a".
                out.WriteString("Layer" + std::to_string(i) + "\\A");
                out.WriteString("layer" + std::to_string(i) + "/B");
                if (s.layerVersion == 1000)
                {
                    out.WriteFloat(1.0f);
                    out.WriteFloat(2.0f);
                    out.WriteFloat(3.0f);
                }
                writer.PopChunk();
            }
            writer.PopChunk();
            writer.WriteFolderChunk("MASK", 1000);
            for (uint32_t i = 0; i < s.storedMasks; ++i)
            {
                WriteImageChunk(writer, *groundtest::Solid(64, 64, i == 0 ? 0x00FF0000 : 0));
            }
            writer.PopChunk();
            if (s.version > 3000)
            {
                writer.WriteDataChunk("USAG", 1000);
                out.WriteUInt32(s.usageColumns);
                out.WriteUInt32(s.usageRows);
                // The byte count follows the stored columns and rows, so a 7 x 8 grid holds 56
                // bytes. It agrees with its own header and differs only from the grid set on the
                // tiles.
                const std::vector<uint8_t> bytes(static_cast<size_t>(s.usageColumns) * s.usageRows,
                                                 s.usage);
                out.WriteBytes(bytes.data(), bytes.size());
                writer.PopChunk();
            }
            writer.PopChunk();
        });
}

// Tiles without a device over an 8 x 8 chunk grid and a 64 x 64 world.
struct Tiles
{
    RenderCompositeTiles tiles{nullptr};
    Tiles()
    {
        // Both sides run from -32 to 32, which makes the world 64 wide and each of the 8 x 8
        // chunks 8 units.
        tiles.SetTileWorldBounds(-32.0f, 32.0f, -32.0f, 32.0f);
        tiles.SetTileChunkGrid(kGrid, kGrid);
    }
    // Reads into the tiles as they are, without a reset first, so a test can see what a load
    // leaves alone. Exceptions from the reader pass through to the caller.
    void Load(const Bytes& bytes)
    {
        groundtest::Read(bytes, [&](fs::Chunky& reader) { tiles.LoadTiles(reader); });
    }
    // The bytes double as a snapshot: equal bytes before and after a call mean that nothing which
    // is saved has changed.
    Bytes Save() const
    {
        return groundtest::Write([&](fs::Chunky& writer) { tiles.SaveTiles(writer); });
    }
};

// Each case differs from a valid chunk in one respect. A refused load has to throw and leave the
// saved state as it was; an accepted one has to fill layers, usage and masks.
TEST(TileChunks, MalformedTilesAreRefusedAndExtraLayersDropped)
{
    struct Case
    {
        const char* what;
        StoredTiles stored;
        bool refused;
        uint32_t layersNamed;  // when read
    };
    // Applies one change to a fresh default chunk, so the cases cannot affect each other.
    const auto with = [](auto change)
    {
        StoredTiles s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"as written", {}, false, 2},
        {"three masks", with([](StoredTiles& s) { s.headMasks = s.storedMasks = 3; }), true, 0},
        {"usage 7 x 8", with([](StoredTiles& s) { s.usageColumns = 7; }), true, 0},
        {"usage 8 x 9", with([](StoredTiles& s) { s.usageRows = 9; }), true, 0},
        {"more layers than stored", with([](StoredTiles& s) { s.headLayers = 5000; }), true, 0},
        {"more masks than stored", with([](StoredTiles& s) { s.storedMasks = 1; }), true, 0},
        {"nine layers", with([](StoredTiles& s) { s.headLayers = s.storedLayers = 9; }), false, 8},
        {"layers with floats", with([](StoredTiles& s) { s.layerVersion = 1000; }), false, 2},
    };
    for (const Case& c : cases)
    {
        Tiles t;
        // The last slot gets a name before the load. It gives the snapshot something to lose, and
        // shows that a load of two layers leaves the slots after them untouched.
        t.tiles.SetLayer(7, {"kept", "kept"});
        const Bytes before = t.Save();
        if (c.refused)
        {
            EXPECT_THROW(t.Load(Written(c.stored)), fs::Chunky::Exception) << c.what;
            EXPECT_EQ(t.Save(), before) << c.what << ": a refused load changes nothing";
            continue;
        }
        ASSERT_NO_THROW(t.Load(Written(c.stored))) << c.what;
        for (uint32_t i = 0; i < c.layersNamed; ++i)
        {
            EXPECT_EQ(std::string(t.tiles.GetLayerNameA(i)), "layer" + std::to_string(i) + "/a")
                << c.what;
            EXPECT_EQ(std::string(t.tiles.GetLayerNameB(i)), "layer" + std::to_string(i) + "/b")
                << c.what;
        }
        // With nine stored layers the eighth one overwrites slot 7, so "kept" is expected only
        // when fewer than eight were read.
        if (c.layersNamed < 8)
        {
            EXPECT_STREQ(t.tiles.GetLayerNameA(7), "kept") << c.what;
        }
        // The usage grid comes last in the chunk, so a right value here also shows that the layers
        // and masks before it were read or skipped at their full length, floats and ninth layer
        // included.
        EXPECT_EQ(t.tiles.GetChunkLayerUsage(3, 4), 5) << c.what;
        ASSERT_NE(t.tiles.GetMaskImage(0), nullptr) << c.what;
        EXPECT_EQ(t.tiles.GetMaskImage(0)->GetWidth(), 64u) << c.what;
    }
}

// PrepareChunk activates one shader layer for each usage bit that is set, and returns false when
// there is nothing to draw.
TEST(TileChunks, UsageSelectsTheLayersAChunkDraws)
{
    Dirt::MeshShaderGeometry shader;
    Tiles t;
    t.Load(Written({}));  // every chunk 5: layers 0 and 2
    // The counter is not tied to one object, so it is cleared before the calls that are counted.
    Dirt::ResetTerrainStats();
    EXPECT_TRUE(t.tiles.PrepareChunk(shader, 2, 2));
    EXPECT_EQ(shader.GetActiveCount(), 2u);
    t.tiles.SetChunkLayerUsage(2, 2, 0);
    EXPECT_FALSE(t.tiles.PrepareChunk(shader, 2, 2));
    // The two layers of the previous call must not stay active when a chunk draws none.
    EXPECT_EQ(shader.GetActiveCount(), 0u);
    // Only the chunk that draws a layer counts.
    EXPECT_EQ(Dirt::GetTerrainStat(Dirt::TerrainStat::kTileRenderCalls), 1.0f);

    // Before the usage grid was stored every chunk draws all eight layers.
    StoredTiles old;
    // 3000 is not above the limit in Written, so no USAG chunk is stored and the load has to
    // supply the usage itself.
    old.version = 3000;
    t.Load(Written(old));
    for (uint32_t row = 0; row < kGrid; ++row)
    {
        for (uint32_t column = 0; column < kGrid; ++column)
        {
            EXPECT_EQ(t.tiles.GetChunkLayerUsage(column, row), 0xFF);
        }
    }
    EXPECT_TRUE(t.tiles.PrepareChunk(shader, 7, 7));
    EXPECT_EQ(shader.GetActiveCount(), 8u);
    // Outside the grid nothing is drawn and nothing is stored.
    t.tiles.SetChunkLayerUsage(kGrid, 0, 1);
    // Column 8 is the first one past the grid, whose last is 7.
    EXPECT_FALSE(t.tiles.PrepareChunk(shader, kGrid, 0));

    // An RCTI of 2000 holds nothing the tiles read.
    old.version = 2000;
    // The 3 is a marker: a load that touched the usage would replace it, with 0xFF when no grid is
    // stored.
    t.tiles.SetChunkLayerUsage(1, 1, 3);
    t.Load(Written(old));
    EXPECT_EQ(t.tiles.GetChunkLayerUsage(1, 1), 3);
}

// The callback gets the column first, then the row; the unequal pair 1, 6 would expose a swap.
// Column 9 lies outside the 8 x 8 grid, so that call reports nothing.
TEST(TileChunks, ChangedUsageIsReportedPerChunk)
{
    Tiles t;
    std::vector<std::pair<uint32_t, uint32_t>> changed;
    t.tiles.SetChunkChangedCallback([&](uint32_t c, uint32_t r) { changed.emplace_back(c, r); });
    t.tiles.SetChunkLayerUsage(1, 6, 9);
    t.tiles.SetChunkLayerUsage(9, 1, 9);
    EXPECT_EQ(changed, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 6}}));
}

TEST(TileChunks, SavedTilesReadBackTheSame)
{
    Tiles t;
    t.tiles.InstallDefaultLayers();
    t.tiles.SetLayer(3, {"Ash", "RIDGE_ROCK"});
    t.tiles.SetChunkLayerUsage(0, 7, 9);
    const Bytes saved = t.Save();
    // The copy has the same bounds and grid from its constructor; a stored usage grid of another
    // size would be refused.
    Tiles copy;
    copy.Load(saved);
    EXPECT_EQ(copy.Save(), saved);
    EXPECT_STREQ(copy.tiles.GetLayerNameB(3), "ridge_rock");
    EXPECT_EQ(copy.tiles.GetChunkLayerUsage(0, 7), 9);
    // A neighbour that was not set still has 1, which is layer 0 alone.
    EXPECT_EQ(copy.tiles.GetChunkLayerUsage(1, 7), 1);
}

TEST(TileNames, AreNormalisedAndPathsMadeUnderTheTileFolder)
{
    Tiles t;
    EXPECT_TRUE(t.tiles.SetLayer(1, {"Dirt\\Grass_Base", "RED/Cliff"}));
    // Valid layer indices are 0 to 7. From 8 on, setters and getters report failure by false or
    // null.
    EXPECT_FALSE(t.tiles.SetLayer(8, {"a", "b"}));
    Dirt::TileCompositorInterface::LayerNames names;
    ASSERT_TRUE(t.tiles.GetLayer(1, names));
    EXPECT_EQ(names, (Dirt::TileCompositorInterface::LayerNames{"dirt/grass_base", "red/cliff"}));
    EXPECT_FALSE(t.tiles.GetLayer(8, names));
    EXPECT_EQ(t.tiles.GetLayerNameA(8), nullptr);
    EXPECT_EQ(t.tiles.GetLayerTexture(8), nullptr);
    EXPECT_EQ(t.tiles.GetLayerCount(), 8u);
    EXPECT_EQ(t.tiles.GetMaskWidth(), 64u);

    std::string full = "ash";
    t.tiles.MakeFullPath(full);
    EXPECT_EQ(full, "data:art/terrain_textures/tiles/ash");
    struct Case
    {
        const char* path;
        // The expected return value. When it is false the path must also come back unchanged, so
        // out is not used.
        bool relative;
        const char* out;
    };
    // The "data:" prefix may be absent, and case and slash direction do not matter. Another
    // folder, another prefix or an empty name after the folder is refused.
    const Case cases[] = {
        {"data:art/terrain_textures/tiles/ash", true, "ash"},
        {"DATA:Art\\Terrain_Textures\\Tiles\\Dirt\\Base", true, "dirt/base"},
        {"art/terrain_textures/tiles/pond_mud", true, "pond_mud"},
        {"data:art/terrain_textures/layers/ash", false, ""},
        {"data:art/terrain_textures/tiles/", false, ""},
        {"other:art/terrain_textures/tiles/ash", false, ""},
    };
    for (const Case& c : cases)
    {
        std::string path = c.path;
        EXPECT_EQ(t.tiles.MakeRelativePath(path), c.relative) << c.path;
        EXPECT_EQ(path, c.relative ? std::string(c.out) : std::string(c.path)) << c.path;
    }
}

// Supplies the device and the calls that write or mount texture files.
class TileTextures : public groundtest::DataFixture
{
};

// Each file written has its own width, which tells the source of a loaded texture: 4 is the
// default, 8 the texture for the pair of names, 16 the single tile.
TEST_F(TileTextures, NamesOutsideTheTileFolderLoadTheDefault)
{
    WriteTexture(
        "art/terrain_textures/layers/default_textures/default/default_textures/default/"
        "cubemap.tga",
        4);
    WriteTexture("art/terrain_textures/layers/ash/ash/cubemap.tga", 8);
    WriteTexture("art/terrain_textures/tiles/ash_dif.tga", 16);
    RenderCompositeTiles tiles(m_device);
    tiles.SetTileWorldBounds(-16.0f, 16.0f, -16.0f, 16.0f);
    tiles.SetTileChunkGrid(2, 2);
    ASSERT_TRUE(tiles.SetLayer(0, {"ash", "ash"}));
    ASSERT_NE(tiles.GetLayerTexture(0), nullptr);
    EXPECT_EQ(tiles.GetLayerTexture(0)->GetFormat().width, 8);
    EXPECT_EQ(tiles.GetLayerTextureA(0)->GetFormat().width, 16);

    // An empty name, and names that leave the tile folder, give the default textures; each
    // refused name is one content message.
    const std::string overlong(300, 'a');
    const struct
    {
        const char* a;
        const char* b;
        size_t messages;
    } cases[] = {
        {"ash", "", 0},         {"../../../secret", "ash", 1},
        {"data:ash", "ash", 1}, {"c:/ash", "ash", 1},
        {"/ash", "ash", 1},     {"ash", overlong.c_str(), 1},
    };
    for (const auto& c : cases)
    {
        const testsupport::ContentCapture content;
        // SetLayer succeeds even with a refused name; the refusal shows only in the textures and
        // the content message.
        ASSERT_TRUE(tiles.SetLayer(1, {c.a, c.b}));
        ASSERT_NE(tiles.GetLayerTexture(1), nullptr) << c.a;
        EXPECT_EQ(tiles.GetLayerTexture(1)->GetFormat().width, 4) << c.a;
        // One unusable name gives the default to the whole layer, so the tile of the valid name
        // "ash" is not used either. Equal pointers show that all three share one texture.
        EXPECT_EQ(tiles.GetLayerTextureA(1), tiles.GetLayerTexture(1)) << c.a;
        EXPECT_EQ(tiles.GetLayerTextureB(1), tiles.GetLayerTexture(1)) << c.a;
        EXPECT_EQ(content.Count(), c.messages) << c.a;
    }

    // A missing tile texture falls back too; the masks become textures.
    ASSERT_TRUE(tiles.SetLayer(2, {"ash", "nothing_here"}));
    EXPECT_EQ(tiles.GetLayerTextureB(2)->GetFormat().width, 4);
    tiles.InstallDefaultLayers();
    std::vector<const pm::Texture*> masks;
    tiles.GetMaskTextures(masks);
    // The size is asserted first because the next lines index both entries.
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_NE(masks[0], nullptr);
    EXPECT_NE(masks[1], nullptr);
}

// The mean colour of a texture's top level (red, green, blue).
std::array<double, 3> MeanColour(const pm::Texture& texture)
{
    std::unique_ptr<Image> image =
        ra::TextureBuilder::Texture2Image(const_cast<pm::Texture&>(texture));
    std::array<double, 3> sum{};
    // The cast below is valid only for this pixel type. An image that is null or of another type
    // gives a mean of zero in all channels.
    if (image == nullptr || image->GetType() != IMAGETYPE_RGBA32)
    {
        return sum;
    }
    const auto& pixels = static_cast<const Image_RGBA32&>(*image);
    const size_t count = static_cast<size_t>(image->GetWidth()) * image->GetHeight();
    for (size_t i = 0; i < count; ++i)
    {
        const Math::Colour& c = pixels.GetPixels()[i];
        sum[0] += c.red;
        sum[1] += c.green;
        sum[2] += c.blue;
    }
    for (double& channel : sum)
    {
        channel /= static_cast<double>(count);
    }
    return sum;
}

// Each ground is used for both names of a layer, so the texture of the pair shows that ground
// alone and can be compared by its mean colour.
TEST_F(TileTextures, ThePaintedGroundsLookApart)
{
    MountPaintedTextures();
    RenderCompositeTiles tiles(m_device);
    const char* const grounds[] = {"dirt", "ash", "ridge_rock", "pond_mud"};
    // Indexed like grounds: 0 dirt, 1 ash, 2 ridge rock, 3 pond mud.
    std::array<std::array<double, 3>, 4> means{};
    for (uint32_t i = 0; i < 4; ++i)
    {
        const testsupport::ContentCapture content;
        ASSERT_TRUE(tiles.SetLayer(i, {grounds[i], grounds[i]}));
        ASSERT_NE(tiles.GetLayerTexture(i), nullptr) << grounds[i];
        EXPECT_EQ(content.Count(), 0u) << grounds[i] << ": every texture is there";
        means[i] = MeanColour(*tiles.GetLayerTexture(i));
        EXPECT_EQ(MeanColour(*tiles.GetLayerTextureA(i)), means[i]) << grounds[i];
    }
    // The sum of three channels, so a difference of 60 is 20 per channel on average.
    const auto brightness = [](const std::array<double, 3>& c) { return c[0] + c[1] + c[2]; };
    // Ash is the lightest and grey, dirt ochre (red well over blue), rock darker and greyer
    // than dirt, mud the darkest and brown.
    EXPECT_GT(brightness(means[1]), brightness(means[0]) + 60.0);
    // Red minus blue measures how brown a ground is: near zero for grey, large for ochre.
    EXPECT_LT(means[1][0] - means[1][2], 15.0);
    EXPECT_GT(means[0][0] - means[0][2], 80.0);
    EXPECT_LT(brightness(means[2]), brightness(means[0]) - 60.0);
    EXPECT_LT(means[2][0] - means[2][2], 30.0);
    EXPECT_LT(brightness(means[3]), brightness(means[2]));
    EXPECT_GT(means[3][0] - means[3][2], 30.0);

    // The default splat material has all three textures.
    std::unique_ptr<Dirt::TextureMaterial> splat(
        Dirt::TextureMaterial::Create(Dirt::TextureMaterial::kDefaultName));
    ASSERT_NE(splat, nullptr);
    EXPECT_NE(splat->GetSpecular(), nullptr);
    EXPECT_NE(splat->GetNormalMap(), nullptr);
}
}  // namespace
