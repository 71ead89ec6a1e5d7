/*
 * Exercises the splats of the terrain compositor: placing them on the chunk grid, ordering them by
 * priority, finding them by point or volume, fading, flags, storage and drawing. Most tests work
 * without a device on a flat 32 x 16 world and watch a splat through its handle, the sorted lists
 * of the chunks it covers and the mesh entries of those chunks. Storage tests pass splats through
 * bytes into a second compositor, or write chunks by hand to reach older versions and damaged
 * input. The last tests need a device and textures, because draw sizes, pages and draw calls
 * depend on them.
 */
#include "game/dirt/rendercompositesplats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/texture.h"
#include "engine/util/dictionary.h"
#include "game/dirt/compositechunks.h"
#include "game/dirt/rendercomposite.h"
#include "game/dirt/splatchunkmesh.h"
#include "game/dirt/terraindebug.h"
#include "game/dirt/terrainstats.h"
#include "game/dirt/terraintextureload.h"
#include "groundtexturetest.h"
#include "heightfixtures.h"
#include "support/contentcapture.h"

namespace
{
using Dirt::TT::RenderComposite;
using Dirt::TT::RenderCompositeSplats;
using groundtest::Bytes;
using Handle = SplatCompositorInterface::Handle;
using HandleVector = SplatCompositorInterface::HandleVector;
using Math::Vector2f;

// Flag bits, combined with or. A splat needs the persistent bit to be saved, and the retired bit
// keeps even a persistent one out of the stored chunks. The hidden bit takes a splat out of the
// meshes and out of point and volume queries, while its chunks still list it.
constexpr uint32_t kPersistent = SplatCompositorInterface::kFlagPersistent;
constexpr uint32_t kHidden = SplatCompositorInterface::kFlagHidden;
constexpr uint32_t kRetired = SplatCompositorInterface::kFlagRetired;
constexpr uint32_t kWhite = SplatCompositorInterface::kWhite;

// A ground of 33 x 17 samples (the world -16 .. 16 by -8 .. 8) in 4 x 2 chunks of 8 cells, every
// chunk with its splat cell list; no device unless one is given.
struct Splats
{
    explicit Splats(pm::Device* device = nullptr) : composite(settings, device)
    {
        composite.SetChunkGrid(4, 2);
        composite.SetWorldBounds(-16.0f, 16.0f, -8.0f, 8.0f);
        composite.SetHeightSources(&world.grid, world.manager->GetCurrentHeightField());
        for (uint32_t row = 0; row < 2; ++row)
        {
            for (uint32_t column = 0; column < 4; ++column)
            {
                composite.CreateChunkCell(column, row);
            }
        }
    }
    // The handle stays null when the centre is refused. The splat is 2 x 2 and not rotated, so it
    // reaches 1 to each side of its centre; that decides which chunks it covers in the tests
    // below.
    Handle Add(float x, float z, bool onTop = false, const char* name = "scorch")
    {
        Handle made;
        composite.AddSplatAt(made, name, {x, z}, {2.0f, 2.0f}, 0.0f, kWhite, false, false, onTop);
        return made;
    }
    int32_t Priority(const Handle& splat) const
    {
        // The start value lies outside the priorities used here, so a handle that is not found
        // gives a number that no expectation matches.
        int32_t priority = -100;
        composite.GetPriority(splat, priority);
        return priority;
    }
    // The chunk must lie inside the 4 x 2 grid, because the mesh pointer is used directly.
    size_t MeshEntries(int32_t column, int32_t row) const
    {
        return composite.GetSplatMeshes().GetChunkMesh(column, row)->entries.size();
    }
    Bytes Save() const
    {
        return groundtest::Write([&](fs::Chunky& writer) { composite.SaveSplats(writer); });
    }
    void Load(const Bytes& bytes)
    {
        groundtest::Read(bytes, [&](fs::Chunky& reader) { composite.LoadSplats(reader); });
    }
    HandleVector All() const
    {
        HandleVector out;
        // A null predicate means no filter.
        composite.Collect(out, nullptr);
        return out;
    }

