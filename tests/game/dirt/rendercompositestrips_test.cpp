#include "game/dirt/rendercompositestrips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightfielddata.h"
#include "game/dirt/rendercomposite.h"
#include "game/dirt/stripchunkmesh.h"
#include "game/dirt/stripcurve.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindebug.h"
#include "game/dirt/terraingrid.h"
#include "game/dirt/terrainstats.h"
#include "game/dirt/terraintextureload.h"
#include "groundtexturetest.h"

namespace
{
using Dirt::TT::RenderComposite;
using groundtest::Bytes;
using Handle = StripCompositorInterface::Handle;
using Points = std::vector<Math::Vector2f>;

void CreateCells(RenderComposite& composite)
{
    for (uint32_t row = 0; row < 2; ++row)
    {
        for (uint32_t column = 0; column < 2; ++column)
        {
            composite.CreateChunkCell(column, row);
        }
    }
}

// The 33 x 33 samples of the world -16 .. 16 in 2 x 2 chunks, level ground at 1.5, and a
// composite over them with its defaults (the strip packs) and a cell in every chunk, as a fresh
// drawing has them.
struct StripWorld
{
    StripWorld()
    {
        grid.Build(33, 33, 2, 2);
        composite.SetHeightSources(&grid, &field);
        composite.SetWorldBounds(-16.0f, 16.0f, -16.0f, 16.0f);
        composite.SetChunkGrid(2, 2);
        composite.CreateDefaults();
        CreateCells(composite);
    }
    StripCompositorInterface& Strips() { return *composite.GetStrips(); }
    Bytes Save() const
    {
        return groundtest::Write([&](fs::Chunky& writer) { composite.Save(writer); });
    }
    void Load(const Bytes& bytes)
    {
        groundtest::Read(bytes, [&](fs::Chunky& reader) { composite.Load(reader); });
    }
    Bytes SaveStrips() const
    {
        return groundtest::Write([&](fs::Chunky& writer) { composite.SaveStrips(writer); });
    }
    void LoadStrips(const Bytes& bytes)
    {
        groundtest::Read(bytes, [&](fs::Chunky& reader) { composite.LoadStrips(reader); });
    }
    std::vector<int32_t> Ids(const StripCompositorInterface::HandleVector& handles)
    {
        std::vector<int32_t> ids;
        for (const Handle& handle : handles)
        {
            int32_t id = 0;
            EXPECT_TRUE(Strips().GetStripId(handle, id));
            ids.push_back(id);
        }
        return ids;
    }
    std::vector<int32_t> Listed()
    {
        StripCompositorInterface::HandleVector listed;
        Strips().ListStrips(listed);
        return Ids(listed);
    }

    Dirt::TerrainGrid grid;
    Dirt::HeightFieldData data = Dirt::HeightFieldData::Flat(33, 33, 1.0f, 1.5f);
    Dirt::HeightFieldFlatImp field{&data};
    Dirt::TerrainTextureSettings settings;
    RenderComposite composite{settings, nullptr};
};

// A straight run of four control points.
Points Straight(float x0, float z0, float x1, float z1)
{
    Points points;
    for (int i = 0; i < 4; ++i)
    {
        const float t = static_cast<float>(i) / 3.0f;
        points.push_back({x0 + (x1 - x0) * t, z0 + (z1 - z0) * t});
    }
    return points;
}

// Inside chunk (1, 1) only.
const Points kInOneChunk = Straight(2.0f, 8.0f, 12.0f, 8.0f);
}  // namespace

// Ids start at 1 and count every strip made, clones too; fewer than four points make no strip
// and use no id.
TEST(RenderCompositeStrips, Ids)
{
    StripWorld w;
    EXPECT_EQ(w.composite.GetNextStripId(), 1);
    EXPECT_FALSE(w.Strips().AddStrip("road", Straight(0, 0, 1, 1), 1.0f).IsNull());
    const Handle second = w.Strips().AddStrip("road", kInOneChunk, 2.0f);
    EXPECT_TRUE(w.Strips().AddStrip("road", {{0, 0}, {1, 0}, {2, 0}}, 1.0f).IsNull());
    w.Strips().AddStrip("road", Straight(-12, -8, -2, -8), 1.0f);
    const Handle clone = w.Strips().CloneStrip(second);
    ASSERT_FALSE(clone.IsNull());
    EXPECT_EQ(w.composite.GetNextStripId(), 5);
    EXPECT_EQ(w.Ids({clone}), std::vector<int32_t>{4});
    EXPECT_EQ(w.Strips().FindStrip(2), second);
    EXPECT_TRUE(w.Strips().FindStrip(9).IsNull());
    EXPECT_STREQ(w.Strips().GetStripMaterial(clone), "road");
    // The clone is filed at once but has no triangles until it is rebuilt.
    const Dirt::StripRibbon* ribbon = w.Strips().GetStripRibbon(clone);
    ASSERT_NE(ribbon, nullptr);
    ASSERT_FALSE(ribbon->pieces.empty());
    EXPECT_TRUE(ribbon->pieces[0]->indices.empty());
    EXPECT_TRUE(w.Strips().RefreshStrip(clone));
    EXPECT_FALSE(ribbon->pieces[0]->indices.empty());
}

