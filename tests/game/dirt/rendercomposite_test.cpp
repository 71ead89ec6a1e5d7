/*
 * Checks the terrain compositor without a device: what its defaults hold, what its statistics say,
 * and how its state passes through stored chunks. The tests drive a RenderComposite through a
 * small wrapper whose Save and Load work on byte vectors, so two states can be compared by their
 * saved bytes. State also travels through a CompositeChunks carrier, and older or damaged chunks
 * are written by hand to see which are completed with defaults and which are refused. The last
 * test stands apart and holds a terrain texture's size to a limit.
 */
#include "game/dirt/rendercomposite.h"

#include <gtest/gtest.h>

#include <string>

#include "game/dirt/compositechunks.h"
#include "game/dirt/terraintextureload.h"
#include "groundtexturetest.h"
#include "support/tracecapture.h"

namespace
{
using Dirt::TT::RenderComposite;
using groundtest::Bytes;

// A compositor with world bounds and chunk grid already set. The grid has to agree with the one in
// the stored chunks, since a load with another splat grid throws.
struct Composite
{
    // Declared before the compositor, which is constructed from it: members are initialised in the
    // order of declaration.
    Dirt::TerrainTextureSettings settings;
    RenderComposite composite{settings, nullptr};
    explicit Composite(uint32_t grid = 4)
    {
        composite.SetWorldBounds(-16.0f, 16.0f, -8.0f, 8.0f);
        composite.SetChunkGrid(grid, grid);
    }
    Bytes Save() const
    {
        return groundtest::Write([&](fs::Chunky& writer) { composite.Save(writer); });
    }
    void Load(const Bytes& bytes)
    {
        groundtest::Read(bytes, [&](fs::Chunky& reader) { composite.Load(reader); });
    }
};

// CreateDefaults appends a page instead of replacing the list, so the lists hold one 2048 x 2048
// page after the first call and two after the second. The layer and mask checks run after both
// calls, so repeating the defaults must not add a second layer.
TEST(RenderComposite, DefaultsAddOnePagePerListAndTheDefaultLayer)
{
    Composite c;
    for (const auto& list : c.composite.GetPackPageSizes())
    {
        EXPECT_TRUE(list.empty());
    }
    for (size_t pages = 1; pages <= 2; ++pages)
    {
        c.composite.CreateDefaults();
        for (const auto& list : c.composite.GetPackPageSizes())
        {
            ASSERT_EQ(list.size(), pages);
            EXPECT_EQ(list.back(), (std::pair<int32_t, int32_t>{2048, 2048}));
        }
    }
    EXPECT_STREQ(c.composite.GetTiles()->GetLayerNameA(0), "dirt");
    EXPECT_STREQ(c.composite.GetTiles()->GetLayerNameB(0), "dirt");
    EXPECT_STREQ(c.composite.GetTiles()->GetLayerNameA(1), "");
    // The usage is a bit mask of layers: 1 is layer 0 alone. Chunk (3, 3) is the last of the 4 x 4
    // grid.
    EXPECT_EQ(c.composite.GetChunkLayerUsage(3, 3), 1);
    // Mask 0 weighs layer 0 fully over the 32 x 16 world, mask 1 nothing.
    for (uint32_t mask = 0; mask < 2; ++mask)
    {
        const auto* image = static_cast<const Image_RGBA32*>(c.composite.GetMaskImage(mask));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), 32u);
        EXPECT_EQ(image->GetHeight(), 16u);
        // With 32 pixels a row, pixel 17 lies in the first row. The full weight is the value 255
        // in bits 16 to 23 of the packed pixel.
        EXPECT_EQ(image->GetPixels()[17].Packed(), mask == 0 ? 0x00FF0000u : 0u);
    }
    EXPECT_EQ(c.composite.GetSplats(), SplatCompositorInterface::Instance());
}