    // The compositor is declared last because it is built from the settings and is given pointers
    // into the height world. Members are destroyed in reverse order, so it also goes before what
    // it points to.
    heighttest::HeightWorld world{33, 17, 4, 2, [](int32_t, int32_t) { return 0.0f; }};
    Dirt::TerrainTextureSettings settings;
    RenderComposite composite;
};

// The bounds themselves count as inside, so (16, 8) is accepted and 16.001 is not. NaN is refused
// as well, although it compares neither below nor above a bound.
TEST(SplatCompositor, AcceptsCentresOnTheWorldBoundsOnly)
{
    struct Case
    {
        float x;
        float z;
        bool made;
    };
    const Case cases[] = {
        {16.0f, 8.0f, true},    {-16.0f, -8.0f, true}, {0.0f, 0.0f, true},
        {16.001f, 0.0f, false}, {0.0f, -8.01f, false}, {NAN, 0.0f, false},
    };
    Splats s;
    for (const Case& c : cases)
    {
        const Handle made = s.Add(c.x, c.z);
        EXPECT_EQ(!made.IsNull(), c.made) << c.x << ", " << c.z;
        if (!made.IsNull())
        {
            // The call returns true because the splat exists, even though x = 30 lies outside the
            // world. The position read back shows that nothing moved.
            EXPECT_TRUE(s.composite.SetPosition(made, {30.0f, 0.0f}));
            Vector2f at;
            ASSERT_TRUE(s.composite.GetPosition(made, at));
            EXPECT_EQ(at.x, c.x);  // a position outside is refused
        }
    }
}

TEST(SplatCompositor, OnTopGoesAboveTheSplatsOfTheChunksItCovers)
{
    Splats s;
    const Handle first = s.Add(-12.0f, -4.0f, true);
    // The chunks are 8 x 8, so this splat lies wholly in chunk (0, 0). On top means one above the
    // highest priority found in the covered chunks, and an empty area counts as 0.
    EXPECT_EQ(s.Priority(first), 1);  // over an empty area
    EXPECT_EQ(s.Priority(s.Add(-12.0f, -4.0f, false)), 0);
    EXPECT_EQ(s.Priority(s.Add(-11.0f, -3.0f, true)), 2);
    EXPECT_EQ(s.Priority(s.Add(12.0f, 4.0f, true)), 1);  // another chunk
    // Across the border of chunks (0, 0) and (1, 0): above the highest of both.
    EXPECT_EQ(s.Priority(s.Add(-8.0f, -4.0f, true)), 3);
    // The highest priority in the chunk is 3, held by the splat across the border, so the first
    // one goes from 1 to 4.
    ASSERT_TRUE(s.composite.BringToFront(first));
    EXPECT_EQ(s.Priority(first), 4);

    // Normalising renumbers the splats of the whole world in steps of two and keeps their order.
    // The gaps leave room for a priority between two neighbours.
    s.composite.NormalisePriorities();
    std::vector<int32_t> priorities;
    for (const Handle& splat : s.composite.GetCellSplats(0, 0))
    {
        priorities.push_back(s.Priority(splat));
    }
    // All five in order 0, 2, ..., 8; the one of chunk (3, 1) took 2.
    EXPECT_EQ(priorities, (std::vector<int32_t>{0, 4, 6, 8}));
}

TEST(SplatCompositor, EqualPrioritiesPutTheNewcomerFirst)
{
    Splats s;
    const Handle older = s.Add(4.0f, 4.0f);
    const Handle newer = s.Add(5.0f, 5.0f);
    // The lists ascend by priority, and among equals the newer splat stands before the older one.
    // Lowering the older one to -1 below must therefore sort the list again, not just change the
    // stored number.
    EXPECT_EQ(s.composite.GetCellSplats(2, 1), (HandleVector{newer, older}));
    ASSERT_TRUE(s.composite.SetPriority(older, -1));
    EXPECT_EQ(s.composite.GetCellSplats(2, 1), (HandleVector{older, newer}));
}

TEST(SplatCompositor, OnlySomeFlagsPlaceASplatAgain)
{
    Splats s;
    const Handle splat = s.Add(-8.0f, 0.0f);  // on the corner of four chunks
    ASSERT_EQ(s.MeshEntries(0, 0), 1u);
    const SplatCompositorInterface::HandleVector before = s.composite.GetCellSplats(1, 1);
    // The address identifies the mesh entry: if adding a flag placed the splat again, the entry
    // would be made anew. The pointer serves for the comparison after the persistent flag and is
    // not used once the splat is hidden.
    const Dirt::SplatMeshEntry* entry =
        s.composite.GetSplatMeshes().GetChunkMesh(1, 1)->entries[0].get();

    // Persistence alone changes nothing placed.
    ASSERT_TRUE(s.composite.AddFlags(splat, kPersistent));
    EXPECT_EQ(s.composite.GetSplatMeshes().GetChunkMesh(1, 1)->entries[0].get(), entry);
    EXPECT_EQ(s.composite.GetCellSplats(1, 1), before);

    // Hidden: out of the meshes, still filed.
    ASSERT_TRUE(s.composite.AddFlags(splat, kHidden));
    for (int32_t row = 0; row < 2; ++row)
    {
        for (int32_t column = 0; column < 2; ++column)
        {
            EXPECT_EQ(s.MeshEntries(column, row), 0u);
            EXPECT_EQ(s.composite.GetCellSplats(column, row), before);
        }
    }
    uint32_t flags = 0;
    ASSERT_TRUE(s.composite.GetFlags(splat, flags));
    EXPECT_EQ(flags, kPersistent | kHidden);
    HandleVector found;
    // The point is the splat's own centre, so the hidden flag alone keeps it out of the result.
    s.composite.CollectAtPoint({-8.0f, 0.0f}, found, nullptr);
    EXPECT_TRUE(found.empty());
    ASSERT_TRUE(s.composite.RemoveFlags(splat, kHidden));
    EXPECT_EQ(s.MeshEntries(1, 1), 1u);
    s.composite.CollectAtPoint({-8.5f, 0.5f}, found, nullptr);
    EXPECT_EQ(found, (HandleVector{splat}));

    ASSERT_TRUE(s.composite.RemoveSplat(splat));
    EXPECT_EQ(s.MeshEntries(1, 1), 0u);
    // The handle outlives its splat. Calls with it now report failure or give a null name instead
    // of reaching another splat.
    EXPECT_FALSE(s.composite.RemoveSplat(splat));
    EXPECT_FALSE(s.composite.AddFlags(splat, kHidden));
    EXPECT_EQ(s.composite.GetTextureName(splat), nullptr);
}

TEST(SplatCompositor, PointQueriesFollowTheRotation)
{
    Splats s;
    Handle splat;
    // The splat measures 4 x 1, so its half sizes are 2 and 0.5. Unrotated, x = 1.9 is inside and
    // z = 0.6 outside.
    s.composite.AddSplatAt(splat, "long", {0.0f, 0.0f}, {4.0f, 1.0f}, 0.0f, kWhite, false, false,
                           false);
    struct Case
    {
        float angle;
        float x;
        float z;
        bool inside;
    };
    // A quarter turn in radians. It swaps the two extents: (0, 1.9) comes inside and (1.9, 0)
    // falls outside, while (0.4, -1.5) is inside because 0.4 < 0.5 and 1.5 < 2.
    const float quarter = 1.5707964f;
    const Case cases[] = {
        {0.0f, 1.9f, 0.0f, true},     {0.0f, 0.0f, 0.6f, false},    {quarter, 0.0f, 1.9f, true},
        {quarter, 1.9f, 0.0f, false}, {quarter, 0.4f, -1.5f, true},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(s.composite.SetAngle(splat, c.angle));
        HandleVector found;
        s.composite.CollectAtPoint({c.x, c.z}, found, nullptr);
        EXPECT_EQ(found.size(), c.inside ? 1u : 0u) << c.angle << ": " << c.x << ", " << c.z;
    }
}

// The name counts when its first folder is nm_metersticks, in upper or lower case and with either
// slash. The folder deeper in the path does not count, nor does the bare word without a slash
// after it.
TEST(SplatCompositor, MeterSticksAreNamedByTheirFolder)
{
    struct Case
    {
        const char* name;
        bool meterStick;
    };
    const Case cases[] = {
        {"nm_metersticks/range_10", true},          {"NM_MeterSticks/range_10", true},
        {"nm_metersticks\\range_10", true},         {"nm_meterstick/range_10", false},
        {"craters/nm_metersticks/range_10", false}, {"nm_metersticks", false},
    };
    Splats s;
    std::vector<Handle> sticks;
    for (const Case& c : cases)
    {
        const Handle splat = s.Add(0.0f, 0.0f, false, c.name);
        EXPECT_EQ(s.composite.IsMeterStick(splat), c.meterStick) << c.name;
        if (c.meterStick)
        {
            sticks.push_back(splat);
        }
    }
    EXPECT_FALSE(s.composite.IsMeterStick(Handle{}));
    s.composite.ShowMeterSticks(false);
    HandleVector visible;
    s.composite.CollectAtPoint({0.0f, 0.0f}, visible, nullptr);
    // The splats share one centre, so the point query would find all six; hiding the three sticks
    // leaves three. The second query reuses the list and expects six, not nine, so a query
    // replaces what the list held.
    EXPECT_EQ(visible.size(), std::size(cases) - sticks.size());
    s.composite.ShowMeterSticks(true);
    s.composite.CollectAtPoint({0.0f, 0.0f}, visible, nullptr);
    EXPECT_EQ(visible.size(), std::size(cases));
}

// The first splat lives 2 seconds and fades out over the last one. The second lives 10 seconds and
// fades in over its first 4.
TEST(SplatCompositor, FadesOutAndRemoves)
{
    Splats s;
    const Handle splat = s.Add(0.0f, 0.0f);
    const Handle fadingIn = s.Add(1.0f, 1.0f);
    s.composite.AddFade(splat, 2.0f, 1.0f, 0.0f, 0.0f);
    s.composite.AddFade(fadingIn, 10.0f, 0.0f, 4.0f, 6.0f);
    uint32_t colour = 0;
    ASSERT_TRUE(s.composite.GetColour(splat, colour));
    EXPECT_EQ(colour, kWhite);  // a fade starts with the next update

    s.composite.UpdateFades(1.5f);
    ASSERT_TRUE(s.composite.GetColour(splat, colour));
    // After 1.5 seconds, 0.5 of the last second remains: 0.5 * 255 = 127.5, cut to 127 or 0x7F.
    // The fade changes the top byte, the alpha, and leaves the colour below it alone.
    EXPECT_EQ(colour, 0x7FFFFFFFu);
    ASSERT_TRUE(s.composite.GetColour(fadingIn, colour));
    // The fade in has 2.5 of its 4 seconds left, so the alpha is 0.375 * 255 = 95.625, cut to 95.
    EXPECT_EQ(colour >> 24, static_cast<uint32_t>((1.0f - 2.5f / 4.0f) * 255.0f));

    // The two updates add up to exactly 2 seconds, the full life of the first splat, which is then
    // removed. Its handle no longer finds a colour.
    s.composite.UpdateFades(0.5f);
    EXPECT_FALSE(s.composite.GetColour(splat, colour));
    EXPECT_TRUE(s.composite.GetColour(fadingIn, colour));
    EXPECT_EQ(s.All(), (HandleVector{fadingIn}));
}

TEST(SplatCompositor, PredicatesChooseByFlags)
{
    Splats s;
    const Handle kept = s.Add(0.0f, 0.0f);
    const Handle dropped = s.Add(2.0f, 0.0f);
    const Handle pending = s.Add(4.0f, 0.0f);
    s.composite.SetFlags(kept, kPersistent);
    // This splat differs from the kept one by the bit 0x8 alone, so that bit is what makes the
    // second predicate choose it.
    s.composite.SetFlags(pending, kPersistent | 0x8);
    HandleVector out;
    const SplatDecalPred_NonPersistent nonPersistent(s.composite);
    s.composite.Collect(out, &nonPersistent);
    EXPECT_EQ(out, (HandleVector{dropped}));
    const SplatDecalPendingVisiblePred waiting(s.composite);
    s.composite.Collect(out, &waiting);
    EXPECT_EQ(out, (HandleVector{pending}));
    EXPECT_FALSE(waiting.Test(Handle{}));
}

TEST(SplatCompositor, SavesThePersistentSplatsOnly)
{
    Splats s;
    s.composite.SetFlags(s.Add(-12.0f, -4.0f), kPersistent);
    s.Add(-10.0f, -4.0f);
    // Retired outweighs persistent when saving. Of the four splats made here, this one and the one
    // without flags are left out, so two come back.
    s.composite.SetFlags(s.Add(-11.0f, -4.0f), kPersistent | kRetired);
    Handle rotated;
    s.composite.AddSplatAt(rotated, "craters/big", {6.0f, 2.0f}, {3.0f, 1.5f}, 0.75f, 0x80FF0000u,
                           true, false, true);
    s.composite.SetFlags(rotated, kPersistent);

    Splats loaded;
    loaded.Load(s.Save());
    const HandleVector all = loaded.All();
    ASSERT_EQ(all.size(), 2u);
    SplatCompositorInterface::SplatInfo info;
    Handle found;
    uint32_t order = 0;
    // A handle belongs to the compositor that made it, so the splat is looked up in the loaded one
    // by its order number, which the stored chunks keep.
    ASSERT_TRUE(s.composite.GetOrder(rotated, order));
    loaded.composite.FindByOrder(found, order);
    ASSERT_TRUE(loaded.composite.GetInfo(found, info));
    // The name was given with a forward slash and is held with a backslash.
    EXPECT_EQ(info.textureName, "craters\\big");
    EXPECT_EQ(info.x, 6.0f);
    EXPECT_EQ(info.angle, 0.75f);
    EXPECT_EQ(info.colour, 0x80FF0000u);
    EXPECT_TRUE(info.mirrorU);
    EXPECT_EQ(info.flags, kPersistent);
    // The counter goes on where it stood.
    uint32_t next = 0;
    // The rotated splat was the last one made, so the next number is its order plus one. A counter
    // that started again would give out numbers already in use.
    ASSERT_TRUE(loaded.composite.GetOrder(loaded.Add(0.0f, 0.0f), next));
    EXPECT_EQ(next, order + 1);
}

// An "RCSP" folder written here: the HEAD, the cell flags and one splat of the given version.
Bytes StoredSplat(uint32_t columns, uint32_t rows, uint32_t splatVersion, const std::string& name,
                  uint32_t count = 1)
{
    return groundtest::Write(
        [&](fs::Chunky& writer)
        {
            fs::ByteStreamAdapter& out = writer.GetAdapter();
            writer.WriteFolderChunk("RCSP", 2000);
            writer.WriteDataChunk("HEAD", 2000);  // no next order
            out.WriteUInt32(count);
            out.WriteUInt32(columns);
            out.WriteUInt32(rows);
            writer.PopChunk();
            // The cell flags take one byte for each chunk of the grid, here set to 1 throughout.
            writer.WriteDataChunk("EXST", 2000);
            for (uint32_t i = 0; i < columns * rows; ++i)
            {
                out.WriteUInt8(1);
            }
            writer.PopChunk();
            writer.WriteDataChunk("SPLT", splatVersion);
            // Versions after 2001 store an order number before the name; versions after 2000 store
            // the flags at the end. The other fields are the same in all versions written here.
            if (splatVersion > 2001)
            {
                out.WriteUInt32(77);
            }
            out.WriteString(name);
            for (const float value : {1.0f, 2.0f, 3.0f, 4.0f, 0.5f})
            {
                out.WriteFloat(value);
            }
            out.WriteUInt32(kWhite);
            // The stored priority is 3, followed by the two mirror bytes: not mirrored in u,
            // mirrored in v.
            out.WriteInt32(3);
            out.WriteUInt8(0);
            out.WriteUInt8(1);
            if (splatVersion > 2000)
            {
                out.WriteUInt32(0);
            }
            writer.PopChunk();
            writer.PopChunk();
        });
}

TEST(SplatCompositor, OlderSplatsLoadAsPersistent)
{
    struct Case
    {
        uint32_t version;
        uint32_t flags;
        uint32_t order;  // without a stored next order the counter numbers them from 1
    };
    // Version 2000 holds no flags, and in 2002 the stored 0 is replaced by persistent; from 2003
    // on the stored 0 stands. The stored order 77 gives way to 1 because this HEAD carries no next
    // order.
    for (const Case& c : {Case{2000, kPersistent, 1}, Case{2002, kPersistent, 1}, Case{2003, 0, 1}})
    {
        Splats s;
        s.Load(StoredSplat(4, 2, c.version, "blood/spray"));
        const HandleVector all = s.All();
        ASSERT_EQ(all.size(), 1u) << c.version;
        SplatCompositorInterface::SplatInfo info;
        ASSERT_TRUE(s.composite.GetInfo(all[0], info));
        EXPECT_EQ(info.flags, c.flags) << c.version;
        EXPECT_TRUE(info.mirrorV);
        EXPECT_EQ(info.priority, 0);  // normalised
        uint32_t order = 0;
        s.composite.GetOrder(all[0], order);
        EXPECT_EQ(order, c.order);
    }
}

// A refused load throws and leaves the splat made beforehand in place, so the stored chunk must be
// checked in full before the old splats are dropped.
TEST(SplatCompositor, RefusesStoredSplatsThatDoNotFit)
{
    Splats s;
    const Handle before = s.Add(0.0f, 0.0f);
    const Bytes good = StoredSplat(4, 2, 2003, "blood/spray");
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"another chunk grid", StoredSplat(8, 2, 2003, "blood/spray")},
        {"a smaller chunk grid", StoredSplat(2, 2, 2003, "blood/spray")},
        {"more splats than bytes", StoredSplat(4, 2, 2003, "blood/spray", 1000000)},
        {"truncated", Bytes(good.begin(), good.begin() + static_cast<long>(good.size()) - 9)},
        {"garbage", Bytes(64, 0xA5)},
    };
    for (const Case& c : cases)
    {
        EXPECT_THROW(s.Load(c.bytes), fs::Chunky::Exception) << c.name;
        EXPECT_EQ(s.All(), (HandleVector{before})) << c.name;  // nothing changed
    }

    // A name longer than 259 bytes is left out, with a content message; not cut.
    testsupport::ContentCapture content;
    // This load succeeds, so it does replace the earlier splat; with its one stored splat left
    // out, nothing remains. 259 bytes is the longest name that is kept.
    s.Load(StoredSplat(4, 2, 2003, std::string(260, 'a')));
    EXPECT_TRUE(s.All().empty());
    EXPECT_EQ(content.Count("longer than 259"), 1u) << content.Size();
    s.Load(StoredSplat(4, 2, 2003, std::string(259, 'a')));
    EXPECT_EQ(s.All().size(), 1u);
}