// Handles that are not valid are refused by every operation.
TEST(RenderCompositeStrips, InvalidHandles)
{
    StripWorld w;
    const Handle strip = w.Strips().AddStrip("road", kInOneChunk, 2.0f);
    ASSERT_TRUE(w.Strips().RemoveStrip(strip));
    for (const Handle& handle : {strip, ast::NullHandle()})
    {
        int32_t id = 0;
        float scale = 0.0f;
        StripCompositorInterface::ColourKeys keys;
        EXPECT_FALSE(w.Strips().RemoveStrip(handle));
        EXPECT_TRUE(w.Strips().CloneStrip(handle).IsNull());
        EXPECT_FALSE(w.Strips().SetStripLayer(handle, 3));
        EXPECT_FALSE(w.Strips().SetStripFlags(handle, 0));
        EXPECT_FALSE(w.Strips().SetStripMaterial(handle, "x"));
        EXPECT_FALSE(w.Strips().GetStripId(handle, id));
        EXPECT_FALSE(w.Strips().GetStripTextureScale(handle, scale));
        EXPECT_FALSE(w.Strips().GetStripColours(handle, keys));
        EXPECT_EQ(w.Strips().GetStripMaterial(handle), nullptr);
        EXPECT_EQ(w.Strips().GetStripRibbon(handle), nullptr);
        EXPECT_EQ(w.Strips().GetStripCurve(handle), nullptr);
        EXPECT_FALSE(w.Strips().RefreshStrip(handle));
    }
    EXPECT_TRUE(w.Listed().empty());
}

// Within a chunk the strips lie by layer; a newcomer goes before the strips of its layer.
TEST(RenderCompositeStrips, LayerOrder)
{
    StripWorld w;
    const Handle two = w.Strips().AddStrip("road", kInOneChunk, 2.0f);
    ASSERT_TRUE(w.Strips().SetStripLayer(two, 2));
    const Handle one = w.Strips().AddStrip("road", Straight(2, 10, 12, 10), 2.0f);
    ASSERT_TRUE(w.Strips().SetStripLayer(one, 1));
    EXPECT_EQ(w.composite.GetCellStrips(1, 1), (std::vector<Handle>{one, two}));
    const Handle third = w.Strips().AddStrip("road", Straight(2, 12, 12, 12), 2.0f);
    ASSERT_TRUE(w.Strips().SetStripLayer(third, 1));
    EXPECT_EQ(w.composite.GetCellStrips(1, 1), (std::vector<Handle>{third, one, two}));
    // A new layer re-files the strip and moves its mesh entries without rebuilding its pieces.
    const Dirt::StripPiece* piece = w.Strips().GetStripRibbon(two)->pieces.at(0).get();
    ASSERT_NE(piece->meshEntry, nullptr);
    ASSERT_TRUE(w.Strips().SetStripLayer(two, 0));
    EXPECT_EQ(w.Strips().GetStripRibbon(two)->pieces.at(0).get(), piece);
    EXPECT_EQ(piece->meshEntry->layer, 0);
    EXPECT_EQ(w.composite.GetCellStrips(1, 1), (std::vector<Handle>{two, third, one}));
    ASSERT_TRUE(w.Strips().SetStripLayer(two, 2));
    int32_t layer = 0;
    EXPECT_TRUE(w.Strips().GetStripLayer(third, layer));
    EXPECT_EQ(layer, 1);
    // Other chunks hold none of them.
    EXPECT_TRUE(w.composite.GetCellStrips(0, 0).empty());
    EXPECT_EQ(w.Listed(), (std::vector<int32_t>{3, 2, 1}));
}