// The chunk statistics: the splat and strip lines of the chunk's (empty) mesh records, the
// tile line counts the layers the chunk draws; the material statistics carry the two headings.
TEST(RenderComposite, ChunkAndMaterialStatistics)
{
    Composite c(2);
    c.composite.CreateDefaults();
    // Usage 5 is binary 101, layers 0 and 2, and counts as two layers; usage 0 counts none. Chunk
    // (0, 0) keeps the default usage 1.
    c.composite.GetTiles()->SetChunkLayerUsage(1, 0, 5);
    c.composite.GetTiles()->SetChunkLayerUsage(0, 1, 0);
    // Every chunk of the grid has a splat and a strip mesh record, without meshes here; outside
    // the grid there are none and no such lines.
    const std::string noMeshes =
        "Splat - Num Meshes: 0, Num Vertices 0\nStrip - Num Meshes: 0, Num Vertices 0\n";
    struct Case
    {
        uint32_t column;
        uint32_t row;
        std::string lines;
    };
    const Case cases[] = {
        {0, 0, noMeshes + "Tile - Num Layers: 1\n"},
        {1, 0, noMeshes + "Tile - Num Layers: 2\n"},
        {0, 1, noMeshes + "Tile - Num Layers: 0\n"},
        {2, 0, "Tile - Num Layers: 0\n"},  // outside the grid
    };
    for (const Case& k : cases)
    {
        // The text starts non-empty to show that the statistics are appended. A chunk outside the
        // grid still returns true and gets its tile line.
        std::string text = "before\n";
        EXPECT_TRUE(c.composite.AppendChunkStats(k.column, k.row, text));
        EXPECT_EQ(text, "before\n" + k.lines) << k.column << ", " << k.row;
    }
    std::string materials;
    EXPECT_TRUE(c.composite.AppendMaterialStats(materials));
    // The strip packs are made with the defaults (specular on): three headings after theirs.
    const size_t strips = materials.find("Strip Material:\nDiffuse Pack\n");
    // rfind from position 0 can match at the very start alone, so this tests for a prefix. The
    // last two searches begin at the strip heading, so that a heading of the splat material cannot
    // satisfy them.
    EXPECT_EQ(materials.rfind("Splat Material:\n", 0), 0u) << materials;
    EXPECT_NE(strips, std::string::npos) << materials;
    EXPECT_NE(materials.find("Specular Pack\n", strips), std::string::npos) << materials;
    EXPECT_NE(materials.find("Bump Pack\n", strips), std::string::npos) << materials;
}

TEST(RenderComposite, ChunksReadBackToTheSameBytes)
{
    // Empty lists, then defaults with a page list of its own.
    Composite empty;
    Composite full;
    full.composite.CreateDefaults();
    Dirt::TT::PackPageSizes sizes = full.composite.GetPackPageSizes();
    // List 4 now holds two pages, list 1 none and the others one. Unequal lengths and a page that
    // is not square show that counts, widths and heights are stored list by list.
    sizes[4].emplace_back(512, 256);
    sizes[1].clear();
    full.composite.SetPackPageSizes(sizes);
    for (const Composite* source : {&empty, &full})
    {
        const Bytes saved = source->Save();
        Composite copy;
        copy.Load(saved);
        EXPECT_EQ(copy.Save(), saved);
        EXPECT_EQ(copy.composite.GetPackPageSizes(), source->composite.GetPackPageSizes());
    }
}

TEST(RenderComposite, LoadsFromTheCarrierAndHandsItsChunksBack)
{
    // A carrier that read nothing writes the empty compositor: the composite reads it.
    Dirt::TerrainTextureSettings settings;
    Dirt::TT::CompositeChunks carrier(settings);
    carrier.SetChunkGrid(4, 4);
    Composite c;
    c.composite.LoadFrom(carrier);
    // No defaults were made, so no layer is in use and the mask is 0 instead of 1.
    EXPECT_EQ(c.composite.GetChunkLayerUsage(2, 2), 0);

    c.composite.CreateDefaults();
    c.composite.SetLayer(2, {"ash", "ash"});
    c.composite.SaveTo(carrier);
    ASSERT_TRUE(carrier.HasLoadedChunks());
    EXPECT_EQ(groundtest::Write([&](fs::Chunky& writer) { carrier.Save(writer); }), c.Save());
    Composite copy;
    copy.composite.LoadFrom(carrier);
    EXPECT_STREQ(copy.composite.GetLayerNameA(2), "ash");
}

TEST(RenderComposite, OlderChunksGetTheDefaultPages)
{
    Composite source;
    source.composite.SetLayer(0, {"pond_mud", "pond_mud"});
    // COMP 2000 holds no page sizes; a texture chunk without COMP holds the tiles directly.
    const Bytes old = groundtest::Write(
        [&](fs::Chunky& writer)
        {
            writer.WriteFolderChunk("COMP", 2000);
            source.composite.SaveTiles(writer);
            writer.PopChunk();
        });
    const Bytes bare =
        groundtest::Write([&](fs::Chunky& writer) { source.composite.SaveTiles(writer); });
    for (const Bytes* bytes : {&old, &bare})
    {
        Composite c;
        c.Load(*bytes);
        for (const auto& list : c.composite.GetPackPageSizes())
        {
            EXPECT_EQ(list, (std::vector<std::pair<int32_t, int32_t>>{{2048, 2048}}));
        }
        // The layer name shows that the tiles were read as well, and that filling in the missing
        // page sizes did not replace them with the default layer.
        EXPECT_STREQ(c.composite.GetLayerNameA(0), "pond_mud");
    }
    // Nothing to read changes nothing.
    Composite c;
    const Bytes nothing = groundtest::Write(
        [](fs::Chunky& writer)
        {
            writer.WriteFolderChunk("TTEX", 2002);
            writer.PopChunk();
        });
    groundtest::Read(nothing,
                     [&](fs::Chunky& reader)
                     {
                         // The folder is opened here so that Load starts inside it and finds no
                         // chunk. Without tiles to read, the page lists stay empty and get no
                         // default page.
                         reader.ReadFolderChunk("TTEX", 2002);
                         c.composite.Load(reader);
                     });
    EXPECT_TRUE(c.composite.GetPackPageSizes()[0].empty());
}