TEST(SplatCompositor, SavesAgainToTheSameBytes)
{
    Splats s;
    std::vector<Handle> made;
    for (int32_t i = 0; i < 6; ++i)
    {
        // The centres run from x = -14 to 11 and from z = -1 to 1.5, so they stay in the world and
        // are spread over several chunks. Those with an even number are placed on top, which mixes
        // the priorities.
        const float x = -14.0f + 5.0f * static_cast<float>(i);
        made.push_back(s.Add(x, 0.5f * static_cast<float>(i) - 1.0f, i % 2 == 0));
        s.composite.SetFlags(made.back(), kPersistent);
    }
    s.composite.SetAngle(made[1], 0.3f);
    s.composite.SetColour(made[2], 0xC0112233u);
    // Half of the 3 seconds have passed at the save, so this splat is stored in the middle of its
    // fade out, which covers the last 2 seconds.
    s.composite.AddFade(made[4], 3.0f, 2.0f, 0.0f, 0.0f);
    s.composite.UpdateFades(1.5f);
    s.composite.RemoveSplat(made[0]);
    Handle clone;
    s.composite.CloneSplat(clone, made[3]);

    const Bytes first = s.Save();
    Splats second;
    second.Load(first);
    const Bytes again = second.Save();
    Splats third;
    third.Load(again);
    EXPECT_EQ(third.Save(), again);
    // Six were made, one was removed and one cloned. The clone takes over the persistent flag, or
    // it would not have been saved.
    EXPECT_EQ(second.All().size(), 6u);
    // Priorities were already normalised by the clone: the first save stands too.
    EXPECT_EQ(again, first);
}