// Flag 0x4 or 0x2 switches a strip off: out of every cell, so not listed, found, picked or
// saved, without pieces, while its handle still answers; clearing the flag files it again.
TEST(RenderCompositeStrips, FlagsSwitchStripsOff)
{
    for (const uint32_t flag : {0x2u, 0x4u, 0x6u})
    {
        SCOPED_TRACE(flag);
        StripWorld w;
        const Handle strip = w.Strips().AddStrip("road", kInOneChunk, 2.0f);
        const Bytes empty = []
        {
            StripWorld none;
            return none.SaveStrips();
        }();
        StripCompositorInterface::HandleVector found;
        w.Strips().GetStripsAtPoint({7.0f, 8.0f}, found, nullptr);
        ASSERT_EQ(found.size(), 1u);

        ASSERT_TRUE(w.Strips().SetStripFlags(strip, flag | 0x100u));
        EXPECT_TRUE(w.Listed().empty());
        EXPECT_TRUE(w.Strips().FindStrip(1).IsNull());
        w.Strips().GetStripsAtPoint({7.0f, 8.0f}, found, nullptr);
        EXPECT_TRUE(found.empty());
        EXPECT_TRUE(w.Strips().GetStripRibbon(strip)->pieces.empty());
        EXPECT_TRUE(w.composite.GetCellStrips(1, 1).empty());
        int32_t id = 0;
        uint32_t flags = 0;
        EXPECT_TRUE(w.Strips().GetStripId(strip, id));
        EXPECT_EQ(id, 1);
        EXPECT_TRUE(w.Strips().GetStripFlags(strip, flags));
        EXPECT_EQ(flags, flag | 0x100u);
        // Saved like a compositor without strips but for the next id.
        Bytes saved = w.SaveStrips();
        EXPECT_EQ(saved.size(), empty.size());

        ASSERT_TRUE(w.Strips().SetStripFlags(strip, 0x100u));
        EXPECT_EQ(w.Listed(), std::vector<int32_t>{1});
        EXPECT_EQ(w.Strips().FindStrip(1), strip);
        w.Strips().RemoveStrip(strip);
    }
}

// A strip is filed only in chunks that have a cell list; the same chunk grid keeps the cells,
// another one drops them all (the strips stay, filed nowhere, their handles answering).
TEST(RenderCompositeStrips, CellsAndTheChunkGrid)
{
    StripWorld w;
    const Handle strip = w.Strips().AddStrip("road", kInOneChunk, 2.0f);
    w.composite.SetChunkGrid(2, 2);
    EXPECT_EQ(w.Listed(), std::vector<int32_t>{1});
    EXPECT_TRUE(w.composite.HasStripCell(1, 1));

    w.composite.SetChunkGrid(3, 3);
    EXPECT_FALSE(w.composite.HasStripCell(1, 1));
    EXPECT_TRUE(w.Listed().empty());
    EXPECT_TRUE(w.Strips().FindStrip(1).IsNull());
    int32_t id = 0;
    EXPECT_TRUE(w.Strips().GetStripId(strip, id));

    // Cells only where asked: a strip in a chunk without one is filed nowhere, so not saved.
    w.composite.SetChunkGrid(2, 2);
    w.composite.CreateChunkCell(0, 0);
    w.composite.CreateChunkCell(5, 5);  // outside the grid: nothing
    EXPECT_TRUE(w.Strips().RefreshStrip(strip));
    EXPECT_TRUE(w.Listed().empty());
    const Handle placed = w.Strips().AddStrip("road", Straight(-12, -8, -2, -8), 2.0f);
    EXPECT_EQ(w.Listed(), std::vector<int32_t>{2});
    EXPECT_EQ(w.composite.GetCellStrips(0, 0), std::vector<Handle>{placed});
    StripWorld reread;
    reread.LoadStrips(w.SaveStrips());
    EXPECT_EQ(reread.Listed(), std::vector<int32_t>{2});
}