TEST(RenderComposite, MalformedChunksAreRefused)
{
    Composite good;
    good.composite.CreateDefaults();
    const Bytes saved = good.Save();
    // Writes COMP as the composite does, with tiles of its own and one part changed.
    Composite other;
    // The layer name is absent from the saved state, so a half-applied load would show. The tiles
    // precede the splat folder in the stream, which matters most for the wrong splat grid.
    other.composite.SetLayer(5, {"other", "other"});
    const auto comp = [&](uint32_t version, uint32_t pageCount, uint32_t splatColumns)
    {
        return groundtest::Write(
            [&](fs::Chunky& writer)
            {
                fs::ByteStreamAdapter& out = writer.GetAdapter();
                writer.WriteFolderChunk("COMP", version);
                writer.WriteFolderChunk("RCNG", 1000);
                writer.WriteDataChunk("DATA", 1000);
                for (int list = 0; list < 6; ++list)
                {
                    // Six counts, one for each page list. No pages follow, so a count of
                    // 0x10000000 in list 2 promises more than 268 million pages that the chunk
                    // does not hold.
                    out.WriteUInt32(list == 2 ? pageCount : 0);
                }
                writer.PopChunk();
                writer.PopChunk();
                other.composite.SaveTiles(writer);
                writer.WriteFolderChunk("RCSP", 2000);
                writer.WriteDataChunk("HEAD", 2001);
                out.WriteUInt32(0);
                out.WriteUInt32(splatColumns);
                out.WriteUInt32(4);
                // HEAD 2001 ends with the next order number, after the splat count, the columns
                // and the rows.
                out.WriteUInt32(1);
                writer.PopChunk();
                writer.PopChunk();
                writer.PopChunk();
            });
    };
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool refused;
    };
    const Case cases[] = {
        {"as written", comp(2001, 0, 4), false},
        {"a newer COMP", comp(2002, 0, 4), true},
        {"page count beyond the bytes", comp(2001, 0x10000000, 4), true},
        {"splat grid of another size", comp(2001, 0, 5), true},
    };
    for (const Case& c : cases)
    {
        Composite target;
        // Loading good chunks first gives a refused load something to damage. The case as written
        // proves the layout made by hand, so the refusals come from the one value that differs.
        target.Load(saved);
        if (c.refused)
        {
            EXPECT_THROW(target.Load(c.bytes), fs::Chunky::Exception) << c.what;
            EXPECT_EQ(target.Save(), saved) << c.what << ": a refused load changes nothing";
        }
        else
        {
            EXPECT_NO_THROW(target.Load(c.bytes)) << c.what;
            EXPECT_STREQ(target.composite.GetLayerNameA(5), "other") << c.what;
        }
    }
}

TEST(TerrainTextureSize, IsHeldToTheDeviceLimitWithATrace)
{
    std::unique_ptr<Dirt::TerrainTextureLoad> texture =
        Dirt::TerrainTextureLoad::Create(513, 257, 8, 4);
    ASSERT_EQ(texture->GetTextureWidth(), 16384);
    ASSERT_EQ(texture->GetTextureHeight(), 8192);
    {
        // The inner block ends this capture before the second one starts. A limit equal to the
        // width changes nothing, and 0 counts as no limit; neither leaves a trace.
        const testsupport::TraceCapture trace("RENDERING -- ", true);
        texture->ClampTextureSize(16384);
        texture->ClampTextureSize(0);
        EXPECT_EQ(trace.Count(), 0u);
    }
    EXPECT_EQ(texture->GetTextureWidth(), 16384);
    const testsupport::TraceCapture trace("RENDERING -- ", true);
    // Width and height are held separately: 16384 comes down to 8192, while the height is already
    // at the limit and stays. The change is traced once.
    texture->ClampTextureSize(8192);
    EXPECT_EQ(texture->GetTextureWidth(), 8192);
    EXPECT_EQ(texture->GetTextureHeight(), 8192);
    EXPECT_EQ(trace.Count(), 1u);
}
}  // namespace