// Headless, the terrain texture object keeps the stored compositor chunks and writes them back
// as read; a drawing loaded from them writes its persistent splats.
TEST(SplatCompositor, WithoutADrawingTheStoredSplatsGoBackAsRead)
{
    Splats s;
    for (const float x : {-12.0f, 3.0f})
    {
        s.composite.SetFlags(s.Add(x, 1.0f, true), kPersistent);
    }
    const Bytes stored = groundtest::Write([&](fs::Chunky& writer) { s.composite.Save(writer); });

    Dirt::TerrainTextureSettings settings;
    Dirt::TT::CompositeChunks carrier(settings);
    // Bounds and grid are set before the load and match those the splats were saved with.
    carrier.SetWorldBounds(-16.0f, 16.0f, -8.0f, 8.0f);
    carrier.SetChunkGrid(4, 2);
    groundtest::Read(stored, [&](fs::Chunky& reader) { carrier.Load(reader); });
    EXPECT_EQ(groundtest::Write([&](fs::Chunky& writer) { carrier.Save(writer); }), stored);

    // No bounds or grid are set on this compositor; it takes them from the carrier. The splat
    // added below at (0, 0) is accepted for that reason.
    RenderComposite drawing(settings, nullptr);
    drawing.LoadFrom(carrier);
    HandleVector loaded;
    drawing.Collect(loaded, nullptr);
    EXPECT_EQ(loaded.size(), 2u);
    Handle passing;
    drawing.AddSplatAt(passing, "blood", {0.0f, 0.0f}, {1.0f, 1.0f}, 0.0f, kWhite, false, false,
                       false);
    ASSERT_FALSE(passing.IsNull());
    drawing.SaveTo(carrier);
    RenderComposite again(settings, nullptr);
    again.LoadFrom(carrier);
    again.Collect(loaded, nullptr);
    EXPECT_EQ(loaded.size(), 2u);  // the splat without the persistent flag is not saved
}