// The point query tests the ribbon's triangles within its bounds, edges included.
TEST(RenderCompositeStrips, StripsAtAPoint)
{
    StripWorld w;
    const Handle strip = w.Strips().AddStrip("road", kInOneChunk, 2.0f);
    const Dirt::WorldRect bounds = w.Strips().GetStripRibbon(strip)->bounds;
    struct Case
    {
        Math::Vector2f point;
        bool found;
    };
    const Case cases[] = {
        {{7.0f, 8.0f}, true},
        {{7.0f, bounds.maxZ}, true},           // on the bounds edge
        {{7.0f, bounds.maxZ + 0.01f}, false},  // just outside
        {{1.0f, 8.0f}, false},
        {{-7.0f, 8.0f}, false},  // another chunk
    };
    for (const Case& c : cases)
    {
        StripCompositorInterface::HandleVector found{strip, strip};
        w.Strips().GetStripsAtPoint(c.point, found, nullptr);
        EXPECT_EQ(found.size(), c.found ? 1u : 0u) << c.point.x << ", " << c.point.y;
    }
    // A filter that refuses everything.
    struct None final : StripCompositorInterface::HandlePred
    {
        bool Test(const Handle& /*strip*/) const override { return false; }
    } none;
    StripCompositorInterface::HandleVector found;
    w.Strips().GetStripsAtPoint({7.0f, 8.0f}, found, &none);
    EXPECT_TRUE(found.empty());
}

// The ribbon lies on the ground: every piece vertex 0.01 above the level ground.
TEST(RenderCompositeStrips, RibbonsFollowTheGround)
{
    StripWorld w;
    const Handle strip = w.Strips().AddStrip("road", Straight(-10, -3, 10, 4), 2.0f);
    const Dirt::StripRibbon* ribbon = w.Strips().GetStripRibbon(strip);
    ASSERT_NE(ribbon, nullptr);
    ASSERT_GE(ribbon->pieces.size(), 2u);
    for (const auto& piece : ribbon->pieces)
    {
        for (const auto& vertex : piece->vertices)
        {
            EXPECT_FLOAT_EQ(vertex.position.y, 1.51f);
        }
    }
    // An equal texture scale changes nothing; another one rebuilds the pieces.
    const Dirt::StripPiece* before = ribbon->pieces[0].get();
    EXPECT_TRUE(w.Strips().SetStripTextureScale(strip, 1.0f));
    EXPECT_EQ(ribbon->pieces[0].get(), before);
    EXPECT_TRUE(w.Strips().SetStripTextureScale(strip, 2.0f));
    float scale = 0.0f;
    EXPECT_TRUE(w.Strips().GetStripTextureScale(strip, scale));
    EXPECT_EQ(scale, 2.0f);
    EXPECT_EQ(w.Strips().GetTextureFolder(), std::string("art\\terrain_textures\\splats"));
}

// A strip is selected when one of its cross-sections, laid on the ground, meets the volume;
// switched-off strips and strips the filter refuses are not.
TEST(RenderCompositeStrips, SelectStripsByVolume)
{
    StripWorld w;
    const std::unique_ptr<Dirt::Terrain> ground = Dirt::BuildFlatTerrain(32, 32);
    ASSERT_NE(ground, nullptr);
    const Handle inside = w.Strips().AddStrip("road", kInOneChunk, 2.0f);  // x 2 .. 12, z 8
    const Handle outside = w.Strips().AddStrip("road", Straight(-12, -8, -2, -8), 2.0f);
    const Handle off = w.Strips().AddStrip("road", Straight(2, 10, 12, 10), 2.0f);
    w.Strips().SetStripFlags(off, StripCompositorInterface::kFlagDisabled);
    // 5 <= x <= 9, -10 <= y <= 10, z <= 20: the inside of each plane is its negative side.
    StripCompositorInterface::SelectionVolume volume;
    volume.planes[0] = {{-1.0f, 0.0f, 0.0f}, 5.0f};
    volume.planes[1] = {{1.0f, 0.0f, 0.0f}, -9.0f};
    volume.planes[2] = {{0.0f, 1.0f, 0.0f}, -10.0f};
    volume.planes[3] = {{0.0f, -1.0f, 0.0f}, -10.0f};
    volume.planes[4] = {{0.0f, 0.0f, 1.0f}, -20.0f};
    StripCompositorInterface::HandleVector selected{outside};
    w.Strips().SelectStrips(volume, *ground, selected, nullptr);
    EXPECT_EQ(selected, StripCompositorInterface::HandleVector{inside});
    // Above the ground: nothing.
    volume.planes[3] = {{0.0f, -1.0f, 0.0f}, 5.0f};  // y >= 5
    w.Strips().SelectStrips(volume, *ground, selected, nullptr);
    EXPECT_TRUE(selected.empty());
    volume.planes[3] = {{0.0f, -1.0f, 0.0f}, -10.0f};
    struct OnlyOutside final : StripCompositorInterface::HandlePred
    {
        explicit OnlyOutside(const Handle& h) : handle(h) {}
        bool Test(const Handle& strip) const override { return strip == handle; }
        Handle handle;
    } filter(outside);
    w.Strips().SelectStrips(volume, *ground, selected, &filter);
    EXPECT_TRUE(selected.empty());
}