// A volume that keeps the boxes it is asked about and accepts those right of x = 0.
class RightHalf final : public SplatCompositorInterface::Volume
{
public:
    // Records the box in the order centre, half sizes, angle. The answer depends on the centre
    // alone, so a box that reaches across x = 0 is judged by its middle.
    bool IntersectsOrientedBox(const Math::Vector3f& centre, const Math::Vector3f& half,
                               float angle) const override
    {
        boxes.push_back({centre.x, centre.y, centre.z, half.x, half.y, half.z, angle});
        return centre.x > 0.0f;
    }
    // Mutable because the query that fills it is const.
    mutable std::vector<std::vector<float>> boxes;
};

class Level final : public SplatCompositorInterface::HeightSource
{
public:
    // The height depends on x and z, so a box placed at height 0 or at the wrong point would show
    // in the recorded centre.
    float GetGroundHeight(float x, float z) const override { return x + z; }
};

TEST(SplatCompositor, CollectsWhatAVolumeMeets)
{
    Splats s;
    Handle right;
    s.composite.AddSplatAt(right, "scorch", {3.0f, 1.0f}, {2.0f, 4.0f}, 0.5f, kWhite, false, false,
                           false);
    s.Add(-3.0f, 1.0f);
    s.composite.AddFlags(s.Add(5.0f, 1.0f), kHidden);
    RightHalf volume;
    HandleVector out;
    s.composite.CollectIntersecting(volume, Level(), out, nullptr);
    EXPECT_EQ(out, (HandleVector{right}));
    ASSERT_EQ(volume.boxes.size(), 2u);  // the hidden splat is not asked about
    // The centre height is 3 + 1 = 4 from the height source, and the half sizes in x and z are
    // half of 2 and 4. The splat on the left was asked about as well and turned down by the
    // volume.
    EXPECT_EQ(volume.boxes[0], (std::vector<float>{3.0f, 4.0f, 1.0f, 1.0f, 1.0f, 2.0f, 0.5f}));
}

// With a device: packs of 512-texel pages and the textures of the test's data folder.
class PackedSplats : public groundtest::DataFixture
{
protected:
    // The base fixture comes first, since the device and the data folder are used here. The
    // textures are written before any splat asks for them.
    void SetUp() override
    {
        groundtest::DataFixture::SetUp();
        MountPaintedTextures();
        WriteTexture("art/terrain_textures/splats/wide_dif.tga", 256);
        m_data.Write("art/terrain_textures/splats/flat_dif.tga", "");
        ASSERT_TRUE(SaveTGAImage(*groundtest::Solid(64, 32, 0xFF00FF00),
                                 m_data.File("art/terrain_textures/splats/flat_dif.tga").c_str()));
        splats = std::make_unique<Splats>(m_device);
        // Set before the defaults are made, because it decides the page size: 2048 shifted right
        // by 2 is 512. The compositor is built from these settings and sees the change.
        splats->settings.detailShift = 2;
        splats->composite.CreateDefaults();
    }
    void TearDown() override
    {
        // The compositor uses the fixture's device, so it is released before the base class is
        // torn down.
        splats.reset();
        groundtest::DataFixture::TearDown();
    }
    std::unique_ptr<Splats> splats;
};

TEST_F(PackedSplats, NativeSizeIsTheTextureWidthOver32)
{
    RenderCompositeSplats& c = splats->composite;
    const Handle wide = splats->Add(0.0f, 0.0f, false, "wide");
    ASSERT_TRUE(c.SetNativeSize(wide));
    Vector2f size;
    ASSERT_TRUE(c.GetSize(wide, size));
    // The texture is 256 texels wide, and 256 / 32 = 8. The native size replaces the 2 x 2 the
    // splat was added with.
    EXPECT_EQ(size.x, 8.0f);
    EXPECT_EQ(size.y, 8.0f);

    // A texture twice as wide as deep draws half as deep.
    const Handle flat = splats->Add(4.0f, 0.0f, false, "flat");
    ASSERT_TRUE(c.GetDrawSize(flat, size));
    // The size set stays 2 x 2; the draw size scales the depth by the texture's shape, 2 * 32 / 64
    // = 1.
    EXPECT_EQ(size.x, 2.0f);
    EXPECT_EQ(size.y, 1.0f);
    std::vector<pm::Texture*> pages;
    c.GetPackTextures(pages, false);
    ASSERT_FALSE(pages.empty());
    // The terrain's texture listing carries the splat pages with the tiles' textures.
    std::vector<uint32_t> ids;
    splats->composite.CollectTextureUse(ids);
    // The listing holds dictionary keys of texture names, so the page's name is turned into its
    // key before the search.
    const uint32_t page = Dictionary::Instance().GetKey(pages[0]->GetName()).GetValue();
    EXPECT_NE(std::find(ids.begin(), ids.end(), page), ids.end());
    EXPECT_TRUE(c.RebuildPacks());
    ASSERT_TRUE(c.GetDrawSize(flat, size));
    // The draw size still follows the texture's shape after the packs have been made again.
    EXPECT_EQ(size.y, 1.0f);

    // A missing texture draws with the default splat's (a square).
    const Handle missing = splats->Add(-4.0f, 0.0f, false, "missing");
    ASSERT_TRUE(c.GetDrawSize(missing, size));
    EXPECT_EQ(size.y, 2.0f);
    const Dirt::SplatChunkMesh* mesh = c.GetSplatMeshes().GetChunkMesh(1, 0);
    ASSERT_FALSE(mesh->entries.empty());
    EXPECT_NE(mesh->entries.back()->textures[0], nullptr);
}
}  // namespace