// Strips saved, loaded and saved again give the same bytes, and the loaded compositor has the
// same strips, cells and next id; so does a terrain whose strips were edited in every way.
TEST(RenderCompositeStrips, SavedStripsReadBackToTheSameBytes)
{
    StripWorld w;
    const Handle a = w.Strips().AddStrip("roads/mud", kInOneChunk, 2.0f);
    const Handle b = w.Strips().AddStrip("roads\\gravel", Straight(-10, -3, 10, 4), 1.5f);
    const Handle c = w.Strips().AddStrip("track", Straight(-12, 8, 12, 9), 1.0f);
    const Handle d = w.Strips().AddStrip("gone", Straight(-12, -8, -2, -8), 1.0f);
    w.Strips().SetStripLayer(b, 3);
    w.Strips().SetStripMaterial(a, "roads/stone");
    w.Strips().SetStripTextureScale(c, 0.5f);
    w.Strips().SetStripColours(c, {{0.0f, 0x10203040}, {0.5f, 0xFF00FF00}, {1.0f, 0x80FFFFFF}});
    w.Strips().SetStripMirror(b, true);
    w.Strips().SetStripReverse(c, true);
    w.Strips().SetStripFlags(a, 0x100);
    Dirt::StripCurve* curve = w.Strips().GetStripCurve(c);
    ASSERT_NE(curve, nullptr);
    curve->SetPointsAndValues(Straight(-12, 9, 12, 10), {1.0f, 2.0f, 3.0f, 1.0f}, {0, 0, 1, 0});
    w.Strips().RefreshStrip(c);
    w.Strips().RemoveStrip(d);
    const Handle e = w.Strips().CloneStrip(b);
    w.Strips().RefreshStrip(e);
    w.Strips().SetStripLayer(e, 3);
    w.composite.GetStrips()->SetStripFlags(w.Strips().AddStrip("off", kInOneChunk, 1.0f), 0x4);

    const Bytes saved = w.Save();
    StripWorld loaded;
    loaded.Load(saved);
    EXPECT_EQ(loaded.Save(), saved);
    EXPECT_EQ(loaded.Listed(), w.Listed());
    EXPECT_EQ(loaded.composite.GetNextStripId(), 7);
    for (const int32_t id : w.Listed())
    {
        SCOPED_TRACE(id);
        const Handle was = w.Strips().FindStrip(id);
        const Handle is = loaded.Strips().FindStrip(id);
        ASSERT_FALSE(is.IsNull());
        EXPECT_STREQ(loaded.Strips().GetStripMaterial(is), w.Strips().GetStripMaterial(was));
        StripCompositorInterface::ColourKeys before;
        StripCompositorInterface::ColourKeys after;
        w.Strips().GetStripColours(was, before);
        loaded.Strips().GetStripColours(is, after);
        EXPECT_EQ(after, before);
        bool mirror = false;
        loaded.Strips().GetStripMirror(is, mirror);
        bool expected = false;
        w.Strips().GetStripMirror(was, expected);
        EXPECT_EQ(mirror, expected);
        EXPECT_EQ(loaded.Strips().GetStripCurve(is)->GetControlPoints(),
                  w.Strips().GetStripCurve(was)->GetControlPoints());
        EXPECT_EQ(loaded.Strips().GetStripRibbon(is)->vertices.size(),
                  w.Strips().GetStripRibbon(was)->vertices.size());
    }
    EXPECT_STREQ(loaded.Strips().GetStripMaterial(loaded.Strips().FindStrip(2)), "roads\\gravel");
    // The cells that existed come back, and only those.
    StripWorld someCells;
    someCells.composite.SetChunkGrid(1, 1);
    someCells.composite.SetChunkGrid(2, 2);
    someCells.composite.CreateChunkCell(1, 0);
    const Bytes oneCell = someCells.SaveStrips();
    StripWorld reread;
    reread.LoadStrips(oneCell);
    EXPECT_FALSE(reread.composite.HasStripCell(0, 0));
    EXPECT_TRUE(reread.composite.HasStripCell(1, 0));
    EXPECT_EQ(reread.SaveStrips(), oneCell);
}