namespace
{
// The splats of the listed chunks are drawn, one draw a mesh, counted; the debug state
// "nogeosplats" leaves them out.
TEST_F(PackedSplats, DrawsTheListedChunksSplats)
{
    RenderComposite& c = splats->composite;
    splats->Add(-12.0f, -4.0f, false, "wide");
    splats->Add(-11.0f, -4.0f, false, "flat");
    splats->Add(12.0f, 4.0f, false, "wide");
    const std::vector<Dirt::TT::VisibleChunk> chunks = {{0, 0, nullptr, nullptr},
                                                        {3, 1, nullptr, nullptr}};
    // The counter is reset before the scene, so the result covers one frame and not the sum of
    // earlier calls.
    const auto draws = [&]
    {
        Dirt::ResetTerrainStats();
        EXPECT_TRUE(m_device->BeginScene());
        c.Render(chunks, true, false);
        m_device->EndScene();
        return Dirt::GetTerrainStat(Dirt::TerrainStat::kSplatRenderCalls);
    };
    // Both textures share the diffuse page: one mesh a chunk.
    EXPECT_EQ(draws(), 2.0f);
    std::string stats;
    EXPECT_TRUE(c.AppendSplatChunkStats(0, 0, stats));
    EXPECT_EQ(stats, "Splat - Num Meshes: 1, Num Vertices 28\n");  // 4 x 4 and 4 x 3 samples
    Dirt::SetDebugState(Dictionary::Instance().GetKey("nogeosplats"), true);
    EXPECT_EQ(draws(), 0.0f);
    // The debug state is set through a free function and not on this compositor, so it is put back
    // here; left on, it could affect tests that run later. The next count shows that the splats
    // return.
    Dirt::SetDebugState(Dictionary::Instance().GetKey("nogeosplats"), false);
    EXPECT_EQ(draws(), 2.0f);
    // Nothing listed, nothing drawn.
    Dirt::ResetTerrainStats();
    // This call does not go through the helper, so the counter was reset by hand just before it.
    c.Render({}, true, false);
    EXPECT_EQ(Dirt::GetTerrainStat(Dirt::TerrainStat::kSplatRenderCalls), 0.0f);
}
}  // namespace