namespace
{
// An RCST folder of older versions with one strip of id 7 (when SDTA carries ids).
Bytes OldStrips(uint32_t folderVersion, uint32_t headVersion, uint32_t dataVersion,
                bool threePoints = false)
{
    return groundtest::Write(
        [&](fs::Chunky& writer)
        {
            fs::ByteStreamAdapter& out = writer.GetAdapter();
            writer.WriteFolderChunk("RCST", folderVersion);
            writer.WriteDataChunk("HEAD", headVersion);
            out.WriteUInt32(1);
            out.WriteUInt32(2);
            out.WriteUInt32(2);
            if (headVersion > 2000)
            {
                out.WriteInt32(20);
            }
            writer.PopChunk();
            writer.WriteDataChunk("EXST", 2000);
            for (int i = 0; i < 4; ++i)
            {
                out.WriteUInt8(1);
            }
            writer.PopChunk();
            writer.WriteDataChunk("SDTA", dataVersion);
            if (dataVersion > 2000)
            {
                out.WriteInt32(7);
            }
            out.WriteString("old");
            out.WriteFloat(1.0f);
            out.WriteInt32(0);
            out.WriteUInt32(0);
            if (dataVersion > 2001)
            {
                out.WriteUInt8(1);
                out.WriteUInt8(1);
            }
            writer.PopChunk();
            if (folderVersion > 2000)
            {
                writer.WriteFolderChunk("COLS", 2000);
                writer.WriteDataChunk("DATA", 2000);
                out.WriteUInt32(1);
                out.WriteFloat(0.0f);
                out.WriteUInt32(0xFF112233);
                writer.PopChunk();
                writer.PopChunk();
            }
            if (threePoints)
            {
                writer.WriteFolderChunk("STSP", 2000);
                writer.WriteDataChunk("DATA", 2002);
                for (int list = 0; list < 3; ++list)
                {
                    out.WriteUInt32(3);
                    for (int i = 0; i < (list == 0 ? 6 : 3); ++i)
                    {
                        out.WriteFloat(1.0f);
                    }
                }
                writer.PopChunk();
                writer.PopChunk();
            }
            else
            {
                Dirt::StripCurve(kInOneChunk, 2.0f).Save(writer);
            }
            writer.PopChunk();
        });
}
}  // namespace

// Older folders: without colours the fading ramp, without mirror and reverse both off, without
// a stored next id the strips numbered from the compositor's.
TEST(RenderCompositeStrips, OlderVersions)
{
    struct Case
    {
        uint32_t folder;
        uint32_t head;
        uint32_t data;
        bool fading;
        bool mirror;
        int32_t id;
        int32_t nextId;
    };
    const Case cases[] = {
        {2001, 2001, 2002, false, true, 7, 20},
        {2000, 2001, 2002, true, true, 7, 20},
        {2001, 2001, 2001, false, false, 7, 20},
        {2001, 2000, 2000, false, false, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.folder << " " << c.head << " " << c.data);
        StripWorld w;
        w.LoadStrips(OldStrips(c.folder, c.head, c.data));
        EXPECT_EQ(w.composite.GetNextStripId(), c.nextId);
        const Handle strip = w.Strips().FindStrip(c.id);
        ASSERT_FALSE(strip.IsNull());
        StripCompositorInterface::ColourKeys keys;
        w.Strips().GetStripColours(strip, keys);
        if (c.fading)
        {
            ASSERT_EQ(keys.size(), 4u);
            EXPECT_EQ(keys[0].colour, 0x00FFFFFFu);
            EXPECT_EQ(keys[1].position, 0.05f);
        }
        else
        {
            EXPECT_EQ(keys, (StripCompositorInterface::ColourKeys{{0.0f, 0xFF112233}}));
        }
        bool mirror = !c.mirror;
        bool reverse = !c.mirror;
        w.Strips().GetStripMirror(strip, mirror);
        w.Strips().GetStripReverse(strip, reverse);
        EXPECT_EQ(mirror, c.mirror);
        EXPECT_EQ(reverse, c.mirror);
    }
}

// Malformed folders are refused with the compositor unchanged: truncated or garbage bytes,
// counts the folder cannot hold, another grid, a curve of fewer than four points.
TEST(RenderCompositeStrips, MalformedFoldersAreRefused)
{
    StripWorld source;
    source.Strips().AddStrip("road", kInOneChunk, 2.0f);
    const Bytes good = source.SaveStrips();

    std::vector<Bytes> bad;
    for (size_t cut : {good.size() / 4, good.size() / 2, good.size() - 5})
    {
        bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    Bytes garbage = good;
    for (size_t i = 24; i < garbage.size(); i += 7)
    {
        garbage[i] ^= 0x5A;
    }
    bad.push_back(garbage);
    // A strip count of 0x7FFFFFFF, and colour keys of 0x10000000.
    bad.push_back(groundtest::Write(
        [](fs::Chunky& writer)
        {
            fs::ByteStreamAdapter& out = writer.GetAdapter();
            writer.WriteFolderChunk("RCST", 2001);
            writer.WriteDataChunk("HEAD", 2001);
            out.WriteUInt32(0x7FFFFFFF);
            out.WriteUInt32(2);
            out.WriteUInt32(2);
            out.WriteInt32(1);
            writer.PopChunk();
            writer.WriteDataChunk("EXST", 2000);
            out.WriteUInt32(0x01010101);
            writer.PopChunk();
            writer.WriteDataChunk("SDTA", 2002);
            out.WriteInt32(1);
            out.WriteString("x");
            out.WriteFloat(1.0f);
            out.WriteInt32(0);
            out.WriteUInt32(0);
            out.WriteUInt8(0);
            out.WriteUInt8(0);
            writer.PopChunk();
            writer.WriteFolderChunk("COLS", 2000);
            writer.WriteDataChunk("DATA", 2000);
            out.WriteUInt32(0x10000000);
            writer.PopChunk();
            writer.PopChunk();
            writer.PopChunk();
        }));
    {
        StripWorld threeCells;
        threeCells.composite.SetChunkGrid(3, 1);
        bad.push_back(threeCells.SaveStrips());
    }
    bad.push_back(OldStrips(2001, 2001, 2002, true));

    for (size_t i = 0; i < bad.size(); ++i)
    {
        SCOPED_TRACE(i);
        StripWorld w;
        const Handle kept = w.Strips().AddStrip("kept", kInOneChunk, 2.0f);
        const Bytes before = w.SaveStrips();
        EXPECT_THROW(w.LoadStrips(bad[i]), fs::Chunky::Exception);
        EXPECT_EQ(w.SaveStrips(), before);
        EXPECT_EQ(w.Strips().FindStrip(1), kept);
    }
}

namespace
{
// The strips over the null device, with textures of the test's own under the strip folder.
class StripDrawing : public groundtest::DataFixture
{
protected:
    void SetUp() override
    {
        groundtest::DataFixture::SetUp();
        WriteTexture("art/terrain_textures/splats/road_dif.tga", 32, 0xFF808080);
        WriteTexture("art/terrain_textures/splats/default_splat_dif.tga", 8, 0xFFFF00FF);
        grid.Build(33, 33, 2, 2);
        composite = std::make_unique<RenderComposite>(settings, m_device);
        composite->SetHeightSources(&grid, &field);
        composite->SetWorldBounds(-16.0f, 16.0f, -16.0f, 16.0f);
        composite->SetChunkGrid(2, 2);
        composite->CreateDefaults();
        CreateCells(*composite);
        SystemConfig::Initialize();
    }
    void TearDown() override
    {
        Dirt::TT::RenderCompositeStrips::SetGameTypeSource(nullptr);
        SystemConfig::Shutdown();
        composite.reset();
        groundtest::DataFixture::TearDown();
    }
    // The draws the strips of every chunk make.
    int32_t Draws()
    {
        const int32_t before = m_device->GetCallCounts().drawItems;
        std::vector<Dirt::TT::VisibleChunk> chunks;
        for (int32_t row = 0; row < 2; ++row)
        {
            for (int32_t column = 0; column < 2; ++column)
            {
                chunks.push_back({column, row, nullptr, nullptr});
            }
        }
        EXPECT_TRUE(m_device->BeginScene());
        composite->Render(chunks, false, true);
        m_device->EndScene();
        return m_device->GetCallCounts().drawItems - before;
    }
    static void Detail(int32_t value)
    {
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("TerrainDetail"), value);
    }

    Dirt::TerrainGrid grid;
    Dirt::HeightFieldData data = Dirt::HeightFieldData::Flat(33, 33, 1.0f, 0.0f);
    Dirt::HeightFieldFlatImp field{&data};
    Dirt::TerrainTextureSettings settings;
    std::unique_ptr<RenderComposite> composite;
};

uint32_t g_gameType = 0;
uint32_t TestGameType()
{
    return g_gameType;
}
}  // namespace

// The strip's texture sets its repeat: one repeat per 32 texels of height (one texel a world
// unit), u inset by half a texel; its size is the pack fragment's.
TEST_F(StripDrawing, TheTextureSizeSetsTheRepeat)
{
    StripCompositorInterface& strips = *composite->GetStrips();
    const Handle road = strips.AddStrip("road", Straight(-15, 0.5f, 15, 0.5f), 2.0f);
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(strips.GetStripTextureSize(road, width, height));
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    const Dirt::StripRibbon& ribbon = *strips.GetStripRibbon(road);
    // Length 30 < 32: no full repeat; 15 steps of 2 and the end, v from 1/64 upwards.
    ASSERT_EQ(ribbon.vertices.size(), 2u * 17u);
    EXPECT_FLOAT_EQ(ribbon.vertices[0].u, 0.5f / 32.0f);
    EXPECT_FLOAT_EQ(ribbon.vertices[1].u, 1.0f - 0.5f / 32.0f);
    EXPECT_FLOAT_EQ(ribbon.vertices[0].v, 0.5f / 32.0f);
    EXPECT_NEAR(ribbon.vertices[2].v, (2.0f / 32.0f) * (1.0f - 1.0f / 32.0f) + 0.5f / 32.0f, 1e-5f);
    EXPECT_NE(ribbon.diffuse, nullptr);
    // A missing material draws with the default one.
    const Handle missing = strips.AddStrip("nothing", Straight(-15, 8, 15, 8), 2.0f);
    EXPECT_NE(strips.GetStripRibbon(missing)->diffuse, nullptr);

    // Reloading empties the packs and places every filed strip's material again.
    EXPECT_TRUE(strips.ReloadStrips());
    ASSERT_TRUE(strips.GetStripTextureSize(road, width, height));
    EXPECT_EQ(height, 32);
    EXPECT_NE(strips.GetStripRibbon(road)->diffuse, nullptr);
    EXPECT_FLOAT_EQ(strips.GetStripRibbon(road)->vertices[1].u, 1.0f - 0.5f / 32.0f);
    StripCompositorInterface::HandleVector listed;
    strips.ListStrips(listed);
    EXPECT_EQ(listed.size(), 2u);
}

// The visible chunks' strips are drawn, one mesh a chunk here, and counted in the terrain
// statistics; with "TerrainDetail" 0 a survival match draws none, a skirmish draws them all.
TEST_F(StripDrawing, DetailZeroHidesStripsInSurvivalMatches)
{
    StripCompositorInterface& strips = *composite->GetStrips();
    strips.AddStrip("road", Straight(-15, 8, 15, 8), 2.0f);  // chunks (0, 1) and (1, 1)
    Dirt::TT::RenderCompositeStrips::SetGameTypeSource(&TestGameType);
    Dirt::ResetTerrainStats();
    EXPECT_EQ(Draws(), 2);
    EXPECT_EQ(Dirt::GetTerrainStat(Dirt::TerrainStat::kStripRenderCalls), 2.0f);
    std::string text;
    EXPECT_TRUE(composite->AppendChunkStats(0, 1, text));
    EXPECT_NE(text.find("Strip - Num Meshes: 1, Num Vertices "), std::string::npos) << text;

    struct Case
    {
        int32_t detail;
        uint32_t gameType;
        int32_t draws;
    };
    const Case cases[] = {
        {0, 0x20, 0}, {0, 0x40, 0}, {0, 0x04, 2}, {1, 0x20, 2}, {2, 0x40, 2}, {-1, 0x20, 2},
    };
    for (const Case& c : cases)
    {
        Detail(c.detail);
        g_gameType = c.gameType;
        EXPECT_EQ(Draws(), c.draws) << c.detail << " " << c.gameType;
    }
    // Without a way to ask the match, no match is a survival match.
    Detail(0);
    Dirt::TT::RenderCompositeStrips::SetGameTypeSource(nullptr);
    EXPECT_EQ(Draws(), 2);
    // The debug state "nogeostrips" keeps every strip undrawn.
    Dirt::TerrainDebugStates::Set(Dictionary::Instance().GetKey("nogeostrips"), true);
    EXPECT_EQ(Draws(), 0);
    Dirt::TerrainDebugStates::Clear();
    EXPECT_EQ(Draws(), 2);
}
